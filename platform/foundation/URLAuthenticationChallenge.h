#pragma once
// A server's request for credentials, handed to a URL connection's delegate. The delegate
// answers once, at once or later, on the main thread: with a credential, without one (the
// 401 reply is then delivered as it is), or by cancelling (the connection then fails with
// URLErrorUserCancelledAuthentication). A challenge dropped without an answer is cancelled.

#include "platform/foundation/URLResponse.h"

#include <memory>
#include <string>

namespace foundation {

// Credentials are used for the one connection that asked; nothing keeps them.
struct URLCredential {
    std::string user;
    std::string password;
};

struct URLProtectionSpace {
    std::string host;
    int port = 0;
    std::string protocol; // "http" or "https"
    std::string realm;
    std::string authenticationMethod; // the scheme the server named: "Basic", "Digest", ...
    bool receivesCredentialSecurely() const { return protocol == "https"; }
};

// Where an answer goes; the connection provides it.
class URLAuthenticationChallengeSender {
public:
    virtual ~URLAuthenticationChallengeSender() = default;
    virtual void useCredential(const URLCredential& credential) = 0;
    virtual void continueWithoutCredential() = 0;
    virtual void cancelAuthenticationChallenge() = 0;
};

class URLAuthenticationChallenge {
public:
    URLAuthenticationChallenge(URLProtectionSpace space, int previousFailureCount, HTTPURLResponse failureResponse,
        std::shared_ptr<URLAuthenticationChallengeSender> sender);
    ~URLAuthenticationChallenge();
    URLAuthenticationChallenge(const URLAuthenticationChallenge&) = delete;
    URLAuthenticationChallenge& operator=(const URLAuthenticationChallenge&) = delete;

    const URLProtectionSpace& protectionSpace() const { return space_; }
    // How many credentials this connection has already offered and had refused.
    int previousFailureCount() const { return previousFailureCount_; }
    const HTTPURLResponse& failureResponse() const { return failureResponse_; }

    // Only the first answer counts.
    void useCredential(const URLCredential& credential);
    void continueWithoutCredential();
    void cancel();
    bool isAnswered() const { return !sender_; }

private:
    URLProtectionSpace space_;
    int previousFailureCount_;
    HTTPURLResponse failureResponse_;
    std::shared_ptr<URLAuthenticationChallengeSender> sender_;
};

} // namespace foundation
