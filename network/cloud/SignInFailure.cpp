#include "network/cloud/SignInFailure.h"

#include "platform/foundation/Bundle.h"
#include "platform/net/Reachability.h"
#include "shell/MessageAlert.h"

#include <netinet/in.h>

namespace {

// English, the keys of the translations.
constexpr const char* kNoNetwork = "There is no network connection.";
constexpr const char* kServerNotFound = "The server cannot be found.";
constexpr const char* kServerUnreachable = "The server cannot be reached.";
constexpr const char* kConnectionLost = "The connection to the server was lost.";
constexpr const char* kServerSilent = "The server did not answer in time.";
constexpr const char* kNotSecure = "A secure connection to the server cannot be made.";
constexpr const char* kRequestFailed = "The network request failed.";

bool networkReachable()
{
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
        return kServerNotFound;
    case foundation::URLErrorCannotConnectToHost:
        return kServerUnreachable;
    case foundation::URLErrorNetworkConnectionLost:
        return kConnectionLost;
    case foundation::URLErrorTimedOut:
        return kServerSilent;
    case foundation::URLErrorSecureConnectionFailed:
    case foundation::URLErrorServerCertificateUntrusted:
        return kNotSecure;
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
    return foundation::Bundle::mainBundle().localizedString(networkReachable() ? reasonFor(error.code) : kNoNetwork);
}

std::shared_ptr<ui::AlertView> show_sign_in_failure(const foundation::URLError& error, ui::AlertViewDelegate* delegate)
{
    return show_message_alert(foundation::Bundle::mainBundle().localizedString(SIGN_IN_FAILURE_TITLE),
        connection_failure_text(error), delegate);
}
