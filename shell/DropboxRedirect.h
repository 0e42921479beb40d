#pragma once
// The cloud login's way into the URL entry: the Dropbox client's shared session takes its own
// login redirect, and the login screen hears when the account is linked. Both live in the
// network layer, which registers them here; until then every URL goes to the player.

#include <memory>
#include <string>

class DropboxRedirect {
public:
    virtual ~DropboxRedirect() = default;
    // True when `url` is the redirect of a login that this session started and is waiting for
    // (its state value matches); any other URL, including a redirect nobody asked for, is
    // left alone and answers false.
    virtual bool handleOpenURL(const std::string& url) = 0;
    virtual bool isLinked() = 0;
    // Tells the open login screen that the account is linked.
    virtual void notifyLoginDropboxLinked() = 0;
};

// An empty pointer unregisters; the registration does not keep its target alive.
void register_dropbox_redirect(std::weak_ptr<DropboxRedirect> redirect);
std::shared_ptr<DropboxRedirect> registered_dropbox_redirect();
