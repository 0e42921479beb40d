/*
 * Edits, measures and draws one line of UTF-8 text, with the selection held as two byte offsets,
 * anchor_ and caret_, which are equal when nothing is selected. Typing, deleting, cutting, pasting
 * and the clear button end in replace(), which asks the delegate, changes the text, moves the
 * caret and tells the listeners. Touches and drawing share one mapping between offsets and x:
 * displayedPrefix gives the visible text up to an offset, and textOriginX says where it starts,
 * allowing for alignment or scrollX_. Code that moves the caret must call scrollToCaret to keep it
 * in view.
 */
#include "platform/ui/TextField.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/TextEditing.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ui {

namespace {
constexpr float kClearButtonSide = 19;
constexpr const char* kSecureDot = "●";

// What a keyboard type lets through: the number pad types digits only.
bool keyboardAllows(KeyboardType type, const std::string& text)
{
    // One character outside the set rejects the whole text: "12a" on a number pad enters nothing,
    // not "12".
    if (type == KeyboardType::numberPad)
        return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (type == KeyboardType::phonePad)
        return std::all_of(text.begin(), text.end(),
            [](char c) { return (c >= '0' && c <= '9') || c == '+' || c == '*' || c == '#' || c == ' '; });
    return true;
}

// Room kept between the caret and the edge it scrolls towards.
constexpr float kCaretMargin = 2;

bool isShownInWindow(const View& view)
{
    // The ancestors count as well, since a field inside a hidden, nearly transparent or disabled
    // container cannot be used even if its own flags are fine.
    for (const View* v = &view; v; v = v->superview())
        if (v->isHidden() || v->alpha() <= 0.01f || !v->isUserInteractionEnabled())
            return false;
    return view.window() != nullptr;
}

// The screen a view belongs to: its ancestor that lies on the window itself.
const View* screenOf(const View& view)
{
    const View* v = &view;
    // For a view outside a window this climbs to the topmost ancestor.
    while (v->superview() && v->superview() != v->window())
        v = v->superview();
    return v;
}

void collectFields(const View& view, std::vector<TextField*>& fields)
{
    for (const auto& sub : view.subviews()) {
        if (auto* field = dynamic_cast<TextField*>(sub.get());
            field && field->canBecomeFirstResponder() && isShownInWindow(*field))
            fields.push_back(field);
        // Goes into each subview, fields included, so nesting depth doesn't matter. The order here
        // is tree order, which the caller then sorts.
        collectFields(*sub, fields);
    }
}

// The fields of `field`'s screen in reading order: by rows from the top, then from the left.
std::vector<TextField*> fieldsInReadingOrder(const TextField& field)
{
    std::vector<TextField*> fields;
    collectFields(*screenOf(field), fields);
    std::stable_sort(fields.begin(), fields.end(), [](TextField* a, TextField* b) {
        Rect ra = a->frameInWindow(), rb = b->frameInWindow();
        // Tops that differ by less than half the smaller height count as one row. For fields 30
        // points high, tops at 100 and 110 share a row and x decides; 100 and 116 are separate
        // rows.
        if (std::fabs(ra.minY() - rb.minY()) >= std::min(ra.height(), rb.height()) / 2)
            return ra.minY() < rb.minY();
        return ra.minX() < rb.minX();
    });
    return fields;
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
    // The old offsets may lie beyond the new text, so both go to its end. Setting text from code
    // asks no delegate and sends no change event, unlike replace().
    anchor_ = caret_ = text_.size();
    scrollToCaret();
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
    return displayedPrefix(text_.size());
}

std::string TextField::displayedPrefix(std::size_t position) const
{
    // In secure mode each character becomes one dot, whatever its byte length: "é1" is three bytes
    // but two dots. Measuring and drawing both use this, so the caret lines up with the dots.
    std::string prefix = text_.substr(0, std::min(position, text_.size()));
    if (!secure_)
        return prefix;
    std::string dots;
    for (std::size_t i = 0, n = characterCount(prefix); i < n; ++i)
        dots += kSecureDot;
    return dots;
}

std::string TextField::selectedText() const
{
    return text_.substr(selectionBegin(), selectionEnd() - selectionBegin());
}

void TextField::setSelection(std::size_t anchor, std::size_t caret)
{
    // Offsets inside a character move to its start.
    auto boundary = [this](std::size_t p) {
        p = std::min(p, text_.size());
        // Going to the next boundary and back lands on the character's start: in "é", offset 1
        // goes to 2 and then to 0. The text's end is exempt, because the step back from there
        // would move it before the last character.
        return p == text_.size() ? p : previousCharacterBoundary(text_, nextCharacterBoundary(text_, p));
    };
    anchor_ = boundary(anchor);
    caret_ = boundary(caret);
    scrollToCaret();
    setNeedsDisplay();
}

Rect TextField::textRect() const
{
    Rect content = insetRect(bounds(), insets_);
    Rect clear = clearButtonRect();
    // Text stops 2 points short of the clear button. In a 200 point field without insets the
    // button starts at 177, so the text is 175 wide. As the button comes and goes with the text
    // and the editing state, so does this width.
    if (!clear.isEmpty())
        content.size.width = std::max(0.0f, clear.minX() - content.x() - 2);
    return content;
}

float TextField::textOriginX() const
{
    Rect content = textRect();
    float width = gfx::textWidth(displayedText(), font_);
    // Text too wide for the field ignores its alignment and is placed by scrollX_ instead. Shorter
    // text follows the alignment, and on the right it leaves 2 points for the caret.
    if (width > content.width() - kCaretMargin)
        return content.x() - scrollX_;
    switch (alignment_) {
    case gfx::TextAlignment::center:
        return content.midX() - width / 2;
    case gfx::TextAlignment::right:
        return content.maxX() - width - kCaretMargin;
    default:
        return content.x();
    }
}

float TextField::xForPosition(std::size_t position) const
{
    return textOriginX() + gfx::textWidth(displayedPrefix(position), font_);
}

std::size_t TextField::positionAtX(float x) const
{
    float origin = textOriginX();
    std::size_t best = 0;
    float bestDistance = std::fabs(x - origin);
    // Tries the character boundaries from the left and stops once the distance grows. With
    // boundaries at 0, 10 and 20 and x = 13 the distances are 13, 3 and 7, so the second one wins.
    // For empty text the next boundary is 0 again, which p > best turns into no pass at all.
    for (std::size_t p = nextCharacterBoundary(text_, 0); p <= text_.size() && p > best;
         p = nextCharacterBoundary(text_, p)) {
        float distance = std::fabs(x - (origin + gfx::textWidth(displayedPrefix(p), font_)));
        if (distance > bestDistance)
            break;
        best = p;
        bestDistance = distance;
        if (p == text_.size())
            break;
    }
    return best;
}

void TextField::scrollToCaret()
{
    Rect content = textRect();
    float width = gfx::textWidth(displayedText(), font_);
    float room = content.width() - kCaretMargin;
    // Text that fits needs no scrolling, and a field without room has nothing to scroll.
    if (width <= room || room <= 0) {
        scrollX_ = 0;
        return;
    }
    float caret = gfx::textWidth(displayedPrefix(caret_), font_);
    // Scrolls just far enough to show the caret. With room 100 and the caret at 250, scrollX_ goes
    // from 0 to 150; moving the caret to 180 then changes nothing, and moving it to 120 sets 120.
    if (caret - scrollX_ > room)
        scrollX_ = caret - room;
    else if (caret < scrollX_)
        scrollX_ = caret;
    // After a deletion the old offset could leave a gap at the right, so it is held to the text's
    // end. The upper bound is positive here because the text is wider than the room.
    scrollX_ = std::clamp(scrollX_, 0.0f, width - room);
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
    // Already editing: the delegate is neither asked nor told a second time.
    if (isFirstResponder())
        return true;
    if (!canBecomeFirstResponder() || (delegate_ && !delegate_->textFieldShouldBeginEditing(*this)))
        return false;
    if (!Control::becomeFirstResponder())
        return false;
    // Gaining focus can show or hide the clear button and so change the room for text.
    scrollToCaret();
    setNeedsDisplay();
    if (delegate_)
        delegate_->textFieldDidBeginEditing(*this);
    sendActionsForControlEvents(ControlEventEditingDidBegin);
    return true;
}

bool TextField::resignFirstResponder()
{
    // ending_ covers a call that comes back in while the base class gives up focus. It returns at
    // once, so the delegate is asked and told once.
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
    // Compares by subtraction, since location + length could wrap around for a huge length and
    // pass the test.
    if (location > text_.size() || length > text_.size() - location)
        return false;
    if (delegate_ && !delegate_->textFieldShouldChangeCharactersInRange(*this, location, length, replacement))
        return false;
    // The text, caret and scroll position are all updated before the event and the notification go
    // out, so listeners read the new state.
    text_.replace(location, length, replacement);
    anchor_ = caret_ = location + replacement.size();
    scrollToCaret();
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEventEditingChanged);
    foundation::NotificationCenter::defaultCenter().postNotification(TextFieldTextDidChangeNotification, this);
    return true;
}

