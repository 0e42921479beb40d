// Editing in a text field as a desktop user does it: the caret, selection by keys and pointer,
// the clipboard, focus that leaves by a press elsewhere or by Tab, and text that can be seen.

#include "platform/graphics/Font.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/TextEditing.h"
#include "platform/ui/TextField.h"
#include "tests/support/UiHarness.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <functional>

using namespace ui;
using testsupport::UiHarness;

namespace {

// Drives a text field through simulated keys, taps, drags and text input, then checks its text,
// selection, focus and drawn pixels. The fixture puts one field in the harness window, and the
// added fields it creates report to the same delegate log, which records the text at the end of
// each edit and can refuse that end. Positions follow one path: a text position becomes an x in
// the field, then a window point for the pointer. Input goes to the first responder, so a test
// gives the field focus before sending keys. The last test calls the text helpers directly,
// without a window.
struct EndLog : TextFieldDelegate {
    std::vector<std::string> ended;
    bool keep = false;
    bool textFieldShouldEndEditing(TextField&) override { return !keep; }
    void textFieldDidEndEditing(TextField& f) override { ended.push_back(f.text()); }
};

class TextFieldTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so the log starts empty and `keep` starts
    // false. The field covers x 10 to 310 and y 10 to 42 in the root view, and the tap points in
    // the tests rely on that.
    void SetUp() override
    {
        field_ = addField({ 10, 10, 300, 32 });
        ui_.settle();
    }

    // The fields made here share `log_` as their delegate, so entries from several fields land in
    // one list in the order their editing ended. The root view holds a reference too, so a field
    // stays in place when the caller drops its own.
    std::shared_ptr<TextField> addField(Rect frame)
    {
        auto field = std::make_shared<TextField>(frame);
        field->setBorderStyle(TextBorderStyle::roundedRect);
        field->setDelegate(&log_);
        ui_.rootView().addSubview(field);
        return field;
    }

    // Dark pixels (text) inside `r`, window points.
    int darkPixelsIn(Rect r)
    {
        // Settling first lets pending changes reach the window before its pixels are read;
        // otherwise the count could describe the previous text.
        ui_.settle();
        int w = 0, h = 0, dark = 0;
        // The buffer is read as rows of `w` pixels with four bytes each, and one window point is
        // taken as one pixel. `r` is not clipped, so it must lie inside the window.
        auto px = ui_.window().readPixels(&w, &h);
        for (int y = int(r.minY()); y < int(r.maxY()); ++y)
            for (int x = int(r.minX()); x < int(r.maxX()); ++x)
                dark += px[(std::size_t(y) * w + x) * 4] < 100;
        // The count looks at the first byte of each pixel alone, with values under 100 counted as
        // dark.
        return dark;
    }

    // Outlives the window, whose fields still talk to it as they go.
    EndLog log_;
    UiHarness ui_;
    // Members are destroyed in reverse order, so this reference goes first, then the harness, then
    // the log.
    std::shared_ptr<TextField> field_;
};

