// Office documents in the viewer: made at test time, converted by the real LibreOffice into
// the PDF the viewer shows, kept by content, and the failures the reader is told about.

#include "network/DocView/DocumentPDFView.h"
#include "network/DocView/DocumentViewController.h"
#include "network/DocView/OfficeDocumentConverter.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Label.h"
#include "shell/PathTable.h"
#include "tests/network/docview/DocViewTestSupport.h"
#include "tests/network/docview/NamespaceRefusal.h"
#include "tests/platform/net/LoopbackWebServer.h"
#include "tests/support/UiHarness.h"

#include <poppler.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include <sys/stat.h>

using docview_test::bytesOf;
using docview_test::Refused;
using testsupport::TempDir;
using testsupport::UiHarness;

namespace {

namespace fs = std::filesystem;

// The PATH the tests were started with, before any test narrows it.
const std::string kStartPath = std::getenv("PATH") ? std::getenv("PATH") : "";
// Seconds a conversion may take on a loaded machine (LibreOffice's own limit is longer).
constexpr double kConversionWait = 100;

// The text of every page of a PDF file, as poppler reads it.
std::string pdfText(const std::string& path)
{
    // The URI, each page, its text and the document belong to the caller, so each is released
    // here. A file that cannot be opened gives an empty string, which makes the callers' searches
    // for a text fail.
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    PopplerDocument* document = uri ? poppler_document_new_from_file(uri, nullptr, nullptr) : nullptr;
    g_free(uri);
    if (!document)
        return {};
    std::string text;
    for (int i = 0; i < poppler_document_get_n_pages(document); ++i) {
        PopplerPage* page = poppler_document_get_page(document, i);
        gchar* pageText = poppler_page_get_text(page);
        // Appending a null pointer to a string is undefined, so a page without text adds an empty
        // string.
        text += pageText ? pageText : "";
        g_free(pageText);
        g_object_unref(page);
    }
    g_object_unref(document);
    return text;
}

// Opens office documents in the viewer with PATH and the shell's folders prepared for each test.
// files_ holds the documents written by the script, apart from the converter's cache.
class OfficeDocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Undoes the narrowed PATH that one of the tests sets, in case tests share a process.
        setenv("PATH", kStartPath.c_str(), 1);
        ASSERT_TRUE(fill_path_table());
        create_layout_folders();
    }

    void requireConverter()
    {
        if (!testsupport::haveTool(OfficeDocumentConverter::kProgram))
            GTEST_SKIP() << "LibreOffice (" << OfficeDocumentConverter::kProgram << ") is not installed";
    }

    // A docx or xlsx holding `line`, written by a small script; a docx may also show a picture
    // linked from `pictureURL`.
    std::vector<std::uint8_t> officeDocument(
        const std::string& kind, const std::string& line, const std::string& pictureURL = "")
    {
        // One path for each kind, so a second document of that kind overwrites the first. The
        // bytes are returned, so earlier results are not affected.
        const std::string path = files_ / ("made." + kind);
        const std::string script = testsupport::sourceDir() + "/tests/network/docview/make_office_document.py";
        // EXPECT rather than ASSERT, because ASSERT needs a function returning void. The arguments
        // stand in single quotes for the shell, so none of them may contain one.
        EXPECT_EQ(testsupport::run(
                      "python3 '" + script + "' " + kind + " '" + path + "' '" + line + "' '" + pictureURL + "'"),
            0);
        return bytesOf(testsupport::readFile(path));
    }

    // Opens the viewer and waits until the conversion, if any, is over.
    std::shared_ptr<DocumentViewController> open(const std::string& name, std::vector<std::uint8_t> data)
    {
        auto viewer = show_document(*harness_.window().rootViewController(), name, std::move(data));
        harness_.settle();
        // The result of the wait is not looked at: after a timeout the content is still
        // converting, and the caller's own check of the content fails.
        harness_.runUntil(
            [&] { return viewer->content() != DocumentViewController::Content::converting; }, kConversionWait);
        harness_.settle();
        return viewer;
    }

    // Settling lets the dismissal finish before the test looks at the cache or opens the next
    // document.
    void close(DocumentViewController& viewer)
    {
        viewer.back();
        harness_.settle();
    }

    // Working folders of conversions left in the cache.
    std::vector<std::string> leftovers() const
    {
        // With the error code a cache folder that does not exist yet counts as having no
        // leftovers.
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(OfficeDocumentConverter::cacheFolder(), error))
            if (entry.path().filename().string().rfind(".convert-", 0) == 0)
                names.push_back(entry.path().string());
        return names;
    }

    TempDir files_;
    UiHarness harness_;
};

} // namespace

