#pragma once
// The four-digit passcode screen of the private folder, laid over the whole window. Typed
// digits are checked against the stored passcode (or the master code); when the screen may
// create a passcode and none is stored, the first code typed becomes it.

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "shell/JSLockScreenDelegate.h"

#include <array>
#include <memory>

class JSLockScreenViewController : public ui::ViewController, public ui::TextFieldDelegate {
public:
    // initWithDelegate: the delegate is not owned.
    explicit JSLockScreenViewController(JSLockScreenDelegate* delegate);
    ~JSLockScreenViewController() override;

    JSLockScreenDelegate* delegate() const { return delegate_; }
    void setDelegate(JSLockScreenDelegate* delegate) { delegate_ = delegate; }

    // Whether a code typed while no passcode is stored becomes the passcode: when the lock is
    // turned on, or turned off once the user was told its passcode is gone. Otherwise a new code
    // is never taken as the unlock of an existing lock.
    bool mayCreatePasscode() const { return mayCreatePasscode_; }
    void setMayCreatePasscode(bool may) { mayCreatePasscode_ = may; }

    void showInWindow(ui::Window* window);
    // Tells the delegate lockScreenDidCancel, then dismisses.
    void cancel();
    void dismiss();
    // Compares the typed digits; sent by the screen 0.3 s after the fourth digit.
    void checkPasscode();

    bool isShown() const { return shown_; }
    ui::View* background() const { return background_.get(); }
    ui::ImageView* headerView() const { return headerView_.get(); }
    ui::Label* statusLabel() const { return statusLabel_.get(); }
    ui::Label* tipLabel() const { return tipLabel_.get(); }
    ui::ImageView* lockView() const { return lockView_.get(); }
    ui::TextField* passcodeField() const { return passcodeField_.get(); }
    // The digit boxes, first to fourth.
    ui::TextField* digitField(int index) const { return digitFields_.at(static_cast<std::size_t>(index)).get(); }
    // Whether the last check showed the wrong-code header.
    bool showsWrongCode() const { return wrongCode_; }

    // The hidden passcode field keeps the keyboard while the lock is up, wherever the pointer presses.
    bool textFieldShouldEndEditing(ui::TextField& field) override;
    bool textFieldShouldChangeCharactersInRange(
        ui::TextField& field, std::size_t location, std::size_t length, const std::string& replacement) override;

    static constexpr float kWidth = 320;
    static constexpr float kHeight = 480;
    static constexpr float kLockShownY = 168;
    static constexpr double kAnimationSeconds = 0.3;
    static constexpr double kCheckDelaySeconds = 0.3;
    static constexpr float kDimmedAlpha = 0.8f;

protected:
    void loadView() override;

private:
    void passcodeChanged();
    void showDigits();
    void clearTyping();
    void refuse(const char* reason);
    void unlock();

    JSLockScreenDelegate* delegate_ = nullptr;
    bool mayCreatePasscode_ = false;
    bool shown_ = false;
    bool dismissing_ = false;
    bool wrongCode_ = false;
    int originalStatusStyle_ = 0;
    std::shared_ptr<ui::View> background_;
    std::shared_ptr<ui::ImageView> headerView_;
    std::shared_ptr<ui::Label> statusLabel_;
    std::shared_ptr<ui::Label> tipLabel_;
    std::shared_ptr<ui::ImageView> lockView_;
    std::shared_ptr<ui::TextField> passcodeField_;
    std::array<std::shared_ptr<ui::TextField>, 4> digitFields_;
    std::shared_ptr<ui::TapGestureRecognizer> tap_;
    // Keeps the screen alive while its view is in the window.
    std::shared_ptr<JSLockScreenViewController> self_;
};
