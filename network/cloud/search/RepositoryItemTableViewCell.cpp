/*
 * Shows one search result as an icon beside two lines of text. The constructor creates the
 * subviews once, layoutSubviews places them for the current size, and iconNameFor picks an image
 * name from the file name.
 */
#include "network/cloud/search/RepositoryItemTableViewCell.h"

#include "platform/foundation/FileManager.h"

#include <map>

namespace {
constexpr float kMargin = 8;
constexpr float kIconSide = 40;
constexpr float kTitleFontSize = 17;
constexpr float kDetailsFontSize = 13;
} // namespace

RepositoryItemTableViewCell::RepositoryItemTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::defaultStyle, kReuseIdentifier)
    , filename_(std::make_shared<ui::Label>())
    , details_(std::make_shared<ui::Label>())
    , image_(std::make_shared<ui::ImageView>())
{
    filename_->setFont(gfx::Font::boldSystemFont(kTitleFontSize));
    details_->setFont(gfx::Font::systemFont(kDetailsFontSize));
    details_->setTextColor(ui::Color { 0.5f, 0.5f, 0.5f, 1 });
    // The element type is spelled out because the three pointers have different types and a bare
    // braced list could not be deduced.
    for (auto view : std::initializer_list<std::shared_ptr<ui::View>> { image_, filename_, details_ })
        contentView()->addSubview(view);
    setAccessoryType(ui::TableViewCellAccessoryType::disclosureIndicator);
}

// In a content view of 320 by 60, the text starts at 8 * 2 + 40 = 56 and is 256 wide. The icon
// sits at y 10, the title covers 4 to 34 and the details 30 to 56.
void RepositoryItemTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    ui::Rect bounds = contentView()->bounds();
    float textX = kMargin * 2 + kIconSide;
    // A very narrow cell would give a negative width: 50 - 56 - 8 is -14, which becomes 0.
    float textWidth = std::max(0.0f, bounds.size.width - textX - kMargin);
    image_->setFrame({ kMargin, (bounds.size.height - kIconSide) / 2, kIconSide, kIconSide });
    filename_->setFrame({ textX, kMargin / 2, textWidth, bounds.size.height / 2 });
    details_->setFrame({ textX, bounds.size.height / 2, textWidth, bounds.size.height / 2 - kMargin / 2 });
}

const char* RepositoryItemTableViewCell::iconNameFor(const std::string& name)
{
    // Keys must be lowercase, because the extension is lowercased before the lookup: "Plan.PDF"
    // finds "pdf". Anything not listed falls back to "document.png".
    static const std::map<std::string, const char*> icons = {
        { "png", "image.png" },
        { "jpeg", "image.png" },
        { "jpg", "image.png" },
        { "gif", "image.png" },
        { "tif", "image.png" },
        { "tiff", "image.png" },
        { "doc", "word.png" },
        { "docx", "word.png" },
        { "xls", "excel.png" },
        { "xlsx", "excel.png" },
        { "ppt", "powerpoint.png" },
        { "pptx", "powerpoint.png" },
        { "xml", "xml.png" },
        { "txt", "txt.png" },
        { "pdf", "pdf.png" },
        { "zip", "archive.png" },
        { "sit", "archive.png" },
        { "gz", "archive.png" },
        { "tar", "archive.png" },
        { "mp3", "audio.png" },
        { "wav", "audio.png" },
    };
    std::string extension = foundation::lowercasePathExtension(name);
    auto it = icons.find(extension);
    return it == icons.end() ? "document.png" : it->second;
}
