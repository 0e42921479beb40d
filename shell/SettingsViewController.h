#pragma once
// The settings screen: a grouped table of on/off switches for the playback and privacy
// choices, and a selector of the movie renderer, each stored in the user defaults. The private-folder lock goes through
// the passcode screen; a lock whose passcode is no longer stored is turned off with a new one, once the user has been
// told why.

#include "platform/ui/AlertView.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "shell/JSLockScreenViewController.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

// Why turning the lock off asks for a new passcode: the keychain no longer holds the old one.
inline constexpr const char* kLostPasscodeMessage
    = "The passcode is gone: the saved passwords were lost or could not be read. Set a new passcode to turn the lock "
      "off.";

// The help page's address: a setting, unset by default (then "?" opens nothing).
inline constexpr const char* kHelpPageURL = "HelpPageURL";

class SettingsViewController : public ui::ViewController,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate,
                               public ui::AlertViewDelegate,
                               public JSLockScreenDelegate {
public:
    // init: builds the screen; callers wrap it in a navigation controller or a popover.
    SettingsViewController();
    ~SettingsViewController() override;

    void dismiss();
    void showAbout();

    void switch1changed();
    void switch2changed();
    void switch3changed();
    void switch4changed();
    void switch5changed();
    void switch6changed();
    // Stores the renderer chosen: it draws the movies opened from then on.
    void rendererChanged();

    void lockScreenDidUnlock(JSLockScreenViewController& lockScreen) override;
    void lockScreenDidCancel(JSLockScreenViewController& lockScreen) override;
    void alertViewDidDismissWithButtonIndex(ui::AlertView& alert, int buttonIndex) override;

    ui::TableView* tableView() const { return tableView_.get(); }
    // switch1 ... switch6.
    ui::Switch* switchAt(int number) const { return switches_.at(static_cast<std::size_t>(number - 1)).get(); }
    // Auto, CPU, Shader: the VideoRenderer setting's values in order.
    ui::SegmentedControl* rendererSelector() const { return rendererSelector_.get(); }
    JSLockScreenViewController* lockScreenViewController() const { return lockScreenViewController_.get(); }

    // The popover showing the screen on the tablet, if any; dismiss closes it. Not owned: a
    // shown popover keeps itself, and with it this screen, alive.
    void setPopover(const std::shared_ptr<ui::PopoverController>& popover) { popover_ = popover; }
    std::shared_ptr<ui::PopoverController> popover() const { return popover_.lock(); }

    // Opens a web address; the application's openURL unless replaced.
    using URLOpener = std::function<bool(const std::string&)>;
    void setURLOpener(URLOpener opener) { openURL_ = std::move(opener); }

    int numberOfSectionsInTableView(ui::TableView&) override;
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, ui::IndexPath indexPath) override;

    // Where each switch sits in its cell.
    static constexpr float kSwitchX = 210;
    static constexpr float kSwitchY = 9;

protected:
    void loadView() override;

private:
    void storeSwitch(int number, const char* key);
    void openLockScreen(bool mayCreatePasscode);
    void askForNewPasscode();

    std::shared_ptr<ui::TableView> tableView_;
    std::array<std::shared_ptr<ui::Switch>, 6> switches_;
    std::shared_ptr<ui::SegmentedControl> rendererSelector_;
    std::shared_ptr<JSLockScreenViewController> lockScreenViewController_;
    // The notice that the passcode is gone, while it shows.
    std::shared_ptr<ui::AlertView> newPasscodeAlert_;
    std::weak_ptr<ui::PopoverController> popover_;
    URLOpener openURL_;
};

// Opens the settings screen: on the tablet in a popover pointing at `from` (the window's top
// right corner without one), on the phone in a navigation controller presented by the split
// container (or the key window's root screen before there is one). While one is open it is
// returned instead of opening another.
std::shared_ptr<SettingsViewController> show_settings_screen(ui::BarButtonItem* from = nullptr);