bool TextField::replaceSelection(const std::string& replacement)
{
    return replace(selectionBegin(), selectionEnd() - selectionBegin(), replacement);
}

void TextField::insertText(const std::string& text)
{
    // Pasted text arrives here too, so the keyboard's limits apply to it. Deleting bypasses this
    // filter.
    if (!isEnabled() || !keyboardAllows(keyboard_, text))
        return;
    replaceSelection(text);
}

void TextField::deleteBackward()
{
    if (!isEnabled())
        return;
    // With no selection, selects the character before the caret and then removes it as a
    // selection. At the start of the text the anchor doesn't move, so nothing happens and the
    // delegate isn't asked.
    if (anchor_ == caret_)
        anchor_ = previousCharacterBoundary(text_, caret_);
    if (anchor_ != caret_)
        replaceSelection("");
}

void TextField::deleteForward()
{
    if (!isEnabled())
        return;
    // The same with the following character; at the text's end there is nothing to remove.
    if (anchor_ == caret_)
        anchor_ = nextCharacterBoundary(text_, caret_);
    if (anchor_ != caret_)
        replaceSelection("");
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

void TextField::insertTab(bool backward)
{
    // Leaving by Tab ends editing, so the value is taken as when the field loses focus.
    auto fields = fieldsInReadingOrder(*this);
    auto self = std::find(fields.begin(), fields.end(), this);
    // A field that is hidden, disabled or alone on its screen has nowhere to pass the focus, so it
    // just ends editing.
    if (self == fields.end() || fields.size() < 2) {
        resignFirstResponder();
        return;
    }
    std::size_t index = static_cast<std::size_t>(self - fields.begin());
    // Wraps at both ends. Of three fields, going back from index 0 gives (0 + 3 - 1) % 3 = 2.
    // Adding the size first keeps the unsigned value from dropping below zero.
    std::size_t next = backward ? (index + fields.size() - 1) % fields.size() : (index + 1) % fields.size();
    TextField* target = fields[next];
    // The target may refuse, for instance through its delegate, and then its selection is left
    // alone.
    if (target->becomeFirstResponder())
        target->selectAll();
}

void TextField::moveCaret(CaretMotion motion, bool extendSelection)
{
    std::size_t caret = caret_;
    // Without extending, left or right first collapses a selection to that side: from 2 to 5, left
    // gives 2 and right gives 5, with no further step.
    bool collapseOnly = anchor_ != caret_ && !extendSelection;
    switch (motion) {
    case CaretMotion::left:
        caret = collapseOnly ? selectionBegin() : previousCharacterBoundary(text_, caret_);
        break;
    case CaretMotion::right:
        caret = collapseOnly ? selectionEnd() : nextCharacterBoundary(text_, caret_);
        break;
    case CaretMotion::lineStart:
        caret = 0;
        break;
    case CaretMotion::lineEnd:
        caret = text_.size();
        break;
    }
    // Extending keeps the anchor and moves the caret; otherwise both land on the same offset.
    setSelection(extendSelection ? anchor_ : caret, caret);
}

void TextField::selectAll()
{
    setSelection(0, text_.size());
}

void TextField::copy()
{
    // What secure entry hides stays off the clipboard.
    if (secure_ || anchor_ == caret_)
        return;
    Pasteboard::generalPasteboard().setString(selectedText());
}

void TextField::cut()
{
    if (secure_ || anchor_ == caret_ || !isEnabled())
        return;
    // Copied first, because the selected text is gone after the replacement.
    Pasteboard::generalPasteboard().setString(selectedText());
    replaceSelection("");
}

void TextField::paste()
{
    // Line breaks and tabs are turned into spaces first, so the text stays on one line.
    std::string text = singleLineText(Pasteboard::generalPasteboard().string());
    if (text.empty())
        return;
    insertText(text);
}

bool TextField::beginTrackingWithTouch(const Touch& touch, const Event*)
{
    Point p = touch.locationInView(this);
    Rect clear = clearButtonRect();
    // Checked before focus is requested, so pressing the clear button does not start editing. The
    // margin of 6 makes the 19 point button a 31 point target.
    trackingClearButton_ = !clear.isEmpty() && clear.insetBy(-6, -6).contains(p);
    if (trackingClearButton_)
        return true;
    if (!becomeFirstResponder())
        return false;
    // Measured after focus is gained, since that may have scrolled the text or changed its room.
    std::size_t at = positionAtX(p.x);
    if (touch.tapCount() >= 3) {
        selectAll();
    } else if (touch.tapCount() == 2) {
        // Secure text is selected as a whole, because word limits would give away something of
        // what the dots hide.
        auto [begin, end] = secure_ ? std::pair<std::size_t, std::size_t> { 0, text_.size() } : wordRangeAt(text_, at);
        setSelection(begin, end);
    } else {
        setSelection(at, at);
    }
    return true;
}

bool TextField::continueTrackingWithTouch(const Touch& touch, const Event*)
{
    if (trackingClearButton_ || !isEditing())
        return true;
    // Dragging selects from where the press put the caret.
    setSelection(anchor_, positionAtX(touch.locationInView(this).x));
    return true;
}

void TextField::endTrackingWithTouch(const Touch* touch, const Event*)
{
    if (!trackingClearButton_)
        return;
    trackingClearButton_ = false;
    // Worked out again at release, as the button may have gone in the meantime. A null touch
    // clears nothing, and neither does a release outside the enlarged target.
    Rect clear = clearButtonRect();
    if (touch && !clear.isEmpty() && clear.insetBy(-6, -6).contains(touch->locationInView(this))
        && (!delegate_ || delegate_->textFieldShouldClear(*this)))
        replace(0, text_.size(), "");
}

void TextField::drawRect(gfx::Context& c, Rect)
{
    Rect b = bounds();
    // A background image replaces the border style altogether.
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
    Rect content = textRect();
    Rect clear = clearButtonRect();
    if (!clear.isEmpty()) {
        c.setFillColor(Color::gray(0.7f));
        c.fillEllipseInRect(clear);
        c.setFillColor(Color::white());
        gfx::TextStyle x { gfx::Font::boldSystemFont(12), gfx::TextAlignment::center };
        c.drawText("✕", { clear.x(), clear.midY() - 8, clear.width(), 16 }, x);
    }
    float lh = font_.lineHeight();
    float y = content.midY() - lh / 2;
    if (contentVerticalAlignment() == ContentVerticalAlignment::top)
        y = content.y();
    else if (contentVerticalAlignment() == ContentVerticalAlignment::bottom)
        y = content.maxY() - lh;
    // Empty or resting text takes the simple path with alignment and an ellipsis. Text being
    // edited goes on below, where scrolling, selection and caret matter.
    if (text_.empty() || !isEditing()) {
        // At rest the text shows from its start, cut short with an ellipsis when it is long.
        bool showPlaceholder = text_.empty();
        c.setFillColor(showPlaceholder ? Color::gray(0.55f) : textColor_);
        gfx::TextStyle style { font_, alignment_, gfx::LineBreakMode::truncateTail, 1 };
        c.drawText(showPlaceholder ? placeholder_ : displayedText(), { content.x(), y, content.width(), lh }, style);
        if (isEditing()) {
            float x = alignment_ == gfx::TextAlignment::center ? content.midX() : content.x();
            c.setFillColor(Color::rgb(0x2f7fe8));
            c.fillRect({ x, y, 2, lh });
        }
        return;
    }
    c.saveGState();
    // One point wider on each side, so a 2 point caret drawn from maxX - 1 isn't cut at the right
    // edge.
    c.clipToRect(content.insetBy(-1, 0));
    float origin = textOriginX();
    // Drawn before the text so that the letters lie on top of the highlight.
    if (anchor_ != caret_) {
        float from = xForPosition(selectionBegin()), to = xForPosition(selectionEnd());
        c.setFillColor(Color::rgb(0xb4d5fe));
        c.fillRect({ from, y, to - from, lh });
    }
    c.setFillColor(textColor_);
    // Left aligned whatever the field's setting, because origin already includes the alignment or
    // the scroll offset.
    gfx::TextStyle style { font_, gfx::TextAlignment::left, gfx::LineBreakMode::clip, 1 };
    std::string shown = displayedText();
    c.drawText(shown, { origin, y, gfx::textWidth(shown, font_) + 1, lh }, style);
    // A caret shows when nothing is selected; otherwise the highlight marks the place.
    if (anchor_ == caret_) {
        c.setFillColor(Color::rgb(0x2f7fe8));
        c.fillRect({ std::min(xForPosition(caret_), content.maxX() - 1), y, 2, lh });
    }
    c.restoreGState();
}

} // namespace ui
