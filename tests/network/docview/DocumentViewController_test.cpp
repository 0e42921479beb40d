/*
 * Opens documents held in memory in the viewer and checks what reaches the reader: pixels in the
 * window, page text, error messages, mail attachments and saved copies. The fixture fills the path
 * table, creates the layout folders and empties PATH of programs before each test body. Its open
 * presents a viewer on the harness window's root controller and settles the harness, so a test can
 * read the viewer's state at once. Web pages finish loading later, which is why those tests also
 * run the harness until loading ends. Going back needs another settle before the viewer counts as
 * dismissed.
 */
#include "network/DocView/DocumentViewController.h"

#include "network/DocView/DocumentPDFView.h"
#include "network/DocView/SavedDocument.h"
#include "platform/foundation/Container.h"
#include "platform/graphics/Image.h"
#include "platform/net/WebView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "shell/PathTable.h"
#include "tests/network/docview/DocViewTestSupport.h"
#include "tests/support/UiHarness.h"

#include <filesystem>
#include <gtest/gtest.h>

using docview_test::bytesOf;
using docview_test::makePDF;
using testsupport::near;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::UiHarness;
using testsupport::writeFile;

namespace {

// Members are built before SetUp runs, so the harness exists before the path table is filled. They
// are destroyed in reverse order, which keeps the folder PATH points at until the harness is gone.
class DocumentViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works with an
        // unfilled path table.
        ASSERT_TRUE(fill_path_table());
        create_layout_folders();
        // No desktop mail program: mail goes to the outbox.
        docview_test::setPath(noTools_.path());
    }

    // The caller's shared pointer keeps the viewer readable after back() has dismissed it, which
    // some tests rely on.
    std::shared_ptr<DocumentViewController> open(const std::string& name, std::vector<std::uint8_t> data)
    {
        auto viewer = show_document(*harness_.window().rootViewController(), name, std::move(data));
        harness_.settle();
        return viewer;
    }

    // The middle of the viewer's content area, in window points.
    ui::Point contentCentre(DocumentViewController& viewer, float dy = 0)
    {
        // The content area is found by position, as the second child of the view that holds the
        // toolbar. Reordering those subviews would make the pixel checks sample the wrong place.
        ui::View* area = viewer.toolbar()->superview()->subviews()[1].get();
        ui::Rect r = area->frameInWindow();
        return { r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2 + dy };
    }

    TempDir noTools_;
    UiHarness harness_;
};

} // namespace

TEST_F(DocumentViewerTest, PDFPagesAreRenderedAndScrollIntoView)
{
    // Red first and blue second, so that a sampled pixel tells which page it came from. The
    // upper-case extension must still be recognised.
    auto viewer = open("Report.PDF", makePDF({ { 1, 0, 0 }, { 0, 0, 1 } }));
    ASSERT_EQ(viewer->content(), DocumentViewController::Content::pdf) << viewer->errorMessage();
    EXPECT_EQ(harness_.window().rootViewController()->presentedViewController(), viewer.get());
    EXPECT_EQ(viewer->title(), "File Viewer");
    DocumentPDFView* pdf = viewer->pdfView();
    ASSERT_EQ(pdf->pageCount(), 2);

    // Each page is as wide as the view, in its own colour, on white outside the painted area.
    auto second = pdf->renderPage(1, 150);
    ASSERT_TRUE(second);
    // The pages are 300 by 400, so a width of 150 halves them and gives a height of 200. The
    // sample at (75, 100) is the middle of the page.
    EXPECT_EQ(second->pixelWidth(), 150);
    EXPECT_EQ(second->pixelHeight(), 200);
    gfx::Color c = second->pixelAt(75, 100);
    EXPECT_NEAR(c.blue, 1, 0.02);
    EXPECT_NEAR(c.red, 0, 0.02);
    // Pages count from 0, so index 2 is just past the end of a two-page document and yields no
    // image.
    EXPECT_FALSE(pdf->renderPage(2, 150));

    const ui::Rect page0 = pdf->pageRect(0);
    // The page's rectangle is relative to the PDF view, so the view's place in the window is
    // added. The extra 40 moves the sample from the page's edge into its colour.
    auto top = harness_.pixel(static_cast<int>(contentCentre(*viewer).x),
        static_cast<int>(pdf->frameInWindow().origin.y + page0.origin.y + 40));
    EXPECT_TRUE(near(top, 255, 0, 0, 8)) << top.r << "," << top.g << "," << top.b;

    // Scrolled to the second page, the window shows it.
    const ui::Rect page1 = pdf->pageRect(1);
    // Scrolling by the second page's own top puts that top at the upper edge of the view. The
    // sample below therefore adds just 40 to the view's origin and leaves the page's position out.
    pdf->setContentOffset({ 0, page1.origin.y });
    harness_.settle();
    auto shown = pdf->shownPages();
    EXPECT_NE(std::find(shown.begin(), shown.end(), 1), shown.end());
    auto lower = harness_.pixel(
        static_cast<int>(contentCentre(*viewer).x), static_cast<int>(pdf->frameInWindow().origin.y + 40));
    EXPECT_TRUE(near(lower, 0, 0, 255, 8)) << lower.r << "," << lower.g << "," << lower.b;
}

