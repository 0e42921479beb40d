#pragma once
// The signed-in Box account: one for the whole application, owned here, which every Box screen
// uses by reference. The service's refresh tokens work once, so a renewal made for one screen
// must serve them all: a second copy of the tokens would hold a spent refresh token. Its tokens
// live in the keychain, the folder last opened in the user defaults. Box requests carry the
// access token only to the Box API host over https, follow no redirect, and renew a refused
// token with the refresh token; a renewal asked for while one runs waits for it.
// Main thread only, except the calls that say they are for a worker thread.

#include "network/cloud/CloudRequest.h"
#include "network/cloud/CloudTokens.h"
#include "network/cloud/OAuthLogin.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class BoxAccount {
public:
    // The application's account.
    static BoxAccount& shared();
    BoxAccount(const BoxAccount&) = delete;
    BoxAccount& operator=(const BoxAccount&) = delete;

    // Signed out, it looks in the keychain again: a sign-in kept there is taken up.
    bool isLoggedIn();
    // The tokens in use; nothing while signed out.
    const std::optional<CloudTokens>& tokens();
    // Takes the tokens of a new sign-in and keeps them for the next start; false when the
    // keychain refused them (the sign-in then holds for this run only).
    [[nodiscard]] bool signIn(CloudTokens tokens);
    // Forgets the account: its tokens, here and in the keychain, and its saved folder.
    void signOut();
    // The tokens the keychain keeps; nothing when no one is signed in.
    static std::optional<CloudTokens> saved();
    // The folder last opened, kept for the next start; "0" (the root) when none is.
    static std::string savedFolder();
    [[nodiscard]] static bool saveFolder(const std::string& folderId);

    // `request` with the access token; nothing when its address is not the Box API over https.
    std::optional<foundation::URLRequest> authorize(foundation::URLRequest request);
    // Renews the tokens after the service refused `refused` (a request of `authorize`), unless
    // they were renewed since it was made. `done(false)` when the service refused the renewal:
    // the account is then signed out.
    void renew(const foundation::URLRequest& refused, std::function<void(bool)> done);
    // The same two for a worker thread: they run on the main thread and wait for it.
    std::optional<foundation::URLRequest> authorizeFromWorker(foundation::URLRequest request);
    bool renewFromWorker(const foundation::URLRequest& refused);

    static OAuthLogin::Config oauthConfig();
    // The API address of `path` ("/2.0/...").
    static std::string apiURL(const std::string& path);

    static constexpr const char* kServiceName = "Box.net";
    static constexpr const char* kSavedFolderKey = "BoxSavedFolder";
    static constexpr const char* kRootFolder = "0";

private:
    BoxAccount() = default;
    bool takeRenewal(const CloudReply& reply);
    void finishRenewal(bool renewed);

    std::optional<CloudTokens> tokens_;
    std::unique_ptr<CloudRequest> renewal_;
    std::vector<std::function<void(bool)>> renewalWaiters_;
};
