/*
 * Passes the delegate's answer on to the connection's sender. Each answer moves sender_ out before
 * the call, which marks the challenge answered even if the sender calls back in, and turns later
 * answers, including the destructor's cancel, into no-ops. The local pointer keeps the sender
 * alive during the call.
 */
#include "platform/foundation/URLAuthenticationChallenge.h"

namespace foundation {

URLAuthenticationChallenge::URLAuthenticationChallenge(URLProtectionSpace space, int previousFailureCount,
    HTTPURLResponse failureResponse, std::shared_ptr<URLAuthenticationChallengeSender> sender)
    : space_(std::move(space))
    , previousFailureCount_(previousFailureCount)
    , failureResponse_(std::move(failureResponse))
    , sender_(std::move(sender))
{
}

URLAuthenticationChallenge::~URLAuthenticationChallenge()
{
    // Left unanswered, the connection would wait for ever.
    cancel();
}

void URLAuthenticationChallenge::useCredential(const URLCredential& credential)
{
    if (auto sender = std::move(sender_))
        sender->useCredential(credential);
}

void URLAuthenticationChallenge::continueWithoutCredential()
{
    if (auto sender = std::move(sender_))
        sender->continueWithoutCredential();
}

void URLAuthenticationChallenge::cancel()
{
    if (auto sender = std::move(sender_))
        sender->cancelAuthenticationChallenge();
}

} // namespace foundation
