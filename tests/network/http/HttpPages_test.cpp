// The directory pages and the routing of the upload server, read by curl and by raw requests
// whose paths no client would normalise.

#include "HttpTestServer.h"

#include <fcntl.h>
#include <map>
#include <regex>
#include <sys/stat.h>

namespace {

using namespace httptest;
using testsupport::readFile;
using testsupport::writeFile;

// 2023/11/14 22:13:20 UTC.
constexpr time_t kFixedTime = 1700000000;
// kFixedTime as the page prints it. The two must change together, since whole table rows are
// compared.
constexpr const char* kFixedDate = "2023/11/14 22:13:20";

// Sets the access and modification times of a link itself, not of its target; link.mkv and sib
// need that to show the fixed date. A failed assertion leaves just this function, and the test
// goes on.
void setTime(const std::string& path)
{
    struct timespec times[2] = { { kFixedTime, 0 }, { kFixedTime, 0 } };
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Link target -> link text of every link on a page.
std::map<std::string, std::string> links(const std::string& page)
{
    std::map<std::string, std::string> found;
    // The link text may not contain "<", so a name that reached the page without escaping is not
    // found as a link.
    static const std::regex link("<a href=\"([^\"]*)\">([^<]*)</a>");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), link); it != std::sregex_iterator(); ++it)
        found[(*it)[1]] = (*it)[2];
    return found;
}

// Builds one tree for all page tests: ordinary files beside private ones, names with markup in
// them, and links that lead out of the document root or to a private folder.
class HttpPagesTest : public ServerFixture {
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        fs::create_directories(documents + "/PG");
        // The contents "private" and "outside" serve as markers: the routing test looks for them
        // in each reply, whatever its status.
        writeFile(documents + "/PG/secret.txt", "private");
        writeFile(documents + "/settings.plist", "<plist/>");
        writeFile(documents + "/.zvflash/playlist.m3u", "/x.mkv\n");
        writeFile(documents + "/Notes.txt", "notes");
        writeFile(documents + "/myupload.txt", "hidden by name");
        writeFile(documents + "/<b>&x\".txt", "markup");
        writeFile(documents + "/empty.txt", "");
        fs::create_directories(documents + "/100% sure");
        fs::create_symlink("/etc", documents + "/escape");
        fs::create_symlink(documents + "/PG", documents + "/secretlink");
        // A sibling whose name starts like the document root's.
        fs::create_directories(home_.path() + "/Documents2");
        writeFile(home_.path() + "/Documents2/x.txt", "outside");
        fs::create_symlink(home_.path() + "/Documents2", media + "/sib");

        // Both sides of the unit steps: 1024 is still shown in bytes, 1025 is the first size in
        // KB, and 1048577 is one byte over 1024 KB.
        for (size_t size : { 1024, 1025, 1048577 })
            writeFile(media + "/a" + std::to_string(size) + ".bin", std::string(size, 'x'));
        fs::create_directories(media + "/sub");
        fs::create_directories(media + "/\"><script>");
        fs::create_symlink("a1024.bin", media + "/link.mkv");
        // The times are set last, because creating or writing an entry gives it the present time.
        for (const char* name : { "a1024.bin", "a1025.bin", "a1048577.bin", "sub", "link.mkv", "sib" })
            setTime(media + "/" + name);
    }
};

