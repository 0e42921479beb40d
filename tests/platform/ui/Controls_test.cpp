// Controls driven by taps, drags and typed text.

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"
#include "tests/support/UiHarness.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

using namespace ui;
using testsupport::near;
using testsupport::UiHarness;

// Operates controls as a user would, with taps, drags and keys sent through the harness, and
// checks that the control's value, the messages to its targets or delegate and, in places, the
// window's pixels agree. Values set from code are checked beside the user's input, because they
// are clamped or shown in the same way but need not be reported. A control is added to the
// harness's root view before input is sent to it, while rules that need no window, such as fitting
// a label's font, are asked of the object directly.
TEST(Controls, SwitchFlipsOnTapAndReportsTheNewValue)
{
    UiHarness ui;
    // The zero size is replaced by the switch's fixed one, so the taps at 120,110 land inside it.
    auto sw = std::make_shared<Switch>(Rect(100, 100, 0, 0));
    EXPECT_EQ(sw->frame().size, Switch::kSize);
    ui.rootView().addSubview(sw);
    std::vector<bool> values;
    // Reads the value from the control inside the callback, which shows that the new state is
    // already set when targets are told.
    sw->addTarget(
        [&](Control& c, const Event*) { values.push_back(static_cast<Switch&>(c).isOn()); }, ControlEventValueChanged);
    ui.tap({ 120, 110 });
    ui.tap({ 120, 110 });
    EXPECT_EQ(values, (std::vector<bool> { true, false }));
    // Setting the value from code sends nothing.
    sw->setOn(true);
    EXPECT_EQ(values.size(), 2u);
    // The "on" side shows the on tint.
    sw->setOnTintColor(Color(0, 0, 1));
    EXPECT_TRUE(near(ui.pixel(110, 113), 0, 0, 255, 10));
}

TEST(Controls, SliderFollowsTheThumbWithinItsRangeAndReportsContinuouslyOrOnRelease)
{
    UiHarness ui;
    auto slider = std::make_shared<Slider>(Rect(100, 100, 223, 30));
    // The thumb travels 200 points over a range of 10, so a value is 10 + (x - 111.5) / 20: x
    // 211.5 gives 15. Grabbing half a point off centre can shift it by 0.025, well within the 0.1
    // allowed.
    slider->setMinimumValue(10);
    slider->setMaximumValue(20);
    ui.rootView().addSubview(slider);
    int changes = 0;
    slider->addTarget([&](Control&, const Event*) { ++changes; }, ControlEventValueChanged);
    struct Case {
        const char* name;
        bool continuous;
        float fromX, toX;
        float value;
        bool severalChanges;
    };
    // The thumb is 23 wide: its centre runs from x 111.5 to 311.5.
    Case cases[] = {
        { "to the middle", true, 111, 211.5f, 15, true },
        { "past the end stops at the maximum", true, 211, 600, 20, true },
        { "not continuous: one change on release", false, 311, 111.5f, 10, false },
    };
    // The cases share one slider and depend on their order: each drag starts where the one before
    // left the thumb, first at the minimum, then in the middle, then at the maximum.
    for (auto& c : cases) {
        changes = 0;
        slider->setContinuous(c.continuous);
        ui.drag({ c.fromX, 115 }, { c.toX, 115 }, 5, 0);
        EXPECT_NEAR(slider->value(), c.value, 0.1f) << c.name;
        if (c.severalChanges)
            EXPECT_GT(changes, 1) << c.name;
        else
            EXPECT_EQ(changes, 1) << c.name;
        EXPECT_FALSE(slider->isTracking()) << c.name;
    }
    // The range holds for values set from code as well, so 100 becomes the maximum.
    slider->setValue(100);
    EXPECT_EQ(slider->value(), 20);
}

