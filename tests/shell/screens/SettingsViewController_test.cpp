#include "tests/shell/screens/ScreenTestSupport.h"

#include "platform/foundation/Bundle.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverController.h"
#include "shell/KeychainNotice.h"
#include "shell/Settings.h"
#include "shell/SettingsViewController.h"

#include <SDL2/SDL.h>

namespace {

using screentest::defaults;
using screentest::defaultsOfNextLaunch;
using screentest::keychainPasscode;

// Each plain switch, its key, and whether the key holds the negation of the switch.
struct SwitchKey {
    int number;
    const char* key;
    bool inverted;
};
const SwitchKey kPlainSwitches[] = {
    { 1, "TVOutEnabled", false },
    { 2, "PlayFromBeginningEnabled", false },
    { 3, "PlayMp4Enabled", false },
    { 4, "SubtitlesEnabled", true },
    { 5, "speedPriority", false },
};
constexpr int kLockSwitch = 6;

class SettingsScreenTest : public screentest::ScreenTest {
protected:
    using ScreenTest::ScreenTest;

    ~SettingsScreenTest() override
    {
        if (settings_ && settings_->lockScreenViewController())
            settings_->lockScreenViewController()->setDelegate(nullptr);
    }

    SettingsViewController& open()
    {
        settings_ = std::make_shared<SettingsViewController>();
        harness_.setRootViewController(std::make_shared<ui::NavigationController>(settings_));
        return *settings_;
    }

    void tapSwitch(int number)
    {
        ui::Rect f = settings_->switchAt(number)->frameInWindow();
        harness_.tap({ f.midX(), f.midY() });
        harness_.settle();
    }

    bool lockScreenShown() const
    {
        auto* lock = settings_->lockScreenViewController();
        return lock && lock->isShown();
    }

    bool switchesShow(const std::vector<bool>& states) const
    {
        for (int n = 1; n <= 6; ++n)
            if (settings_->switchAt(n)->isOn() != states[static_cast<std::size_t>(n - 1)])
                return false;
        return true;
    }

    std::shared_ptr<SettingsViewController> settings_;
};

TEST_F(SettingsScreenTest, SwitchesShowTheStoredValuesWithSubtitlesInverted)
{
    open();
    // A fresh install: no key is stored, subtitles show.
    EXPECT_TRUE(switchesShow({ false, false, false, true, false, false }));
    EXPECT_TRUE(is_subtitles_enabled());

    for (const char* key : { "TVOutEnabled", "PlayFromBeginningEnabled", "PlayMp4Enabled", "SubtitlesEnabled",
             "speedPriority", "PGEnbled" })
        defaults().setBool(key, true);
    open();
    EXPECT_TRUE(switchesShow({ true, true, true, false, true, true }));
}

TEST_F(SettingsScreenTest, RowsCarryTheirLabelsAndSwitches)
{
    struct RowCase {
        int section, row;
        std::string label;
        int switchNumber;
    };
    const RowCase rows[] = {
        { 0, 0, "TV Out", 1 },
        { 0, 1, uiStrings[48], 2 },
        { 0, 2, uiStrings[38], 4 },
        { 1, 0, "QuickTime", 3 },
        { 2, 0, uiStrings[75], 5 },
        { 3, 0, uiStrings[84], 6 },
    };
    auto& settings = open();
    ui::TableView& table = *settings.tableView();
    ASSERT_EQ(table.numberOfSections(), 4);
    EXPECT_EQ(table.numberOfRowsInSection(0), 3);
    for (const RowCase& r : rows) {
        SCOPED_TRACE(r.label);
        ui::TableViewCell* cell = table.cellForRowAtIndexPath(ui::IndexPath::forRow(r.row, r.section));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->accessoryView().get(), settings.switchAt(r.switchNumber));
        auto* label = dynamic_cast<ui::Label*>(cell->contentView()->viewWithTag(1));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), r.label);
        EXPECT_FALSE(r.label.empty());
    }
    EXPECT_EQ(settings.title(), uiStrings[9]);
}

TEST_F(SettingsScreenTest, EachSwitchStoresItsKeyForTheNextLaunch)
{
    open();
    for (const SwitchKey& s : kPlainSwitches) {
        SCOPED_TRACE(s.key);
        bool before = settings_->switchAt(s.number)->isOn();
        log_.clear();
        tapSwitch(s.number);
        bool now = settings_->switchAt(s.number)->isOn();
        ASSERT_NE(now, before);
        EXPECT_EQ(defaults().boolForKey(s.key), now != s.inverted);
        EXPECT_EQ(defaultsOfNextLaunch().boolForKey(s.key), now != s.inverted);
        EXPECT_TRUE(logMentions(std::string("switchAction: value = ") + (now ? "1" : "0")));

        tapSwitch(s.number);
        EXPECT_EQ(settings_->switchAt(s.number)->isOn(), before);
        EXPECT_EQ(defaultsOfNextLaunch().boolForKey(s.key), before != s.inverted);
    }
    EXPECT_TRUE(is_subtitles_enabled());
}

