/*
 * Builds, shows and dismisses a modal alert box. show wraps the alert in a dimming overlay on the
 * key window, adds it to a shared list and fades it in; a button tap or a call from code leads to
 * dismiss, which removes both views again. The list and overlay_ hold only weak references, so
 * neither keeps an alert alive. visible_ gates both ends, so showing a visible alert or dismissing
 * a hidden one does nothing. The delegate is a raw pointer and must stay valid until it is
 * replaced or the alert is finished with.
 */
#include "platform/ui/AlertView.h"

#include "platform/foundation/SystemLog.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace ui {

namespace {
constexpr float kPadding = 12;
constexpr float kButtonHeight = 43;
constexpr float kButtonGap = 8;
constexpr float kTitleFontSize = 18;
constexpr float kMessageFontSize = 16;
const Color kDimming = Color::gray(0, 0.4f);
const Color kBoxColor = Color::rgb(0x1a2c5a, 0.92f);

// The window owns a visible alert through its dimming overlay; this only lists them, in the
// order they were shown.
std::vector<std::weak_ptr<AlertView>>& shown()
{
    static std::vector<std::weak_ptr<AlertView>> list;
    return list;
}

// Only the newest alert of a window shows: one drawn over another would let the text below show
// through its box.
void show_only_newest_in(Window* window)
{
    std::vector<View*> overlays;
    // An alert being dismissed has already cleared visible_, so it no longer counts and the next
    // older one can come back. The superview of a shown alert is the overlay that show made for
    // it.
    for (const auto& weak : shown())
        if (auto alert = weak.lock(); alert && alert->isVisible() && alert->superview() && alert->window() == window)
            overlays.push_back(alert->superview());
    // With three overlays, 0 and 1 are hidden and 2 is shown, even if a newer alert had hidden it
    // before.
    for (size_t i = 0; i < overlays.size(); i++)
        overlays[i]->setHidden(i + 1 < overlays.size());
}
} // namespace

AlertView::AlertView(const std::string& title, const std::string& message, AlertViewDelegate* delegate,
    const std::string& cancelButtonTitle, const std::vector<std::string>& otherButtonTitles)
    : View(Rect(0, 0, kWidth, 140))
    , title_(title)
    , message_(message)
    , delegate_(delegate)
{
    setBackgroundColor(Color::clear());
    titleLabel_ = std::make_shared<Label>();
    titleLabel_->setBackgroundColor(Color::clear());
    titleLabel_->setTextColor(Color::white());
    titleLabel_->setFont(gfx::Font::boldSystemFont(kTitleFontSize));
    titleLabel_->setTextAlignment(gfx::TextAlignment::center);
    titleLabel_->setNumberOfLines(0);
    titleLabel_->setLineBreakMode(gfx::LineBreakMode::wordWrap);
    titleLabel_->setText(title);
    messageLabel_ = std::make_shared<Label>();
    messageLabel_->setBackgroundColor(Color::clear());
    messageLabel_->setTextColor(Color::white());
    messageLabel_->setFont(gfx::Font::systemFont(kMessageFontSize));
    messageLabel_->setTextAlignment(gfx::TextAlignment::center);
    messageLabel_->setNumberOfLines(0);
    messageLabel_->setLineBreakMode(gfx::LineBreakMode::wordWrap);
    messageLabel_->setText(message);
    addSubview(titleLabel_);
    addSubview(messageLabel_);
    // An empty cancel title means no cancel button: cancelIndex_ stays -1 and the other titles are
    // numbered from 0.
    if (!cancelButtonTitle.empty()) {
        buttonTitles_.push_back(cancelButtonTitle);
        cancelIndex_ = 0;
    }
    for (auto& t : otherButtonTitles)
        buttonTitles_.push_back(t);
    rebuildButtons();
    setNeedsDisplay();
}

AlertView::~AlertView() = default;

std::vector<std::shared_ptr<AlertView>> AlertView::visibleAlerts()
{
    std::vector<std::shared_ptr<AlertView>> alive;
    // An alert destroyed without being dismissed does not take itself off the list, so expired
    // entries are dropped here.
    std::erase_if(shown(), [](const auto& weak) { return weak.expired(); });
    for (const auto& weak : shown())
        if (auto alert = weak.lock(); alert && alert->visible_)
            alive.push_back(alert);
    return alive;
}

void AlertView::setTitle(const std::string& t)
{
    title_ = t;
    titleLabel_->setText(t);
    setNeedsLayout();
}

