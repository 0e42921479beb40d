// The application delegate's share: icons loaded at launch, the type tests and the hand-off
// read through app_delegate, and a URL handed over at launch, before the first activation.

#include "platform/foundation/Container.h"
#include "platform/ui/Application.h"
#include "shell/FileTypes.h"
#include "shell/PathTable.h"
#include "shell/SavedList.h"
#include "shell/app.h"
#include "tests/shell/filetypes/RecordingOpeners.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using filetypestest::OpenerCall;
using filetypestest::RecordingOpeners;

namespace {

class EmptyMaster : public MasterPane {
public:
    void setDetailViewController(DetailPane*) override { }
    void setSplitController(MGSplitViewController*) override { }
    void refreshUPnP2() override { }
};

class EmptyDetail : public DetailPane {
public:
    void setSplitController(MGSplitViewController*) override { }
    void willBeInactive() override { }
    void willTerminate() override { }
    void configureView() override { }
};

// Notes whether the application was already active when the player was asked.
class ActivityRecordingOpeners : public RecordingOpeners {
public:
    void playVideoFromFrom2(const std::string& path, int percent, int seconds) override
    {
        RecordingOpeners::playVideoFromFrom2(path, percent, seconds);
        ui::Application* application = ui::Application::sharedApplication();
        activeWhenPlayed.push_back(application && application->isActive());
    }
    std::vector<bool> activeWhenPlayed;
};

std::vector<std::string> listPaths(const SavedList& list)
{
    std::vector<std::string> paths;
    for (const SavedListItem* item = list.first; item; item = item->next)
        paths.emplace_back(item->path);
    return paths;
}

} // namespace

class AppFileTypesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
        setenv("LANGUAGE", "en", 1);
        setenv("ZV_BUNDLE_DIR", testsupport::bundleDir().c_str(), 1);
        register_file_openers(openers);
    }
    void TearDown() override { ui::shutdownApplication(); }

    ui::Application& launch(std::vector<std::string> extra)
    {
        args = { "zvplayer", "--home", home.path() };
        args.insert(args.end(), extra.begin(), extra.end());
        for (auto& a : args)
            argv.push_back(a.data());
        foundation::Container::initialize(static_cast<int>(argv.size()), argv.data());
        EXPECT_TRUE(fill_path_table());
        create_layout_folders();
        prepare_hidden_folder();
        register_app_class();
        ui::registerLayout("MasterView", [] { return std::make_shared<EmptyMaster>(); });
        ui::registerLayout("DetailView", [] { return std::make_shared<EmptyDetail>(); });
        return ui::launchApplication(static_cast<int>(argv.size()), argv.data(), "app", "app");
    }

    testsupport::TempDir home;
    std::vector<std::string> args;
    std::vector<char*> argv;
    std::shared_ptr<ActivityRecordingOpeners> openers = std::make_shared<ActivityRecordingOpeners>();
};

TEST_F(AppFileTypesTest, AURLHandedOverAtLaunchPlaysBeforeActivationAndItsEntrySurvivesIt)
{
    const std::string documents = home.path() + "/Documents";
    ui::Application& application = launch({ "zvp://http://127.0.0.1:8000/live", "zvp:///etc/passwd",
        "file://localhost" + documents + "/Media/My%20Clip.mkv" });
    ASSERT_TRUE(application.isActive());

    const std::vector<OpenerCall> expected = {
        { "video", "http://127.0.0.1:8000/live", 0, 0 },
        { "video", documents + "/Media/My Clip.mkv", 0, 0 },
    };
    EXPECT_EQ(openers->calls, expected);
    EXPECT_EQ(openers->activeWhenPlayed, (std::vector<bool> { false, false }));
    EXPECT_STREQ(current_media_path, (documents + "/Media/My Clip.mkv").c_str());
    // The activation that followed reloaded the lists from their files and kept both.
    EXPECT_EQ(listPaths(streaming_list), std::vector<std::string> { "http://127.0.0.1:8000/live" });
    EXPECT_EQ(listPaths(playlist_list), std::vector<std::string> { documents + "/Media/My Clip.mkv" });
}

TEST_F(AppFileTypesTest, OtherScreensReachTypesIconsAndHandOffThroughTheDelegate)
{
    launch({});
    ASSERT_NE(app_delegate, nullptr);
    EXPECT_EQ(app_delegate->avFile().size(), 45u);
    EXPECT_EQ(app_delegate->docFile().size(), 12u);
    EXPECT_EQ(app_delegate->picFile().size(), 5u);
    EXPECT_TRUE(app_delegate->isPlayable("mp4"));
    EXPECT_FALSE(app_delegate->isPlayable("MP4"));
    EXPECT_TRUE(app_delegate->isPic("png"));
    EXPECT_TRUE(app_delegate->isDoc("pdf"));

    // Launch loaded the icons.
    for (size_t slot = 0; slot < FILE_TYPE_ICON_COUNT; ++slot)
        EXPECT_NE(file_type_icons[slot], nullptr) << "slot " << slot;
    EXPECT_EQ(app_delegate->iconByFile("Movie.MKV"), file_type_icons[15]);
    EXPECT_EQ(app_delegate->iconByFile("notes.txt"), file_type_icons[UNKNOWN_ICON_SLOT]);

    app_delegate->viewFile("/d/Report.PDF");
    app_delegate->viewFile("/d/anim.gif");
    app_delegate->viewFile("/d/clip.TS");
    const std::vector<OpenerCall> expected = {
        { "doc", "/d/Report.PDF" },
        { "video", "/d/clip.TS", 0, 0 },
    };
    EXPECT_EQ(openers->calls, expected);
}
