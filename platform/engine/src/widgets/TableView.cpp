/*
 * Shows a long list in a scroll view while keeping cells only for the rows in view. Row sizes from
 * the data source become running edge sums in positions_, which give the content size, each row's
 * place and the row under a touch. An offset change leads to refreshCells, which recycles cells
 * that left the view and asks the data source for those that entered. Changed data has to go
 * through reloadData, so that the sums are rebuilt before cells are placed. A touch follows one
 * cell, touchedCell_, from highlight to unhighlight.
 */
#include "engine/TableView.h"

#include <algorithm>

namespace engine {

// --- cell -----------------------------------------------------------------------------------

void TableViewCell::describe(NodeInfo& info) const {
    info.kind = "TableViewCell";
    info.numbers.emplace_back("idx", double(idx_));
}

namespace {
// A shown cell is a child of the table's container, so the table is its grandparent; an unparented
// cell yields null.
TableView* tableOf(const TableViewCell* cell) {
    const Node* container = cell->getParent();
    return container ? dynamic_cast<TableView*>(container->getParent()) : nullptr;
}
}  // namespace

// A cell waiting in cellsFree_ was taken out of its parent, so it finds no table and refuses
// focus.
bool TableViewCell::canTakeFocus() const {
    const TableView* table = tableOf(this);
    return table && table->areCellsPressable() && table->isTouchEnabled() && isRunning() && idx_ != kInvalidIndex;
}

Rect TableViewCell::focusRect() const {
    const Size& size = getContentSize();
    return getNodeToWorldTransform().apply(Rect(0.f, 0.f, size.width, size.height));
}

void TableViewCell::pressFocused() {
    if (TableView* table = tableOf(this)) table->pressCell(this);
}

// --- table ----------------------------------------------------------------------------------

TableView::TableView() = default;

TableView::~TableView() = default;

TableView* TableView::create(TableViewDataSource* dataSource, const Size& viewSize) {
    return create(dataSource, viewSize, nullptr);
}

TableView* TableView::create(TableViewDataSource* dataSource, const Size& viewSize, Node* container) {
    TableView* table = new TableView();
    // Set before the init call, which already asks the data source for the row count and sizes.
    table->dataSource_ = dataSource;
    return autoreleased(table, table->initWithViewSize(viewSize, container));
}

bool TableView::initWithViewSize(const Size& viewSize, Node* container) {
    if (!ScrollView::initWithViewSize(viewSize, container)) return false;
    ScrollView::setDirection(Direction::VERTICAL);
    updateCellPositions();
    updateContentSize();
    const Size& content = getContentSize();
    // These heights belong to the current offset; reloadData and setViewSize measure the scroll
    // distance with them after the real sizes have changed.
    laidOutViewHeight_ = viewSize.height;
    laidOutContentHeight_ = content.height;
    // Vertical lists open at their top, horizontal ones at their left end.
    ScrollView::setContentOffset(clampedOffset(Vec2(0.f, viewSize.height - content.height)));
    return true;
}

void TableView::setDelegate(TableViewDelegate* delegate) {
    tableDelegate_ = delegate;
    ScrollView::setDelegate(delegate);
}

void TableView::setVerticalFillOrder(VerticalFillOrder order) {
    if (fillOrder_ == order) return;
    fillOrder_ = order;
    reloadData();
}

void TableView::setDirection(Direction direction) {
    if (direction == Direction::BOTH || direction == Direction::NONE) direction = Direction::VERTICAL;
    if (direction == getDirection()) return;
    // Shown cells have to go first, because refreshCells skips an index that has a cell and would
    // leave it at its old position. The loop runs over a copy since recycle erases from
    // cellsUsed_.
    for (TableViewCell* cell : std::vector<TableViewCell*>(cellsUsed_)) recycle(cell);
    ScrollView::setDirection(direction);
    updateCellPositions();
    updateContentSize();
    const Size view = getViewSize();
    const Size& content = getContentSize();
    laidOutViewHeight_ = view.height;
    laidOutContentHeight_ = content.height;
    ScrollView::setContentOffset(clampedOffset(Vec2(0.f, view.height - content.height)));
}

// Subtracts the offset that shows the list's top. With a view of 300 and content of 1000 the top
// is at -700, so an offset of -500 gives 200.
float TableView::distanceFromTop(float viewHeight, float contentHeight) const {
    return getContentOffset().y - (viewHeight - contentHeight);
}

// Entry i is the near edge of row i and entry i + 1 its far edge: extents 40, 60, 50 give 0, 40,
// 100, 150. Without rows a single 0 remains.
void TableView::updateCellPositions() {
    ssize_t count = dataSource_ ? dataSource_->numberOfCellsInTableView(this) : 0;
    if (count < 0) count = 0;
    positions_.assign(std::size_t(count) + 1, 0.f);
    for (ssize_t i = 0; i < count; ++i) {
        const Size size = dataSource_->tableCellSizeForIndex(this, i);
        // Negative extents count as 0, so the sums never decrease; the binary searches rely on
        // that order.
        const float extent = std::max(0.f, isVertical() ? size.height : size.width);
        positions_[std::size_t(i) + 1] = positions_[std::size_t(i)] + extent;
    }
}

void TableView::updateContentSize() {
    const Size view = getViewSize();
    const float total = positions_.empty() ? 0.f : positions_.back();
    ScrollView::setContentSize(isVertical() ? Size(view.width, total) : Size(total, view.height));
}

// Gives the cell's lower left corner. Top-down sums count from the top while y grows upwards, so
// the far edge is subtracted: with rows 40, 60, 50, row 1 lies at 150 - 100 = 50. Bottom-up it
// lies at 40.
Vec2 TableView::offsetFromIndex(ssize_t idx) const {
    if (idx < 0 || idx >= numberOfCells()) return Vec2::ZERO;
    const std::size_t i = std::size_t(idx);
    if (!isVertical()) return Vec2(positions_[i], 0.f);
    if (fillOrder_ == VerticalFillOrder::TOP_DOWN) return Vec2(0.f, getContentSize().height - positions_[i + 1]);
    return Vec2(0.f, positions_[i]);
}

ssize_t TableView::indexForContainerPoint(const Vec2& point) const {
    const ssize_t count = numberOfCells();
    if (count == 0) return -1;
    float along = point.x;
    if (isVertical()) along = fillOrder_ == VerticalFillOrder::TOP_DOWN ? getContentSize().height - point.y : point.y;
    if (along < 0.f || along >= positions_.back()) return -1;
    // Finds the first edge beyond the point; the row before it is the hit. With edges 0, 40, 100,
    // a point at 40 belongs to row 1, and rows of zero extent are never hit.
    auto it = std::upper_bound(positions_.begin(), positions_.end(), along);
    const ssize_t idx = ssize_t(it - positions_.begin()) - 1;
    return std::min(std::max<ssize_t>(idx, 0), count - 1);
}

TableViewCell* TableView::cellAtIndex(ssize_t idx) const {
    for (TableViewCell* cell : cellsUsed_)
        if (cell->getIdx() == idx) return cell;
    return nullptr;
}

// Takes the most recently recycled cell out of the pool, so a second call cannot hand out the same
// one. Null means the caller has to make a cell.
TableViewCell* TableView::dequeueCell() {
    if (cellsFree_.empty()) return nullptr;
    RefPtr<TableViewCell> cell = cellsFree_.back();
    cellsFree_.pop_back();
    // Alive until the data source hands it back for placing (or the frame ends).
    cell->retain();
    cell->autorelease();
    return cell.get();
}

void TableView::recycle(TableViewCell* cell) {
    // cellsUsed_ holds plain pointers, so the parent's reference may be the last; this one lasts
    // until cellsFree_ takes the cell.
    RefPtr<TableViewCell> hold(cell);
    // Unhighlight and the recycle notice come while the cell is still in the container and not yet
    // reset.
    if (touchedCell_.get() == cell) endPress();
    if (tableDelegate_) tableDelegate_->tableCellWillRecycle(this, cell);
    cellsUsed_.erase(std::remove(cellsUsed_.begin(), cellsUsed_.end(), cell), cellsUsed_.end());
    if (cell->getParent()) cell->getParent()->removeChild(cell, true);
    cell->reset();
    cellsFree_.push_back(hold);
}

void TableView::placeCell(TableViewCell* cell, ssize_t idx) {
    RefPtr<TableViewCell> hold(cell);
    // A shown cell must not stay in the pool, or dequeueCell would give it out for another row.
    cellsFree_.erase(std::remove_if(cellsFree_.begin(), cellsFree_.end(),
                                    [cell](const RefPtr<TableViewCell>& c) { return c.get() == cell; }),
                     cellsFree_.end());
    const Size size = dataSource_->tableCellSizeForIndex(this, idx);
    cell->setIdx(idx);
    cell->setAnchorPoint(Vec2::ZERO);
    cell->setContentSize(size);
    cell->setPosition(offsetFromIndex(idx));
    Node* container = getContainer();
    if (cell->getParent() != container) {
        if (cell->getParent()) cell->getParent()->removeChild(cell, false);
        container->addChild(cell);
    }
    if (std::find(cellsUsed_.begin(), cellsUsed_.end(), cell) == cellsUsed_.end()) cellsUsed_.push_back(cell);
}

void TableView::refreshCells() {
    // Calls to the data source or delegate below may move the offset and come back here; the flag
    // turns such nested calls away while cellsUsed_ is being changed.
    if (refreshing_ || !getContainer()) return;
    refreshing_ = true;
    const ssize_t count = numberOfCells();
    const Vec2 offset = getContentOffset();
    const Size view = getViewSize();
    const Size content = getContentSize();

    // The visible stretch along the axis, measured from the first cell's edge.
    float lo, hi;
    if (isVertical()) {
        const float yLo = -offset.y, yHi = yLo + view.height;
        if (fillOrder_ == VerticalFillOrder::TOP_DOWN) {
            // Top-down flips the strip: view 300, content 1000 and offset -500 show y 500 to 800,
            // which is 200 to 500 from the top.
            lo = content.height - yHi;
            hi = content.height - yLo;
        } else {
            lo = yLo;
            hi = yHi;
        }
    } else {
        lo = -offset.x;
        hi = lo + view.width;
    }

    // This empty range stays when there are no rows, so every shown cell is recycled and none is
    // requested.
    ssize_t first = 0, last = -1;
    if (count > 0) {
        // First cell whose far edge lies beyond lo, last whose near edge lies before hi.
        first = ssize_t(std::upper_bound(positions_.begin() + 1, positions_.end(), lo) - (positions_.begin() + 1));
        // Rows that only touch the strip are left out: edges 0, 40, 100, 150 with lo 40 and hi 100
        // give row 1 alone.
        last = ssize_t(std::lower_bound(positions_.begin(), positions_.end() - 1, hi) - positions_.begin()) - 1;
        last = std::min(last, count - 1);
    }

    // Recycling comes before the requests below, so dequeueCell can offer the freed cells to the
    // rows scrolling in.
    for (TableViewCell* cell : std::vector<TableViewCell*>(cellsUsed_))
        if (cell->getIdx() < first || cell->getIdx() > last) recycle(cell);

    for (ssize_t idx = first; idx <= last && dataSource_; ++idx) {
        if (cellAtIndex(idx)) continue;
        TableViewCell* cell = dataSource_->tableCellAtIndex(this, idx);
        // A null cell leaves a gap, and the row is asked for again at the next refresh.
        if (cell) placeCell(cell, idx);
    }
    refreshing_ = false;
}

// Leaves positions_ alone, so a row whose size has changed needs reloadData instead.
void TableView::updateCellAtIndex(ssize_t idx) {
    if (idx < 0 || idx >= numberOfCells() || !dataSource_) return;
    TableViewCell* old = cellAtIndex(idx);
    if (old == nullptr) return;  // not visible: it is asked for when it scrolls in
    recycle(old);
    if (TableViewCell* cell = dataSource_->tableCellAtIndex(this, idx)) placeCell(cell, idx);
}

void TableView::reloadData() {
    const bool topDown = isVertical() && fillOrder_ == VerticalFillOrder::TOP_DOWN;
    const float fromTop = distanceFromTop(laidOutViewHeight_, laidOutContentHeight_);
    for (TableViewCell* cell : std::vector<TableViewCell*>(cellsUsed_)) recycle(cell);
    updateCellPositions();
    updateContentSize();
    const Size view = getViewSize();
    const Size& content = getContentSize();
    Vec2 offset = getContentOffset();
    // Keeps the distance from the top: at 200 from the top in a view of 300, content growing to
    // 1200 gives 300 - 1200 + 200 = -700. Other layouts start at 0 and keep their offset.
    if (topDown) offset.y = view.height - content.height + fromTop;
    laidOutViewHeight_ = view.height;
    laidOutContentHeight_ = content.height;
    ScrollView::setContentOffset(clampedOffset(offset));
}

void TableView::setViewSize(const Size& size) {
    const bool topDown = isVertical() && fillOrder_ == VerticalFillOrder::TOP_DOWN;
    // Read before the base class takes the new size, so the distance belongs to the old layout.
    const float fromTop = distanceFromTop(laidOutViewHeight_, laidOutContentHeight_);
    ScrollView::setViewSize(size);
    if (positions_.empty()) return;  // still initialising
    updateContentSize();
    const Size& content = getContentSize();
    Vec2 offset = getContentOffset();
    if (topDown) offset.y = size.height - content.height + fromTop;
    laidOutViewHeight_ = size.height;
    laidOutContentHeight_ = content.height;
    ScrollView::setContentOffset(offset);
}

void TableView::onContentOffsetChanged() { refreshCells(); }

// --- touches --------------------------------------------------------------------------------

void TableView::endPress() {
    if (!touchedCell_) return;
    RefPtr<TableViewCell> cell = touchedCell_;
    // Cleared before the delegate is called, so a nested endPress does nothing and the cell is
    // unhighlighted once.
    touchedCell_ = nullptr;
    if (tableDelegate_) tableDelegate_->tableCellUnhighlight(this, cell.get());
}

bool TableView::onTouchBegan(Touch* touch, Event* event) {
    if (!ScrollView::onTouchBegan(touch, event)) return false;
    endPress();
    if (didTouchStopScrolling()) return true;  // stopping the list touches no row
    const ssize_t idx = indexForContainerPoint(getContainer()->convertToNodeSpace(touch->getLocation()));
    if (TableViewCell* cell = idx >= 0 ? cellAtIndex(idx) : nullptr) {
        touchedCell_ = cell;
        if (tableDelegate_) tableDelegate_->tableCellHighlight(this, cell);
    }
    return true;
}

void TableView::onTouchMoved(Touch* touch, Event* event) {
    ScrollView::onTouchMoved(touch, event);
    // Once the touch counts as moved the press is over for good, since only onTouchBegan sets
    // touchedCell_.
    if (touchedCell_ && isTouchMoved()) endPress();
}

void TableView::onTouchEnded(Touch* touch, Event* event) {
    RefPtr<TableViewCell> cell = touchedCell_;
    // Decided before endPress clears the press and the base class handles the end of the touch.
    const bool tap = cell && !isTouchMoved() && touch && containsWorldPoint(touch->getLocation()) &&
                     std::find(cellsUsed_.begin(), cellsUsed_.end(), cell.get()) != cellsUsed_.end();
    endPress();
    ScrollView::onTouchEnded(touch, event);
    // Reported last, so a handler that reloads the table finds the press already finished.
    if (tap && tableDelegate_) tableDelegate_->tableCellTouched(this, cell.get());
}

// Reports a touch without highlighting, and ignores a cell that is not shown. The reference keeps
// the cell alive if the handler recycles it.
void TableView::pressCell(TableViewCell* cell) {
    if (!cell || !tableDelegate_ || std::find(cellsUsed_.begin(), cellsUsed_.end(), cell) == cellsUsed_.end()) return;
    RefPtr<TableViewCell> keep(cell);
    tableDelegate_->tableCellTouched(this, cell);
}

void TableView::onTouchCancelled(Touch* touch, Event* event) {
    endPress();
    ScrollView::onTouchCancelled(touch, event);
}

void TableView::describe(NodeInfo& info) const {
    ScrollView::describe(info);
    info.kind = "TableView";
    info.numbers.emplace_back("cells", double(numberOfCells()));
}

}  // namespace engine