TEST(Controls, SegmentedControlSelectsTheTappedSegment)
{
    UiHarness ui;
    auto seg = std::make_shared<SegmentedControl>(std::vector<std::string> { "A", "B", "C" });
    // Three segments share 300 points, 100 each: x 50 is "A", 150 is "B" and 250 is "C".
    seg->setFrame({ 0, 0, 300, 30 });
    ui.rootView().addSubview(seg);
    EXPECT_EQ(seg->selectedSegmentIndex(), SegmentedControl::kNoSegment);
    std::vector<int> seen;
    seg->addTarget(
        [&](Control& c, const Event*) { seen.push_back(static_cast<SegmentedControl&>(c).selectedSegmentIndex()); },
        ControlEventValueChanged);
    ui.tap({ 250, 15 });
    ui.tap({ 250, 15 });
    seg->setEnabledForSegmentAtIndex(false, 0);
    ui.tap({ 50, 15 });
    ui.tap({ 150, 15 });
    EXPECT_EQ(seen, (std::vector<int> { 2, 1 })) << "same segment twice and a disabled one send nothing";
    // "B" was the selected segment, and removing it clears the selection instead of passing it to
    // a neighbour. "A" and "C" remain.
    seg->removeSegmentAtIndex(1);
    EXPECT_EQ(seg->selectedSegmentIndex(), SegmentedControl::kNoSegment);
    seg->insertSegmentWithTitle("Z", 0);
    seg->setSelectedSegmentIndex(1);
    // The titles were Z, A, C with "A" selected at 1. Inserting in front makes them Y, Z, A, C,
    // and the selection moves to 2 so that it stays on "A".
    seg->insertSegmentWithTitle("Y", 0);
    EXPECT_EQ(seg->selectedSegmentIndex(), 2);
    EXPECT_EQ(seg->titleForSegmentAtIndex(2), "A");
    // Four segments exist, so 7 is out of range and counts as no selection.
    seg->setSelectedSegmentIndex(7);
    EXPECT_EQ(seg->selectedSegmentIndex(), SegmentedControl::kNoSegment);
}

namespace {
// Logs the start, return and end of editing in the order they come, while allowReturn and refuse
// let the test steer the answers. The question about changed characters is answered but not
// logged, so the expected list does not depend on how much was typed.
struct FieldLog : TextFieldDelegate {
    std::vector<std::string> calls;
    bool allowReturn = true;
    std::string refuse;
    bool textFieldShouldBeginEditing(TextField&) override
    {
        calls.push_back("shouldBegin");
        return true;
    }
    void textFieldDidBeginEditing(TextField&) override { calls.push_back("didBegin"); }
    void textFieldDidEndEditing(TextField&) override { calls.push_back("didEnd"); }
    bool textFieldShouldChangeCharactersInRange(TextField&, std::size_t, std::size_t, const std::string& s) override
    {
        // Compares the whole inserted piece, so it turns down a single typed "x" and lets the
        // characters around it through.
        return s != refuse;
    }
    bool textFieldShouldReturn(TextField& f) override
    {
        calls.push_back("shouldReturn");
        // Giving up first responder here ends editing before the callback returns, which is why
        // "didEnd" follows "shouldReturn" in the log. When the return is refused, the field keeps
        // the keyboard.
        if (allowReturn)
            f.resignFirstResponder();
        return allowReturn;
    }
};
} // namespace

