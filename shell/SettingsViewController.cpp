/*
 * Builds the settings table and stores each choice as its control changes. The constructor makes
 * the switches and the renderer selector from the stored values, and the table's cells only borrow
 * them as accessory views. Most changes go straight to the user defaults; the lock switch may
 * first need the passcode screen or the lost-passcode alert, whose delegate callbacks then store
 * the switch's position or put it back. The free function at the end creates the screen, picks a
 * popover or a modal presentation, and keeps a single one open.
 */
#include "shell/SettingsViewController.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/SystemLog.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "shell/AppGlobals.h"
#include "shell/PrivateFolderPasscode.h"
#include "shell/Settings.h"
#include "shell/UIStrings.h"
#include "shell/app.h"

namespace {

constexpr const char* kCellIdentifier = "SettingsCell";
constexpr float kBackButtonSize = 36;
// Shared by the root view, this controller and its navigation controller, so the popover and its
// content agree on the size.
constexpr ui::Size kPopoverSize { 320, 400 };

// The string table's texts of the lock's row and of the notice that its passcode is gone.
constexpr int kLockRowText = 84;
constexpr int kCancelText = 16;
constexpr int kSetPasscodeText = 69;

// Places one control in the table. A non-null label wins over uiString, so the -1 beside a fixed
// label is never used as an index.
struct Row {
    int section;
    int row;
    // The row's switch, or kRendererRow for the renderer selector.
    int switchNumber;
    // A fixed label, or else the string table's entry.
    const char* label;
    int uiString;
};

// Zero is free for this because switches are numbered from 1; such a row must be caught before
// switchNumber - 1 is used as an index.
constexpr int kRendererRow = 0;
constexpr Row kRows[] = {
    { 0, 0, 1, "TV Out", -1 },
    { 0, 1, 2, nullptr, 48 },
    { 0, 2, 4, nullptr, 38 },
    { 1, 0, 3, "QuickTime", -1 },
    { 2, 0, 5, nullptr, 75 },
    { 3, 0, 6, nullptr, kLockRowText },
    // Last, so the rows above keep their places.
    { 3, 1, kRendererRow, "Renderer", -1 },
};
// Must agree with kRows: section 0 has rows 0 to 2, section 3 has rows 0 and 1. A row counted here
// but absent there would get a cell that is not filled in.
constexpr int kRowsInSection[] = { 3, 1, 1, 2 };

// The renderer selector's segments, with the setting's value of each.
struct RendererChoice {
    const char* title;
    const char* value;
};
// The order is shared: an entry's position is both its segment's index in the selector and the
// index rendererChanged uses to find the value to store.
constexpr RendererChoice kRendererChoices[] = {
    { "Auto", kVideoRendererAuto },
    { "CPU", kVideoRendererCPU },
    // The shader path is the one that works the GPU; "Shader" does not fit its segment.
    { "GPU", kVideoRendererShader },
};
const ui::Rect kRendererSelectorFrame { 150, 7, 150, 30 };

// Returns a pointer into the constant table, so it stays valid; null means that no row is defined
// at that place.
const Row* rowAt(ui::IndexPath p)
{
    for (const Row& r : kRows)
        if (r.section == p.section && r.row == p.row)
            return &r;
    return nullptr;
}

foundation::UserDefaults& defaults()
{
    return foundation::UserDefaults::standardUserDefaults();
}

ui::Window* firstWindow()
{
    const auto& windows = ui::Window::allWindows();
    return windows.empty() ? nullptr : windows.front();
}

} // namespace

