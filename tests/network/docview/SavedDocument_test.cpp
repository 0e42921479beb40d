#include "network/DocView/SavedDocument.h"

#include "platform/foundation/Container.h"
#include "tests/network/docview/DocViewTestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using docview_test::bytesOf;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

TEST(SavedDocumentMime, TypeByLastExtensionIgnoringCase)
{
    struct Case {
        const char* name;
        const char* type;
    } cases[] = {
        { "Report.PDF", "application/pdf" },
        { "archive.tar.gz", "application/octet-stream" },
        { "README", "application/octet-stream" },
        { "photo.JPG", "image/jpg" },
        { "photo.jpeg", "image/jpg" },
        { "letter.docx", "application/msword" },
        { "sheet.XLSX", "application/msexcel" },
        { "slides.pptx", "application/mspowerpoint" },
        { "song.mp3", "audio/x-mpeg" },
        { "clip.wav", "audio/x-wav" },
        { "page.htm", "text/html" },
        { "scan.tiff", "image/tiff" },
        { "notes.txt", "text/plain" },
        { "trailing.", "application/octet-stream" },
        // The last dot belongs to a folder name, not to the file.
        { "my.folder/file", "application/octet-stream" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(SavedDocument::mimeTypeForFilename(c.name), c.type) << c.name;
}

TEST(SavedDocumentNames, OnlyTheLastComponentIsUsed)
{
    struct Case {
        const char* name;
        const char* safe;
    } cases[] = {
        { "plain.txt", "plain.txt" },
        { "../../escape.txt", "escape.txt" },
        { "/etc/passwd", "passwd" },
        { "folder/", "folder" },
        { "..", "" },
        { ".", "" },
        { "", "" },
        { "a/..", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(SavedDocument::safeFileName(c.name), c.safe) << c.name;
}

TEST(SavedDocumentTemp, CopiesLiveInAPrivateFolderAndTheLastWriteWins)
{
    const std::string folder = SavedDocument::temporaryFolder();
    ASSERT_FALSE(folder.empty());
    struct stat st { };
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const std::string first = SavedDocument::writeTempFile("same.txt", bytesOf("first version, longer"));
    const std::string second = SavedDocument::writeTempFile("same.txt", bytesOf("second"));
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, second);
    EXPECT_EQ(readFile(second), "second");

    // A name from outside cannot leave the folder.
    EXPECT_EQ(SavedDocument::writeTempFile("../../escape.txt", bytesOf("x")), folder + "/escape.txt");
    EXPECT_EQ(SavedDocument::writeTempFile("..", bytesOf("x")), "");
}

TEST(SavedDocumentTemp, APlantedLinkIsReplacedNotFollowed)
{
    TempDir outside;
    writeFile(outside / "victim", "keep me");
    const std::string path = SavedDocument::pathToTempFile("doc.txt");
    ASSERT_EQ(::symlink((outside / "victim").c_str(), path.c_str()), 0);
    ASSERT_EQ(SavedDocument::writeTempFile("doc.txt", bytesOf("document")), path);
    EXPECT_EQ(readFile(outside / "victim"), "keep me");
    struct stat st { };
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(readFile(path), "document");
}

TEST(SavedDocumentSave, NeverOverwritesAnExistingFile)
{
    TempDir target;
    writeFile(target / "Report.pdf", "older report");
    writeFile(target / "Report (2).pdf", "another");
    ASSERT_FALSE(SavedDocument::writeTempFile("Report.pdf", bytesOf("%PDF-new")).empty());
    ASSERT_FALSE(SavedDocument::writeTempFile("README", bytesOf("read me")).empty());

    struct Case {
        const char* name;
        const char* expected;
    } cases[] = {
        { "Report.pdf", "Report (3).pdf" },
        { "README", "README" },
        { "README", "README (2)" },
    };
    for (const auto& c : cases) {
        const std::string saved = SavedDocument::saveToFolder(c.name, target.path());
        EXPECT_EQ(saved, target / c.expected) << c.name;
        EXPECT_EQ(readFile(saved), readFile(SavedDocument::pathToTempFile(c.name)));
    }
    EXPECT_EQ(readFile(target / "Report.pdf"), "older report");
    EXPECT_EQ(readFile(target / "Report (2).pdf"), "another");
}

TEST(SavedDocumentSave, FailuresReturnNoPath)
{
    TempDir target;
    // No temporary copy of that name, an unusable name, a folder that does not exist.
    EXPECT_EQ(SavedDocument::saveToFolder("never-written.txt", target.path()), "");
    EXPECT_EQ(SavedDocument::saveToFolder("..", target.path()), "");
    ASSERT_FALSE(SavedDocument::writeTempFile("exists.txt", bytesOf("x")).empty());
    EXPECT_EQ(SavedDocument::saveToFolder("exists.txt", target / "missing"), "");
}

TEST(SavedDocumentSave, SaveGoesToDocuments)
{
    TempDir home;
    foundation::Container::initializeWithHome(home.path());
    const std::string documents = foundation::Container::documentsDirectory();
    EXPECT_EQ(SavedDocument::pathToSavedFile("a.txt"), documents + "/a.txt");
    ASSERT_FALSE(SavedDocument::writeTempFile("a.txt", bytesOf("content")).empty());
    EXPECT_EQ(SavedDocument::save("a.txt"), documents + "/a.txt");
    EXPECT_EQ(readFile(documents + "/a.txt"), "content");
}