TEST(Controls, TextFieldTakesTypedTextWhileFirstResponderAndAsksItsDelegate)
{
    UiHarness ui;
    auto field = std::make_shared<TextField>(Rect(10, 10, 200, 31));
    field->setBorderStyle(TextBorderStyle::roundedRect);
    field->setPlaceholder("Passcode");
    ui.rootView().addSubview(field);
    FieldLog log;
    field->setDelegate(&log);
    // Counts messages from this field alone; the notification centre is shared, so the observer
    // compares the sender.
    int notifications = 0;
    foundation::NotificationCenter::defaultCenter().addObserver(&log, TextFieldTextDidChangeNotification,
        [&](const foundation::Notification& n) { notifications += n.object == field.get(); });

    ui.typeText("lost");
    EXPECT_EQ(field->text(), "") << "typing before the field is tapped goes nowhere";
    ui.tap({ 50, 25 });
    EXPECT_TRUE(field->isFirstResponder());
    log.refuse = "x";
    ui.typeText("héx1");
    EXPECT_EQ(field->text(), "hé1") << "the delegate refused x";
    // The text is "hé1": the first key removes "1" and the second removes "é", which takes two
    // bytes in UTF-8 and must go as one.
    ui.pressKey(SDLK_BACKSPACE);
    ui.pressKey(SDLK_BACKSPACE);
    EXPECT_EQ(field->text(), "h") << "backspace removes whole characters";
    // Three characters typed and two removed.
    EXPECT_EQ(notifications, 5);
    field->setSecureTextEntry(true);
    // One character is left, so one dot is displayed.
    EXPECT_EQ(field->displayedText(), "●");
    ui.pressKey(SDLK_RETURN);
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(log.calls, (std::vector<std::string> { "shouldBegin", "didBegin", "shouldReturn", "didEnd" }));
    // The observer refers to locals of this test, and the default centre outlives them, so it has
    // to be removed before the test returns.
    foundation::NotificationCenter::defaultCenter().removeObserver(&log);

    // A number pad field takes digits only; a refused return keeps the field editing.
    field->setKeyboardType(KeyboardType::numberPad);
    field->setText("");
    log.allowReturn = false;
    ASSERT_TRUE(field->becomeFirstResponder());
    // The delegate still refuses just "x", so it is the keyboard type that drops the "a".
    ui.typeText("1a2");
    EXPECT_EQ(field->text(), "12");
    ui.pressKey(SDLK_RETURN);
    EXPECT_TRUE(field->isFirstResponder());
    // Hiding the field takes the keyboard from it.
    field->setHidden(true);
    EXPECT_FALSE(field->isFirstResponder());
}

TEST(Controls, PlaceholderShowsOnlyWhileTheFieldIsEmpty)
{
    UiHarness ui;
    auto field = std::make_shared<TextField>(Rect(0, 0, 300, 40));
    field->setFont(gfx::Font::boldSystemFont(30));
    field->setPlaceholder("███");
    field->setBackgroundColor(Color::white());
    ui.rootView().addSubview(field);
    // Counts dark pixels over the field's whole area. One channel is enough to tell dark text from
    // the white background, and the limit of 200 ignores faint edges.
    auto darkPixels = [&] {
        ui.settle();
        int w, h, dark = 0;
        auto px = ui.window().readPixels(&w, &h);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 300; ++x)
                dark += px[(y * w + x) * 4] < 200;
        return dark;
    };
    int withPlaceholder = darkPixels();
    EXPECT_GT(withPlaceholder, 200);
    // A space counts as text but leaves no ink, so any dark pixel found now would come from a
    // placeholder still being drawn.
    field->setText(" ");
    EXPECT_EQ(darkPixels(), 0);
}

TEST(Controls, ProgressActivityAndImages)
{
    // With the manual clock, time moves when the test calls advance, so the spinner's phase is
    // compared over a known 0.3 seconds.
    UiHarness ui(UiHarness::Options { .manualClock = true });
    auto progress = std::make_shared<ProgressView>(ProgressViewStyle::bar);
    progress->setFrame({ 0, 0, 200, 9 });
    struct Case {
        float in, out;
    };
    // Values outside 0 to 1 are clamped. NaN compares false with both limits and could slip
    // through a simple clamp, so it has its own expectation of 0.
    for (Case c : { Case { 0.5f, 0.5f }, Case { 2, 1 }, Case { -1, 0 }, Case { NAN, 0 } }) {
        progress->setProgress(c.in);
        EXPECT_EQ(progress->progress(), c.out) << c.in;
    }

    auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::gray);
    ui.rootView().addSubview(spinner);
    // A new spinner is not animating, and by default one that is stopped hides itself.
    EXPECT_TRUE(spinner->isHidden());
    spinner->startAnimating();
    EXPECT_FALSE(spinner->isHidden());
    int phase = spinner->phase();
    ui.advance(0.3);
    EXPECT_NE(spinner->phase(), phase);
    spinner->stopAnimating();
    EXPECT_TRUE(spinner->isHidden());
    // With this off, stopping must leave the spinner on screen.
    spinner->setHidesWhenStopped(false);
    spinner->startAnimating();
    spinner->stopAnimating();
    EXPECT_FALSE(spinner->isHidden());

    // Images by name come from the bundle, with or without the extension, and are shared.
    auto image = Image::imageNamed("backlocal.png");
    ASSERT_NE(image, nullptr);
    // Equal pointers show that both spellings give the same shared image and not a second copy.
    EXPECT_EQ(Image::imageNamed("backlocal"), image);
    EXPECT_EQ(Image::imageNamed("no-such-image.png"), nullptr);
    EXPECT_EQ(Image::imageNamed("../CMakeCache.txt"), nullptr);
}

