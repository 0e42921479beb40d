#include "tests/player/ui/MovieViewFixture.h"

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ImageView.h"
#include "player/subtitles/SubtitleCharset.h"
#include "shell/Settings.h"

#include <vector>

using namespace movieviewtest;

namespace {

// Hands `lines` to the view as the subtitle reader does.
void handOver(RootLayerView& view, std::vector<std::string> lines, SubtitleEncoding encoding = SubtitleEncoding::UTF8)
{
    static std::vector<std::string> storage;
    storage = std::move(lines);
    for (auto& line : subtitle_lines)
        line = nullptr;
    for (size_t i = 0; i < storage.size(); i++)
        subtitle_lines[i] = storage[i].data();
    subtitle_line_count = int(storage.size());
    subtitle_text_encoding = encoding;
    view.render_sub();
}

using Texts = std::vector<std::string>;

TEST_F(MovieViewTest, SubtitleLinesArePlacedByTheirCount)
{
    struct Step {
        const char* what;
        Texts lines;
        Texts shown; // sub4, sub5, sub6
    };
    const Step steps[] = {
        { "one line in the middle", { "A" }, { "", "A", "" } },
        { "two lines below", { "A", "B" }, { "", "A", "B" } },
        { "three lines in all labels", { "A", "B", "C" }, { "A", "B", "C" } },
        { "a line repeated from the set before still replaces the whole set", { "B" }, { "", "B", "" } },
        { "one line equal to the middle one clears the others", { "A", "B", "C" }, { "A", "B", "C" } },
        { "", { "B" }, { "", "B", "" } },
        { "more lines than labels: the first three", { "1", "2", "3", "4" }, { "1", "2", "3" } },
        { "no line clears", {}, { "", "", "" } },
    };
    for (const Step& s : steps) {
        handOver(*view, s.lines);
        EXPECT_EQ(subtitleTexts(), s.shown) << s.what;
    }
    EXPECT_EQ(view->sub5()->alpha(), 1.0f) << "emptied labels stay visible";
}

TEST_F(MovieViewTest, TheSameSetAgainChangesNothing)
{
    handOver(*view, { "A", "B" });
    // A mark that any new setting of the label would undo.
    view->sub5()->setAlpha(0.5f);
    handOver(*view, { "A", "B" });
    EXPECT_EQ(view->sub5()->alpha(), 0.5f);
    handOver(*view, { "A", "C" });
    EXPECT_EQ(view->sub5()->alpha(), 1.0f);
    EXPECT_EQ(subtitleTexts(), (Texts { "", "A", "C" }));
}

TEST_F(MovieViewTest, LinesAreDecodedFromTheirEncoding)
{
    struct Case {
        const char* what;
        SubtitleEncoding encoding;
        Texts bytes;
        Texts shown;
    };
    const Case cases[] = {
        { "Windows Cyrillic", SubtitleEncoding::WindowsCyrillic, { "\xcf\xf0\xe8\xe2\xe5\xf2" }, { "", "Привет", "" } },
        { "not detected reads as UTF-8", SubtitleEncoding::unknown, { "Grüße", "déjà" }, { "", "Grüße", "déjà" } },
        { "one undecodable line keeps the lines shown", SubtitleEncoding::UTF8, { "fine", "bad \xff\xfe" },
            { "", "Grüße", "déjà" } },
        { "Latin-1", SubtitleEncoding::WindowsLatin1, { "caf\xe9" }, { "", "café", "" } },
    };
    for (const Case& c : cases) {
        handOver(*view, c.bytes, c.encoding);
        EXPECT_EQ(subtitleTexts(), c.shown) << c.what;
    }
}

TEST_F(MovieViewTest, ClearEmptiesEveryLabel)
{
    handOver(*view, { "A", "B", "C" });
    view->clear_sub();
    EXPECT_EQ(subtitleTexts(), (Texts { "", "", "" }));
}

TEST_F(MovieViewTest, StoppedClosesTheScreenOnlyWhenTheBarSaysTheItemIsOver)
{
    struct Case {
        bool over;
        size_t dismissals;
    };
    for (Case c : { Case { false, 0 }, Case { true, 1 } }) {
        bar.over = c.over;
        handOver(*view, { "left over" });
        const int asked = bar.stopped;
        post(ZvPlaylayStoppedNotification);
        EXPECT_EQ(bar.stopped, asked + 1);
        EXPECT_EQ(screen.dismissedBy.size(), c.dismissals) << "over: " << c.over;
        EXPECT_EQ(subtitleTexts(), (Texts { "", "", "" })) << "no line of the ended item stays";
        EXPECT_EQ(view->dispLayer()->fmt().width, 0u);
    }
    EXPECT_EQ(screen.dismissedBy.front(), view.get());
    // Once finalised, the view observes nothing more.
    post(ZvPlaylayStoppedNotification);
    post(ZvPlaylayStartedNotification);
    EXPECT_EQ(bar.stopped, 2);
    EXPECT_EQ(bar.started, 0);
    EXPECT_EQ(screen.dismissedBy.size(), 1u);
}

TEST_F(MovieViewTest, StartedWithoutTracksOffersNoChoice)
{
    for (bool shown : { false, true }) {
        set_subtitles_enabled(shown);
        subtitles_shown_flag = shown ? 0 : 1;
        post(ZvPlaylayStartedNotification);
        EXPECT_EQ(subtitles_shown_flag.load(), shown ? 1 : 0);
    }
    EXPECT_EQ(bar.started, 2);
    EXPECT_FALSE(view->act()->isAnimating());
    EXPECT_TRUE(view->act()->isHidden());
    EXPECT_EQ(view->audiochans(), 0);
    EXPECT_EQ(view->subchans(), 0);
    EXPECT_FALSE(view->willShowControl());
    EXPECT_EQ(view->controlView()->alpha(), 0.0f);
}

TEST_F(MovieViewTest, LayoutSetUp)
{
    EXPECT_EQ(movie_view_instance, static_cast<SubtitleDisplay*>(view.get()));
    EXPECT_TRUE(view->act()->isAnimating()) << "the spinner runs until playback starts";
    EXPECT_FALSE(view->act()->isHidden());
    EXPECT_FALSE(uiStrings[kAudioCaptionString].empty());
    EXPECT_EQ(view->lang()->text(), uiStrings[kAudioCaptionString]);
    EXPECT_EQ(view->sub()->text(), uiStrings[kSubtitleCaptionString]);
    gfx::Layer& panel = view->controlView()->layer();
    EXPECT_EQ(panel.cornerRadius(), kTrackPanelCornerRadius);
    EXPECT_EQ(panel.borderWidth(), kTrackPanelBorderWidth);
    EXPECT_EQ(view->controlView()->alpha(), 0.0f);
    EXPECT_TRUE(view->musicView()->isHidden());
    ASSERT_NE(view->musicView()->image(), nullptr) << "the artwork comes from the bundle";
    // The renderer lies beneath every subview.
    ASSERT_FALSE(view->layer().sublayers().empty());
    EXPECT_EQ(view->layer().sublayers().front(), view->dispLayer()->layer());
    EXPECT_FALSE(view->layer().isDoubleSided());
    gfx::Rect video = view->dispLayer()->layer()->frame();
    EXPECT_EQ(video, view->bounds()) << "the renderer covers the view";

    view->removeFromSuperview();
    view.reset();
    EXPECT_EQ(movie_view_instance, nullptr) << "the subtitle hand-off would reach a freed view";
}

TEST_F(MovieViewTest, ScalingModeStepsAndTheDoubleTapGoesThroughTheBar)
{
    std::vector<int> modes;
    for (int i = 0; i < 4; i++)
        modes.push_back(view->toggleFillScreen());
    EXPECT_EQ(
        modes, (std::vector<int> { DisplayScalingFill, DisplayScalingStretch, DisplayScalingFit, DisplayScalingFill }));
    EXPECT_EQ(view->dispLayer()->fillScreen(), DisplayScalingFill);
    view->toggleScreen();
    ASSERT_EQ(bar.fillToggles.size(), 1u);
    EXPECT_EQ(bar.fillToggles[0], nullptr);
    view->toggleTVOut(true);
    EXPECT_TRUE(view->dispLayer()->TVOutEnabled());
    view->toggleTVOut(false);
    EXPECT_EQ(view->snapshot(), nullptr) << "no picture yet";
}

class PhoneMovieViewTest : public MovieViewTest {
protected:
    testsupport::UiHarness::Options options() override
    {
        testsupport::UiHarness::Options o;
        o.idiom = ui::UserInterfaceIdiom::Phone;
        return o;
    }
};

TEST_F(PhoneMovieViewTest, OuterSubtitleLinesMoveApart)
{
    const float top = view->sub5()->frame().y() - view->sub4()->frame().y();
    const float bottom = view->sub6()->frame().y() - view->sub5()->frame().y();
    EXPECT_FLOAT_EQ(top, view->sub5()->frame().height() + kPhoneSubtitleSpread);
    EXPECT_FLOAT_EQ(bottom, view->sub5()->frame().height() + kPhoneSubtitleSpread);
}

} // namespace