TEST_F(DocumentViewerTest, TextAndHTMLShowThroughTheWebView)
{
    // For the plain text the tags are part of the expected words, while for the HTML page they
    // must be gone. In the script case a script that ran would replace "as written" and the search
    // would fail.
    struct Case {
        const char* name;
        std::string content;
        std::string shown; // a part of the page text
    } cases[] = {
        // Text is shown as written, markup and all.
        { "notes.txt", "Tea & <b>biscuits</b>", "Tea & <b>biscuits</b>" },
        { "page.html", "<html><head><title>T</title></head><body><p>Hello <b>world</b></p></body></html>",
            "Hello world" },
        // No extension: text by its content.
        { "README", "plain words only", "plain words only" },
        { "data.xml", "<a>1</a>", "<a>1</a>" },
        // A page's script never runs.
        { "script.html", "<p id='p'>as written</p><script>document.getElementById('p').textContent = 'ran'</script>",
            "as written" },
    };
    for (const auto& c : cases) {
        auto viewer = open(c.name, bytesOf(c.content));
        ASSERT_EQ(viewer->content(), DocumentViewController::Content::web) << c.name << viewer->errorMessage();
        net::WebView* web = viewer->webView();
        // The load ends some time after open returns; reading the page text earlier could find an
        // empty or partial page.
        ASSERT_TRUE(harness_.runUntil([&] { return !web->isLoading(); }, 20)) << c.name;
        EXPECT_NE(web->pageText().find(c.shown), std::string::npos) << c.name << ": " << web->pageText();
        // The temporary copy keeps the document's own bytes, whatever form the web view was given
        // to show.
        EXPECT_EQ(readFile(viewer->temporaryPath()), c.content);
        viewer->back();
        harness_.settle();
        EXPECT_EQ(harness_.window().rootViewController()->presentedViewController(), nullptr);
    }
}

TEST_F(DocumentViewerTest, ADownloadedPageCannotOpenLocalFiles)
{
    // A folder of its own, apart from the one holding the viewer's temporary copy, so the link
    // leads out of the place the page was loaded from.
    TempDir secret;
    writeFile(secret / "secret.txt", "private words");
    auto viewer = open(
        "page.html", bytesOf("<html><body><a href=\"file://" + (secret / "secret.txt") + "\">open</a></body></html>"));
    ASSERT_EQ(viewer->content(), DocumentViewController::Content::web);
    net::WebView* web = viewer->webView();
    ASSERT_TRUE(harness_.runUntil([&] { return !web->isLoading(); }, 20));
    auto links = web->links();
    ASSERT_EQ(links.size(), 1u);
    ASSERT_FALSE(links[0].rects.empty());
    // A link broken over lines can have several rectangles. The middle of the first one surely
    // lies on the link, which the middle of a box around them all might not.
    const ui::Rect r = links[0].rects[0];
    web->followLinkAtPoint({ r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2 });
    // Refused or not, the load the link started has ended.
    ASSERT_TRUE(harness_.runUntil([&] { return !web->isLoading(); }, 60));
    // This check means something only after the wait above: during the load the words would be
    // absent even if the file were about to appear.
    EXPECT_EQ(web->pageText().find("private words"), std::string::npos);
}

TEST_F(DocumentViewerTest, APictureIsShown)
{
    // The vector starts as zeros, so setting bytes 1 and 3 of each four gives green 200 at full
    // opacity, with red and blue left at 0. A row is 64 * 4 = 256 bytes.
    std::vector<std::uint8_t> green(64 * 48 * 4);
    for (std::size_t i = 0; i < green.size(); i += 4) {
        green[i + 1] = 200;
        green[i + 3] = 255;
    }
    auto image = gfx::Image::fromPixels(green.data(), 64, 48, 64 * 4, gfx::PixelFormat::RGBA8);
    auto viewer = open("photo.png", image->pngData());
    ASSERT_EQ(viewer->content(), DocumentViewController::Content::picture) << viewer->errorMessage();
    ui::Point centre = contentCentre(*viewer);
    auto p = harness_.pixel(static_cast<int>(centre.x), static_cast<int>(centre.y));
    EXPECT_TRUE(near(p, 0, 200, 0, 8)) << p.r << "," << p.g << "," << p.b;
}

