/*
 * Builds a row's view tree, swaps its optional pieces in and out as state changes, and places them
 * in one layout pass. The setters store a value, add or remove subviews through updateAccessory,
 * updateSelectionLook or setEditingStyle, and mark the layout as stale. For the optional pieces a
 * null pointer means "not on screen", and layoutSubviews relies on that: it takes room for the
 * pieces that exist, working inwards from both edges, and gives what is left to the content view.
 * The editing flag feeds both the controls and the choice of accessory, so it has to be stored
 * before either is refreshed.
 */
#include "platform/ui/TableViewCell.h"

#include <algorithm>

namespace ui {

namespace {
constexpr float kMargin = 10;
constexpr float kAccessoryWidth = 20;
constexpr float kEditControlWidth = 32;
constexpr float kReorderWidth = 32;
constexpr float kDeleteButtonWidth = 64;
const Color kBlueSelection = Color::rgb(0x0b6be6);
const Color kGraySelection = Color::gray(0.75f);
const Color kValue1DetailColor = Color::rgb(0x385487);
} // namespace

TableViewCell::TableViewCell(TableViewCellStyle style, const std::string& reuseIdentifier)
    : View(Rect(0, 0, 320, 44))
    , style_(style)
    , reuseIdentifier_(reuseIdentifier)
{
    setBackgroundColor(Color::white());
    // The labels and the image live in this view, so they move together when an editing control or
    // indentation takes room on the left. Its clear background lets the selection colour, which is
    // inserted beneath it, show through.
    contentView_ = std::make_shared<View>(bounds());
    contentView_->setBackgroundColor(Color::clear());
    addSubview(contentView_);
    imageView_ = std::make_shared<ImageView>();
    imageView_->setContentMode(ContentMode::center);
    contentView_->addSubview(imageView_);
    textLabel_ = std::make_shared<Label>();
    textLabel_->setBackgroundColor(Color::clear());
    textLabel_->setFont(gfx::Font::boldSystemFont(style == TableViewCellStyle::value2 ? 12 : 18));
    contentView_->addSubview(textLabel_);
    // The other three styles have a detail label, and layoutSubviews uses it in them without a
    // null check, so a new style with a detail layout must get its label here.
    if (style != TableViewCellStyle::defaultStyle) {
        detailTextLabel_ = std::make_shared<Label>();
        detailTextLabel_->setBackgroundColor(Color::clear());
        switch (style) {
        case TableViewCellStyle::subtitle:
            detailTextLabel_->setFont(gfx::Font::systemFont(14));
            detailColor_ = Color::gray(0.5f);
            break;
        case TableViewCellStyle::value1:
            detailTextLabel_->setFont(gfx::Font::systemFont(17));
            detailTextLabel_->setTextAlignment(gfx::TextAlignment::right);
            detailColor_ = kValue1DetailColor;
            break;
        // This is value2: a small coloured title aligned right, so that it ends next to the detail
        // text that starts 6 points further on.
        default:
            detailTextLabel_->setFont(gfx::Font::boldSystemFont(15));
            detailColor_ = Color::black();
            textColor_ = kValue1DetailColor;
            textLabel_->setTextAlignment(gfx::TextAlignment::right);
            break;
        }
        detailTextLabel_->setTextColor(detailColor_);
        contentView_->addSubview(detailTextLabel_);
    }
    // Applied after the switch because the value2 branch replaces textColor_.
    textLabel_->setTextColor(textColor_);
}

void TableViewCell::setAccessoryType(TableViewCellAccessoryType t)
{
    accessoryType_ = t;
    updateAccessory();
}

void TableViewCell::setAccessoryView(std::shared_ptr<View> v)
{
    accessoryView_ = std::move(v);
    updateAccessory();
}

void TableViewCell::setBackgroundView(std::shared_ptr<View> v)
{
    // The old view has to leave the tree before its pointer is overwritten, or it would stay on
    // screen beneath the new one. Index 0 puts the new view behind the other subviews, the
    // selection colour included.
    if (backgroundView_)
        backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(v);
    if (backgroundView_)
        insertSubviewAtIndex(backgroundView_, 0);
    setNeedsLayout();
}

// Rebuilds the accessory from scratch on each call. Outside editing a custom view wins over the
// type; while editing the custom view is passed over and the editing type decides, so a row whose
// editing type is none shows no accessory then.
void TableViewCell::updateAccessory()
{
    if (shownAccessory_)
        shownAccessory_->removeFromSuperview();
    shownAccessory_.reset();
    TableViewCellAccessoryType type = editing_ ? editingAccessoryType_ : accessoryType_;
    if (accessoryView_ && !editing_) {
        shownAccessory_ = accessoryView_;
    } else if (type == TableViewCellAccessoryType::detailDisclosureButton) {
        auto b = Button::buttonWithType(ButtonType::detailDisclosure);
        b->addTarget(
            [this](Control&, const Event*) {
                // The handler is looked up at the moment of the tap, so it may be set or changed
                // after the button has been made.
                if (accessoryTapped_)
                    accessoryTapped_();
            },
            ControlEventTouchUpInside);
        shownAccessory_ = b;
    } else if (type != TableViewCellAccessoryType::none) {
        // layoutSubviews keeps an accessory's own width and height and sets just its position, so
        // the size must be given here. A custom accessory view likewise needs its size beforehand.
        auto l = std::make_shared<Label>(Rect(0, 0, kAccessoryWidth, 24));
        l->setBackgroundColor(Color::clear());
        l->setTextAlignment(gfx::TextAlignment::center);
        bool check = type == TableViewCellAccessoryType::checkmark;
        l->setText(check ? "✓" : "›");
        l->setFont(gfx::Font::boldSystemFont(check ? 18 : 24));
        l->setTextColor(check ? kValue1DetailColor : Color::gray(0.5f));
        shownAccessory_ = l;
    }
    if (shownAccessory_)
        addSubview(shownAccessory_);
    setNeedsLayout();
}

void TableViewCell::setSelected(bool selected, bool)
{
    selected_ = selected;
    updateSelectionLook();
}

void TableViewCell::setHighlighted(bool highlighted, bool)
{
    highlighted_ = highlighted;
    updateSelectionLook();
}

// Selection and highlight share one look: it goes on when either flag is set and off when both are
// clear. Clearing the highlight of a selected row therefore changes nothing. With the style none
// the flags are still kept, but the row looks unselected.
void TableViewCell::updateSelectionLook()
{
    bool on = (selected_ || highlighted_) && selectionStyle_ != TableViewCellSelectionStyle::none;
    if (on && !selectedBackground_) {
        selectedBackground_ = std::make_shared<View>(bounds());
        // The colour is read from the style when the background is created, and is kept until the
        // look goes off.
        selectedBackground_->setBackgroundColor(
            selectionStyle_ == TableViewCellSelectionStyle::gray ? kGraySelection : kBlueSelection);
        // Directly below the content view means above a custom background view, which sits at
        // index 0.
        insertSubviewBelow(selectedBackground_, contentView_.get());
        setNeedsLayout();
    } else if (!on && selectedBackground_) {
        selectedBackground_->removeFromSuperview();
        selectedBackground_.reset();
    }
    textLabel_->setTextColor(on ? Color::white() : textColor_);
    if (detailTextLabel_)
        detailTextLabel_->setTextColor(on ? Color::white() : detailColor_);
}

void TableViewCell::setIndentationLevel(int l)
{
    // A negative level counts as 0. Level 2 with the initial width of 10 moves the content 20
    // points to the right.
    indentationLevel_ = std::max(0, l);
    setNeedsLayout();
}

void TableViewCell::setIndentationWidth(float w)
{
    indentationWidth_ = w;
    setNeedsLayout();
}

void TableViewCell::setShowsReorderControl(bool s)
{
    showsReorderControl_ = s;
    // Runs the stored style and flag through setEditingStyle again, so that the grip appears or
    // goes at once if the row is being edited.
    setEditingStyle(editingStyle_, reorderShown_);
}

void TableViewCell::setEditing(bool editing, bool)
{
    // The flag comes first because setEditingStyle and updateAccessory below both read it.
    editing_ = editing;
    if (!editing)
        hideDeleteConfirmation();
    setEditingStyle(editingStyle_, reorderShown_);
    updateAccessory();
}

// Brings the two editing controls in line with the wanted state, so it can be called repeatedly
// with the same values. The style is stored even outside editing, which lets setEditing(true)
// bring the right control back later.
void TableViewCell::setEditingStyle(TableViewCellEditingStyle s, bool showReorder)
{
    editingStyle_ = s;
    reorderShown_ = showReorder;
    bool control = editing_ && s != TableViewCellEditingStyle::none;
    if (control && !editControl_) {
        editControl_ = std::make_shared<Button>(Rect(0, 0, kEditControlWidth, 44));
        editControl_->addTarget(
            [this](Control&, const Event*) {
                if (editControlTapped_)
                    editControlTapped_();
            },
            ControlEventTouchUpInside);
        addSubview(editControl_);
    } else if (!control && editControl_) {
        editControl_->removeFromSuperview();
        editControl_.reset();
    }
    // Runs for an existing button too, since the style may have changed between remove and insert
    // while the button stayed.
    if (editControl_) {
        bool remove = s == TableViewCellEditingStyle::remove;
        editControl_->setTitle(remove ? "⊖" : "⊕");
        editControl_->setTitleColor(remove ? Color(0.85f, 0.1f, 0.1f) : Color(0.1f, 0.65f, 0.1f));
        editControl_->titleLabel()->setFont(gfx::Font::boldSystemFont(22));
    }
    // The table's request or the cell's own setting is enough to show the grip, but neither does
    // so outside editing.
    bool reorder = editing_ && (showReorder || showsReorderControl_);
    if (reorder && !reorderControl_) {
        auto l = std::make_shared<Label>(Rect(0, 0, kReorderWidth, 44));
        l->setText("≡");
        l->setFont(gfx::Font::boldSystemFont(22));
        l->setTextAlignment(gfx::TextAlignment::center);
        l->setTextColor(Color::gray(0.55f));
        l->setBackgroundColor(Color::clear());
        // Touches on the grip reach the table, which drags the row.
        reorderControl_ = l;
        addSubview(reorderControl_);
    } else if (!reorder && reorderControl_) {
        reorderControl_->removeFromSuperview();
        reorderControl_.reset();
    }
    setNeedsLayout();
}

void TableViewCell::showDeleteConfirmation(const std::string& title, std::function<void()> confirm)
{
    // Takes away an earlier button first, so a second call replaces it instead of stacking another
    // on top.
    hideDeleteConfirmation();
    deleteButton_ = std::make_shared<Button>(Rect(0, 0, kDeleteButtonWidth, 30));
    deleteButton_->setTitle(title);
    deleteButton_->titleLabel()->setFont(gfx::Font::boldSystemFont(14));
    deleteButton_->setBackgroundColor(Color(0.85f, 0.1f, 0.1f));
    deleteButton_->layer().setCornerRadius(5);
    // The button keeps its own copy of confirm and calls it unchecked, so the caller must pass a
    // callable function.
    deleteButton_->addTarget([confirm](Control&, const Event*) { confirm(); }, ControlEventTouchUpInside);
    addSubview(deleteButton_);
    // Hidden rather than removed, so hideDeleteConfirmation can bring the same view back.
    if (shownAccessory_)
        shownAccessory_->setHidden(true);
    setNeedsLayout();
}

void TableViewCell::hideDeleteConfirmation()
{
    if (deleteButton_) {
        deleteButton_->removeFromSuperview();
        deleteButton_.reset();
    }
    if (shownAccessory_)
        shownAccessory_->setHidden(false);
}

void TableViewCell::prepareForReuse()
{
    // Resets selection, highlight and the delete button. Texts, image, accessory and indentation
    // keep the last row's values, so whoever fills the cell must set them again.
    setSelected(false);
    setHighlighted(false);
    hideDeleteConfirmation();
}

void TableViewCell::layoutSubviews()
{
    Rect b = bounds();
    // left and right close in on the content area. For a 320 point row with both editing controls
    // and a 20 point accessory, left becomes 32 and right 288; the accessory then starts at 288 -
    // 10 - 20 = 258, and the content view spans 32 to 258, 226 points.
    float left = 0, right = b.width();
    if (backgroundView_)
        backgroundView_->setFrame(b);
    if (selectedBackground_)
        selectedBackground_->setFrame(b);
    if (editControl_) {
        editControl_->setFrame({ 0, 0, kEditControlWidth, b.height() });
        left = kEditControlWidth;
    }
    if (reorderControl_) {
        reorderControl_->setFrame({ b.width() - kReorderWidth, 0, kReorderWidth, b.height() });
        right -= kReorderWidth;
    }
    // The delete button takes the accessory's place, and a hidden accessory takes no room.
    if (deleteButton_) {
        Rect f = deleteButton_->frame();
        deleteButton_->setFrame({ right - kMargin - f.width(), b.midY() - f.height() / 2, f.width(), f.height() });
        right = deleteButton_->frame().minX();
    } else if (shownAccessory_ && !shownAccessory_->isHidden()) {
        Rect f = shownAccessory_->frame();
        shownAccessory_->setFrame({ right - kMargin - f.width(), b.midY() - f.height() / 2, f.width(), f.height() });
        right = shownAccessory_->frame().minX();
    }
    left += indentationLevel_ * indentationWidth_;
    // The width stops at 0 when indentation and controls leave nothing for the content.
    contentView_->setFrame({ left, 0, std::max(0.0f, right - left), b.height() });

    Rect c = contentView_->bounds();
    float x = kMargin;
    if (auto image = imageView_->image()) {
        // Both sides are capped at the row height. A 60 by 40 image in a 44 point row gets a 44 by
        // 40 frame at y = 2, and the text starts at 10 + 44 + 10 = 64.
        Size s = image->size();
        float w = std::min(s.width, c.height());
        imageView_->setFrame({ x, c.midY() - std::min(s.height, c.height()) / 2, w, std::min(s.height, c.height()) });
        x += w + kMargin;
    } else {
        imageView_->setFrame({});
    }
    float w = std::max(0.0f, c.width() - x - kMargin);
    switch (style_) {
    case TableViewCellStyle::defaultStyle:
        textLabel_->setFrame({ x, 0, w, c.height() });
        break;
    case TableViewCellStyle::subtitle: {
        float h1 = textLabel_->font().lineHeight(), h2 = detailTextLabel_->font().lineHeight();
        bool hasDetail = !detailTextLabel_->text().empty();
        // Centres the two lines as one block. With line heights of 22 and 18 in a 44 point row the
        // title starts at 2; with no detail text it is centred alone, at 11.
        float top = c.midY() - (h1 + (hasDetail ? h2 : 0)) / 2;
        textLabel_->setFrame({ x, top, w, h1 });
        detailTextLabel_->setFrame({ x, top + h1, w, hasDetail ? h2 : 0 });
        break;
    }
    case TableViewCellStyle::value1: {
        Size ds = detailTextLabel_->sizeThatFits({});
        // The detail text gets its natural width first and the title what remains. With w = 300
        // and a detail of 80, the detail starts at x = 230 and the title is 210 wide, which leaves
        // a 10 point gap.
        float dw = std::min(ds.width, w);
        detailTextLabel_->setFrame({ x + w - dw, 0, dw, c.height() });
        textLabel_->setFrame({ x, 0, std::max(0.0f, w - dw - kMargin), c.height() });
        break;
    }
    case TableViewCellStyle::value2: {
        // A fixed title column of 67 points, less in a narrow row. With x = 10 and w = 300 the
        // detail starts at 83 and is 227 wide.
        float tw = std::min(w, 67.0f);
        textLabel_->setFrame({ x, 0, tw, c.height() });
        detailTextLabel_->setFrame({ x + tw + 6, 0, std::max(0.0f, w - tw - 6), c.height() });
        break;
    }
    }
}

} // namespace ui
