#include "tests/shell/screens/ScreenTestSupport.h"

#include <SDL2/SDL.h>

namespace {

using screentest::defaults;
using screentest::keychainPasscode;
using screentest::RecordingDelegate;
using testsupport::UiHarness;
using Heard = std::vector<std::string>;

class LockScreenTest : public screentest::ScreenTest {
protected:
    JSLockScreenViewController& open(bool mayCreatePasscode)
    {
        screen_ = std::make_shared<JSLockScreenViewController>(&delegate_);
        screen_->setMayCreatePasscode(mayCreatePasscode);
        screen_->showInWindow(&harness_.window());
        harness_.settle();
        return *screen_;
    }

    ~LockScreenTest() override
    {
        if (screen_)
            screen_->setDelegate(nullptr);
    }

    bool inWindow() const { return screen_->isViewLoaded() && screen_->view()->window() != nullptr; }

    std::string boxes() const
    {
        std::string shown;
        for (int i = 0; i < 4; ++i)
            shown += screen_->digitField(i)->text().empty() ? "_" : screen_->digitField(i)->text();
        return shown;
    }

    RecordingDelegate delegate_;
    std::shared_ptr<JSLockScreenViewController> screen_;
};

TEST_F(LockScreenTest, ShowsOverTheWindowWithTheKeypadFieldTakingTheTyping)
{
    auto& screen = open(true);
    EXPECT_TRUE(inWindow());
    EXPECT_TRUE(screen.passcodeField()->isFirstResponder());
    EXPECT_EQ(screen.lockView()->frame().y(), JSLockScreenViewController::kLockShownY);
    EXPECT_EQ(screen.statusLabel()->text(), uiStrings[68]);
    EXPECT_EQ(harness_.application().statusBarStyle(), 1);
    // The container stays centred and upright in the window, in either orientation.
    for (bool landscape : { true, false }) {
        SCOPED_TRACE(landscape ? "landscape" : "portrait");
        if (!landscape) {
            harness_.application().rotateInterface();
            harness_.settle();
        }
        ui::Rect box = screen.background()->frameInWindow();
        ui::Rect window = harness_.window().bounds();
        EXPECT_NEAR(box.midX(), window.midX(), 1);
        EXPECT_NEAR(box.midY(), window.midY(), 1);
        EXPECT_EQ(box.width(), JSLockScreenViewController::kWidth);
        EXPECT_EQ(screen.view()->frame(), window);
        EXPECT_EQ(window.width() > window.height(), landscape);
    }
}

TEST_F(LockScreenTest, FirstCodeBecomesThePasscodeAndUnlocks)
{
    open(true);
    typeAndWait("4821");
    EXPECT_EQ(delegate_.heard, (Heard { "unlock", "dismiss" }));
    EXPECT_EQ(keychainPasscode(), "4821");
    EXPECT_FALSE(inWindow());
    EXPECT_EQ(harness_.application().statusBarStyle(), 0);
    EXPECT_FALSE(logMentions("4821"));
}

TEST_F(LockScreenTest, WrongCodeShowsTheRedHeaderAndTheRightOneThenUnlocks)
{
    ASSERT_TRUE(store_passcode("1234"));
    auto& screen = open(false);
    typeAndWait("9999");
    EXPECT_EQ(delegate_.heard, (Heard { "failed" }));
    EXPECT_TRUE(screen.showsWrongCode());
    EXPECT_EQ(screen.statusLabel()->text(), uiStrings[83]);
    EXPECT_EQ(screen.tipLabel()->text(), uiStrings[70]);
    EXPECT_EQ(screen.passcodeField()->text(), "");
    EXPECT_EQ(boxes(), "____");
    EXPECT_TRUE(inWindow());

    typeAndWait("1234");
    EXPECT_EQ(delegate_.heard, (Heard { "failed", "unlock", "dismiss" }));
    EXPECT_EQ(keychainPasscode(), "1234");
}

// With no passcode stored, only turning the lock on may take a new code; unlocking with
// whatever code would open a lock that has lost its passcode to anybody.
TEST_F(LockScreenTest, NoStoredPasscodeIsNeverOpenedByANewCode)
{
    open(false);
    typeAndWait("5555");
    EXPECT_EQ(delegate_.heard, (Heard { "failed" }));
    EXPECT_EQ(keychainPasscode(), std::nullopt);
    EXPECT_TRUE(inWindow());
}

TEST_F(LockScreenTest, FailedKeychainWriteDoesNotUnlock)
{
    screentest::useKeychain(true);
    open(true);
    typeAndWait("4821");
    EXPECT_EQ(delegate_.heard, (Heard { "failed", "cancel", "dismiss" }));
    EXPECT_EQ(keychainPasscode(), std::nullopt);
    EXPECT_FALSE(inWindow());
}

TEST_F(LockScreenTest, OldPlainPasscodeMovesToTheKeychainOnlyWhenTheWriteSucceeds)
{
    struct Case {
        bool failWrites;
        std::optional<std::string> keychainAfter;
        bool plainKeptAfter;
    };
    const Case cases[] = {
        { false, "2468", false },
        // The write failed: the plain copy is all there is, so it stays and still opens.
        { true, std::nullopt, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failWrites ? "failing keychain" : "working keychain");
        screentest::useKeychain(c.failWrites);
        defaults().setString(kPGPasswd, "2468");
        delegate_.heard.clear();
        open(false);
        typeAndWait("2468");
        EXPECT_EQ(delegate_.heard, (Heard { "unlock", "dismiss" }));
        EXPECT_EQ(keychainPasscode(), c.keychainAfter);
        EXPECT_EQ(defaults().hasKey(kPGPasswd), c.plainKeptAfter);
        EXPECT_EQ(screentest::defaultsOfNextLaunch().hasKey(kPGPasswd), c.plainKeptAfter);
        defaults().removeObjectForKey(kPGPasswd);
    }
}

TEST_F(LockScreenTest, FifthDigitIsIgnored)
{
    ASSERT_TRUE(store_passcode("1234"));
    auto& screen = open(false);
    harness_.typeText("1235");
    harness_.typeText("4");
    EXPECT_EQ(screen.passcodeField()->text(), "1235");
    EXPECT_EQ(boxes(), "1235");
    harness_.advance(JSLockScreenViewController::kCheckDelaySeconds - UiHarness::kFrameSeconds);
    EXPECT_TRUE(delegate_.heard.empty()) << "checked before its delay";
    harness_.advance(2 * UiHarness::kFrameSeconds);
    // "1235" was checked, not "12354" nor "1234".
    EXPECT_EQ(delegate_.heard, (Heard { "failed" }));
}

TEST_F(LockScreenTest, NonDigitsAreRefused)
{
    ASSERT_TRUE(store_passcode("1234"));
    auto& screen = open(false);
    harness_.typeText("1a2-3 4");
    EXPECT_EQ(screen.passcodeField()->text(), "1234");
}

TEST_F(LockScreenTest, DeletingTheFourthDigitAndRetypingChecksOnlyTheNewCode)
{
    ASSERT_TRUE(store_passcode("1234"));
    auto& screen = open(false);
    harness_.typeText("1239");
    harness_.pressKey(SDLK_BACKSPACE);
    EXPECT_EQ(boxes(), "123_");
    harness_.typeText("4");
    EXPECT_EQ(boxes(), "1234");
    harness_.advance(JSLockScreenViewController::kCheckDelaySeconds + 2 * UiHarness::kFrameSeconds);
    harness_.settle();
    EXPECT_EQ(delegate_.heard, (Heard { "unlock", "dismiss" }));
    EXPECT_EQ(PasscodeThrottle::shared().failures(), 0);
    EXPECT_FALSE(screen.isShown());
}

TEST_F(LockScreenTest, TapCancelsWithoutStoringAnything)
{
    auto& screen = open(true);
    harness_.typeText("12");
    harness_.tap({ 10, 10 });
    harness_.settle();
    EXPECT_EQ(delegate_.heard, (Heard { "cancel", "dismiss" }));
    EXPECT_FALSE(inWindow());
    EXPECT_FALSE(screen.passcodeField()->isFirstResponder());
    EXPECT_EQ(keychainPasscode(), std::nullopt);
}

TEST_F(LockScreenTest, MasterCodeOpensOnlyWhenConfigured)
{
    struct Case {
        const char* name;
        std::optional<std::string> configured;
        const char* typed;
        Heard heard;
    };
    const Case cases[] = {
        { "unset", std::nullopt, "7777", { "failed" } },
        { "set", "7777", "7777", { "unlock", "dismiss" } },
        { "not four digits", "777", "7770", { "failed" } },
        { "set, passcode still opens", "7777", "1234", { "unlock", "dismiss" } },
    };
    ASSERT_TRUE(store_passcode("1234"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PasscodeThrottle::shared().recordSuccess();
        if (c.configured)
            defaults().setString(kPGMasterCode, *c.configured);
        else
            defaults().removeObjectForKey(kPGMasterCode);
        delegate_.heard.clear();
        open(false);
        typeAndWait(c.typed);
        EXPECT_EQ(delegate_.heard, c.heard);
        screen_->dismiss();
        harness_.settle();
    }
    EXPECT_EQ(keychainPasscode(), "1234");
    EXPECT_FALSE(logMentions("7777"));
}

TEST_F(LockScreenTest, RepeatedWrongCodesMakeTheNextTryWait)
{
    ASSERT_TRUE(store_passcode("1234"));
    auto& first = open(false);
    for (int i = 0; i <= PasscodeThrottle::kFreeFailures; ++i)
        typeAndWait("0000");
    ASSERT_EQ(PasscodeThrottle::shared().failures(), PasscodeThrottle::kFreeFailures + 1);
    double wait = PasscodeThrottle::shared().secondsUntilNextTry();
    EXPECT_GT(wait, 0);

    // Closing and opening the screen again does not skip the wait.
    first.cancel();
    harness_.settle();
    auto& screen = open(false);
    harness_.typeText("1234");
    EXPECT_EQ(screen.passcodeField()->text(), "");
    EXPECT_EQ(delegate_.heard.back(), "dismiss");

    // The wait runs on the toolkit's clock: once what is left of it has passed, the code is taken.
    const double left = PasscodeThrottle::shared().secondsUntilNextTry();
    ASSERT_GT(left, 0);
    harness_.advance(left);
    EXPECT_EQ(PasscodeThrottle::shared().secondsUntilNextTry(), 0);
    typeAndWait("1234");
    EXPECT_EQ(delegate_.heard.back(), "dismiss");
    EXPECT_EQ(delegate_.heard[delegate_.heard.size() - 2], "unlock");
    EXPECT_EQ(PasscodeThrottle::shared().failures(), 0);
}

TEST(PasscodeThrottle, DelayGrowsWithEachFailureUpToItsBound)
{
    double previous = 0;
    for (int failures = 0; failures <= 40; ++failures) {
        double delay = PasscodeThrottle::delayAfterFailures(failures);
        if (failures <= PasscodeThrottle::kFreeFailures) {
            EXPECT_EQ(delay, 0) << failures;
        } else if (delay < PasscodeThrottle::kMaximumDelaySeconds) {
            EXPECT_GT(delay, previous) << failures;
        }
        EXPECT_LE(delay, PasscodeThrottle::kMaximumDelaySeconds) << failures;
        previous = delay;
    }
    EXPECT_EQ(PasscodeThrottle::delayAfterFailures(40), PasscodeThrottle::kMaximumDelaySeconds);
}

TEST(PrivateFolderPasscode, StoreTakesOnlyFourDigitsAndReplacesTheOldCode)
{
    screentest::useKeychain(false);
    const char* refused[] = { "", "123", "12345", "12a4", "-123" };
    for (const char* code : refused)
        EXPECT_FALSE(store_passcode(code)) << code;
    EXPECT_EQ(keychainPasscode(), std::nullopt);
    EXPECT_TRUE(store_passcode("0001"));
    EXPECT_TRUE(store_passcode("9990"));
    EXPECT_EQ(keychainPasscode(), "9990");
}

} // namespace