// One field serves all the cases, so each row depends on `setText` dropping the old selection and
// leaving the caret at the end. Shift+Home on "abc" shows it: the selection is 0 to 3 because the
// caret started at 3.
TEST_F(TextFieldTest, KeysMoveTheCaretSelectAndEditAtTheCaret)
{
    struct Case {
        const char* name;
        std::string text;
        std::function<void(UiHarness&)> keys;
        std::string expected;
        // Offsets count bytes, not characters. In "aé" the last letter takes two bytes, so Left
        // goes from 3 to 1, and typing "-" puts the caret at 2.
        std::size_t selectionBegin, selectionEnd;
    };
    auto key = [](int k, int mod = 0) { return [k, mod](UiHarness& ui) { ui.pressKey(k, mod); }; };
    // Runs two steps in order, and nests for longer sequences. Two Shift+Left presses in
    // "page.html" select 7 to 9, then "X" replaces them and leaves the caret at 8.
    auto both = [](auto a, auto b) { return [a, b](UiHarness& ui) { a(ui), b(ui); }; };
    // The string is captured by value because the closure runs later from the table, after the
    // argument has gone.
    auto type = [](std::string t) { return [t](UiHarness& ui) { ui.typeText(t); }; };
    const Case cases[] = {
        { "typing goes in at the caret", "http://host/", both(key(SDLK_HOME), type("x")), "xhttp://host/", 1, 1 },
        { "left steps over a whole character", "aé", both(key(SDLK_LEFT), type("-")), "a-é", 2, 2 },
        { "shift+left selects, typing replaces the selection", "page.html",
            both(both(key(SDLK_LEFT, KMOD_SHIFT), key(SDLK_LEFT, KMOD_SHIFT)), type("X")), "page.htX", 8, 8 },
        { "select all, then typing replaces everything", "http://host/", both(key(SDLK_a, KMOD_CTRL), type("new")),
            "new", 3, 3 },
        { "shift+home selects back to the start", "abc", key(SDLK_HOME, KMOD_SHIFT), "abc", 0, 3 },
        { "left collapses a selection to its start", "abc", both(key(SDLK_a, KMOD_CTRL), key(SDLK_LEFT)), "abc", 0, 0 },
        { "backspace removes the selection only", "abcd",
            both(both(key(SDLK_LEFT, KMOD_SHIFT), key(SDLK_LEFT, KMOD_SHIFT)), key(SDLK_BACKSPACE)), "ab", 2, 2 },
        { "delete removes the character after the caret", "abc", both(key(SDLK_HOME), key(SDLK_DELETE)), "bc", 0, 0 },
        { "delete at the end changes nothing", "abc", key(SDLK_DELETE), "abc", 3, 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        field_->setText(c.text);
        // From the second case on the field already has the focus, so asking again must still
        // return true.
        ASSERT_TRUE(field_->becomeFirstResponder());
        c.keys(ui_);
        EXPECT_EQ(field_->text(), c.expected);
        EXPECT_EQ(field_->selectionBegin(), c.selectionBegin);
        EXPECT_EQ(field_->selectionEnd(), c.selectionEnd);
    }
}

TEST_F(TextFieldTest, ClipboardCutCopyAndPasteAsOneLineButNeverASecret)
{
    field_->setText("http://host/page.html");
    ASSERT_TRUE(field_->becomeFirstResponder());
    ui_.pressKey(SDLK_a, KMOD_CTRL);
    ui_.pressKey(SDLK_c, KMOD_CTRL);
    EXPECT_EQ(Pasteboard::generalPasteboard().string(), "http://host/page.html");
    // The selection made before the copy must survive it, since the cut follows with no new
    // select-all.
    ui_.pressKey(SDLK_x, KMOD_CTRL);
    EXPECT_EQ(field_->text(), "");
    // The first paste fills the empty field and leaves the caret after the text, so the second one
    // appends instead of replacing.
    ui_.pressKey(SDLK_v, KMOD_CTRL);
    ui_.pressKey(SDLK_v, KMOD_CTRL);
    EXPECT_EQ(field_->text(), "http://host/page.htmlhttp://host/page.html");

    // Copied from a page with its line break: the field keeps one line.
    Pasteboard::generalPasteboard().setString("rtsp://cam/1\r\nsecond\tline\n");
    field_->setText("");
    ui_.pressKey(SDLK_v, KMOD_CTRL);
    // The "\r\n" pair becomes one space, the tab becomes one space, and the final line break
    // disappears without leaving a trailing space.
    EXPECT_EQ(field_->text(), "rtsp://cam/1 second line");

    field_->setSecureTextEntry(true);
    field_->setText("pa55");
    ui_.pressKey(SDLK_a, KMOD_CTRL);
    ui_.pressKey(SDLK_c, KMOD_CTRL);
    ui_.pressKey(SDLK_x, KMOD_CTRL);
    // The pasteboard still holds the string set earlier, line breaks included, so neither copy nor
    // cut wrote the password to it, and the paste above did not alter it.
    EXPECT_EQ(Pasteboard::generalPasteboard().string(), "rtsp://cam/1\r\nsecond\tline\n");
    EXPECT_EQ(field_->text(), "pa55") << "cut leaves a password where it is";
}

TEST_F(TextFieldTest, ThePointerPlacesTheCaretDragsASelectionAndADoubleClickTakesAWord)
{
    field_->setText("alpha beta gamma");
    ui_.settle();
    const float y = field_->frameInWindow().midY();
    // `xForPosition` answers in the field's own coordinates, so the field's left edge in the
    // window is added. Each call measures the current text, which matters because the text changes
    // between the pointer steps.
    auto windowX
        = [&](std::size_t position) { return field_->frameInWindow().minX() + field_->xForPosition(position); };

    // Position 6 is just before "beta"; one point to its right is still nearest to that boundary.
    ui_.tap({ windowX(6) + 1, y });
    ASSERT_TRUE(field_->isFirstResponder());
    EXPECT_EQ(field_->selectionBegin(), 6u);
    EXPECT_EQ(field_->selectionEnd(), 6u);
    ui_.typeText("big ");
    EXPECT_EQ(field_->text(), "alpha big beta gamma");

    ui_.drag({ windowX(0), y }, { windowX(5), y }, 4, 0);
    EXPECT_EQ(field_->selectedText(), "alpha");

    // After the insertion "beta" spans 10 to 14, so position 12 falls in the middle of the word.
    ui_.tap({ windowX(12), y }, 2);
    EXPECT_EQ(field_->selectedText(), "beta");
    ui_.pressKey(SDLK_BACKSPACE);
    // Two spaces remain because the double click selected the word without the spaces around it.
    EXPECT_EQ(field_->text(), "alpha big  gamma");
}

TEST_F(TextFieldTest, TextShowsInTheFieldAndLongTextScrollsToKeepTheCaretInView)
{
    // The inset keeps the rounded border out of the count, so an empty field at rest must give
    // exactly zero dark pixels.
    const Rect inside = field_->frameInWindow().insetBy(6, 4);
    EXPECT_EQ(darkPixelsIn(inside), 0);
    field_->setText("http://host/page2.html");
    EXPECT_GT(darkPixelsIn(inside), 100) << "the text shows while the field is at rest";
    ASSERT_TRUE(field_->becomeFirstResponder());
    EXPECT_GT(darkPixelsIn(inside), 100) << "and while it is edited";

    // Longer than the field: the end, where the caret is, stays inside the field.
    std::string long_(80, 'w');
    field_->setText(long_);
    // The result includes the scroll offset, so it can be compared with the field's width. The two
    // bounds together require the end to be visible and within 20 points of the right edge.
    float end = field_->xForPosition(long_.size());
    EXPECT_LE(end, field_->bounds().width());
    EXPECT_GE(end, field_->bounds().width() - 20);
    ui_.pressKey(SDLK_HOME);
    // Home must scroll the text back so that its start sits at the left inset again.
    EXPECT_NEAR(field_->xForPosition(0), field_->textInsets().left, 1);
}

TEST_F(TextFieldTest, EditingEndsWhenAPressLandsElsewhereUnlessTheDelegateKeepsIt)
{
    auto other = std::make_shared<View>(Rect { 10, 200, 100, 100 });
    ui_.rootView().addSubview(other);
    ui_.tap({ 50, 25 });
    ASSERT_TRUE(field_->isFirstResponder());
    ui_.typeText("alice");
    // This point falls in `other`, a plain view that spans y 200 to 300, well below the field.
    ui_.tap({ 50, 250 });
    EXPECT_FALSE(field_->isFirstResponder());
    EXPECT_EQ(log_.ended, (std::vector<std::string> { "alice" })) << "the value is taken as editing ends";

    // A press inside the field keeps it editing.
    ui_.tap({ 50, 25 });
    ui_.tap({ 200, 25 });
    EXPECT_TRUE(field_->isFirstResponder());
    log_.keep = true;
    ui_.tap({ 50, 250 });
    EXPECT_TRUE(field_->isFirstResponder()) << "a delegate that refuses to end keeps the keyboard";
    log_.keep = false;
}

TEST_F(TextFieldTest, TabMovesThroughTheScreensFieldsInReadingOrderEndingEachAsItGoes)
{
    // Added out of order: the order is the screen's rows, then left to right.
    auto password = addField({ 320, 10, 150, 32 });
    auto url = addField({ 10, 60, 300, 32 });
    auto hidden = addField({ 10, 110, 300, 32 });
    // The hidden field sits in the row below `url`, so if Tab did not skip it, the third Tab would
    // land here instead of wrapping round.
    hidden->setHidden(true);
    // Another screen over this one has a field of its own, which Tab never reaches.
    auto overlay = std::make_shared<View>(Rect { 0, 300, 400, 100 });
    ui_.window().addSubview(overlay);
    // Built without `addField`, so it has no delegate and adds nothing to `log_`.
    auto elsewhere = std::make_shared<TextField>(Rect { 10, 10, 100, 30 });
    overlay->addSubview(elsewhere);
    ui_.settle();

    ASSERT_TRUE(field_->becomeFirstResponder());
    ui_.typeText("alice");
    password->setText("old");
    ui_.pressKey(SDLK_TAB);
    EXPECT_TRUE(password->isFirstResponder());
    EXPECT_EQ(password->selectedText(), "old") << "a field reached by Tab has its text selected";
    // At this point `field_` alone has ended its editing; setting the text of `password` directly
    // logs nothing.
    EXPECT_EQ(log_.ended, (std::vector<std::string> { "alice" }));
    ui_.pressKey(SDLK_TAB);
    EXPECT_TRUE(url->isFirstResponder());
    ui_.pressKey(SDLK_TAB);
    EXPECT_TRUE(field_->isFirstResponder()) << "from the last field back to the first";
    // Going backwards from the first field wraps to the last visible one, again passing over the
    // hidden field.
    ui_.pressKey(SDLK_TAB, KMOD_SHIFT);
    EXPECT_TRUE(url->isFirstResponder());

    // Alone on its screen, Tab ends the editing as return does.
    ASSERT_TRUE(elsewhere->becomeFirstResponder());
    ui_.pressKey(SDLK_TAB);
    // With no other field to go to, the focus does not wrap back to the same field but is given up
    // altogether.
    EXPECT_EQ(Responder::currentFirstResponder(), nullptr);
}

TEST(TextEditing, PastedTextBecomesOneLineAndWordsAreFound)
{
    // The rows cover a single break, "\r\n" as one break, a tab, a control character that is
    // dropped with no space in its place, and a two-byte letter that must pass unchanged.
    const struct {
        const char* in;
        const char* out;
    } lines[] = { { "a\nb", "a b" }, { "a\r\nb\r\n", "a b" }, { "tab\there", "tab here" }, { "bell\x07", "bell" },
        { "héllo", "héllo" } };
    for (const auto& c : lines)
        EXPECT_EQ(singleLineText(c.in), c.out) << c.in;
    const std::string text = "go to http://host";
    // Ranges are half open: "go" is 0 to 2, "://" is 10 to 13 and "host" is 13 to 17. Position 99
    // lies past the 17 bytes and yields the last word.
    EXPECT_EQ(wordRangeAt(text, 1), (std::pair<std::size_t, std::size_t> { 0, 2 }));
    EXPECT_EQ(wordRangeAt(text, 12), (std::pair<std::size_t, std::size_t> { 10, 13 })) << "'://' is not a word";
    EXPECT_EQ(wordRangeAt(text, 99), (std::pair<std::size_t, std::size_t> { 13, 17 }));
    // Steps move by whole UTF-8 characters: back from 3 over the two-byte "é" gives 1, and forward
    // over it from 0 gives 2.
    EXPECT_EQ(previousCharacterBoundary("aé", 3), 1u);
    EXPECT_EQ(nextCharacterBoundary("éa", 0), 2u);
}

} // namespace