TEST_F(HttpPagesTest, RootPageListsDocumentsWithoutPrivateOrHiddenEntries)
{
    std::string page;
    std::string output;
    // With --fail curl returns an error for a status of 400 or more; -w leaves just the content
    // type in the output, as the page itself goes to a file.
    ASSERT_EQ(shell("curl -sS --fail -o page.html -w '%{content_type}' " + url("/"), &output), 0) << output;
    EXPECT_EQ(output, "text/html; charset=UTF-8");
    page = readFile(work / "page.html");

    // The whole map is compared, so an entry too many fails as well as a missing one. Targets are
    // percent-encoded while texts are escaped as HTML. The link to /etc is listed without the
    // slash of a folder.
    const std::map<std::string, std::string> expected = {
        { "..", "[parent directory]" },
        { "/Media/", "Media/" },
        { "/Notes.txt", "Notes.txt" },
        { "/empty.txt", "empty.txt" },
        { "/%3Cb%3E%26x%22.txt", "&lt;b&gt;&amp;x&quot;.txt" },
        { "/100%25%20sure/", "100% sure/" },
        { "/escape", "escape" },
    };
    EXPECT_EQ(links(page), expected) << page;
    // Searched in the whole page and not just its links, so a name leaking anywhere fails.
    for (const char* absent : { "PG", "settings.plist", ".zvflash", "Downloads", "myupload", "secretlink", "<b>&x" })
        EXPECT_EQ(page.find(absent), std::string::npos) << absent;

    // The fixed parts of every page.
    for (const char* piece : {
             "<title>Zvplayer</title>",
             "font-size:18x; margin-left:15%; margin-right:15%; border:2px groove #006600; padding:15px; }",
             "<img src=\"/Media/.Thumbnails/weblogo.jpg\" width=\"32\" height=\"32\" class=\"left\">&nbsp;"
             "<b>Zvplayer - Advanced Video Player</b><br><hr align=\"left\" width=\"360\" size=\"1\">",
             "<br><b>Upload a file...</b><br><hr align=\"left\" width=\"360\" size=\"1\">"
             "<form action=\"/upload.html\" method=\"post\" enctype=\"multipart/form-data\" accept-charset=\"utf-8\">"
             "<input type=\"file\" name=\"file\"><input type=\"submit\" value=\" Send \"></form>",
         })
        EXPECT_NE(page.find(piece), std::string::npos) << piece;
}

TEST_F(HttpPagesTest, MediaPageShowsSizesUtcDatesAndTypes)
{
    Reply reply = get("/Media/");
    ASSERT_EQ(reply.status, 200);
    // Byte counts are padded to eight places and the larger units are not. The size of link.mkv is
    // 9, the length of its target's name "a1024.bin", which shows that the link is not followed. A
    // null size marks a folder, which has none.
    const struct {
        const char* name;
        const char* size;
        char type;
    } rows[] = {
        { "a1024.bin", "    1024B", '-' },
        { "a1025.bin", "1.00KB", '-' },
        { "a1048577.bin", "1.00MB", '-' },
        { "link.mkv", "       9B", 'l' },
        { "sub", nullptr, 'd' },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const bool folder = row.type == 'd';
        std::string expected = std::string("<tr><td width=\"500\"><font size=\"2\"><a href=\"/Media/") + row.name
            + (folder ? "/" : "") + "\">" + row.name + (folder ? "/" : "")
            + "</a></font></td><td width=\"100\" align=\"right\"><font size=\"2\">";
        if (!folder)
            expected += std::string("<b>") + row.size + "</b> ";
        expected += std::string("</font></td><td width=\"300\" align=\"left\">&nbsp;<font size=\"2\">") + kFixedDate
            + " &nbsp; " + row.type + " </font></td></tr>";
        EXPECT_NE(reply.body.find(expected), std::string::npos) << reply.body;
    }
    std::map<std::string, std::string> entries = links(reply.body);
    EXPECT_EQ(entries.size(), 8u) << reply.body; // "..", the rows above, sib and the markup folder
    // Indexing adds a missing key to the map, so the count is checked before these lookups.
    EXPECT_EQ(entries["/Media/sib"], "sib");
    EXPECT_EQ(entries["/Media/%22%3E%3Cscript%3E/"], "&quot;&gt;&lt;script&gt;/");
    // A folder name from the request is escaped in the links it makes.
    reply = get("/Media/%22%3E%3Cscript%3E/");
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body.find("<script>"), std::string::npos);
    EXPECT_EQ(reply.body.find("\"><script"), std::string::npos);
}

