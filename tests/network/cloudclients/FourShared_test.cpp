// The 4shared client against the local fake of its SOAP endpoint: the envelope byte for byte,
// the reading of replies, the login and the folder browser with its downloads.

#include "network/cloud/4shared/FilesViewController.h"
#include "network/cloud/4shared/FourSharedLogin.h"
#include "network/cloud/4shared/SoapMessage.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/network/cloudclients/CloudClients.h"

#include <filesystem>

namespace {

using cloudtest::CloudClientTest;

// Runs a whole login inside one call, so a test can compare the outcome of several logins in
// sequence and count the requests they made together.
class FourSharedTest : public CloudClientTest {
protected:
    std::optional<FourSharedLogin::Result> login(const std::string& user, const std::string& password)
    {
        // Stays empty until the callback fires. It is captured by reference and declared before
        // the session, so it is destroyed after it. When the wait times out the empty value is
        // returned, which is why callers assert on the result before reading it.
        std::optional<FourSharedLogin::Result> result;
        // This flag is a global, so it is set again for each login, before the session is
        // constructed.
        fourshared_login_pending = true;
        FourSharedLogin session(user, password, [&](const FourSharedLogin::Result& r) { result = r; });
        waitFor([&] { return result.has_value(); });
        return result;
    }
};

} // namespace

TEST(SoapMessage, TheEnvelopeByteForByte)
{
    // The second argument holds both a < and an &, the two characters that must be escaped in
    // element text. Arguments are named by position, arg0 to arg2, and each carries an empty xmlns
    // that takes it out of the default namespace declared on the method element.
    EXPECT_EQ(SoapMessage::envelope("getItems", { "fs", "a<b&c", "42" }),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
        "<soapenv:Body><getItems xmlns=\"http://api.soap.desktop.fourshared/\">"
        "<arg0 xmlns=\"\">fs</arg0><arg1 xmlns=\"\">a&lt;b&amp;c</arg1><arg2 xmlns=\"\">42</arg2>"
        "</getItems></soapenv:Body></soapenv:Envelope>\n");
}

TEST(SoapMessage, RepliesAreReadByLocalNames)
{
    // Replies use the prefix S where the request envelope uses soapenv, so a reader that compared
    // prefixed names would miss the Body.
    const std::string head = "<S:Envelope xmlns:S=\"http://schemas.xmlsoap.org/soap/envelope/\">";
    struct Case {
        const char* name;
        std::string reply;
        bool found;
    };
    // Each failing case with markup breaks one step of the path Body, then an element ending in
    // Response, then return. In "no Response" a return is present, but its parent is login instead
    // of loginResponse, so it must not be found.
    const Case cases[] = {
        { "a return",
            head
                + "<S:Body><ns2:loginResponse xmlns:ns2=\"urn:x\"><return>t</return></ns2:loginResponse>"
                  "</S:Body></S:Envelope>",
            true },
        { "no Body", head + "<S:Header/></S:Envelope>", false },
        { "no Response", head + "<S:Body><ns2:login xmlns:ns2=\"urn:x\"><return/></ns2:login></S:Body></S:Envelope>",
            false },
        { "no return", head + "<S:Body><ns2:loginResponse xmlns:ns2=\"urn:x\"/></S:Body></S:Envelope>", false },
        { "not XML", "<S:Envelope>", false },
        { "empty", "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(SoapMessage::soapReturnFromData(c.reply).has_value(), c.found) << c.name;

    // Six items go in and three come out. The item without a directory, the one without an id and
    // the one without a parentId are dropped; folder 7, file 8 and the item whose id is "x" stay,
    // in feed order.
    auto answer = SoapMessage::soapReturnFromData(head
        + "<S:Body><ns2:getItemsResponse xmlns:ns2=\"urn:x\"><return>"
          "<item><directory>true</directory><id>7</id><parentId>1</parentId><name>Music</name></item>"
          "<item><directory>false</directory><id>8</id><parentId>1</parentId><name>a.mp3</name>"
          "<size>2048</size><downloadLink>L8</downloadLink></item>"
          "<item><id>9</id><parentId>1</parentId><name>no directory</name></item>"
          "<item><directory>false</directory><parentId>1</parentId><name>no id</name></item>"
          "<item><directory>false</directory><id>10</id><name>no parent</name></item>"
          "<item><directory>false</directory><id>x</id><parentId>1</parentId></item>"
          "</return></ns2:getItemsResponse></S:Body></S:Envelope>");
    ASSERT_TRUE(answer);
    auto files = SoapMessage::filesValue(answer->element);
    ASSERT_TRUE(files);
    ASSERT_EQ(files->size(), 3u);
    EXPECT_TRUE((*files)[0]->isDir());
    EXPECT_EQ((*files)[0]->Id, 7u);
    EXPECT_EQ((*files)[1]->name, "a.mp3");
    EXPECT_EQ((*files)[1]->size, 2048u);
    EXPECT_EQ((*files)[1]->link, "L8");
    EXPECT_TRUE((*files)[1]->isFile());
    // Present but no number: 0, and no name: "".
    EXPECT_EQ((*files)[2]->Id, 0u);
    EXPECT_EQ((*files)[2]->name, "");
    // This return holds only the text "t" and no items, which gives no list at all instead of an
    // empty one.
    EXPECT_FALSE(SoapMessage::filesValue(SoapMessage::soapReturnFromData(cases[0].reply)->element));
}

TEST_F(FourSharedTest, TheLoginSendsThePrefixedPasswordAndKeepsTheUserName)
{
    // The wrong password goes first, while no user name is stored yet, so the check on the
    // defaults below can tell whether a refused login writes one.
    auto refused = login("fs", "wrong");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind, FourSharedLogin::Result::Kind::refused);
    EXPECT_EQ(refused->detail, "Wrong login or password");
    EXPECT_EQ(foundation::UserDefaults::standardUserDefaults().stringForKey("4Shared"), "");

    auto result = login("fs", "fs-secret");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->kind, FourSharedLogin::Result::Kind::loggedIn);
    ASSERT_TRUE(result->root);
    EXPECT_TRUE(result->root->isDir());
    EXPECT_EQ(foundation::UserDefaults::standardUserDefaults().stringForKey("4Shared"), "fs");

    // The fake has counted both logins: index 0 is the refused login, 1 the accepted one and 2 the
    // getRoot that follows it. A refused login therefore asks for no root.
    auto calls = fake.requestsTo("/jax2/DesktopApp");
    ASSERT_EQ(calls.size(), 3u);
    // Only the login call puts the prefix before the password; getRoot sends the same password
    // bare. Mixing the two up would change one of these envelopes.
    EXPECT_EQ(calls[1]["body"], SoapMessage::envelope("login", { "fs", "!!!zvplayer!!:fs-secret" }));
    EXPECT_EQ(calls[2]["body"], SoapMessage::envelope("getRoot", { "fs", "fs-secret" }));
    for (const auto& call : calls) {
        EXPECT_EQ(call["method"], "POST");
        EXPECT_EQ(call["contentType"], "text/xml; charset=utf-8");
        // The operation is named by the body alone, so this header is expected to be empty for
        // login and getRoot alike.
        EXPECT_EQ(call["soapaction"], "");
    }

    // The password goes over https only: an http service gets nothing.
    foundation::UserDefaults::standardUserDefaults().setString(
        CloudSettings::defaultsKey(CloudEndpoint::fourShared), "http://127.0.0.1:" + std::to_string(fake.port()));
    // The port and credentials are those of the login that just worked, so the http scheme is what
    // makes this one fail. The kind is failed and not refused, because no service has judged the
    // password.
    auto insecure = login("fs", "fs-secret");
    ASSERT_TRUE(insecure);
    EXPECT_EQ(insecure->kind, FourSharedLogin::Result::Kind::failed);
    // Still the three calls from before, so not even an envelope without credentials went out.
    EXPECT_EQ(fake.requestsTo("/jax2/DesktopApp").size(), 3u);
}