// Presents the viewer directly instead of through open, which would return only after the
// converting state this test wants to see.
TEST_F(OfficeDocumentTest, DocumentsAreShownAsTheirPDFWithTheirText)
{
    requireConverter();
    struct Case {
        const char* name;
        std::vector<std::uint8_t> data;
        const char* line;
    };
    // The first document is RTF source with a bold group around "thank you"; the other two are
    // made by the script and carry the searched line as their text.
    const Case cases[] = {
        // Shown as text until now, markup and all.
        { "Letter.RTF", bytesOf("{\\rtf1\\ansi Dear reader, {\\b thank you} for the note.\\par}"), "thank you" },
        { "report.docx", officeDocument("docx", "Quarterly report"), "Quarterly report" },
        { "budget.xlsx", officeDocument("xlsx", "Budget total"), "Budget total" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto viewer = show_document(*harness_.window().rootViewController(), c.name, c.data);
        harness_.settle();
        // The indicator turns while the converter works.
        if (viewer->content() == DocumentViewController::Content::converting) {
            // Checked only under the condition above, since a conversion may already be over when
            // the harness has settled.
            ASSERT_TRUE(viewer->activityIndicator());
            EXPECT_TRUE(viewer->activityIndicator()->isAnimating());
        }
        ASSERT_TRUE(harness_.runUntil(
            [&] { return viewer->content() != DocumentViewController::Content::converting; }, kConversionWait));
        harness_.settle();
        ASSERT_EQ(viewer->content(), DocumentViewController::Content::pdf) << viewer->errorMessage();
        EXPECT_FALSE(viewer->activityIndicator()->isAnimating());
        ASSERT_TRUE(viewer->pdfView());
        EXPECT_GE(viewer->pdfView()->pageCount(), 1);
        // Compared as paths, so that a difference in spelling such as a doubled slash inside does
        // not matter.
        EXPECT_EQ(fs::path(viewer->convertedPath()).parent_path(), fs::path(OfficeDocumentConverter::cacheFolder()));
        std::string text = pdfText(viewer->convertedPath());
        EXPECT_NE(text.find(c.line), std::string::npos) << text;
        // "rtf1" belongs to the markup. Finding it would mean the source had been printed as plain
        // text instead of being interpreted.
        EXPECT_EQ(text.find("rtf1"), std::string::npos) << text;
        close(*viewer);
    }
    EXPECT_EQ(leftovers(), std::vector<std::string> {});
}

// Goes through four openings in order: a new document, the same bytes again, bytes that cannot be
// converted, and one closed too early. The second depends on the PDF that the first left in the
// cache.
TEST_F(OfficeDocumentTest, TheSameBytesConvertOnceAndFailuresSaySo)
{
    requireConverter();
    const auto report = officeDocument("docx", "Minutes of the meeting");
    auto first = open("minutes.docx", report);
    ASSERT_EQ(first->content(), DocumentViewController::Content::pdf) << first->errorMessage();
    EXPECT_FALSE(first->convertedFromCache());
    const std::string cached = first->convertedPath();
    // The path is computed from the bytes alone, without the name, which is why the copy opened
    // next finds the same file.
    EXPECT_EQ(cached, OfficeDocumentConverter::cachedPdfPath(report));
    close(*first);

    // The same content under another name is the same document.
    auto again = open("copy of minutes.docx", report);
    ASSERT_EQ(again->content(), DocumentViewController::Content::pdf);
    EXPECT_TRUE(again->convertedFromCache());
    EXPECT_EQ(again->convertedPath(), cached);
    close(*again);

    // A torn document: the converter ends well but makes nothing.
    auto torn = open("torn.docx", { 'P', 'K', 3, 4, 'g', 'a', 'r', 'b', 'a', 'g', 'e' });
    EXPECT_EQ(torn->content(), DocumentViewController::Content::none);
    EXPECT_EQ(torn->errorMessage(), "The document could not be converted for viewing.");
    ASSERT_TRUE(torn->messageLabel());
    EXPECT_EQ(torn->messageLabel()->text(), torn->errorMessage());
    EXPECT_FALSE(torn->activityIndicator()->isAnimating());
    close(*torn);

    // Closed while it converts: the converter is stopped and nothing is kept.
    const auto other = officeDocument("docx", "Never shown");
    {
        auto closing = show_document(*harness_.window().rootViewController(), "closing.docx", other);
        // Not settled first, so the conversion is still running when the viewer is closed. The
        // assertion makes sure that this really is the case being tested.
        ASSERT_EQ(closing->content(), DocumentViewController::Content::converting);
        close(*closing);
    }
    // Asking for the path only computes it, so the check does not depend on the conversion ever
    // having produced a file.
    EXPECT_FALSE(fs::exists(OfficeDocumentConverter::cachedPdfPath(other)));
    EXPECT_EQ(leftovers(), std::vector<std::string> {});
}

// Does not need LibreOffice, so it also tests something on machines without it.
TEST_F(OfficeDocumentTest, WithoutLibreOfficeTheViewerSaysWhatIsMissing)
{
    TempDir emptyPath;
    // The folder is empty, so looking up the converter on PATH finds nothing even where it is
    // installed.
    setenv("PATH", emptyPath.path().c_str(), 1);
    auto viewer = open("slides.pptx", bytesOf("PK\x03\x04 not converted here"));
    EXPECT_EQ(viewer->content(), DocumentViewController::Content::none);
    // Looks for the program's name alone, which leaves the rest of the wording free to change.
    EXPECT_NE(viewer->errorMessage().find("LibreOffice"), std::string::npos) << viewer->errorMessage();
    EXPECT_EQ(leftovers(), std::vector<std::string> {});
}

TEST_F(OfficeDocumentTest, APictureLinkedFromTheNetworkIsNotFetchedWhileTheDocumentConverts)
{
    requireConverter();
    webtest::LoopbackWebServer listener;
    ASSERT_TRUE(listener.started());
    // refused is what the kernel denies to the converter's thread; ownNetwork is what the result
    // must then report about the network the conversion ran in.
    struct Case {
        const char* name;
        Refused refused;
        bool ownNetwork;
    };
    const Case cases[] = {
        { "in a network namespace", Refused::nothing, true },
        // Where the kernel gives none, the converter's settings alone hold it back.
        { "with the network shared", Refused::every, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Other bytes for each case: the same ones would come from the cache.
        const std::string line = std::string("Converted ") + c.name;
        // The picture's address points at the listener in this process, so an attempt to fetch it
        // would be recorded there.
        const auto document = officeDocument("docx", line, listener.url("/docx-beacon.png"));
        // Declared before the converter, and so destroyed after it: the converter's callback
        // writes to this variable by reference.
        std::optional<OfficeDocumentConverter::Result> result;
        std::unique_ptr<OfficeDocumentConverter> converter;
        // The converter is created on the restricted thread, so the processes that thread starts
        // inherit the refusal. The test's own thread stays unrestricted and waits for the result
        // below.
        ASSERT_TRUE(docview_test::runWithNamespacesRefused(c.refused, [&] {
            converter = std::make_unique<OfficeDocumentConverter>(
                "linked.docx", document, [&](const OfficeDocumentConverter::Result& done) { result = done; });
        }));
        ASSERT_TRUE(harness_.runUntil([&] { return result.has_value(); }, kConversionWait));
        ASSERT_FALSE(result->pdfPath.empty()) << result->error;
        EXPECT_EQ(result->ownNetwork, c.ownNetwork);
        // Proves that the document was really converted; without it, a conversion that did nothing
        // would also make no request.
        EXPECT_NE(pdfText(result->pdfPath).find(line), std::string::npos);
        EXPECT_EQ(listener.requests(), std::vector<std::string> {});
    }
    EXPECT_EQ(leftovers(), std::vector<std::string> {});
}

namespace {

// The modification time in whole seconds, which is how the cache's tests record a last use. If the
// file cannot be examined the test fails and the zeroed structure gives 0.
time_t lastUse(const std::string& path)
{
    struct stat st { };
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mtim.tv_sec;
}

} // namespace

// Puts a PDF in the cache by hand under the path for these bytes, so no conversion is needed and
// the test runs without LibreOffice.
TEST_F(OfficeDocumentTest, ADocumentShownFromTheCacheIsUsedAgainAndKeptWhileShown)
{
    const auto document = bytesOf("PK\x03\x04 converted before");
    const std::string cached = OfficeDocumentConverter::cachedPdfPath(document);
    fs::create_directories(OfficeDocumentConverter::cacheFolder());
    const auto pdf = docview_test::makePDF({ { 1, 0, 0 } });
    testsupport::writeFile(cached, std::string(pdf.begin(), pdf.end()));
    // Set after the file is written, because writing would renew the time. Hour 0 is exactly
    // kFixedMoment, so a greater time later on shows that opening marked the document as used.
    ASSERT_TRUE(docview_test::setLastUse(cached, 0));

    auto viewer = open("shown.docx", document);
    ASSERT_EQ(viewer->content(), DocumentViewController::Content::pdf) << viewer->errorMessage();
    EXPECT_TRUE(viewer->convertedFromCache());
    EXPECT_GT(lastUse(cached), docview_test::kFixedMoment);

    // A limit of 0 leaves no room for a document, so the file survives only because the viewer
    // showing it holds a use.
    ConvertedDocumentCache::prune(OfficeDocumentConverter::cacheFolder(), 0);
    EXPECT_TRUE(fs::exists(cached));
    close(*viewer);
    // Closing dismisses the viewer, but this pointer still keeps it alive. Dropping it lets the
    // viewer go, and its hold on the cached file with it.
    viewer.reset();
    ConvertedDocumentCache::prune(OfficeDocumentConverter::cacheFolder(), 0);
    EXPECT_FALSE(fs::exists(cached));
}

// Fills the cache almost to its limit with two older files and lets a real conversion do the
// pruning, instead of calling prune directly.
TEST_F(OfficeDocumentTest, AConversionMakesRoomByRemovingTheDocumentsUsedLongestAgo)
{
    requireConverter();
    const std::string folder = OfficeDocumentConverter::cacheFolder();
    fs::create_directories(folder);
    // Sparse: it counts at its full size without taking the disk.
    const std::string stale = folder + "/stale.pdf";
    const std::string recent = folder + "/recent.pdf";
    {
        // Creates the empty file that resize_file needs. The stream is a temporary, so it is
        // closed before the size changes.
        std::ofstream(stale, std::ios::binary);
    }
    // One byte under the limit: with the 1024 bytes of the recent file the folder is already 1023
    // over, before the new PDF is added. Removing this file alone frees enough, so the recent one
    // should stay.
    fs::resize_file(stale, ConvertedDocumentCache::kSizeLimit - 1);
    testsupport::writeFile(recent, std::string(1024, 'x'));
    // The times are set after the sizes and contents, since both of those operations change the
    // modification time.
    ASSERT_TRUE(docview_test::setLastUse(stale, 1));
    ASSERT_TRUE(docview_test::setLastUse(recent, 2));

    const auto document = officeDocument("docx", "Making room");
    auto viewer = open("room.docx", document);
    ASSERT_EQ(viewer->content(), DocumentViewController::Content::pdf) << viewer->errorMessage();
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(recent));
    // The new PDF must survive the pruning that its own conversion caused.
    EXPECT_TRUE(fs::exists(viewer->convertedPath()));
    close(*viewer);
}
