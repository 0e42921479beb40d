// The calls into layers this test binary does not link: the shell's life-cycle hooks (none of
// the tests plays or resigns) and the login screen's hook for a linked Dropbox account, which
// here only counts.

#include "shell/LifecycleHooks.h"
#include "tests/network/cloudclients/CloudClients.h"

int dropbox_linked_notifications = 0;

int cmd_stop()
{
    return 0;
}

void start_upnp_thread()
{
}

void upnp_request_stop()
{
}

void smb_browser_pop_on_resign()
{
}

void notify_login_dropbox_linked()
{
    ++dropbox_linked_notifications;
}
