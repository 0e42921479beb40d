/*
 * Holds one process-wide weak reference to the login's redirect handler; looking it up gives null
 * once the handler is gone.
 */
#include "shell/DropboxRedirect.h"

namespace {

std::weak_ptr<DropboxRedirect>& redirect()
{
    static std::weak_ptr<DropboxRedirect> registered;
    return registered;
}

} // namespace

void register_dropbox_redirect(std::weak_ptr<DropboxRedirect> registered)
{
    redirect() = std::move(registered);
}

std::shared_ptr<DropboxRedirect> registered_dropbox_redirect()
{
    return redirect().lock();
}
