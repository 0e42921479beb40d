/*
 * Builds a mail from a subject, a body and attachments, and gets it out of the process in one of
 * two ways. send() first tries to start an external mail program with the attachments written to
 * temporary files; if that fails, it saves the whole message as a MIME file in the outbox folder.
 * Either way, and on cancel, the outcome reaches the delegate through finish(). The view shows the
 * subject and two buttons that call send() and cancel().
 */
#include "platform/net/MailComposer.h"

#include "platform/foundation/Container.h"
#include "platform/foundation/ProgramSearch.h"
#include "platform/foundation/SystemLog.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace net {

namespace {

// The underscore is not in the base64 alphabet, so an encoded attachment cannot contain this line.
constexpr const char* kBoundary = "=_zvplayer_part_boundary_7f3a91";
constexpr std::size_t kBase64LineLength = 76;
// Outbox names tried before giving up.
constexpr int kMaxOutboxNames = 1000;

// Accepts 0x20 to 0x7e only, so a tab or any UTF-8 multibyte character counts as not plain; an
// empty string is plain.
bool isPlainASCII(const std::string& s)
{
    for (unsigned char c : s)
        if (c < 0x20 || c > 0x7e)
            return false;
    return true;
}

// Header values never carry line breaks: a name or subject from outside cannot add headers.
std::string oneLine(const std::string& s)
{
    std::string out;
    for (char c : s)
        out += (c == '\r' || c == '\n') ? ' ' : c;
    return out;
}

// Plain text passes through unchanged; anything else becomes a single base64 encoded word. "é" is
// the bytes C3 A9, which gives "=?UTF-8?B?w6k=?=". The line breaks base64Lines puts into longer
// output are removed, since they would split the header.
std::string encodedWord(const std::string& text)
{
    std::string t = oneLine(text);
    if (isPlainASCII(t))
        return t;
    std::string b = base64Lines(std::vector<std::uint8_t>(t.begin(), t.end()));
    std::string flat;
    for (char c : b)
        if (c != '\r' && c != '\n')
            flat += c;
    return "=?UTF-8?B?" + flat + "?=";
}

// A plain name is quoted, with a backslash before each quote or backslash so that it cannot end
// the string early. Other names use the percent-encoded form, byte by byte: "é.txt" becomes
// filename*=UTF-8''%C3%A9.txt.
std::string fileNameParameter(const std::string& name)
{
    std::string n = oneLine(name);
    if (isPlainASCII(n)) {
        std::string quoted;
        for (char c : n) {
            if (c == '"' || c == '\\')
                quoted += '\\';
            quoted += c;
        }
        return "filename=\"" + quoted + "\"";
    }
    static const char* hex = "0123456789ABCDEF";
    std::string out = "filename*=UTF-8''";
    for (unsigned char c : n) {
        if (std::isalnum(c) || c == '.' || c == '-' || c == '_')
            out += static_cast<char>(c);
        else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string dateHeader()
{
    char buf[64];
    std::time_t now = std::time(nullptr);
    // The time is broken down as UTC, which is what makes the fixed +0000 offset correct.
    std::tm tm {};
    gmtime_r(&now, &tm);
    std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S +0000", &tm);
    return buf;
}

// The body as quoted lines of CRLF; a lone LF becomes CRLF.
std::string crlf(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "a\nb" gains a CR, while "a\r\nb" is left alone. The i == 0 test keeps the look back
        // inside the string.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

// A write may take only part of the bytes, so the loop goes on from where it stopped and retries
// after a signal. A result of zero counts as failure, which keeps the loop from spinning.
bool writeAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// One path component that is safe as a file name.
std::string safeName(const std::string& name)
{
    // Keeps what follows the last slash: "a/b.txt" gives "b.txt", while "a/" leaves nothing and
    // falls back to the default name.
    std::string n = name.substr(name.find_last_of('/') == std::string::npos ? 0 : name.find_last_of('/') + 1);
    if (n.empty() || n == "." || n == "..")
        return "attachment";
    return n;
}

} // namespace

// Encodes three bytes into four characters, with CRLF between lines but none at the end; callers
// add their own. Empty data gives an empty string.
std::string base64Lines(const std::vector<std::uint8_t>& data)
{
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t lineLength = 0;
    auto put = [&](char c) {
        // The break comes before the 77th character, not after the 76th, so 57 bytes (exactly 76
        // characters) produce no break.
        if (lineLength == kBase64LineLength) {
            out += "\r\n";
            lineLength = 0;
        }
        out += c;
        ++lineLength;
    };
    std::size_t i = 0;
    for (; i + 2 < data.size(); i += 3) {
        std::uint32_t v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        put(table[(v >> 18) & 63]);
        put(table[(v >> 12) & 63]);
        put(table[(v >> 6) & 63]);
        put(table[v & 63]);
    }
    // One or two bytes are left over. The single byte 0x4D gives "TQ=="; with two bytes the third
    // character carries data and only one "=" is added.
    if (i < data.size()) {
        std::uint32_t v = data[i] << 16;
        if (i + 1 < data.size())
            v |= data[i + 1] << 8;
        put(table[(v >> 18) & 63]);
        put(table[(v >> 12) & 63]);
        put(i + 1 < data.size() ? table[(v >> 6) & 63] : '=');
        put('=');
    }
    return out;
}

void MailComposeViewController::setSubject(const std::string& subject)
{
    subject_ = subject;
    // The label exists only after loadView(), which copies the subject itself; before that,
    // storing it is enough.
    if (summary_)
        summary_->setText(subject_);
}

void MailComposeViewController::setMessageBody(const std::string& body, bool isHTML)
{
    body_ = body;
    bodyIsHTML_ = isHTML;
}

void MailComposeViewController::addAttachmentData(
    std::vector<std::uint8_t> data, const std::string& mimeType, const std::string& fileName)
{
    attachments_.push_back({ std::move(data), mimeType, fileName });
}

// Lays out the headers, the body part, then one base64 part per attachment in the order added. A
// blank line ends each header block, and the final boundary with a trailing "--" closes the
// message.
std::string MailComposeViewController::messageText() const
{
    const char* user = std::getenv("USER");
    std::string m;
    // USER goes into the header only if it is set, not empty and plain ASCII; otherwise "user"
    // stands in.
    m += "From: " + std::string(user && *user && isPlainASCII(user) ? user : "user") + "@localhost\r\n";
    m += "Date: " + dateHeader() + "\r\n";
    m += "Subject: " + encodedWord(subject_) + "\r\n";
    m += "MIME-Version: 1.0\r\n";
    m += "Content-Type: multipart/mixed; boundary=\"" + std::string(kBoundary) + "\"\r\n";
    m += "\r\n";
    m += "--" + std::string(kBoundary) + "\r\n";
    m += std::string("Content-Type: ") + (bodyIsHTML_ ? "text/html" : "text/plain") + "; charset=UTF-8\r\n";
    m += "Content-Transfer-Encoding: 8bit\r\n\r\n";
    m += crlf(body_) + "\r\n";
    for (const auto& a : attachments_) {
        m += "--" + std::string(kBoundary) + "\r\n";
        m += "Content-Type: " + oneLine(a.mimeType) + "\r\n";
        m += "Content-Transfer-Encoding: base64\r\n";
        m += "Content-Disposition: attachment; " + fileNameParameter(a.fileName) + "\r\n\r\n";
        m += base64Lines(a.data) + "\r\n";
    }
    m += "--" + std::string(kBoundary) + "--\r\n";
    return m;
}

bool MailComposeViewController::saveToOutbox()
{
    std::string folder = foundation::Container::libraryDirectory() + "/" + kOutboxFolder;
    // A folder left from an earlier save is the normal case, so EEXIST is no error.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        foundation::NSLog("mail: cannot create the outbox");
        return false;
    }
    std::string text = messageText();
    long stamp = static_cast<long>(std::time(nullptr));
    // Messages saved within the same second share the stamp, so the counter tells them apart. Only
    // a name already taken moves on to the next one; other errors end the loop.
    for (int n = 0; n < kMaxOutboxNames; ++n) {
        std::string path = folder + "/message-" + std::to_string(stamp) + "-" + std::to_string(n) + ".eml";
        // A message never replaces another.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            break;
        }
        bool ok = writeAll(fd, text);
        // close() comes first in the expression so that the descriptor is released even after a
        // failed write; its own failure counts too, as it can report a late write error.
        ok = (::close(fd) == 0) && ok;
        if (!ok) {
            ::unlink(path.c_str());
            break;
        }
        // Set only once the file is complete, so a path here means a saved message.
        outboxPath_ = path;
        return true;
    }
    foundation::NSLog("mail: cannot write to the outbox");
    return false;
}

// Returns true once the program has started, not when the mail has gone out. Any failure before
// that returns false, and send() then turns to the outbox.
bool MailComposeViewController::handToMailProgram(const std::string& program)
{
    // The attachments go to the mail program as files in a folder only we can read.
    std::string tmp = std::getenv("TMPDIR") && *std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    std::string templ = tmp + "/zvmail-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated buffer.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data()))
        return false;
    std::string folder = buf.data();
    // The arguments go straight to the program without a shell, so quotes or spaces in the subject
    // and body need no escaping.
    std::vector<std::string> args = { program, "--subject", oneLine(subject_), "--body", body_ };
    for (const auto& a : attachments_) {
        std::string path = folder + "/" + safeName(a.fileName);
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        bool ok = writeAll(fd, std::string(a.data.begin(), a.data.end()));
        ok = (::close(fd) == 0) && ok;
        if (!ok)
            return false;
        args.push_back("--attach");
        args.push_back(path);
    }
    // argv points into the strings of args, so args must be complete by now: a later push_back
    // could move them.
    std::vector<char*> argv;
    for (auto& s : args)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns the error number itself, so anything but zero is a failure.
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    // The mail program may stay open for as long as the user writes; reap it on the side.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    }).detach();
    return true;
}

void MailComposeViewController::send()
{
    // Forgets the path of an earlier save, so that after a hand-off or a failure it stays empty.
    outboxPath_.clear();
    std::string program = foundation::findProgramOnPath(kMailProgram);
    if (!program.empty() && handToMailProgram(program)) {
        finish(MailComposeResult::sent);
        return;
    }
    finish(saveToOutbox() ? MailComposeResult::saved : MailComposeResult::failed);
}

void MailComposeViewController::cancel()
{
    finish(MailComposeResult::cancelled);
}

// All three outcomes of send() and the cancel end here; without a delegate the result is dropped.
void MailComposeViewController::finish(MailComposeResult result)
{
    if (delegate_)
        delegate_->mailComposeControllerDidFinishWithResult(*this, result);
}

void MailComposeViewController::loadView()
{
    auto view = std::make_shared<ui::View>(ui::Rect { 0, 0, 540, 620 });
    view->setBackgroundColor(ui::Color::white());
    summary_ = std::make_shared<ui::Label>(ui::Rect { 20, 60, 500, 30 });
    summary_->setText(subject_);
    view->addSubview(summary_);
    auto sendButton = ui::Button::buttonWithType(ui::ButtonType::roundedRect);
    sendButton->setFrame({ 420, 10, 100, 36 });
    sendButton->setTitle("Send");
    // The handlers capture a bare this, so the buttons must not be used after the controller is
    // gone.
    sendButton->addTarget([this](ui::Control&, const ui::Event*) { send(); }, ui::ControlEventTouchUpInside);
    view->addSubview(sendButton);
    auto cancelButton = ui::Button::buttonWithType(ui::ButtonType::roundedRect);
    cancelButton->setFrame({ 20, 10, 100, 36 });
    cancelButton->setTitle("Cancel");
    cancelButton->addTarget([this](ui::Control&, const ui::Event*) { cancel(); }, ui::ControlEventTouchUpInside);
    view->addSubview(cancelButton);
    setView(view);
}

} // namespace net