void AlertView::setMessage(const std::string& m)
{
    message_ = m;
    messageLabel_->setText(m);
    setNeedsLayout();
}

int AlertView::addButtonWithTitle(const std::string& title)
{
    // All buttons are replaced, so a pointer taken earlier from buttonAtIndex must not be used
    // after this.
    buttonTitles_.push_back(title);
    rebuildButtons();
    return numberOfButtons() - 1;
}

std::string AlertView::buttonTitleAtIndex(int index) const
{
    return index >= 0 && index < numberOfButtons() ? buttonTitles_[index] : std::string();
}

int AlertView::firstOtherButtonIndex() const
{
    // With cancel at 0 and two others this gives 1; with only a cancel button, or no buttons, it
    // gives -1.
    for (int i = 0; i < numberOfButtons(); ++i)
        if (i != cancelIndex_)
            return i;
    return -1;
}

Button* AlertView::buttonAtIndex(int index) const
{
    return index >= 0 && index < static_cast<int>(buttons_.size()) ? buttons_[index].get() : nullptr;
}

void AlertView::rebuildButtons()
{
    // The old buttons must leave the view tree too, or they would stay on screen beneath the new
    // ones.
    for (auto& b : buttons_)
        b->removeFromSuperview();
    buttons_.clear();
    for (int i = 0; i < numberOfButtons(); ++i) {
        auto b = std::make_shared<Button>();
        b->setTitle(buttonTitles_[i]);
        b->titleLabel()->setFont(gfx::Font::boldSystemFont(kTitleFontSize - 1));
        b->setBackgroundColor(i == cancelIndex_ ? Color::rgb(0x3d4f78) : Color::rgb(0x5a6d99));
        b->layer().setCornerRadius(6);
        b->layer().setBorderWidth(1);
        b->layer().setBorderColor(Color::gray(0, 0.5f));
        b->setShowsTouchWhenHighlighted(true);
        // The index is captured by value, and titles are only ever appended, so it keeps matching
        // its title. A strong pointer to the alert here would form a cycle, since the alert owns
        // its buttons.
        b->addTarget([this, i](Control&, const Event*) { buttonTapped(i); }, ControlEventTouchUpInside);
        addSubview(b);
        buttons_.push_back(b);
    }
    setNeedsLayout();
}

float AlertView::contentHeight() const
{
    float w = kWidth - 2 * kPadding;
    float h = kPadding;
    if (!title_.empty())
        h += titleLabel_->sizeThatFits({ w, 0 }).height + kButtonGap;
    if (!message_.empty())
        h += messageLabel_->sizeThatFits({ w, 0 }).height + kButtonGap;
    return h;
}

void AlertView::layoutSubviews()
{
    float w = kWidth - 2 * kPadding;
    float y = kPadding;
    // An empty title or message takes up no room, not even the gap after it.
    if (!title_.empty()) {
        float h = titleLabel_->sizeThatFits({ w, 0 }).height;
        titleLabel_->setFrame({ kPadding, y, w, h });
        y += h + kButtonGap;
    }
    if (!message_.empty()) {
        float h = messageLabel_->sizeThatFits({ w, 0 }).height;
        messageLabel_->setFrame({ kPadding, y, w, h });
        y += h + kButtonGap;
    }
    // Two buttons sit side by side, more are stacked.
    if (buttons_.size() == 2) {
        // Here w is 260, so each button is 126 wide, at x 12 and 146, and the second ends at the
        // right padding.
        float bw = (w - kButtonGap) / 2;
        for (int i = 0; i < 2; ++i)
            buttons_[i]->setFrame({ kPadding + i * (bw + kButtonGap), y, bw, kButtonHeight });
        y += kButtonHeight + kButtonGap;
    } else {
        // The cancel button goes last when stacked.
        std::vector<int> order;
        for (int i = 0; i < numberOfButtons(); ++i)
            if (i != cancelIndex_)
                order.push_back(i);
        if (cancelIndex_ >= 0 && cancelIndex_ < numberOfButtons())
            order.push_back(cancelIndex_);
        for (int i : order) {
            buttons_[i]->setFrame({ kPadding, y, w, kButtonHeight });
            y += kButtonHeight + kButtonGap;
        }
    }
    // Swaps the gap after the last item for the bottom padding. With no text and one button, y
    // ends at 12 + 43 + 8 = 63 and the height is 67.
    float height = y + kPadding - kButtonGap;
    if (bounds().height() != height) {
        // The centre is put back after the resize, so the box grows evenly up and down and keeps
        // its place in the window.
        Point c = center();
        setBounds({ 0, 0, kWidth, height });
        setCenter(c);
    }
}