SettingsViewController::SettingsViewController()
{
    setTitle(uiStrings[9]);
    navigationItem().setTitle(uiStrings[9]);

    auto back = std::make_shared<ui::Button>(ui::Rect { 0, 0, kBackButtonSize, kBackButtonSize });
    back->setImage(ui::Image::imageNamed("backlocal.png"));
    back->setShowsTouchWhenHighlighted(true);
    back->addTarget(
        this, [this](ui::Control&, const ui::Event*) { dismiss(); }, ui::ControlEventTouchUpInside);
    navigationItem().setLeftBarButtonItem(ui::BarButtonItem::withCustomView(back));

    auto about = ui::BarButtonItem::withTitle(
        "?", ui::BarButtonItemStyle::bordered, [this](ui::BarButtonItem&) { showAbout(); });
    about->setTitleFont(gfx::Font::boldSystemFont(20));
    navigationItem().setRightBarButtonItem(about);

    // Entry i belongs to switch i + 1, here and in handlers below, so both arrays must keep the
    // same order. Switch 4 goes through its accessor because its key holds the opposite of what
    // the switch shows.
    const bool initial[] = {
        defaults().boolForKey(kTVOutEnabled),
        defaults().boolForKey(kPlayFromBeginningEnabled),
        defaults().boolForKey(kPlayMp4Enabled),
        is_subtitles_enabled(),
        defaults().boolForKey(kSpeedPriority),
        defaults().boolForKey(kPGEnbled),
    };
    using Handler = void (SettingsViewController::*)();
    const Handler handlers[] = {
        &SettingsViewController::switch1changed,
        &SettingsViewController::switch2changed,
        &SettingsViewController::switch3changed,
        &SettingsViewController::switch4changed,
        &SettingsViewController::switch5changed,
        &SettingsViewController::switch6changed,
    };
    // Each switch gets its value before its target is attached, so setting the starting position
    // cannot run a handler that writes to the defaults.
    for (std::size_t i = 0; i < switches_.size(); ++i) {
        auto sw = std::make_shared<ui::Switch>(
            ui::Rect { kSwitchX, kSwitchY, ui::Switch::kSize.width, ui::Switch::kSize.height });
        sw->setOnTintColor(ui::Color::gray(0.33f));
        sw->setOn(initial[i]);
        // Copied into a local so that the lambda captures this switch's own member pointer by
        // value; the handlers array is gone once the constructor returns.
        Handler handler = handlers[i];
        sw->addTarget(
            this, [this, handler](ui::Control&, const ui::Event*) { (this->*handler)(); },
            ui::ControlEventValueChanged);
        switches_[i] = sw;
    }
    std::vector<std::string> titles;
    // Stays 0, the "Auto" segment, when the stored name matches no choice.
    int selected = 0;
    const std::string renderer = video_renderer_setting();
    for (const RendererChoice& choice : kRendererChoices) {
        // The number of titles pushed so far is the index of the current choice: for "cpu" one
        // title is already there, so segment 1 is selected.
        if (renderer == choice.value)
            selected = static_cast<int>(titles.size());
        titles.push_back(choice.title);
    }
    rendererSelector_ = std::make_shared<ui::SegmentedControl>(titles);
    rendererSelector_->setFrame(kRendererSelectorFrame);
    rendererSelector_->setSelectedSegmentIndex(selected);
    rendererSelector_->addTarget(
        this, [this](ui::Control&, const ui::Event*) { rendererChanged(); }, ui::ControlEventValueChanged);
    setContentSizeForViewInPopover(kPopoverSize);
}

// The lock screen, alert and table hold this object as a plain delegate or data source, and shared
// ownership may keep them alive longer than it. Each is detached here so that none calls into a
// destroyed screen.
SettingsViewController::~SettingsViewController()
{
    // The lock screen may outlive this screen while it animates out.
    if (lockScreenViewController_)
        lockScreenViewController_->setDelegate(nullptr);
    if (newPasscodeAlert_) {
        // Detached before the dismissal, so that closing the alert cannot call back into an object
        // being destroyed.
        newPasscodeAlert_->setDelegate(nullptr);
        newPasscodeAlert_->dismissWithClickedButtonIndex(newPasscodeAlert_->cancelButtonIndex(), false);
    }
    // The table exists only once loadView has run; a screen that was never shown has none.
    if (tableView_) {
        tableView_->setDataSource(nullptr);
        tableView_->setDelegate(nullptr);
    }
}

// The table fills the root view and follows its size, so the fixed popover size is only a starting
// point when the screen is presented another way.
void SettingsViewController::loadView()
{
    auto view = std::make_shared<ui::View>(ui::Rect { 0, 0, kPopoverSize.width, kPopoverSize.height });
    view->setBackgroundColor(ui::Color::gray(0.5f));
    tableView_ = std::make_shared<ui::TableView>(view->bounds(), ui::TableViewStyle::grouped);
    tableView_->setAutoresizingMask(ui::ViewAutoresizingFlexibleWidth | ui::ViewAutoresizingFlexibleHeight);
    tableView_->setBounces(false);
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
    view->addSubview(tableView_);
    setView(view);
}

int SettingsViewController::numberOfSectionsInTableView(ui::TableView&)
{
    return static_cast<int>(std::size(kRowsInSection));
}

int SettingsViewController::numberOfRowsInSection(ui::TableView&, int section)
{
    // A section outside the table reports no rows instead of reading past the array.
    if (section < 0 || section >= static_cast<int>(std::size(kRowsInSection)))
        return 0;
    return kRowsInSection[section];
}

