/*
 * Sends messages through the mail composer and checks where they end up: as a file in the outbox
 * when PATH holds no mail program, or handed to one that it does hold. Each fixture test fills in
 * the composer, calls send() and reads the outcome from a recording delegate. Stored messages are
 * then read back by a separate parser, so the composer's encoding is not judged by its own code. A
 * plain test checks the base64 text by itself.
 */
#include "platform/net/MailComposer.h"

#include "platform/foundation/Container.h"
#include "platform/foundation/RunLoop.h"
#include "tests/network/docview/DocViewTestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using docview_test::bytesOf;
using docview_test::parseMessage;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Keeps each result in order, so comparing with a one-element list also proves that the delegate
// was told exactly once.
struct Recorder : net::MailComposeViewControllerDelegate {
    std::vector<net::MailComposeResult> results;
    void mailComposeControllerDidFinishWithResult(net::MailComposeViewController&, net::MailComposeResult r) override
    {
        results.push_back(r);
    }
};

// A missing outbox gives an empty list instead of an exception, because the iterator is built with
// an error code. Directory order is unspecified, hence the sort.
std::vector<std::string> outboxFiles()
{
    std::vector<std::string> out;
    const std::string folder = foundation::Container::libraryDirectory() + "/Outbox";
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

// The composer is declared last and so is destroyed first when the fixture holds its last
// reference, before the recorder it reports to.
class MailComposerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The home is a temporary folder, so the outbox counts below see this test's messages
        // alone.
        foundation::Container::initializeWithHome(home_.path());
        // No desktop mail program: messages stay in the outbox.
        docview_test::setPath(noTools_.path());
        composer_->setMailComposeDelegate(&recorder_);
    }
    TempDir home_;
    TempDir noTools_;
    Recorder recorder_;
    std::shared_ptr<net::MailComposeViewController> composer_ = std::make_shared<net::MailComposeViewController>();
};

} // namespace

// Three bytes become four characters: one byte left over needs two padding signs, two need one,
// and none need none.
TEST(MailBase64, PaddingAndLineLength)
{
    struct Case {
        std::string in, out;
    } cases[] = {
        { "", "" },
        { "f", "Zg==" },
        { "fo", "Zm8=" },
        { "foo", "Zm9v" },
        { "foob", "Zm9vYg==" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(net::base64Lines(bytesOf(c.in)), c.out) << c.in;
    const std::string long64 = net::base64Lines(std::vector<std::uint8_t>(100, 0));
    // 100 bytes make 34 groups of three or fewer, or 136 characters. The first line takes 76 of
    // them, so the line break starts at index 76.
    EXPECT_EQ(long64.find("\r\n"), 76u);
}

TEST_F(MailComposerTest, WithoutAMailProgramTheMessageIsKeptInTheOutbox)
{
    // A zero, a byte above 127 and a line feed would show any text conversion on the way. The
    // parser prints the first eight bytes, so the ninth shows in the size alone.
    std::vector<std::uint8_t> pdf = { '%', 'P', 'D', 'F', 0, 0xff, 0x10, '\n', 'x' };
    composer_->setSubject("Report.PDF");
    composer_->setMessageBody("Line one\nline two", false);
    composer_->addAttachmentData(pdf, "application/pdf", "Report.PDF");
    composer_->send();

    ASSERT_EQ(recorder_.results, std::vector { net::MailComposeResult::saved });
    auto files = outboxFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(composer_->outboxPath(), files[0]);
    struct stat st { };
    ASSERT_EQ(::stat(files[0].c_str(), &st), 0);
    // The stored message can be read and written by its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(parseMessage(files[0]), "Report.PDF\ndefects=0\nReport.PDF|application/pdf|9|2550444600ff100a\n");
    const std::string text = readFile(files[0]);
    EXPECT_NE(text.find("\r\nDate: "), std::string::npos);
    EXPECT_NE(text.find("Line one\r\nline two"), std::string::npos);

    // A second message never replaces the first.
    composer_->send();
    EXPECT_EQ(outboxFiles().size(), 2u);
}

TEST_F(MailComposerTest, HeadersFromOutsideStayOneLineAndNonAsciiIsEncoded)
{
    // The carriage return and the line feed each become a space, so the rest stays in the subject.
    // That is why two spaces are expected after "evil".
    composer_->setSubject("evil\r\nBcc: someone@example.invalid");
    composer_->addAttachmentData(bytesOf("abc"), "text/plain", "naïve \"quoted\".txt");
    composer_->send();
    ASSERT_EQ(recorder_.results, std::vector { net::MailComposeResult::saved });
    const std::string text = readFile(composer_->outboxPath());
    EXPECT_EQ(text.find("\r\nBcc:"), std::string::npos);
    EXPECT_EQ(parseMessage(composer_->outboxPath()),
        "evil  Bcc: someone@example.invalid\ndefects=0\nnaïve \"quoted\".txt|text/plain|3|616263\n");
}

TEST_F(MailComposerTest, AMailProgramOnPathGetsTheSubjectAndTheAttachmentAsAFile)
{
    // A stand-in for the desktop's mail program that records what it was given.
    TempDir tools;
    const std::string log = tools / "args.txt";
    // Writes its arguments one per line, then the contents of those that are absolute paths. The
    // log gets its final name only when complete, so waiting for the file is enough. The tools are
    // called by full path because PATH will hold just this folder.
    writeFile(tools / "xdg-email",
        "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + log
            + ".part'\n"
              "for a in \"$@\"; do case \"$a\" in /*) /bin/cat \"$a\" >> '"
            + log
            + ".part';; esac; done\n"
              "/bin/mv '"
            + log + ".part' '" + log + "'\n");
    ASSERT_EQ(::chmod((tools / "xdg-email").c_str(), 0755), 0);
    docview_test::setPath(tools.path());

    composer_->setSubject("Slides");
    composer_->setMessageBody("body", false);
    // The folder part of the name must not reach the file handed over; its last part is
    // "slides.ppt".
    composer_->addAttachmentData(bytesOf("slide bytes"), "application/mspowerpoint", "../slides.ppt");
    composer_->send();
    ASSERT_EQ(recorder_.results, std::vector { net::MailComposeResult::sent });
    EXPECT_TRUE(outboxFiles().empty());

    // The program runs as a process of its own, so its log may appear after send() has already
    // reported the result.
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return std::filesystem::exists(log); }, 5));
    const std::string args = readFile(log);
    EXPECT_NE(args.find("--subject\nSlides\n"), std::string::npos) << args;
    auto attach = args.find("--attach\n");
    ASSERT_NE(attach, std::string::npos) << args;
    // "--attach" and its line feed are 9 characters, so the path starts there and runs to the next
    // line feed.
    const std::string path = args.substr(attach + 9, args.find('\n', attach + 9) - attach - 9);
    EXPECT_EQ(std::filesystem::path(path).filename(), "slides.ppt");
    // The script read the attachment itself, which shows that the file still existed while the
    // mail program was running.
    EXPECT_NE(args.find("slide bytes"), std::string::npos);
}