void AlertView::drawRect(gfx::Context& c, Rect)
{
    // A stroke is centred on its path, so an inset of 1 keeps the 2 wide border within the bounds.
    Rect b = bounds().insetBy(1, 1);
    c.setFillColor(kBoxColor);
    c.beginPath();
    c.addRoundedRect(b, 10);
    c.fillPath();
    c.setStrokeColor(Color::white());
    c.setLineWidth(2);
    c.beginPath();
    c.addRoundedRect(b, 10);
    c.strokePath();
}

void AlertView::show()
{
    if (visible_)
        return;
    Window* window = Window::keyWindow();
    // Gives null rather than throwing when no shared pointer owns the alert, which is then logged
    // below.
    std::shared_ptr<AlertView> self = weak_from_this().lock();
    if (!window || !self) {
        foundation::NSLog("AlertView: %s",
            !window ? "no window to show the alert in" : "an alert must be owned by a shared pointer to be shown");
        return;
    }
    visible_ = true;
    shown().push_back(self);
    if (delegate_)
        delegate_->willPresentAlertView(*this);
    auto overlay = std::make_shared<View>(window->bounds());
    overlay_ = overlay;
    overlay->setBackgroundColor(kDimming);
    overlay->setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight);
    overlay->setAutoresizesSubviews(true);
    setAutoresizingMask(ViewAutoresizingFlexibleLeftMargin | ViewAutoresizingFlexibleRightMargin
        | ViewAutoresizingFlexibleTopMargin | ViewAutoresizingFlexibleBottomMargin);
    // Laid out right away so that the box has its full height before it is centred and faded in.
    layoutSubviews();
    setCenter({ window->bounds().midX(), window->bounds().midY() });
    // From here the overlay holds the alert and the window holds the overlay, so the caller may
    // drop its own pointer.
    overlay->addSubview(self);
    window->addSubview(overlay);
    show_only_newest_in(window);
    overlay->setAlpha(0);
    View::animateWithDuration(
        kFadeDuration, [o = overlay] { o->setAlpha(1); },
        [self](bool) {
            // The alert may have been dismissed during the fade, in which case its presentation is
            // not reported.
            if (self->visible_ && self->delegate_)
                self->delegate_->didPresentAlertView(*self);
        });
}

void AlertView::buttonTapped(int index)
{
    if (!visible_)
        return;
    // The delegate may let go of the alert while it runs.
    auto self = weak_from_this().lock();
    if (delegate_)
        delegate_->alertViewClickedButtonAtIndex(*this, index);
    // Does nothing if the delegate already dismissed the alert from its click callback, as
    // visible_ is false by then.
    dismiss(index, true);
}

void AlertView::dismissWithClickedButtonIndex(int index, bool animated)
{
    dismiss(index, animated);
}

void AlertView::dismiss(int index, bool animated)
{
    if (!visible_)
        return;
    // Cleared before the delegate is told, so a dismissal from inside that call returns at once,
    // and before show_only_newest_in, so that this alert is not counted as the newest.
    visible_ = false;
    auto self = weak_from_this().lock();
    if (delegate_)
        delegate_->alertViewWillDismissWithButtonIndex(*this, index);
    auto overlay = overlay_.lock();
    overlay_.reset();
    // An older alert of the same window reappears as this one starts to fade, not after it.
    if (overlay)
        show_only_newest_in(overlay->window());
    // Holds strong references, so the alert and its overlay last until the fade ends even if
    // everyone else lets go.
    auto finish = [self, overlay, index] {
        if (overlay)
            overlay->removeFromSuperview();
        if (self) {
            self->removeFromSuperview();
            if (self->delegate_)
                self->delegate_->alertViewDidDismissWithButtonIndex(*self, index);
            std::erase_if(shown(), [&](const auto& weak) { return weak.expired() || weak.lock() == self; });
        }
    };
    // Without animation, finish runs here and the did-dismiss call is made before dismiss returns.
    if (animated && overlay)
        View::animateWithDuration(
            kFadeDuration, [overlay] { overlay->setAlpha(0); }, [finish](bool) { finish(); });
    else
        finish();
}

} // namespace ui
