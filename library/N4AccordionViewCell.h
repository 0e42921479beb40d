#pragma once
// A row of the folder tree: an expand triangle, the node's icon and its name, all moved right
// by the row's depth. The triangle points down while the folder is open.

#include "platform/ui/ImageView.h"
#include "platform/ui/TableViewCell.h"

#include <memory>

class N4AccordionViewCell : public ui::TableViewCell {
public:
    static constexpr double kTurnDuration = 0.2;
    // How far the triangles move right while the table is editing.
    static constexpr float kEditingShift = 30;

    explicit N4AccordionViewCell(const std::string& reuseIdentifier);

    ui::ImageView* directoryAccessoryImageView() const { return triangle_.get(); }
    // 1 for a folder row, 0 otherwise.
    int cellType() const { return cellType_; }
    void setCellType(int type) { cellType_ = type; }

    bool expanded() const { return expanded_; }
    // Turns the triangle a quarter turn, animated; nothing when the state does not change.
    void setExpanded(bool expanded);
    // Shows a state at once (a cell reused for another row).
    void showExpanded(bool expanded);

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::ImageView> triangle_;
    int cellType_ = 0;
    bool expanded_ = false;
};
