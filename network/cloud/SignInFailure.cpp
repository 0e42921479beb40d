/*
 * Turns a connection error met while signing in into the alert the user reads. The reason is
 * chosen in two steps: without a network the error's code is passed over and the missing network
 * is named, otherwise the code picks the sentence. Title and sentence are both keys that the main
 * bundle translates.
 */
#include "network/cloud/SignInFailure.h"

#include "platform/foundation/Bundle.h"
#include "platform/net/Reachability.h"
#include "shell/ConnectionFailureTexts.h"
#include "shell/MessageAlert.h"

#include <netinet/in.h>

namespace {

// English, the key of its translation.
constexpr const char* kRequestFailed = "The network request failed.";

bool networkReachable()
{
    // The all-zero IPv4 address names no particular host, so the answer is about the network in
    // general and not about the sign-in service.
    sockaddr_in zero {};
    zero.sin_family = AF_INET;
    auto reachability = net::Reachability::createWithAddress(reinterpret_cast<const sockaddr*>(&zero));
    uint32_t flags = 0;
    // A list that cannot be read says nothing either way.
    return !reachability || !reachability->getFlags(&flags) || (flags & net::kReachabilityFlagsReachable);
}

const char* reasonFor(int code)
{
    switch (code) {
    case foundation::URLErrorCannotFindHost:
        return SERVER_NOT_FOUND_TEXT;
    case foundation::URLErrorCannotConnectToHost:
        return SERVER_UNREACHABLE_TEXT;
    case foundation::URLErrorNetworkConnectionLost:
        return CONNECTION_LOST_TEXT;
    case foundation::URLErrorTimedOut:
        return SERVER_SILENT_TEXT;
    case foundation::URLErrorSecureConnectionFailed:
    case foundation::URLErrorServerCertificateUntrusted:
        return NOT_SECURE_TEXT;
    // The error's domain is not looked at on the way here, so a code from another domain can land
    // here too.
    default:
        return kRequestFailed;
    }
}

} // namespace

bool is_connection_failure(const foundation::URLError& error)
{
    return error.domain == foundation::URLErrorDomain && error.code != foundation::URLErrorCancelled;
}

std::string connection_failure_text(const foundation::URLError& error)
{
    return foundation::Bundle::mainBundle().localizedString(
        networkReachable() ? reasonFor(error.code) : NO_NETWORK_TEXT);
}

std::shared_ptr<ui::AlertView> show_sign_in_failure(const foundation::URLError& error, ui::AlertViewDelegate* delegate)
{
    return show_message_alert(foundation::Bundle::mainBundle().localizedString(SIGN_IN_FAILURE_TITLE),
        connection_failure_text(error), delegate);
}
