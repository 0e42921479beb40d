#pragma once
// The mail composer: a screen holding one message (subject, plain body, attachments). Sending
// writes an RFC 5322 message; with `xdg-email` on PATH the attachments and subject go to the
// desktop's mail program, otherwise the message is kept under Library/Outbox. The delegate
// hears how it ended. Main thread only.

#include "platform/ui/ViewController.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ui {
class Label;
}

namespace net {

class MailComposeViewController;

enum class MailComposeResult { cancelled, saved, sent, failed };

class MailComposeViewControllerDelegate {
public:
    virtual ~MailComposeViewControllerDelegate() = default;
    virtual void mailComposeControllerDidFinishWithResult(MailComposeViewController&, MailComposeResult) { }
};

class MailComposeViewController : public ui::ViewController {
public:
    // A message can always be kept in the outbox.
    static bool canSendMail() { return true; }

    MailComposeViewControllerDelegate* mailComposeDelegate() const { return delegate_; }
    void setMailComposeDelegate(MailComposeViewControllerDelegate* d) { delegate_ = d; }

    void setSubject(const std::string& subject);
    const std::string& subject() const { return subject_; }
    void setMessageBody(const std::string& body, bool isHTML);
    void addAttachmentData(std::vector<std::uint8_t> data, const std::string& mimeType, const std::string& fileName);

    struct Attachment {
        std::vector<std::uint8_t> data;
        std::string mimeType;
        std::string fileName;
    };
    const std::vector<Attachment>& attachments() const { return attachments_; }

    // The whole message as sent: CRLF lines, multipart/mixed with base64 attachments.
    std::string messageText() const;

    // The Send and Cancel buttons.
    void send();
    void cancel();
    // Where the last send left the message ("" when it went to the mail program or failed).
    const std::string& outboxPath() const { return outboxPath_; }

    static constexpr const char* kOutboxFolder = "Outbox";
    static constexpr const char* kMailProgram = "xdg-email";

protected:
    void loadView() override;

private:
    void finish(MailComposeResult result);
    bool handToMailProgram(const std::string& program);
    bool saveToOutbox();

    MailComposeViewControllerDelegate* delegate_ = nullptr;
    std::string subject_;
    std::string body_;
    bool bodyIsHTML_ = false;
    std::vector<Attachment> attachments_;
    std::string outboxPath_;
    std::shared_ptr<ui::Label> summary_;
};

// Base64 with "=" padding, lines of at most 76 characters joined by CRLF.
std::string base64Lines(const std::vector<std::uint8_t>& data);
// The first executable named `program` on PATH, or "".
std::string findOnPath(const std::string& program);

} // namespace net
