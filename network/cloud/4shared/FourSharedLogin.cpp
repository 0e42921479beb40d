/*
 * Signs in with two requests in a row and reports the outcome through the completion. The
 * constructor sends "login" with the prefixed password; once that is accepted, "getRoot" goes out
 * with the plain one. Both replies arrive in replied, where the root flag tells them apart. The
 * caller must set fourshared_login_pending before the first reply, or that reply is dropped
 * without a completion.
 */
#include "network/cloud/4shared/FourSharedLogin.h"

#include "network/cloud/4shared/SoapMessage.h"
#include "platform/foundation/SystemLog.h"
#include "platform/foundation/UserDefaults.h"

bool fourshared_login_pending = false;

FourSharedLogin::FourSharedLogin(std::string login, std::string password, Completion completion)
    : login_(std::move(login))
    , password_(std::move(password))
    , completion_(std::move(completion))
{
    // If no request can be built, the completion runs inside this constructor, before the caller
    // has the object.
    send("login", SoapMessage::kLoginPasswordPrefix + password_, false);
}

FourSharedLogin::~FourSharedLogin() = default;

void FourSharedLogin::send(const std::string& operation, const std::string& password, bool root)
{
    auto request = SoapMessage::soapRequestWithFunctionLoginPasswordAndParam(operation, login_, password, std::nullopt);
    if (!request) {
        completion_({ Result::Kind::failed, nullptr, "the service is not set up for https" });
        return;
    }
    fetch_ = CloudRequest::start(
        *request, SoapMessage::kMaxReplyBytes, [this, root](CloudReply reply) { replied(root, reply); });
}

void FourSharedLogin::replied(bool root, const CloudReply& reply)
{
    // Keeps the finished request alive during its own callback, also when send puts the next one
    // into fetch_.
    auto keep = std::move(fetch_);
    if (reply.error || !reply.succeeded()) {
        std::string reason = reply.error ? reply.error->description : "status " + std::to_string(reply.status);
        foundation::NSLog("Connection failed: %s", reason.c_str());
        completion_({ Result::Kind::failed, nullptr, reason });
        return;
    }
    auto answer = SoapMessage::soapReturnFromData(reply.body);
    if (!answer) {
        foundation::NSLog("Soap response parsing error");
        completion_({ Result::Kind::unreadable, nullptr, "" });
        return;
    }
    if (root) {
        auto folder = SoapMessage::fileValue(answer->element);
        if (!folder) {
            // The login has already succeeded here, so an unreadable root becomes an empty,
            // nameless folder with Id 0 and not a failure.
            folder = std::make_shared<File>();
            folder->dir = true;
        }
        completion_({ Result::Kind::loggedIn, folder, "" });
        return;
    }
    if (!fourshared_login_pending)
        return;
    std::string text = cloudxml::text(answer->element);
    // Empty text means the login was accepted; any text is the service's reason for refusing.
    if (!text.empty()) {
        foundation::NSLog("4shared login error: %s", text.c_str());
        completion_({ Result::Kind::refused, nullptr, text });
        return;
    }
    fourshared_login_pending = false;
    foundation::UserDefaults::standardUserDefaults().setString(kServiceName, login_);
    send("getRoot", password_, true);
}