TEST_F(DocumentViewerTest, UnreadableDocumentsShowAMessage)
{
    // Each entry fails in its own way: no bytes at all, a PDF header without a document, a picture
    // extension on other bytes, binary data of no known kind, and a name that leaves no file name
    // to use.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> data;
    } cases[] = {
        { "empty.pdf", {} },
        { "broken.pdf", bytesOf("%PDF-1.4\nnot really a document") },
        { "photo.jpg", bytesOf("these bytes are no picture") },
        { "blob.bin", { 0x00, 0x01, 0xfe, 0xff, 0x00 } },
        { "..", bytesOf("no name") },
    };
    for (auto& c : cases) {
        auto viewer = open(c.name, c.data);
        EXPECT_EQ(viewer->content(), DocumentViewController::Content::none) << c.name;
        EXPECT_FALSE(viewer->errorMessage().empty()) << c.name;
        // Fatal, because the checks below dereference the label.
        ASSERT_TRUE(viewer->messageLabel()) << c.name;
        EXPECT_FALSE(viewer->messageLabel()->isHidden());
        EXPECT_EQ(viewer->messageLabel()->text(), viewer->errorMessage());
        viewer->back();
        harness_.settle();
    }
}

TEST_F(DocumentViewerTest, TwoDocumentsOfOneNameShareTheTemporaryCopy)
{
    auto first = open("same.txt", bytesOf("first"));
    first->back();
    harness_.settle();
    auto second = open("same.txt", bytesOf("second"));
    // The first viewer is dismissed but still held here, so its path can be compared. The same
    // name gives the same path, and the later document's bytes replace the earlier ones.
    EXPECT_EQ(first->temporaryPath(), second->temporaryPath());
    EXPECT_EQ(readFile(second->temporaryPath()), "second");
    // A name with folders in it stays inside the private folder.
    auto escaping = open("../../escape.txt", bytesOf("x"));
    // Only the last part of the name is kept: "../../escape.txt" becomes "escape.txt" in the
    // temporary folder.
    EXPECT_EQ(escaping->temporaryPath(), SavedDocument::temporaryFolder() + "/escape.txt");
}

TEST_F(DocumentViewerTest, MailAttachesTheTemporaryCopyUnderItsOwnName)
{
    auto pdf = makePDF({ { 0, 1, 0 } });
    auto viewer = open("Report.PDF", pdf);
    // The toolbar's compose button.
    ui::View* button = viewer->toolbar()->viewForItem(2);
    ASSERT_TRUE(button);
    const ui::Rect r = button->frameInWindow();
    // A tap at the button's middle goes through the window, so the button's place and its action
    // are both tested.
    harness_.tap({ r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2 });
    harness_.settle();
    // The cast gives null when nothing is presented or when it is some other controller; the
    // assertion then stops before the pointer is used.
    auto* composer = dynamic_cast<net::MailComposeViewController*>(viewer->presentedViewController());
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->subject(), "Report.PDF");
    ASSERT_EQ(composer->attachments().size(), 1u);
    EXPECT_EQ(composer->attachments()[0].fileName, "Report.PDF");
    EXPECT_EQ(composer->attachments()[0].mimeType, "application/pdf");
    EXPECT_EQ(composer->attachments()[0].data, pdf);

    composer->send();
    // Read before settling: that dismisses the composer, and this plain pointer does not keep it
    // alive.
    const std::string stored = composer->outboxPath();
    harness_.settle();
    EXPECT_EQ(viewer->presentedViewController(), nullptr);
    ASSERT_FALSE(stored.empty());
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // path begins with the outbox folder.
    EXPECT_EQ(stored.rfind(foundation::Container::libraryDirectory() + "/Outbox/", 0), 0u);
    const std::string parsed = docview_test::parseMessage(stored);
    // Compares the parser's output up to the attachment's size. The first bytes in hex that follow
    // are left open, since the data was compared in full above.
    EXPECT_EQ(
        parsed.rfind("Report.PDF\ndefects=0\nReport.PDF|application/pdf|" + std::to_string(pdf.size()) + "|", 0), 0u)
        << parsed;
}

TEST_F(DocumentViewerTest, SavingKeepsEveryEarlierCopy)
{
    const std::string downloads = downloads_dir;
    // This file takes the plain name, so the numbering starts at 2. The names are appended
    // directly, so downloads_dir has to end in a slash.
    writeFile(downloads + "Report.pdf", "someone else's report");
    auto pdf = makePDF({ { 1, 1, 0 } });
    auto viewer = open("Report.pdf", pdf);
    viewer->addToFavorites();
    EXPECT_EQ(viewer->savedPath(), downloads + "Report (2).pdf");
    // Saving the same viewer again makes one more copy: with "Report.pdf" and "Report (2).pdf"
    // taken, the next free name is "Report (3).pdf".
    viewer->addToFavorites();
    EXPECT_EQ(viewer->savedPath(), downloads + "Report (3).pdf");
    EXPECT_EQ(readFile(downloads + "Report.pdf"), "someone else's report");
    EXPECT_EQ(bytesOf(readFile(downloads + "Report (3).pdf")), pdf);
    harness_.settle();
    auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_FALSE(alerts.empty());
    // Two saves may leave more than one alert; the last in the list belongs to the latest save.
    EXPECT_EQ(alerts.back()->message(), "Saved as Report (3).pdf.");
    for (auto& alert : alerts)
        alert->dismissWithClickedButtonIndex(0, false);
    harness_.settle();
}
