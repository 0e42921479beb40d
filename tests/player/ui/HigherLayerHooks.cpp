// The shell's calls into the layers above it, which this test binary does not link. None of
// the tests here browses or resigns; cmd_stop is the engine's own.

#include "shell/LifecycleHooks.h"

void start_upnp_thread()
{
}

void upnp_request_stop()
{
}

void smb_browser_pop_on_resign()
{
}
