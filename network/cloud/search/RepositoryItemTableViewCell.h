#pragma once
// A row of the search results: the document's icon, its title and a line of details.

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

class RepositoryItemTableViewCell : public ui::TableViewCell {
public:
    RepositoryItemTableViewCell();

    ui::Label* filename() const { return filename_.get(); }
    ui::Label* details() const { return details_.get(); }
    ui::ImageView* image() const { return image_.get(); }
    void layoutSubviews() override;

    // The icon of a document by its name's last extension.
    static const char* iconNameFor(const std::string& name);

    static constexpr const char* kReuseIdentifier = "RepositoryItemCellIdentifier";

private:
    std::shared_ptr<ui::Label> filename_, details_;
    std::shared_ptr<ui::ImageView> image_;
};