TEST(Controls, ScrollViewScrollsByDragAndWheelWithinItsContent)
{
    UiHarness ui;
    auto scroll = std::make_shared<ScrollView>(Rect(0, 0, 200, 200));
    // Content of 1000 in a view 200 high lets the offset run from 0 to 800.
    scroll->setContentSize({ 200, 1000 });
    // Without bouncing, the offset must stop exactly at the end of its range, which the checks for
    // equality below rely on.
    scroll->setBounces(false);
    auto marker = std::make_shared<View>(Rect(0, 400, 200, 50));
    marker->setBackgroundColor(Color(1, 0, 0));
    scroll->addSubview(marker);
    ui.rootView().addSubview(scroll);
    // Dragging up by 150 moves the content with the finger, so the offset grows by 150.
    ui.drag({ 100, 180 }, { 100, 30 }, 6, 0);
    ui.settle();
    EXPECT_EQ(scroll->contentOffset().y, 150);
    // The content moved up: the marker (at 400 in the content) is now at 250: still out of view.
    ui.drag({ 100, 190 }, { 100, 10 }, 6, 0);
    ui.settle();
    EXPECT_EQ(scroll->contentOffset().y, 330);
    // At offset 330 the marker lies from 70 to 120 in the window, so y 100 is inside it.
    EXPECT_TRUE(near(ui.pixel(100, 100), 255, 0, 0));
    // The offset is 330 and each drag takes back 180: the first leaves 150, and the second would
    // go 30 past the top.
    ui.drag({ 100, 10 }, { 100, 190 }, 6, 0);
    ui.drag({ 100, 10 }, { 100, 190 }, 6, 0);
    ui.settle();
    EXPECT_EQ(scroll->contentOffset().y, 0) << "stops at the top";
    EXPECT_TRUE(scroll->scrollWheel(0, -2));
    EXPECT_EQ(scroll->contentOffset().y, 2 * ScrollView::kWheelStep);
    // A bouncing scroll view springs back into range.
    scroll->setBounces(true);
    scroll->setContentOffset({ 0, 0 });
    // Pulls the content 100 below its top end; settling gives the spring time to bring it back.
    ui.drag({ 100, 20 }, { 100, 120 }, 4, 0);
    ui.settle();
    EXPECT_EQ(scroll->contentOffset().y, 0);
}

TEST(Controls, SearchBarReportsTextSearchAndCancel)
{
    UiHarness ui;
    struct Log : SearchBarDelegate {
        std::vector<std::string> calls;
        void searchBarTextDidChange(SearchBar&, const std::string& t) override { calls.push_back("text " + t); }
        void searchBarSearchButtonClicked(SearchBar& b) override { calls.push_back("search " + b.text()); }
        void searchBarCancelButtonClicked(SearchBar&) override { calls.push_back("cancel"); }
    } log;
    // The height is left at 0 for the bar to choose its own; the taps at y 22 count on that.
    auto bar = std::make_shared<SearchBar>(Rect(0, 0, 320, 0));
    bar->setDelegate(&log);
    bar->setShowsCancelButton(true);
    ui.rootView().addSubview(bar);
    ui.settle();
    // The text part must be tapped first, since typed text goes to the first responder.
    ui.tap({ 50, 22 });
    ui.typeText("ab");
    ui.pressKey(SDLK_RETURN);
    ui.tap({ 280, 22 });
    // Each typed character reports the whole text so far, hence "a" and then "ab".
    EXPECT_EQ(log.calls, (std::vector<std::string> { "text a", "text ab", "search ab", "cancel" }));
}