TEST_F(FourSharedTest, TheBrowserListsDownloadsAndOffersToPlay)
{
    // The tree is laid out before the login, so the first listing already holds it. The expected
    // rows are 0 for the folder, 1 for the text file and 2 for the song; the taps below use these
    // indexes.
    std::filesystem::create_directories(fake.file("box/Docs"));
    testsupport::writeFile(fake.file("box/Docs/inner.txt"), "inner");
    testsupport::writeFile(fake.file("box/notes.txt"), std::string(3000, 'n'));
    testsupport::writeFile(fake.file("box/song.mp3"), std::string(5000, 's'));
    auto result = login("fs", "fs-secret");
    ASSERT_TRUE(result && result->root);
    auto browser = FilesViewController::initWithFileWithUserWithPass(result->root, "fs", "fs-secret");
    push(browser);
    // The listing is loaded after the push, so title and rows are read only once the browser has
    // stopped working.
    ASSERT_TRUE(waitFor([&] { return !browser->working(); }));
    EXPECT_EQ(browser->title(), "root");
    auto* table = browser->tableView();
    EXPECT_EQ(rowTexts(*table), (std::vector<std::string> { "Docs", "notes.txt", "song.mp3" }));

    // A file that does not play is downloaded at once (resume off) and opened.
    tapRow(*table, 1);
    ASSERT_TRUE(waitFor([&] { return !openers->opened.empty(); }));
    EXPECT_EQ(openers->opened, std::vector<std::string> { downloads("notes.txt") });
    EXPECT_EQ(testsupport::readFile(downloads("notes.txt")), std::string(3000, 'n'));

    // A playable one asks first; "Play" hands the direct link to the player.
    openers->opened.clear();
    // The record of opened items has just been emptied; otherwise the wait after the button would
    // be met at once by notes.txt.
    tapRow(*table, 2);
    ASSERT_TRUE(browser->choiceAlert() && browser->choiceAlert()->isVisible());
    EXPECT_EQ(browser->choiceAlert()->title(), "Alert");
    EXPECT_EQ(browser->choiceAlert()->message(), "song.mp3");
    tapButton(*browser->choiceAlert(), 2);
    ASSERT_TRUE(waitFor([&] { return !openers->opened.empty(); }));
    // Searching for the prefix from position 0 only, and finding it at 0, is a starts-with test.
    // The player gets an address on the fake, and the next check shows that no local copy was
    // made.
    EXPECT_EQ(openers->opened[0].rfind(fake.url("/4s/"), 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(downloads("song.mp3")));

    // A folder opens a browser with the same credentials.
    tapRow(*table, 0);
    // The first browser has the same type, so the cast alone would succeed even if the tap had
    // done nothing. Comparing with the first browser proves that a new screen is on top.
    auto* inner = dynamic_cast<FilesViewController*>(navigation->topViewController());
    ASSERT_TRUE(inner && inner != browser.get());
    ASSERT_TRUE(waitFor([&] { return !inner->working(); }));
    EXPECT_EQ(inner->title(), "Docs");
    // inner.txt exists only under Docs, so this row shows that the folder's own content was listed
    // and not the root again.
    EXPECT_EQ(rowTexts(*inner->tableView()), std::vector<std::string> { "inner.txt" });
}