TEST_F(SettingsScreenTest, SwitchesPersistAcrossARestart)
{
    open();
    for (int n : { 1, 3, 4, 5 })
        tapSwitch(n);
    foundation::UserDefaults next = defaultsOfNextLaunch();
    EXPECT_TRUE(next.boolForKey("TVOutEnabled"));
    EXPECT_FALSE(next.boolForKey("PlayFromBeginningEnabled"));
    EXPECT_TRUE(next.boolForKey("PlayMp4Enabled"));
    EXPECT_TRUE(next.boolForKey("SubtitlesEnabled"));
    EXPECT_TRUE(next.boolForKey("speedPriority"));
    // A screen opened again reads what was stored.
    open();
    EXPECT_TRUE(switchesShow({ true, false, true, false, true, false }));
}

// The renderer row's selector shows the stored choice, "auto" on a fresh install, and a tap on a
// segment stores its value for the movies opened from then on and the next launch.
TEST_F(SettingsScreenTest, TheRendererSelectorStoresTheChoiceTapped)
{
    auto& settings = open();
    ui::TableView& table = *settings.tableView();
    const ui::IndexPath row = ui::IndexPath::forRow(1, 3);
    table.scrollToRowAtIndexPath(row, ui::TableViewScrollPosition::bottom, false);
    harness_.settle();
    ui::TableViewCell* cell = table.cellForRowAtIndexPath(row);
    ASSERT_NE(cell, nullptr);
    ASSERT_EQ(cell->accessoryView().get(), settings.rendererSelector());
    ui::SegmentedControl& selector = *settings.rendererSelector();
    EXPECT_EQ(selector.selectedSegmentIndex(), 0);
    EXPECT_EQ(video_renderer_setting(), kVideoRendererAuto);
    struct Tap {
        int segment;
        const char* value;
    };
    const Tap taps[] = { { 2, kVideoRendererShader }, { 1, kVideoRendererCPU }, { 0, kVideoRendererAuto } };
    for (const Tap& t : taps) {
        SCOPED_TRACE(t.value);
        ui::Rect r = selector.convertRectToView(selector.rectForSegment(t.segment), nullptr);
        harness_.tap({ r.midX(), r.midY() });
        harness_.settle();
        EXPECT_EQ(video_renderer_setting(), t.value);
        EXPECT_EQ(defaultsOfNextLaunch().stringForKey(kVideoRenderer), t.value);
    }
    defaults().setString(kVideoRenderer, kVideoRendererShader);
    open();
    EXPECT_EQ(settings_->rendererSelector()->selectedSegmentIndex(), 2) << "a screen opened again reads the choice";
}

TEST_F(SettingsScreenTest, LockSwitchOnWithAStoredPasscodeLocksAtOnce)
{
    ASSERT_TRUE(store_passcode("1234"));
    open();
    tapSwitch(kLockSwitch);
    EXPECT_TRUE(is_private_folder_locked());
    EXPECT_TRUE(defaultsOfNextLaunch().boolForKey("PGEnbled"));
    EXPECT_EQ(settings_->lockScreenViewController(), nullptr);
}

TEST_F(SettingsScreenTest, LockSwitchOnWithoutPasscodeTakesTheTypedCode)
{
    open();
    tapSwitch(kLockSwitch);
    ASSERT_TRUE(lockScreenShown());
    EXPECT_FALSE(is_private_folder_locked());
    typeAndWait("8642");
    EXPECT_EQ(keychainPasscode(), "8642");
    EXPECT_TRUE(is_private_folder_locked());
    EXPECT_FALSE(lockScreenShown());

    // Turning it off again wants those digits.
    tapSwitch(kLockSwitch);
    ASSERT_TRUE(lockScreenShown());
    typeAndWait("1111");
    EXPECT_TRUE(is_private_folder_locked());
    typeAndWait("8642");
    EXPECT_FALSE(is_private_folder_locked());
    EXPECT_FALSE(settings_->switchAt(kLockSwitch)->isOn());
}

