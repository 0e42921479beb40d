#pragma once
// The settings and lock screens in a headless window: an in-memory keychain, the English
// strings from the build's bundle, and a delegate that writes down what it heard.

#include "platform/foundation/Container.h"
#include "platform/foundation/SystemLog.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/security/Keychain.h"
#include "shell/JSLockScreenViewController.h"
#include "shell/PathTable.h"
#include "shell/PrivateFolderPasscode.h"
#include "shell/UIStrings.h"
#include "tests/support/UiHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace screentest {

struct RecordingDelegate : JSLockScreenDelegate {
    std::vector<std::string> heard;
    void lockScreenDidUnlock(JSLockScreenViewController&) override { heard.push_back("unlock"); }
    void lockScreenFailedUnlock(JSLockScreenViewController&) override { heard.push_back("failed"); }
    void lockScreenDidCancel(JSLockScreenViewController&) override { heard.push_back("cancel"); }
    void lockScreenDidDismiss(JSLockScreenViewController&) override { heard.push_back("dismiss"); }
};

// The English string file's index.
constexpr unsigned kEnglish = 0;

inline void useKeychain(bool failWrites)
{
    security::Keychain::setShared(security::Keychain::makeMemoryKeychain(failWrites));
}

inline std::optional<std::string> keychainPasscode()
{
    auto item = security::Keychain::shared().findGenericPassword({ kPasscodeService, "" });
    if (!item)
        return std::nullopt;
    return item->secret;
}

inline foundation::UserDefaults& defaults()
{
    return foundation::UserDefaults::standardUserDefaults();
}

// What the next launch reads: a second store on the same file.
inline foundation::UserDefaults defaultsOfNextLaunch()
{
    return foundation::UserDefaults(foundation::Container::preferencesDirectory() + "/zvplayer.plist");
}

class ScreenTest : public ::testing::Test {
protected:
    explicit ScreenTest(ui::UserInterfaceIdiom idiom = ui::UserInterfaceIdiom::Pad)
        : harness_(testsupport::UiHarness::Options { .idiom = idiom, .manualClock = true })
    {
    }

    void SetUp() override
    {
        useKeychain(false);
        ASSERT_TRUE(fill_path_table());
        load_ui_strings(kEnglish);
        ASSERT_FALSE(uiStrings[68].empty()) << "no string file in " << bundle_dir;
        foundation::setSystemLogSink([this](const std::string& line) { log_.push_back(line); });
    }

    void TearDown() override { foundation::setSystemLogSink({}); }

    // Types digits into whatever takes the typing, then lets a pending check run.
    void typeAndWait(const std::string& digits)
    {
        harness_.typeText(digits);
        harness_.advance(JSLockScreenViewController::kCheckDelaySeconds + 2 * testsupport::UiHarness::kFrameSeconds);
        harness_.settle();
    }

    bool logMentions(const std::string& text) const
    {
        for (const auto& line : log_)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    testsupport::UiHarness harness_;
    std::vector<std::string> log_;
};

} // namespace screentest
