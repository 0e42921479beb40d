// Items handed to the application at launch, as the command line and the desktop hand them: a
// file the user chose plays where it is, and whatever is refused says why in the window, in the
// user's language.

#include "platform/ui/AlertView.h"
#include "shell/OpenArguments.h"
#include "shell/PathTable.h"
#include "shell/SavedList.h"
#include "shell/app.h"
#include "tests/shell/filetypes/RecordingOpeners.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using filetypestest::playedFromStart;
using filetypestest::RecordingOpeners;
using testsupport::UiHarness;

struct QuietMaster : MasterPane {
    void setDetailViewController(DetailPane*) override { }
    void setSplitController(MGSplitViewController*) override { }
    void refreshUPnP2() override { }
};

struct QuietDetail : DetailPane {
    void setSplitController(MGSplitViewController*) override { }
    void willBeInactive() override { }
    void configureView() override { }
    void willTerminate() override { }
};

class OutsideItemsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("LANGUAGE", "fr", 1);
        fs::create_directories(videos);
        testsupport::writeFile(clip, "a movie of the user's");
    }

    // Launches the application with `items` on its command line, as main spells them.
    void launch(const std::vector<std::string>& items)
    {
        std::vector<std::string> words = { "zvplayer" };
        words.insert(words.end(), items.begin(), items.end());
        std::vector<char*> argv;
        for (auto& word : words)
            argv.push_back(word.data());
        std::vector<std::string> urls = arguments_with_open_urls(static_cast<int>(argv.size()), argv.data());
        urls.erase(urls.begin());

        UiHarness::Options options = testsupport::onStoppedClock({});
        options.applicationClass = "app";
        options.arguments = urls;
        options.beforeLaunch = [this] {
            ASSERT_TRUE(fill_path_table());
            create_layout_folders();
            register_app_class();
            ui::registerLayout("MasterView", [] { return std::make_shared<QuietMaster>(); });
            ui::registerLayout("DetailView", [] { return std::make_shared<QuietDetail>(); });
            register_file_openers(openers);
        };
        harness = std::make_unique<UiHarness>(options);
    }

    testsupport::TempDir user;
    const std::string videos = user / "Videos";
    const std::string clip = videos + "/Holiday 2024.mkv";
    std::shared_ptr<RecordingOpeners> openers = std::make_shared<RecordingOpeners>();
    std::unique_ptr<UiHarness> harness;
};

TEST_F(OutsideItemsTest, AFileHandedOverPlaysWhereItIsAndRefusalsSayWhyOnScreen)
{
    launch({ clip, "zvp://" + clip, videos, "zvp://ftp://127.0.0.1/x" });

    // The chosen file went to the player as it is, where it is, and into the playlist.
    EXPECT_EQ(openers->calls, playedFromStart(clip));
    EXPECT_EQ(testsupport::readFile(playlist_file_path), "#Untitled\r\n" + clip + "\r\n");
    EXPECT_EQ(testsupport::readFile(clip), "a movie of the user's");
    EXPECT_EQ(std::distance(fs::directory_iterator(videos), fs::directory_iterator()), 1);

    // A link to the same file, the folder, and a scheme the player does not take: each is named
    // in an alert with the reason, in French.
    const std::vector<std::string> expected = {
        "Un lien n'ouvre que les fichiers de Documents.\n\n" + clip,
        "Ce n'est pas un fichier lisible.\n\n" + videos,
        "Ce type d'adresse ne peut pas être ouvert.\n\nftp://127.0.0.1/x",
    };
    auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(alerts[i]->title(), "Ouverture impossible");
        EXPECT_EQ(alerts[i]->message(), expected[i]);
        EXPECT_EQ(alerts[i]->numberOfButtons(), 1);
    }

    // Each goes away at a tap on its button, the newest (on top) first.
    for (size_t left = expected.size(); left > 0; --left) {
        ui::Button* ok = ui::AlertView::visibleAlerts().back()->buttonAtIndex(0);
        ASSERT_TRUE(ok);
        ui::Rect frame = ok->frameInWindow();
        harness->tap({ frame.midX(), frame.midY() });
        harness->settle();
        EXPECT_EQ(ui::AlertView::visibleAlerts().size(), left - 1);
    }
    EXPECT_EQ(openers->calls.size(), 1u);
}

} // namespace
