/*
 * Slides a header and a row of four boxes over a window, collects four digits through one
 * invisible text field, and unlocks or refuses. Each change of that field is mirrored into the
 * boxes, and the fourth digit schedules checkPasscode(), which ends in unlock() or refuse(), or in
 * cancel() when a new passcode can't be stored. showInWindow() raises shown_, dismiss() raises
 * dismissing_, and the closing animation's completion lowers both. While shown, the screen owns
 * itself through self_, so callers may drop their pointer. Unlock and cancel tell the delegate the
 * outcome first, then go through dismiss().
 */
#include "shell/JSLockScreenViewController.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SystemLog.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "shell/AppGlobals.h"
#include "shell/PrivateFolderPasscode.h"
#include "shell/UIStrings.h"

#include <algorithm>

namespace {

constexpr int kStatusBarStyleBlackTranslucent = 1;
// Each box starts 71 points after the previous one, its 61 of width plus a gap of 10. The last
// ends at 236 + 61 = 297, which leaves the same 23 on the right of kWidth as on the left.
constexpr float kDigitBoxXs[] = { 23, 94, 165, 236 };
constexpr float kDigitBoxY = 23;
constexpr ui::Size kDigitBoxSize { 61, 52 };
constexpr const char* kCheckRequest = "checkPasscode";

// True for an empty string too, which is what lets a deletion, whose replacement is empty, through
// the field's filter.
bool allDigits(const std::string& s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The screen's size: the published screen size, or the main screen's until it is known.
ui::Size coveredSize()
{
    if (screen_width > 0 && screen_height > 0)
        return { float(screen_width), float(screen_height) };
    return ui::Screen::mainScreen().bounds().size;
}

ui::Label* makeHeaderLabel(std::shared_ptr<ui::Label>& label, ui::Rect frame, float fontSize)
{
    label = std::make_shared<ui::Label>(frame);
    label->setTextAlignment(gfx::TextAlignment::center);
    label->setFont(gfx::Font::systemFont(fontSize));
    label->setTextColor(ui::Color::white());
    label->setBackgroundColor(ui::Color::clear());
    label->setShadowColor(ui::Color::gray(0.2f));
    label->setShadowOffset({ 0, -1 });
    return label.get();
}

} // namespace

JSLockScreenViewController::JSLockScreenViewController(JSLockScreenDelegate* delegate)
    : delegate_(delegate)
{
}

JSLockScreenViewController::~JSLockScreenViewController()
{
    // The delayed check and the text observer both hold a plain this, so they have to go before
    // the object does. The field is shared and may outlive it, so its delegate pointer is cleared.
    foundation::cancelPreviousPerformRequests(this);
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
    if (passcodeField_)
        passcodeField_->setDelegate(nullptr);
}

void JSLockScreenViewController::loadView()
{
    // On a 1024 by 768 screen the container lands at 512 - 160 = 352 and 384 - 240 = 144; the
    // integer halves keep its origin on whole points.
    ui::Size size = coveredSize();
    auto view = std::make_shared<ui::View>(ui::Rect { 0, 0, size.width, size.height });
    view->setBackgroundColor(ui::Color::black());
    view->setAlpha(kDimmedAlpha);
    view->setAutoresizingMask(ui::ViewAutoresizingFlexibleWidth | ui::ViewAutoresizingFlexibleHeight);

    // The container stays upright and centred: the window already takes the interface's
    // orientation, so following it is a matter of the margins.
    background_ = std::make_shared<ui::View>(ui::Rect { float(int(size.width) / 2 - int(kWidth) / 2),
        float(int(size.height) / 2 - int(kHeight) / 2), kWidth, kHeight });
    background_->setBackgroundColor(ui::Color::clear());
    background_->setOpaque(false);
    background_->setAlpha(0);
    background_->setAutoresizingMask(ui::ViewAutoresizingFlexibleLeftMargin | ui::ViewAutoresizingFlexibleRightMargin
        | ui::ViewAutoresizingFlexibleTopMargin | ui::ViewAutoresizingFlexibleBottomMargin);
    view->addSubview(background_);

    tap_ = std::make_shared<ui::TapGestureRecognizer>([this](ui::GestureRecognizer&) { cancel(); });
    view->addGestureRecognizer(tap_);

    headerView_ = std::make_shared<ui::ImageView>(ui::Image::imageNamed("passcodeTopBackground.png"));
    ui::Rect header = headerView_->frame();
    // Header and digit row start just outside the container, one above its top edge and one below
    // its bottom, so that showInWindow() can slide them in. An image of zero width falls back to
    // kWidth.
    headerView_->setFrame({ 0, -header.height(), header.width() > 0 ? header.width() : kWidth, header.height() });
    makeHeaderLabel(statusLabel_, { 0, 15, kWidth, 45 }, 35)->setText(uiStrings[68]);
    makeHeaderLabel(tipLabel_, { 0, 60, kWidth, 36 }, 17);
    headerView_->addSubview(statusLabel_);
    headerView_->addSubview(tipLabel_);
    background_->addSubview(headerView_);

    lockView_ = std::make_shared<ui::ImageView>(ui::Image::imageNamed("lock_background.png"));
    ui::Rect lock = lockView_->frame();
    lockView_->setFrame({ 0, kHeight, lock.width() > 0 ? lock.width() : kWidth, lock.height() });
    for (std::size_t i = 0; i < digitFields_.size(); ++i) {
        auto box = std::make_shared<ui::TextField>(
            ui::Rect { kDigitBoxXs[i], kDigitBoxY, kDigitBoxSize.width, kDigitBoxSize.height });
        box->setSecureTextEntry(true);
        box->setBackground(ui::Image::imageNamed("passcodeFieldBackground.png"));
        box->setFont(gfx::Font::systemFont(40));
        box->setTextAlignment(gfx::TextAlignment::center);
        box->setEnabled(false);
        box->setUserInteractionEnabled(false);
        lockView_->addSubview(box);
        digitFields_[i] = box;
    }
    background_->addSubview(lockView_);

    passcodeField_ = std::make_shared<ui::TextField>(ui::Rect { kWidth, kHeight, 10, 10 });
    passcodeField_->setKeyboardType(ui::KeyboardType::numberPad);
    // It takes the typing and shows nothing: the boxes show the digits.
    passcodeField_->setAlpha(0);
    passcodeField_->setDelegate(this);
    background_->addSubview(passcodeField_);
    foundation::NotificationCenter::defaultCenter().addObserver(
        this, ui::TextFieldTextDidChangeNotification, [this](const foundation::Notification&) { passcodeChanged(); },
        passcodeField_.get());

    setView(view);
}

void JSLockScreenViewController::showInWindow(ui::Window* window)
{
    if (!window || shown_)
        return;
    // shared_from_this() needs the screen to be held by a shared_ptr already; one built on the
    // stack throws here.
    self_ = std::static_pointer_cast<JSLockScreenViewController>(shared_from_this());
    auto v = view();
    v->setFrame(window->bounds());
    window->addSubview(v);
    shown_ = true;
    passcodeField_->becomeFirstResponder();

    auto* app = ui::Application::sharedApplication();
    bool statusBarHidden = false;
    if (app) {
        originalStatusStyle_ = app->statusBarStyle();
        app->setStatusBarStyle(kStatusBarStyleBlackTranslucent, true);
        statusBarHidden = app->isStatusBarHidden();
    }
    ui::View::animateWithDuration(kAnimationSeconds, [this, statusBarHidden] {
        ui::Rect lock = lockView_->frame();
        lockView_->setFrame({ lock.x(), kLockShownY, lock.width(), lock.height() });
        ui::Rect header = headerView_->frame();
        headerView_->setFrame(
            { header.x(), statusBarHidden ? 0 : ui::kStatusBarHeight, header.width(), header.height() });
        background_->setAlpha(kDimmedAlpha);
    });
}

void JSLockScreenViewController::cancel()
{
    if (!shown_ || dismissing_)
        return;
    // If the delegate calls dismiss() from this callback, the call below finds dismissing_ set and
    // returns.
    if (delegate_)
        delegate_->lockScreenDidCancel(*this);
    dismiss();
}

void JSLockScreenViewController::dismiss()
{
    if (!shown_ || dismissing_)
        return;
    // Raised before the field resigns, because textFieldShouldEndEditing() refuses as long as the
    // screen is shown and this is false; the field would keep the keyboard.
    dismissing_ = true;
    foundation::cancelPreviousPerformRequests(this, kCheckRequest);
    clearTyping();
    passcodeField_->resignFirstResponder();
    if (auto* app = ui::Application::sharedApplication())
        app->setStatusBarStyle(originalStatusStyle_, true);

    ui::View::animateWithDuration(
        kAnimationSeconds,
        [this] {
            ui::Rect lock = lockView_->frame();
            lockView_->setFrame({ lock.x(), kHeight, lock.width(), lock.height() });
            ui::Rect header = headerView_->frame();
            headerView_->setFrame({ header.x(), -header.height(), header.width(), header.height() });
            background_->setAlpha(0);
        },
        [this](bool) {
            view()->removeFromSuperview();
            shown_ = false;
            dismissing_ = false;
            // Last: this may release the screen.
            auto keep = std::move(self_);
        });
    // Sent without waiting for the completion block, so isShown() can still be true when the
    // delegate hears it.
    if (delegate_)
        delegate_->lockScreenDidDismiss(*this);
}

bool JSLockScreenViewController::textFieldShouldEndEditing(ui::TextField& field)
{
    return &field != passcodeField_.get() || !shown_ || dismissing_;
}

bool JSLockScreenViewController::textFieldShouldChangeCharactersInRange(
    ui::TextField& field, std::size_t location, std::size_t length, const std::string& replacement)
{
    if (&field != passcodeField_.get() || dismissing_)
        return false;
    // Repeated wrong codes: nothing is taken until the wait is over.
    if (PasscodeThrottle::shared().secondsUntilNextTry() > 0)
        return false;
    const std::string& text = field.text();
    if (!allDigits(replacement))
        return false;
    // With four digits in place only a deletion passes, so even replacing a selected digit by
    // another is refused.
    bool deletion = replacement.empty() && length > 0;
    if (text.size() >= kPasscodeLength && !deletion)
        return false;
    // Counts the length after the edit: "12" with "34" pasted gives 2 - 0 + 2 = 4 and passes,
    // "123" with "45" gives 5 and is refused.
    return text.size() - length + replacement.size() <= kPasscodeLength && location <= text.size();
}

void JSLockScreenViewController::passcodeChanged()
{
    showDigits();
    // A deletion and a new digit start a new check; the old one is dropped.
    foundation::cancelPreviousPerformRequests(this, kCheckRequest);
    // A shorter text only cancels, so at most one check is pending, and that check reads the field
    // again when it runs.
    if (passcodeField_->text().size() == kPasscodeLength)
        foundation::performAfterDelay(this, kCheckRequest, kCheckDelaySeconds, [this] { checkPasscode(); });
}

void JSLockScreenViewController::showDigits()
{
    const std::string& text = passcodeField_->text();
    for (std::size_t i = 0; i < digitFields_.size(); ++i)
        digitFields_[i]->setText(i < text.size() ? text.substr(i, 1) : std::string());
}

void JSLockScreenViewController::clearTyping()
{
    passcodeField_->setText("");
    // Called directly, so the boxes are emptied even if setText posts no change notification.
    showDigits();
}

void JSLockScreenViewController::checkPasscode()
{
    if (!shown_ || dismissing_)
        return;
    std::string typed = passcodeField_->text();
    if (!is_passcode_form(typed))
        return;

    auto passcode = stored_passcode();
    // A code typed here is stored first and then compared with itself below, so creating a
    // passcode and entering one share the same unlock path.
    if (!passcode && mayCreatePasscode_) {
        if (!store_passcode(typed)) {
            // The lock must not turn on without a passcode to open it with.
            clearTyping();
            // The delegate hears lockScreenFailedUnlock here, then the cancel and the dismissal
            // from cancel(); the throttle records no failure for it.
            if (delegate_)
                delegate_->lockScreenFailedUnlock(*this);
            cancel();
            return;
        }
        passcode = typed;
    }
    auto master = master_code();
    // Either code opens the lock. One that is absent is skipped, so the master code works even
    // when no passcode is stored.
    if ((passcode && typed == *passcode) || (master && typed == *master)) {
        unlock();
        return;
    }
    // With no passcode stored, a new code is never taken as the unlock of an existing lock.
    refuse(passcode ? nullptr : "no passcode is stored");
}

void JSLockScreenViewController::unlock()
{
    PasscodeThrottle::shared().recordSuccess();
    if (delegate_)
        delegate_->lockScreenDidUnlock(*this);
    dismiss();
}

void JSLockScreenViewController::refuse(const char* reason)
{
    // Counted first, so the wait that textFieldShouldChangeCharactersInRange() asks about can
    // already include this try when the user types again.
    PasscodeThrottle::shared().recordFailure();
    if (reason)
        foundation::NSLog("lock screen: code refused, %s", reason);
    wrongCode_ = true;
    headerView_->setImage(ui::Image::imageNamed("passcodeTopBackground_red.png"));
    statusLabel_->setText(uiStrings[83]);
    tipLabel_->setText(uiStrings[70]);
    clearTyping();
    if (delegate_)
        delegate_->lockScreenFailedUnlock(*this);
}