// Reuses a cell when the table offers one, and then sets the text and accessory for the row asked
// for. The switches and the selector belong to the screen, not to the cell, so their state
// survives cell reuse.
std::shared_ptr<ui::TableViewCell> SettingsViewController::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath p)
{
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    ui::Label* label = nullptr;
    if (!cell) {
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::defaultStyle, kCellIdentifier);
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::none);
        auto made = std::make_shared<ui::Label>(ui::Rect { 10, 10, 150, 30 });
        made->setFont(gfx::Font::boldSystemFont(16));
        made->setAdjustsFontSizeToFitWidth(true);
        made->setBackgroundColor(ui::Color::clear());
        made->setTextAlignment(gfx::TextAlignment::left);
        // The tag is how a reused cell's label is found again in the branch below.
        made->setTag(1);
        cell->contentView()->addSubview(made);
        label = made.get();
    } else {
        label = dynamic_cast<ui::Label*>(cell->contentView()->viewWithTag(1));
    }
    if (const Row* row = rowAt(p)) {
        if (label)
            label->setText(row->label ? std::string(row->label) : uiStrings[row->uiString]);
        if (row->switchNumber == kRendererRow)
            cell->setAccessoryView(rendererSelector_);
        else
            cell->setAccessoryView(switches_[static_cast<std::size_t>(row->switchNumber - 1)]);
    }
    return cell;
}

// For keys that store the switch's position as it is. It reads the control, so the control must
// already show the new value when this runs.
void SettingsViewController::storeSwitch(int number, const char* key)
{
    bool on = switchAt(number)->isOn();
    defaults().setBool(key, on);
    foundation::NSLog("switchAction: value = %d", on ? 1 : 0);
}

void SettingsViewController::switch1changed()
{
    storeSwitch(1, kTVOutEnabled);
}

void SettingsViewController::switch2changed()
{
    storeSwitch(2, kPlayFromBeginningEnabled);
}

void SettingsViewController::switch3changed()
{
    storeSwitch(3, kPlayMp4Enabled);
}

// Does not use storeSwitch, which would write the position without inverting it: with the switch
// on, the key must hold false.
void SettingsViewController::switch4changed()
{
    bool on = switchAt(4)->isOn();
    set_subtitles_enabled(on);
    foundation::NSLog("switchAction: value = %d", on ? 1 : 0);
}

void SettingsViewController::switch5changed()
{
    storeSwitch(5, kSpeedPriority);
}

void SettingsViewController::rendererChanged()
{
    const int index = rendererSelector_->selectedSegmentIndex();
    // The index may be negative when no segment is selected; nothing is stored then, and the
    // previous choice stays.
    if (index < 0 || index >= static_cast<int>(std::size(kRendererChoices)))
        return;
    defaults().setString(kVideoRenderer, kRendererChoices[index].value);
    foundation::NSLog("renderer: %s from the next movie", kRendererChoices[index].value);
}

// Chooses by the new position and by whether a passcode is stored. On with a code locks at once,
// without asking for it. Off without a code shows the alert. On without a code opens the passcode
// screen allowed to create one, and off with a code opens it not allowed to. Except in the first
// case the stored lock stays unchanged until a delegate callback, so until then the switch may
// differ from it.
void SettingsViewController::switch6changed()
{
    bool on = switchAt(6)->isOn();
    bool haveCode = stored_passcode().has_value();
    if (on && haveCode) {
        set_private_folder_locked(true);
        return;
    }
    if (!on && !haveCode) {
        // The keychain lost the passcode: no code would ever open the lock again.
        askForNewPasscode();
        return;
    }
    // Turning the lock on may make a new passcode; turning it off must open the old one.
    openLockScreen(on);
}

// Replaces any earlier passcode screen. The old one loses its delegate first, since it may still
// be animating out and a late callback from it would be taken for an answer from the new one.
void SettingsViewController::openLockScreen(bool mayCreatePasscode)
{
    if (lockScreenViewController_)
        lockScreenViewController_->setDelegate(nullptr);
    lockScreenViewController_ = std::make_shared<JSLockScreenViewController>(this);
    lockScreenViewController_->setMayCreatePasscode(mayCreatePasscode);
    lockScreenViewController_->showInWindow(firstWindow());
}

void SettingsViewController::askForNewPasscode()
{
    // An alert being replaced must no longer report here; its answer would concern a question
    // already asked again.
    if (newPasscodeAlert_)
        newPasscodeAlert_->setDelegate(nullptr);
    newPasscodeAlert_ = std::make_shared<ui::AlertView>(uiStrings[kLockRowText],
        foundation::Bundle::mainBundle().localizedString(kLostPasscodeMessage), this, uiStrings[kCancelText],
        std::vector<std::string> { uiStrings[kSetPasscodeText] });
    newPasscodeAlert_->show();
}

