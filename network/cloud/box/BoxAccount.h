#pragma once
// The signed-in Box account that survives restarts: its tokens in the keychain, the folder
// last opened in the user defaults. Box requests carry the access token only to the Box API
// host over https, follow no redirect, and renew an expired token once with the refresh token.

#include "network/cloud/CloudRequest.h"
#include "network/cloud/CloudTokens.h"
#include "network/cloud/OAuthLogin.h"

#include <functional>
#include <optional>
#include <string>

class BoxAccount {
public:
    // The saved account; nothing when no one is signed in.
    static std::optional<BoxAccount> saved();
    explicit BoxAccount(CloudTokens tokens);

    const CloudTokens& tokens() const { return tokens_; }
    bool isLoggedIn() const { return !tokens_.accessToken.empty(); }
    // Keeps the account for the next start; false when the keychain refused it.
    [[nodiscard]] bool save() const;
    // Forgets the saved account and its saved folder.
    static void clear();
    // The folder last opened, kept for the next start; "0" (the root) when none is.
    static std::string savedFolder();
    [[nodiscard]] static bool saveFolder(const std::string& folderId);

    // `request` with the access token; nothing when its address is not the Box API over https.
    std::optional<foundation::URLRequest> authorize(foundation::URLRequest request) const;
    // Renews the tokens with the refresh token (blocking: for a worker thread). False when the
    // service refused; the saved account is then cleared.
    bool renewFromWorker();
    // The same, on the main thread.
    void renew(std::function<void(bool)> done);

    static OAuthLogin::Config oauthConfig();
    // The API address of `path` ("/2.0/...").
    static std::string apiURL(const std::string& path);

    static constexpr const char* kServiceName = "Box.net";
    static constexpr const char* kSavedFolderKey = "BoxSavedFolder";
    static constexpr const char* kRootFolder = "0";

private:
    bool takeRenewal(const CloudReply& reply);

    CloudTokens tokens_;
    std::unique_ptr<CloudRequest> renewal_;
};
