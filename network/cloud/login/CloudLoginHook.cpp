// The folder tree's cloud sources: the login screen of the chosen service, which the tree lays
// over itself (the application hands this to the library's launchers). Closing the login
// screen takes the covering screen away again.

#include "library/N4AccordionViewController.h"
#include "library/TreeScreenHooks.h"
#include "network/cloud/login/LoginViewController.h"
#include "shell/app.h"

std::shared_ptr<ui::ViewController> make_cloud_login_screen(CloudService service)
{
    auto screen = LoginViewController::initWithType(static_cast<int>(service));
    screen->setLeaveHandler([] {
        if (!app_delegate)
            return;
        if (auto tree = std::dynamic_pointer_cast<N4AccordionViewController>(app_delegate->rootViewController()))
            tree->removeCoveringScreen();
    });
    return screen;
}