TEST_F(HttpPagesTest, RequestsStayInsideTheDocumentRootAndOutOfPrivateItems)
{
    // Opening a pipe for reading normally waits for a writer, and none comes here: a server that
    // opened it that way would never answer.
    const int fifo = mkfifo((media + "/pipe").c_str(), 0644);
    ASSERT_EQ(fifo, 0);
    // A null body is not compared, while "" demands an empty one. Dots that stay inside the root
    // work, as in /Media/../Notes.txt; one step more leaves it and gives 404. The path behind sib
    // begins with the same letters as the root, so comparing prefixes without the slash would let
    // it through. Cut at its %00, /Notes.txt%00.jpg would name an existing file.
    const struct {
        const char* path;
        int status;
        const char* body;
    } cases[] = {
        { "/Notes.txt", 200, "notes" },
        { "/Media/../Notes.txt", 200, "notes" },
        { "/empty.txt", 200, "" },
        { "/../", 404, nullptr },
        { "/%2e%2e/%2e%2e/etc/passwd", 404, nullptr },
        { "/Media/../../etc/passwd", 404, nullptr },
        { "/Media/..%2f..%2f..%2fetc%2fpasswd", 404, nullptr },
        { "/escape/passwd", 404, nullptr },
        { "/Media/sib/x.txt", 404, nullptr },
        { "/PG/", 404, nullptr },
        { "/PG/secret.txt", 404, nullptr },
        { "/Media/../PG/secret.txt", 404, nullptr },
        { "/secretlink/secret.txt", 404, nullptr },
        { "/.zvflash/playlist.m3u", 404, nullptr },
        { "/settings.plist", 404, nullptr },
        { "/Notes.txt%00.jpg", 404, nullptr },
        { "/%ff%fe", 404, nullptr },
        { "/missing.txt", 404, nullptr },
        { "/Media/pipe", 404, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Reply reply = get(c.path);
        EXPECT_EQ(reply.status, c.status);
        if (c.body) {
            EXPECT_EQ(reply.body, c.body);
        }
        EXPECT_EQ(reply.body.find("private"), std::string::npos);
        EXPECT_EQ(reply.body.find("outside"), std::string::npos);
        // "root:" is how /etc/passwd usually begins.
        EXPECT_EQ(reply.body.find("root:"), std::string::npos);
    }
    // A folder asked for without its final slash is redirected, and the decoded name must be
    // encoded again in Location.
    Reply redirect = get("/100%25%20sure");
    EXPECT_EQ(redirect.status, 301);
    EXPECT_NE(redirect.headers.find("Location: /100%25%20sure/\r\n"), std::string::npos) << redirect.headers;
    EXPECT_EQ(get("/Media/").status, 200);
    EXPECT_EQ(
        exchange(server.listeningPort(), "DELETE /Notes.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")
            .status,
        405);
    // The refused DELETE must also have left the file as it was.
    EXPECT_EQ(readFile(documents + "/Notes.txt"), "notes");
}

TEST_F(HttpPagesTest, LogoComesFromTheMediaFolderOrElseTheBundle)
{
    const std::string bundleLogo = readFile(testsupport::sourceDir() + "/shell/resources/weblogo.jpg");
    // An empty file here would make the comparison below worthless.
    ASSERT_FALSE(bundleLogo.empty());
    // Must come before the local logo is written, since that one takes precedence from then on.
    Reply reply = get("/Media/.Thumbnails/weblogo.jpg");
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(reply.body == bundleLogo);
    EXPECT_NE(reply.headers.find("Content-Type: image/jpeg"), std::string::npos);

    writeFile(media + "/.Thumbnails/weblogo.jpg", "local logo");
    // The server was not restarted, so the choice between the two logos is made anew after the
    // file appears.
    EXPECT_EQ(get("/Media/.Thumbnails/weblogo.jpg").body, "local logo");
}

} // namespace
