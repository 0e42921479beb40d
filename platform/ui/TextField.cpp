#include "platform/ui/TextField.h"

#include "platform/foundation/NotificationCenter.h"

#include <algorithm>

namespace ui {

namespace {
constexpr float kClearButtonSide = 19;
constexpr const char* kSecureDot = "●";

// The byte length of the last UTF-8 character of `s`.
std::size_t lastCharacterLength(const std::string& s)
{
    std::size_t n = 0;
    for (auto it = s.rbegin(); it != s.rend(); ++it) {
        ++n;
        if ((static_cast<unsigned char>(*it) & 0xC0) != 0x80)
            break;
    }
    return n;
}

std::size_t characterCount(const std::string& s)
{
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// What a keyboard type lets through: the number pad types digits only.
bool keyboardAllows(KeyboardType type, const std::string& text)
{
    if (type == KeyboardType::numberPad)
        return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (type == KeyboardType::phonePad)
        return std::all_of(text.begin(), text.end(),
            [](char c) { return (c >= '0' && c <= '9') || c == '+' || c == '*' || c == '#' || c == ' '; });
    return true;
}
} // namespace

TextField::TextField(Rect frame)
    : Control(frame)
{
    setBackgroundColor(Color::clear());
    setContentVerticalAlignment(ContentVerticalAlignment::center);
    setNeedsDisplay();
}

void TextField::setText(const std::string& text)
{
    text_ = text;
    setNeedsDisplay();
}

void TextField::setPlaceholder(const std::string& p)
{
    placeholder_ = p;
    setNeedsDisplay();
}

void TextField::setFont(const gfx::Font& f)
{
    font_ = f;
    setNeedsDisplay();
}

void TextField::setTextColor(Color c)
{
    textColor_ = c;
    setNeedsDisplay();
}

void TextField::setTextAlignment(gfx::TextAlignment a)
{
    alignment_ = a;
    setNeedsDisplay();
}

void TextField::setBorderStyle(TextBorderStyle s)
{
    border_ = s;
    setNeedsDisplay();
}

void TextField::setBackground(std::shared_ptr<gfx::Image> image)
{
    background_ = std::move(image);
    setNeedsDisplay();
}

void TextField::setSecureTextEntry(bool s)
{
    secure_ = s;
    setNeedsDisplay();
}

void TextField::setClearButtonMode(TextFieldViewMode m)
{
    clearMode_ = m;
    setNeedsDisplay();
}

void TextField::setTextInsets(EdgeInsets i)
{
    insets_ = i;
    setNeedsDisplay();
}

std::string TextField::displayedText() const
{
    if (!secure_)
        return text_;
    std::string dots;
    for (std::size_t i = 0, n = characterCount(text_); i < n; ++i)
        dots += kSecureDot;
    return dots;
}

bool TextField::clearButtonShown() const
{
    if (text_.empty())
        return false;
    switch (clearMode_) {
    case TextFieldViewMode::always:
        return true;
    case TextFieldViewMode::whileEditing:
        return isEditing();
    case TextFieldViewMode::unlessEditing:
        return !isEditing();
    default:
        return false;
    }
}

Rect TextField::clearButtonRect() const
{
    if (!clearButtonShown())
        return {};
    Rect b = bounds();
    return { b.maxX() - kClearButtonSide - 4, b.midY() - kClearButtonSide / 2, kClearButtonSide, kClearButtonSide };
}

bool TextField::canBecomeFirstResponder() const
{
    return isEnabled() && !isHidden();
}

bool TextField::becomeFirstResponder()
{
    if (isFirstResponder())
        return true;
    if (!canBecomeFirstResponder() || (delegate_ && !delegate_->textFieldShouldBeginEditing(*this)))
        return false;
    if (!Control::becomeFirstResponder())
        return false;
    setNeedsDisplay();
    if (delegate_)
        delegate_->textFieldDidBeginEditing(*this);
    sendActionsForControlEvents(ControlEventEditingDidBegin);
    return true;
}

bool TextField::resignFirstResponder()
{
    if (!isFirstResponder() || ending_)
        return true;
    if (delegate_ && !delegate_->textFieldShouldEndEditing(*this))
        return false;
    ending_ = true;
    Control::resignFirstResponder();
    ending_ = false;
    setNeedsDisplay();
    if (delegate_)
        delegate_->textFieldDidEndEditing(*this);
    sendActionsForControlEvents(ControlEventEditingDidEnd);
    return true;
}

bool TextField::replace(std::size_t location, std::size_t length, const std::string& replacement)
{
    if (location > text_.size() || length > text_.size() - location)
        return false;
    if (delegate_ && !delegate_->textFieldShouldChangeCharactersInRange(*this, location, length, replacement))
        return false;
    text_.replace(location, length, replacement);
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEventEditingChanged);
    foundation::NotificationCenter::defaultCenter().postNotification(TextFieldTextDidChangeNotification, this);
    return true;
}

void TextField::insertText(const std::string& text)
{
    if (!isEnabled() || !keyboardAllows(keyboard_, text))
        return;
    replace(text_.size(), 0, text);
}

void TextField::deleteBackward()
{
    if (!isEnabled() || text_.empty())
        return;
    std::size_t n = lastCharacterLength(text_);
    replace(text_.size() - n, n, "");
}

void TextField::insertNewline()
{
    bool shouldReturn = delegate_ ? delegate_->textFieldShouldReturn(*this) : true;
    // Return ends editing only for a field that listens for it ("did end on exit").
    if (shouldReturn && (allControlEvents() & ControlEventEditingDidEndOnExit)) {
        sendActionsForControlEvents(ControlEventEditingDidEndOnExit);
        resignFirstResponder();
    }
}

void TextField::endTrackingWithTouch(const Touch* touch, const Event*)
{
    if (!touch || !touchIsInside(*touch))
        return;
    Rect clear = clearButtonRect();
    if (!clear.isEmpty() && clear.insetBy(-6, -6).contains(touch->locationInView(this))) {
        if (!delegate_ || delegate_->textFieldShouldClear(*this))
            replace(0, text_.size(), "");
        return;
    }
    becomeFirstResponder();
}

void TextField::drawRect(gfx::Context& c, Rect)
{
    Rect b = bounds();
    if (background_) {
        c.drawImage(*background_, b);
    } else {
        switch (border_) {
        case TextBorderStyle::roundedRect:
            c.setFillColor(Color::white());
            c.beginPath();
            c.addRoundedRect(b.insetBy(0.5f, 0.5f), 7);
            c.fillPath();
            c.setStrokeColor(Color::gray(0.6f));
            c.beginPath();
            c.addRoundedRect(b.insetBy(0.5f, 0.5f), 7);
            c.strokePath();
            break;
        case TextBorderStyle::bezel:
        case TextBorderStyle::line:
            c.setFillColor(Color::white());
            c.fillRect(b);
            c.setStrokeColor(border_ == TextBorderStyle::bezel ? Color::gray(0.4f) : Color::black());
            c.setLineWidth(1);
            c.strokeRect(b.insetBy(0.5f, 0.5f));
            break;
        default:
            break;
        }
    }
    Rect content = insetRect(b, insets_);
    Rect clear = clearButtonRect();
    if (!clear.isEmpty()) {
        content.size.width = std::max(0.0f, clear.minX() - content.x() - 2);
        c.setFillColor(Color::gray(0.7f));
        c.fillEllipseInRect(clear);
        c.setFillColor(Color::white());
        gfx::TextStyle x { gfx::Font::boldSystemFont(12), gfx::TextAlignment::center };
        c.drawText("✕", { clear.x(), clear.midY() - 8, clear.width(), 16 }, x);
    }
    bool showPlaceholder = text_.empty();
    std::string shown = showPlaceholder ? placeholder_ : displayedText();
    gfx::TextStyle style { font_, alignment_, gfx::LineBreakMode::truncateTail, 1 };
    float lh = font_.lineHeight();
    float y = content.midY() - lh / 2;
    if (contentVerticalAlignment() == ContentVerticalAlignment::top)
        y = content.y();
    else if (contentVerticalAlignment() == ContentVerticalAlignment::bottom)
        y = content.maxY() - lh;
    c.setFillColor(showPlaceholder ? Color::gray(0.7f) : textColor_);
    Size drawn = c.drawText(shown, { content.x(), y, content.width(), lh }, style);
    if (isEditing()) {
        // The caret after the text.
        float x = content.x() + (showPlaceholder ? 0 : std::min(drawn.width, content.width()));
        if (alignment_ == gfx::TextAlignment::center && !showPlaceholder)
            x = content.midX() + drawn.width / 2;
        c.setFillColor(Color::rgb(0x2f7fe8));
        c.fillRect({ x + 1, y, 2, lh });
    }
}

} // namespace ui
