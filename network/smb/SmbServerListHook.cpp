// The folder tree's "Samba" source: the server list, which the tree lays over itself (the
// application hands this to the library's launchers). Leaving the list at its top level takes
// the covering screen away again.

#include "library/N4AccordionViewController.h"
#include "library/TreeScreenHooks.h"
#include "network/smb/FileManagerViewController.h"
#include "shell/app.h"

std::shared_ptr<ui::ViewController> make_smb_server_list()
{
    auto list = FileManagerViewController::init();
    list->setLeaveHandler([] {
        if (!app_delegate)
            return;
        if (auto tree = std::dynamic_pointer_cast<N4AccordionViewController>(app_delegate->rootViewController()))
            tree->removeCoveringScreen();
    });
    return list;
}
