#pragma once
#include <sys/types.h>

#include <vector>

#include "engine/KeyboardFocus.h"
#include "engine/ScrollView.h"

namespace engine {

class TableView;

// One row (or column) of a table. The table positions it (anchor at its lower-left corner,
// content size = the cell size) and keeps its index. In a table whose cells are pressable
// the keyboard focus can rest on a cell; Enter on it is a tap (tableCellTouched).
class TableViewCell : public Node, public Focusable {
public:
    static constexpr ssize_t kInvalidIndex = -1;

    ENGINE_CREATE_FUNC(TableViewCell)
    ssize_t getIdx() const { return idx_; }
    void setIdx(ssize_t idx) { idx_ = idx; }
    // Forgets the index (the cell is free for reuse).
    void reset() { idx_ = kInvalidIndex; }
    void describe(NodeInfo& info) const override;

    // Focusable
    bool canTakeFocus() const override;
    Rect focusRect() const override;
    void pressFocused() override;

protected:
    TableViewCell() = default;

private:
    ssize_t idx_ = kInvalidIndex;
};

// What the table shows. The table asks for the count and sizes on reloadData() (and once
// when it is created) and for a cell whenever one becomes visible.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    // Size of one cell; defaults to cellSizeForTable().
    virtual Size tableCellSizeForIndex(TableView* table, ssize_t /*idx*/) { return cellSizeForTable(table); }
    virtual Size cellSizeForTable(TableView* /*table*/) { return Size::ZERO; }
    // A cell for the index: table->dequeueCell() or a new TableViewCell, filled in.
    virtual TableViewCell* tableCellAtIndex(TableView* table, ssize_t idx) = 0;
    virtual ssize_t numberOfCellsInTableView(TableView* table) = 0;
};

class TableViewDelegate : public ScrollViewDelegate {
public:
    // A tap: the touch began and ended on the cell without scrolling.
    virtual void tableCellTouched(TableView* /*table*/, TableViewCell* /*cell*/) {}
    // The finger went down on the cell / the press ended (released, scrolled or cancelled).
    virtual void tableCellHighlight(TableView* /*table*/, TableViewCell* /*cell*/) {}
    virtual void tableCellUnhighlight(TableView* /*table*/, TableViewCell* /*cell*/) {}
    // The cell left the visible range (or the table reloads) and goes to the free list.
    virtual void tableCellWillRecycle(TableView* /*table*/, TableViewCell* /*cell*/) {}
};

// A scroll view of cells from a data source, vertical or horizontal. Only the cells that
// intersect the view exist in the container; a cell that scrolls out is recycled into the
// free list that dequeueCell() takes from.
//
// Vertical tables fill from the top down by default (cell 0 at the top); BOTTOM_UP puts
// cell 0 at the bottom. A TOP_DOWN table keeps its distance from the top of the content
// when the view or content size changes, so a list shows the same rows after a reload and
// its top after it grows.
class TableView : public ScrollView {
public:
    enum class VerticalFillOrder { TOP_DOWN, BOTTOM_UP };

    static TableView* create(TableViewDataSource* dataSource, const Size& viewSize);
    static TableView* create(TableViewDataSource* dataSource, const Size& viewSize, Node* container);
    bool initWithViewSize(const Size& viewSize, Node* container = nullptr) override;
    ~TableView() override;

    void setDataSource(TableViewDataSource* dataSource) { dataSource_ = dataSource; }
    // Also receives the scroll view callbacks.
    void setDelegate(TableViewDelegate* delegate);
    TableViewDelegate* getDelegate() const { return tableDelegate_; }

    // Cells the keyboard can focus and press (a list picked from by tapping its cells, not
    // by buttons in them); off by default.
    void setCellsPressable(bool pressable) { cellsPressable_ = pressable; }
    bool areCellsPressable() const { return cellsPressable_; }
    // A tap on a visible cell, as the keyboard gives it.
    void pressCell(TableViewCell* cell);

    void setVerticalFillOrder(VerticalFillOrder order);
    void setDirection(Direction direction) override;

    // Asks the data source again for the count and sizes and rebuilds the visible cells.
    // The offset is kept (for TOP_DOWN: the distance from the top), then clamped into range.
    void reloadData();
    // A free cell to fill in, or null. The caller adds nothing: the table places it.
    TableViewCell* dequeueCell();
    // The visible cell of that index, or null.
    TableViewCell* cellAtIndex(ssize_t idx) const;
    // Asks the data source for a new cell of a visible index.
    void updateCellAtIndex(ssize_t idx);
    // Index of the cell under a point of the container, or -1.
    ssize_t indexForContainerPoint(const Vec2& point) const;
    // Lower-left corner of the cell in the container.
    Vec2 offsetFromIndex(ssize_t idx) const;
    ssize_t numberOfCells() const { return ssize_t(positions_.empty() ? 0 : positions_.size() - 1); }
    // The visible cells, in no particular order.
    const std::vector<TableViewCell*>& getCellsUsed() const { return cellsUsed_; }

    void setViewSize(const Size& size) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    void describe(NodeInfo& info) const override;

protected:
    TableView();
    void onContentOffsetChanged() override;

private:
    bool isVertical() const { return getDirection() != Direction::HORIZONTAL; }
    void updateCellPositions();
    void updateContentSize();
    void refreshCells();
    void recycle(TableViewCell* cell);
    void placeCell(TableViewCell* cell, ssize_t idx);
    void endPress();
    // Distance scrolled from the top of a TOP_DOWN vertical table, for the given sizes.
    float distanceFromTop(float viewHeight, float contentHeight) const;

    TableViewDataSource* dataSource_ = nullptr;
    TableViewDelegate* tableDelegate_ = nullptr;
    VerticalFillOrder fillOrder_ = VerticalFillOrder::TOP_DOWN;
    std::vector<float> positions_;           // cumulative along the axis, size n + 1
    std::vector<TableViewCell*> cellsUsed_;  // children of the container
    std::vector<RefPtr<TableViewCell>> cellsFree_;
    RefPtr<TableViewCell> touchedCell_;
    float laidOutViewHeight_ = 0.f;
    float laidOutContentHeight_ = 0.f;
    bool refreshing_ = false;
    bool cellsPressable_ = false;
};

}  // namespace engine
