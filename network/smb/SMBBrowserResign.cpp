#include "network/smb/FileManagerViewController.h"
#include "platform/ui/NavigationController.h"
#include "shell/LifecycleHooks.h"

// Resigning takes an open share browser back to its server list.
void smb_browser_pop_on_resign()
{
    if (smb_browse_mode != 1)
        return;
    auto screen = smb_current_screen.lock();
    if (!screen)
        return;
    if (auto* navigation = screen->navigationController())
        navigation->popViewControllerAnimated(true);
    smb_browse_mode = 0;
}
