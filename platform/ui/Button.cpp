/*
 * Shows a push button through three child views whose contents depend on the control state.
 * Titles, colours and images are kept in tables keyed by state; a setter writes its table and
 * calls update, which looks up the current state's entries, copies them into the children and asks
 * for layout. layoutSubviews then places image and title as one group, while drawRect paints what
 * belongs to the button itself: the rounded body, the disclosure disc and the touch glow.
 */
#include "platform/ui/Button.h"

#include <algorithm>

namespace ui {

namespace {
constexpr float kRoundedCornerRadius = 8;
constexpr float kTitleFontSize = 15;
// Space between the image and the title.
constexpr float kImageTitleGap = 4;
// The radius of the glow under a touch.
constexpr float kGlowRadius = 18;
const Color kRoundedTitleColor = Color::rgb(0x324f85);
const Color kRoundedBorderColor = Color::gray(0.55f);
const Color kHighlightFill = Color::rgb(0x1c6be0);
} // namespace

// The four symbol types start at 22 by 22. Other types start with an empty frame, so the caller
// has to give them a size.
std::shared_ptr<Button> Button::buttonWithType(ButtonType type)
{
    Rect frame;
    switch (type) {
    case ButtonType::detailDisclosure:
    case ButtonType::infoLight:
    case ButtonType::infoDark:
    case ButtonType::contactAdd:
        frame = { 0, 0, 22, 22 };
        break;
    default:
        break;
    }
    return std::make_shared<Button>(frame, type);
}

Button::Button(Rect frame, ButtonType type)
    : Control(frame)
    , type_(type)
{
    backgroundView_ = std::make_shared<ImageView>();
    imageView_ = std::make_shared<ImageView>();
    imageView_->setContentMode(ContentMode::center);
    titleLabel_ = std::make_shared<Label>();
    titleLabel_->setBackgroundColor(Color::clear());
    titleLabel_->setTextAlignment(gfx::TextAlignment::center);
    titleLabel_->setFont(type == ButtonType::roundedRect ? gfx::Font::boldSystemFont(kTitleFontSize)
                                                         : gfx::Font::systemFont(kTitleFontSize));
    // Added from back to front: the background lies under the image, and the image under the
    // title.
    addSubview(backgroundView_);
    addSubview(imageView_);
    addSubview(titleLabel_);
    // The tables are written directly instead of through the setters, so update runs once, after
    // the switch. Mostly the normal state is filled in, and other states fall back to it in
    // lookup.
    switch (type) {
    case ButtonType::roundedRect:
        titleColors_[ControlStateNormal] = kRoundedTitleColor;
        titleColors_[ControlStateHighlighted] = Color::white();
        break;
    case ButtonType::detailDisclosure:
        titles_[ControlStateNormal] = "›";
        titleColors_[ControlStateNormal] = Color::white();
        showsTouch_ = true;
        break;
    case ButtonType::infoLight:
    case ButtonType::infoDark:
        titles_[ControlStateNormal] = "i";
        titleColors_[ControlStateNormal] = type == ButtonType::infoLight ? Color::white() : Color::gray(0.3f);
        showsTouch_ = true;
        break;
    case ButtonType::contactAdd:
        titles_[ControlStateNormal] = "+";
        titleColors_[ControlStateNormal] = kHighlightFill;
        break;
    default:
        titleColors_[ControlStateNormal] = Color::white();
        break;
    }
    update();
}

// With entries for normal and highlighted and a state of disabled plus highlighted, the exact
// state and disabled are missing, selected is not part of the state, and highlighted is found. A
// stored empty title or null image counts as found, so it hides the normal one.
template <typename T> T Button::lookup(const std::map<unsigned, T>& table, unsigned state, T fallback)
{
    // The exact state, then the states it contains (disabled, selected, highlighted), then normal.
    auto it = table.find(state);
    if (it != table.end())
        return it->second;
    for (unsigned s :
        { unsigned(ControlStateDisabled), unsigned(ControlStateSelected), unsigned(ControlStateHighlighted) })
        if (state & s)
            if ((it = table.find(s)) != table.end())
                return it->second;
    it = table.find(ControlStateNormal);
    return it != table.end() ? it->second : fallback;
}

void Button::setTitle(const std::string& title, unsigned state)
{
    titles_[state] = title;
    update();
}

std::string Button::titleForState(unsigned state) const
{
    return lookup(titles_, state, std::string());
}

void Button::setTitleColor(Color color, unsigned state)
{
    titleColors_[state] = color;
    update();
}

Color Button::titleColorForState(unsigned state) const
{
    return lookup(titleColors_, state, Color::white());
}

void Button::setImage(std::shared_ptr<gfx::Image> image, unsigned state)
{
    images_[state] = std::move(image);
    update();
}

std::shared_ptr<gfx::Image> Button::imageForState(unsigned state) const
{
    return lookup(images_, state, std::shared_ptr<gfx::Image>());
}

void Button::setBackgroundImage(std::shared_ptr<gfx::Image> image, unsigned state)
{
    backgrounds_[state] = std::move(image);
    update();
}

std::shared_ptr<gfx::Image> Button::backgroundImageForState(unsigned state) const
{
    return lookup(backgrounds_, state, std::shared_ptr<gfx::Image>());
}

void Button::setShowsTouchWhenHighlighted(bool v)
{
    showsTouch_ = v;
    // The glow is painted by drawRect and not by a child view, so a redraw is enough and no layout
    // is needed.
    setNeedsDisplay();
}

void Button::setContentEdgeInsets(EdgeInsets i)
{
    contentInsets_ = i;
    setNeedsLayout();
}

void Button::stateDidChange()
{
    update();
    // update only refreshes the children; the body colour and the glow also depend on the
    // highlight and need a redraw.
    setNeedsDisplay();
}

// Needs the three child views to exist. Layout is requested each time because another title or
// image can have another size.
void Button::update()
{
    unsigned s = state();
    titleLabel_->setText(titleForState(s));
    titleLabel_->setTextColor(titleColorForState(s));
    imageView_->setImage(imageForState(s));
    backgroundView_->setImage(backgroundImageForState(s));
    // An image without a highlighted one of its own darkens while touched.
    bool darken = adjustsImage_ && isHighlighted() && !images_.count(ControlStateHighlighted);
    // The touched look is tested first: 0.6 while darkened, even if disabled, else 1 when enabled
    // and 0.5 when disabled.
    imageView_->setAlpha(darken ? 0.6f : (isEnabled() ? 1.0f : 0.5f));
    setNeedsLayout();
}

void Button::layoutSubviews()
{
    Rect content = insetRect(bounds(), contentInsets_);
    backgroundView_->setFrame(bounds());
    Size imageSize = imageView_->image() ? imageView_->image()->size() : Size {};
    std::string title = titleLabel_->text();
    Size titleSize = title.empty() ? Size {} : titleLabel_->sizeThatFits({ content.width(), content.height() });
    // The title gives way to the image: 30 of 100 points taken by the image leave it at most 70.
    // The inner max keeps the width from going negative when the image is wider than the content.
    titleSize.width = std::min(titleSize.width, std::max(0.0f, content.width() - imageSize.width));
    float gap = imageSize.width > 0 && titleSize.width > 0 ? kImageTitleGap : 0;
    float total = imageSize.width + gap + titleSize.width;
    // Image, gap and title are centred as one group. In content 100 wide from 0, an image of 20
    // and a title of 40 make 64 with the gap, so the image starts at 50 - 32 = 18 and the title at
    // 18 + 24 = 42.
    float x = content.midX() - total / 2;
    switch (contentHorizontalAlignment()) {
    case ContentHorizontalAlignment::left:
        x = content.x();
        break;
    case ContentHorizontalAlignment::right:
        x = content.maxX() - total;
        break;
    default:
        break;
    }
    // Takes the height of one piece, so image and title are each aligned by their own height and
    // not as a group.
    auto vertical = [&](float h) {
        switch (contentVerticalAlignment()) {
        case ContentVerticalAlignment::top:
            return content.y();
        case ContentVerticalAlignment::bottom:
            return content.maxY() - h;
        default:
            return content.midY() - h / 2;
        }
    };
    // Fill applies only to a button without a title; beside a title the image keeps its own size
    // and the pair is centred.
    if (contentHorizontalAlignment() == ContentHorizontalAlignment::fill && titleSize.width == 0)
        imageView_->setFrame(content);
    else
        imageView_->setFrame({ x, vertical(imageSize.height), imageSize.width, imageSize.height });
    titleLabel_->setFrame({ x + imageSize.width + gap, vertical(titleSize.height), titleSize.width, titleSize.height });
}

// The offered size is ignored. Image and title are measured as the current state shows them, but
// the background in its normal state.
Size Button::sizeThatFits(Size) const
{
    Size imageSize = imageView_->image() ? imageView_->image()->size() : Size {};
    Size titleSize = titleLabel_->text().empty() ? Size {} : titleLabel_->sizeThatFits({});
    if (auto bg = backgroundImageForState(ControlStateNormal)) {
        imageSize.width = std::max(imageSize.width, bg->size().width);
        imageSize.height = std::max(imageSize.height, bg->size().height);
    }
    return { imageSize.width + titleSize.width + contentInsets_.left + contentInsets_.right,
        std::max(imageSize.height, titleSize.height) + contentInsets_.top + contentInsets_.bottom };
}

void Button::drawRect(gfx::Context& context, Rect)
{
    Rect b = bounds();
    if (type_ == ButtonType::roundedRect) {
        context.setFillColor(isHighlighted() ? kHighlightFill : Color::white());
        context.beginPath();
        // The half-point inset keeps the one-point border inside the bounds: a line centred at 0.5
        // covers 0 to 1. The fill uses the same shape, so it meets the border.
        context.addRoundedRect(b.insetBy(0.5f, 0.5f), kRoundedCornerRadius);
        context.fillPath();
        context.setStrokeColor(kRoundedBorderColor);
        context.setLineWidth(1);
        context.beginPath();
        context.addRoundedRect(b.insetBy(0.5f, 0.5f), kRoundedCornerRadius);
        context.strokePath();
    } else if (type_ == ButtonType::detailDisclosure) {
        context.setFillColor(kHighlightFill);
        context.fillEllipseInRect(b.insetBy(1, 1));
    }
    if (showsTouch_ && isHighlighted()) {
        // Half the longer side, at most kGlowRadius: a 22 by 22 button gets 11, a 100 by 40 one
        // gets 18.
        float r = std::min(kGlowRadius, std::max(b.width(), b.height()) / 2);
        // Fades from white at 0.8 alpha in the centre to fully clear at the radius, so the glow
        // has no hard edge.
        context.drawRadialGradient({ { 0, Color(1, 1, 1, 0.8f) }, { 1, Color(1, 1, 1, 0) } }, { b.midX(), b.midY() }, 0,
            { b.midX(), b.midY() }, r);
    }
}

} // namespace ui
