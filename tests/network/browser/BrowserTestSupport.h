#pragma once
// What the browser and bookmark tests share: the interface headless with a home screen to
// present from, the saved lists and strings of a fresh container, a recording player, the
// loopback web server and the system log captured.

#include "network/browser/LinkPlayer.h"
#include "platform/foundation/SystemLog.h"
#include "platform/ui/AlertView.h"
#include "shell/PathTable.h"
#include "shell/SavedList.h"
#include "shell/UIStrings.h"
#include "tests/platform/net/LoopbackWebServer.h"
#include "tests/support/UiHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace browsertest {

inline testsupport::UiHarness::Options harnessOptions(ui::UserInterfaceIdiom idiom)
{
    testsupport::UiHarness::Options options;
    options.idiom = idiom;
    return options;
}

struct RecordingPlayer : LinkPlayer {
    struct Play {
        std::string url;
        int from, from2;
        ui::ViewController* on;
    };
    std::vector<Play> plays;
    void playVideo2FromFrom2On(const std::string& url, int from, int from2, ui::ViewController* on) override
    {
        plays.push_back({ url, from, from2, on });
    }
};

class BrowserFixture : public ::testing::Test {
protected:
    explicit BrowserFixture(ui::UserInterfaceIdiom idiom = ui::UserInterfaceIdiom::Pad)
        : harness_(harnessOptions(idiom))
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(fill_path_table());
        create_layout_folders();
        prepare_hidden_folder();
        load_saved_lists();
        load_ui_strings(0);
        register_link_player(player_);
        foundation::setSystemLogSink([this](const std::string& line) { log_.push_back(line); });
        home_ = std::make_shared<ui::ViewController>();
        harness_.setRootViewController(home_);
    }

    void TearDown() override
    {
        for (auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        foundation::setSystemLogSink({});
    }

    void tapCenter(const ui::View& view)
    {
        const ui::Rect frame = view.frameInWindow();
        harness_.tap({ frame.midX(), frame.midY() });
        harness_.settle();
    }

    bool logMentions(const std::string& text) const
    {
        return std::any_of(log_.begin(), log_.end(), [&](const auto& l) { return l.find(text) != std::string::npos; });
    }

    testsupport::UiHarness harness_;
    webtest::LoopbackWebServer server_;
    std::shared_ptr<RecordingPlayer> player_ = std::make_shared<RecordingPlayer>();
    std::shared_ptr<ui::ViewController> home_;
    std::vector<std::string> log_;
};

} // namespace browsertest
