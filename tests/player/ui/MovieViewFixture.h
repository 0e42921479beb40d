#pragma once
// A movie view laid out in a headless window, with a control bar and a movie screen that
// record what the view asks of them (those screens are not part of this binary).

#include "player/ui/MovieControlBar.h"
#include "player/ui/MovieScreen.h"
#include "player/ui/RootLayerView.h"
#include "player/ui/SubText.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Label.h"
#include "platform/ui/SegmentedControl.h"
#include "shell/PathTable.h"
#include "shell/UIStrings.h"
#include "tests/support/UiHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace movieviewtest {

class RecordingBar : public MovieControlBar {
public:
    void playBackStarted(const foundation::Notification*) override { started++; }
    void keepPlaybackRecord() override { }
    bool playBackStopped(const foundation::Notification*) override
    {
        stopped++;
        return over;
    }
    void toggleFillScreen(const void* sender) override { fillToggles.push_back(sender); }
    int started = 0;
    int stopped = 0;
    // What the bar answers to a stop: false while a next item is starting in the same screen.
    bool over = true;
    std::vector<const void*> fillToggles;
};

class RecordingScreen : public MovieScreen {
public:
    void dismiss(const void* sender) override { dismissedBy.push_back(sender); }
    std::vector<const void*> dismissedBy;
};

class MovieViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ui = std::make_unique<testsupport::UiHarness>(options());
        ASSERT_TRUE(fill_path_table());
        load_ui_strings(0);
        view = std::make_shared<RootLayerView>(ui->rootView().bounds());
        view->buildOutlets();
        view->setControlUI(&bar);
        view->awakeFromNib();
        ui->rootView().addSubview(view);
        view->setupLayers();
        current_movie_controller = &screen;
        ui->settle();
    }
    void TearDown() override
    {
        current_movie_controller = nullptr;
        if (view)
            view->removeFromSuperview();
        view.reset();
        ui.reset();
    }
    virtual testsupport::UiHarness::Options options() { return {}; }

    std::vector<std::string> subtitleTexts() const
    {
        return { view->sub4()->text(), view->sub5()->text(), view->sub6()->text() };
    }
    void post(const char* name) { foundation::NotificationCenter::defaultCenter().postNotification(name, this); }

    std::unique_ptr<testsupport::UiHarness> ui;
    RecordingBar bar;
    RecordingScreen screen;
    std::shared_ptr<RootLayerView> view;
};

} // namespace movieviewtest
