#pragma once
// The cells of the avatar picker: the nine avatars side by side, each standing on the bottom
// of a 125 x 256 cell. Avatar index i is picture number i + 1.
#include "engine/Ref.h"
#include "engine/TableView.h"

class AvatorViewSource : public engine::Ref, public engine::TableViewDataSource {
public:
    static constexpr int kCount = 9;
    static constexpr float kCellWidth = 125.f;
    static constexpr float kCellHeight = 256.f;

    static AvatorViewSource* create();
    engine::Size cellSizeForTable(engine::TableView* table) override;
    engine::TableViewCell* tableCellAtIndex(engine::TableView* table, ssize_t idx) override;
    ssize_t numberOfCellsInTableView(engine::TableView* table) override;
};
