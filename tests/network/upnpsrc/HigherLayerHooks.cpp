// The application delegate's call into the share browser, which this test binary does not
// link; no test here resigns with a share browser open.

#include "shell/LifecycleHooks.h"

void smb_browser_pop_on_resign()
{
}