TEST(Controls, ButtonShowsTheValuesOfItsStateFallingBackToNormal)
{
    UiHarness ui;
    // Two separate images, told apart below by pointer and not by content.
    auto normal = gfx::BitmapContext::create({ 4, 4 })->image();
    auto pressed = gfx::BitmapContext::create({ 6, 6 })->image();
    auto button = std::make_shared<Button>(Rect(10, 10, 100, 40));
    button->setTitle("Play");
    button->setTitle("Pause", ControlStateSelected);
    button->setImage(normal);
    button->setImage(pressed, ControlStateHighlighted);
    button->setTitleColor(Color(0, 0, 1), ControlStateDisabled);
    ui.rootView().addSubview(button);
    struct Case {
        const char* name;
        bool selected, highlighted, enabled;
        std::string title;
        std::shared_ptr<gfx::Image> image;
        Color color;
    };
    // Each property falls back by itself. With selected and highlighted both on, the title comes
    // from the selected state and the image from the highlighted one, while the colour, set for
    // disabled alone, stays the normal white.
    Case cases[] = {
        { "normal", false, false, true, "Play", normal, Color::white() },
        { "selected", true, false, true, "Pause", normal, Color::white() },
        { "highlighted", false, true, true, "Play", pressed, Color::white() },
        { "selected and highlighted", true, true, true, "Pause", pressed, Color::white() },
        { "disabled", false, false, false, "Play", normal, Color(0, 0, 1) },
    };
    // The button is shared by the cases, so all three flags are set every time, or one case's
    // state would leak into the next.
    for (auto& c : cases) {
        button->setEnabled(c.enabled);
        button->setSelected(c.selected);
        button->setHighlighted(c.highlighted);
        EXPECT_EQ(button->currentTitle(), c.title) << c.name;
        EXPECT_EQ(button->titleLabel()->text(), c.title) << c.name;
        EXPECT_EQ(button->imageView()->image(), c.image) << c.name;
        EXPECT_EQ(button->titleLabel()->textColor(), c.color) << c.name;
    }
    // A pressed button glows under the touch when asked.
    button->setEnabled(true);
    button->setSelected(false);
    button->setHighlighted(false);
    button->setShowsTouchWhenHighlighted(true);
    // Black, with no image or title, leaves the glow as the only thing that can brighten the
    // centre at 60,30.
    button->setBackgroundColor(Color::black());
    button->setImage(nullptr);
    button->setTitle("");
    EXPECT_TRUE(near(ui.pixel(60, 30), 0, 0, 0));
    // The touch is held down while the pixel is read, because the glow lasts only as long as the
    // press.
    ui.press({ 60, 30 });
    EXPECT_GT(ui.pixel(60, 30).r, 150);
    ui.release({ 60, 30 });
    EXPECT_TRUE(near(ui.pixel(60, 30), 0, 0, 0));
}

TEST(Controls, LabelShrinksItsFontToFitItsWidthDownToTheMinimum)
{
    auto label = std::make_shared<Label>(Rect(10, 10, 150, 30));
    label->setFont(gfx::Font::boldSystemFont(16));
    label->setText("Play from the beginning");
    EXPECT_EQ(label->drawnFont().pointSize(), 16) << "no shrinking unless asked";
    label->setAdjustsFontSizeToFitWidth(true);
    float shrunk = label->drawnFont().pointSize();
    EXPECT_LT(shrunk, 16);
    EXPECT_LE(gfx::textWidth(label->text(), label->drawnFont()), 150);
    label->setMinimumFontSize(14);
    // Holds whichever way the text fits: a size shrunk to 12 would be raised to 14, while one of
    // 15 would stay.
    EXPECT_EQ(label->drawnFont().pointSize(), std::max(14.0f, shrunk));
    label->setText("TV Out");
    EXPECT_EQ(label->drawnFont().pointSize(), 16) << "short text keeps the font";
}