void SettingsViewController::alertViewDidDismissWithButtonIndex(ui::AlertView& alert, int buttonIndex)
{
    // Only the alert currently held counts; a callback from any other one must not move the switch
    // or open the passcode screen.
    if (&alert != newPasscodeAlert_.get())
        return;
    // Worked out before the reset below, which may drop the last reference to the alert.
    const bool setNew = buttonIndex == alert.firstOtherButtonIndex();
    newPasscodeAlert_.reset();
    if (!setNew) {
        // Declining leaves the stored lock as it was, so the switch goes back to show it.
        switchAt(6)->setOn(is_private_folder_locked(), true);
        return;
    }
    // The first code typed becomes the passcode and turns the lock off.
    openLockScreen(true);
    if (ui::Label* status = lockScreenViewController_->statusLabel())
        status->setText(uiStrings[kSetPasscodeText]);
}

// The switch still holds the position the user asked for, so one callback serves both directions:
// after a code made for locking it is on and true is stored, after a code entered to unlock it is
// off and false is stored.
void SettingsViewController::lockScreenDidUnlock(JSLockScreenViewController&)
{
    set_private_folder_locked(switchAt(6)->isOn());
}

// The stored lock was not touched while the passcode screen was up, so it is the value to return
// the switch to.
void SettingsViewController::lockScreenDidCancel(JSLockScreenViewController&)
{
    switchAt(6)->setOn(is_private_folder_locked(), true);
}

void SettingsViewController::showAbout()
{
    std::string url = defaults().stringForKey(kHelpPageURL);
    if (url.empty())
        return;
    // A replaced opener takes precedence over the application; its result is not used.
    if (openURL_)
        openURL_(url);
    else if (auto* application = ui::Application::sharedApplication())
        application->openURL(url);
}

// Closes the screen the way it was shown. A live popover is dismissed and nothing more is done;
// otherwise the presenter of the navigation controller, or of this screen when it has none, does
// it. On the phone the split view is then laid out again and the detail screen reconfigured.
void SettingsViewController::dismiss()
{
    // Dismissing releases the navigation controller that holds this screen.
    auto keep = shared_from_this();
    if (auto popover = popover_.lock()) {
        popover->dismissPopoverAnimated(true);
        return;
    }
    ui::NavigationController* nav = navigationController();
    // The navigation controller is what gets presented, so it is the one to ask for a presenter.
    // The cast gives both branches of the conditional the same pointer type.
    ui::ViewController* presented = nav ? static_cast<ui::ViewController*>(nav) : this;
    if (ui::ViewController* presenter = presented->presentingViewController())
        presenter->dismissViewControllerAnimated(true);
    if (ui::currentIdiom() == ui::UserInterfaceIdiom::Phone && app_delegate) {
        if (auto* split = app_delegate->splitViewController())
            split->layoutSubviews();
        if (auto detail = app_delegate->detailViewController())
            detail->configureView();
    }
}

// Returns the screen now open or the one it presents, and null when there is no controller to
// present from, so callers must check the result.
std::shared_ptr<SettingsViewController> show_settings_screen(ui::BarButtonItem* from)
{
    // One at a time: the open screen lives while its popover or presenter holds it.
    static std::weak_ptr<SettingsViewController> open;
    if (auto shown = open.lock())
        return shown;

    auto settings = std::make_shared<SettingsViewController>();
    auto nav = std::make_shared<ui::NavigationController>(settings);
    nav->setContentSizeForViewInPopover(kPopoverSize);

    ui::ViewController* presenter = nullptr;
    if (app_delegate && app_delegate->splitViewController())
        presenter = app_delegate->splitViewController();
    else if (ui::Window* window = ui::Window::keyWindow())
        presenter = window->rootViewController();
    if (!presenter)
        return nullptr;
    // Recorded only once a presenter is known. Being weak, it does not keep the screen alive, and
    // after the screen is released the next call builds a new one.
    open = settings;

    if (ui::currentIdiom() == ui::UserInterfaceIdiom::Pad) {
        auto popover = std::make_shared<ui::PopoverController>(nav);
        bool shown = false;
        if (from && from->view()) {
            shown = popover->presentPopoverFromBarButtonItem(*from, ui::PopoverArrowDirectionAny, true);
        } else {
            auto anchorView = presenter->view();
            ui::Rect b = anchorView->bounds();
            // Without a button on screen the arrow points at a 44 by 44 square in the top right
            // corner: in a view 1024 wide and starting at 0, its left edge is at 980.
            ui::Rect anchor { b.maxX() - 44, 0, 44, 44 };
            shown = popover->presentPopoverFromRect(anchor, anchorView.get(), ui::PopoverArrowDirectionUp, true);
        }
        // The popover is handed over only when it really appeared, because dismiss takes a live
        // one as the way to close the screen. If it did not appear, control falls through to the
        // modal presentation that the phone uses.
        if (shown) {
            settings->setPopover(popover);
            return settings;
        }
    }
    presenter->presentViewController(nav, true);
    return settings;
}
