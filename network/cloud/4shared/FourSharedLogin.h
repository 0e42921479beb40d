#pragma once
// The 4shared sign-in: "login" with the prefixed password; when the service accepts it, the
// user name is kept in the user defaults and "getRoot" asks for the account's top folder.
// Main thread only.

#include "network/cloud/4shared/File.h"
#include "network/cloud/CloudRequest.h"

#include <functional>
#include <memory>
#include <string>

// A login request is outstanding (the login screen sets it on submit).
extern bool fourshared_login_pending;

class FourSharedLogin {
public:
    struct Result {
        enum class Kind { loggedIn, refused, unreadable, failed } kind;
        // The account's top folder (loggedIn), or what went wrong.
        std::shared_ptr<File> root;
        std::string detail;
    };
    using Completion = std::function<void(const Result&)>;

    // The service's name, also the user-defaults key of its last user name.
    static constexpr const char* kServiceName = "4Shared";

    FourSharedLogin(std::string login, std::string password, Completion completion);
    ~FourSharedLogin();

private:
    void send(const std::string& operation, const std::string& password, bool root);
    void replied(bool root, const CloudReply& reply);

    std::string login_, password_;
    Completion completion_;
    std::unique_ptr<CloudRequest> fetch_;
};