TEST_F(SettingsScreenTest, LockSwitchOffAlwaysAsks)
{
    struct Case {
        const char* name;
        std::optional<std::string> stored;
        const char* typed;
        bool lockedAfter;
    };
    const Case cases[] = {
        { "right code", "1234", "1234", false },
        { "wrong code", "1234", "4321", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        screentest::useKeychain(false);
        if (c.stored) {
            ASSERT_TRUE(store_passcode(*c.stored));
        }
        PasscodeThrottle::shared().recordSuccess();
        defaults().setBool("PGEnbled", true);
        open();
        ASSERT_TRUE(settings_->switchAt(kLockSwitch)->isOn());
        tapSwitch(kLockSwitch);
        ASSERT_TRUE(lockScreenShown());
        EXPECT_TRUE(is_private_folder_locked());
        typeAndWait(c.typed);
        EXPECT_EQ(is_private_folder_locked(), c.lockedAfter);
        EXPECT_EQ(keychainPasscode(), c.stored);
        settings_->lockScreenViewController()->dismiss();
        harness_.settle();
    }
}

TEST_F(SettingsScreenTest, ALockWhosePasscodeWasLostIsTurnedOffWithANewOneOnceTheUserKnowsWhy)
{
    // The lock is on with its passcode in the container's keychain file, which then turns out
    // unreadable at the next launch.
    const std::string keychainFile = foundation::Container::libraryDirectory() + "/Keychains/keychain.plist";
    security::Keychain::setShared(nullptr);
    ASSERT_TRUE(store_passcode("1234"));
    defaults().setBool("PGEnbled", true);
    testsupport::writeFile(keychainFile, "torn");
    security::Keychain::setShared(nullptr);
    auto shownAlert = [] {
        auto alerts = ui::AlertView::visibleAlerts();
        return alerts.size() == 1 ? alerts.front() : nullptr;
    };
    watch_keychain_notices();
    harness_.settleUntil([&] { return shownAlert() != nullptr; }, 1);
    harness_.settle();
    auto notice = shownAlert();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->title(), kKeychainNoticeTitle);
    EXPECT_NE(notice->message().find("turn its lock off in Settings and set a new passcode"), std::string::npos)
        << notice->message();
    auto tapButton = [this](ui::AlertView& alert, int index) {
        ui::Rect f = alert.buttonAtIndex(index)->frameInWindow();
        harness_.tap({ f.midX(), f.midY() });
        harness_.settle();
    };
    tapButton(*notice, notice->cancelButtonIndex());
    EXPECT_EQ(keychainPasscode(), std::nullopt);

    open();
    ASSERT_TRUE(settings_->switchAt(kLockSwitch)->isOn());
    struct Step {
        const char* what;
        bool setNewPasscode; // the user's answer to why the lock asks for a new passcode
    };
    for (const Step step : { Step { "declined", false }, Step { "accepted", true } }) {
        SCOPED_TRACE(step.what);
        tapSwitch(kLockSwitch);
        // Told why first; the passcode screen waits for the answer.
        EXPECT_FALSE(lockScreenShown());
        auto why = shownAlert();
        ASSERT_NE(why, nullptr);
        EXPECT_EQ(why->title(), uiStrings[84]);
        EXPECT_EQ(why->message(), foundation::Bundle::mainBundle().localizedString(kLostPasscodeMessage));
        EXPECT_EQ(why->buttonTitleAtIndex(why->firstOtherButtonIndex()), uiStrings[69]);
        tapButton(*why, step.setNewPasscode ? why->firstOtherButtonIndex() : why->cancelButtonIndex());
        EXPECT_EQ(shownAlert(), nullptr);
        EXPECT_EQ(lockScreenShown(), step.setNewPasscode);
        EXPECT_TRUE(is_private_folder_locked());
        EXPECT_EQ(settings_->switchAt(kLockSwitch)->isOn(), !step.setNewPasscode);
    }
    EXPECT_EQ(settings_->lockScreenViewController()->statusLabel()->text(), uiStrings[69]);
    typeAndWait("5678");
    EXPECT_FALSE(lockScreenShown());
    EXPECT_FALSE(is_private_folder_locked());
    EXPECT_FALSE(defaultsOfNextLaunch().boolForKey("PGEnbled"));
    EXPECT_FALSE(settings_->switchAt(kLockSwitch)->isOn());
    EXPECT_FALSE(logMentions("5678"));
    EXPECT_EQ(security::Keychain::makeFileKeychain(keychainFile)->findGenericPassword({ kPasscodeService, "" })->secret,
        "5678");

    // From now on the new passcode is the lock's, and the lost one opens nothing.
    tapSwitch(kLockSwitch);
    EXPECT_TRUE(is_private_folder_locked());
    tapSwitch(kLockSwitch);
    ASSERT_TRUE(lockScreenShown());
    EXPECT_EQ(settings_->lockScreenViewController()->statusLabel()->text(), uiStrings[68]);
    typeAndWait("1234");
    EXPECT_TRUE(is_private_folder_locked());
    typeAndWait("5678");
    EXPECT_FALSE(is_private_folder_locked());
}

TEST_F(SettingsScreenTest, CancellingPutsTheLockSwitchBack)
{
    struct Case {
        const char* name;
        bool lockedBefore;
    };
    const Case cases[] = { { "turning on", false }, { "turning off", true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        defaults().setBool("PGEnbled", c.lockedBefore);
        // Turning on only asks while no passcode is stored; turning off asks for the stored one.
        screentest::useKeychain(false);
        if (c.lockedBefore) {
            ASSERT_TRUE(store_passcode("1234"));
        }
        open();
        tapSwitch(kLockSwitch);
        ASSERT_TRUE(lockScreenShown());
        EXPECT_NE(settings_->switchAt(kLockSwitch)->isOn(), c.lockedBefore);
        harness_.tap({ 5, 5 });
        harness_.settle();
        EXPECT_FALSE(lockScreenShown());
        EXPECT_EQ(settings_->switchAt(kLockSwitch)->isOn(), c.lockedBefore);
        EXPECT_EQ(is_private_folder_locked(), c.lockedBefore);
    }
}

TEST_F(SettingsScreenTest, FailedKeychainWriteLeavesTheLockOff)
{
    screentest::useKeychain(true);
    open();
    tapSwitch(kLockSwitch);
    ASSERT_TRUE(lockScreenShown());
    typeAndWait("8642");
    EXPECT_FALSE(lockScreenShown());
    EXPECT_FALSE(is_private_folder_locked());
    EXPECT_FALSE(defaultsOfNextLaunch().boolForKey("PGEnbled"));
    EXPECT_FALSE(settings_->switchAt(kLockSwitch)->isOn());
    EXPECT_EQ(keychainPasscode(), std::nullopt);
    EXPECT_FALSE(logMentions("8642"));
}

TEST_F(SettingsScreenTest, HelpPageOpensOnlyWhenConfigured)
{
    struct Case {
        const char* name;
        std::optional<std::string> configured;
        std::vector<std::string> opened;
    };
    const Case cases[] = {
        { "unset", std::nullopt, {} },
        { "set", "http://127.0.0.1:9/help.html", { "http://127.0.0.1:9/help.html" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.configured)
            defaults().setString(kHelpPageURL, *c.configured);
        else
            defaults().removeObjectForKey(kHelpPageURL);
        auto& settings = open();
        std::vector<std::string> opened;
        settings.setURLOpener([&opened](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        auto about = settings.navigationItem().rightBarButtonItem();
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(about->title(), "?");
        ASSERT_NE(about->view(), nullptr);
        ui::Rect f = about->view()->frameInWindow();
        harness_.tap({ f.midX(), f.midY() });
        EXPECT_EQ(opened, c.opened);
    }
}

TEST_F(SettingsScreenTest, OpensInAPopoverOnTheTabletAndTheBackButtonClosesIt)
{
    std::weak_ptr<SettingsViewController> opened = show_settings_screen();
    harness_.settle();
    auto settings = opened.lock();
    ASSERT_NE(settings, nullptr);
    auto popover = settings->popover();
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->isPopoverVisible());

    auto back = settings->navigationItem().leftBarButtonItem();
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->customView(), nullptr);
    ui::Rect f = back->customView()->frameInWindow();
    settings.reset();
    harness_.tap({ f.midX(), f.midY() });
    harness_.settle();
    EXPECT_FALSE(popover->isPopoverVisible());
    popover.reset();
    EXPECT_TRUE(opened.expired());
}

class PhoneSettingsScreenTest : public SettingsScreenTest {
protected:
    PhoneSettingsScreenTest()
        : SettingsScreenTest(ui::UserInterfaceIdiom::Phone)
    {
    }
};

TEST_F(PhoneSettingsScreenTest, OpensPresentedInANavigationControllerAndTheBackButtonDismisses)
{
    auto root = std::make_shared<ui::ViewController>();
    harness_.setRootViewController(root);
    std::weak_ptr<SettingsViewController> opened = show_settings_screen();
    harness_.settle();
    auto settings = opened.lock();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->popover(), nullptr);
    auto* nav = dynamic_cast<ui::NavigationController*>(root->presentedViewController());
    ASSERT_NE(nav, nullptr);
    EXPECT_EQ(nav->topViewController(), settings.get());

    ui::Rect f = settings->navigationItem().leftBarButtonItem()->customView()->frameInWindow();
    settings.reset();
    harness_.tap({ f.midX(), f.midY() });
    harness_.settle();
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_TRUE(opened.expired());
}

} // namespace
