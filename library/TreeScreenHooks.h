#pragma once
// The screens of the folder tree's source menu that layers above the library define (the music
// screen, the web browser, the SMB server list, the cloud logins). The application registers
// them in LibraryLaunchers; the library itself never calls these by name.

#include "library/LibraryLaunchers.h"
#include "platform/ui/ViewController.h"

#include <memory>

void open_music_screen(ui::ViewController& presenter);
void open_web_browser(ui::ViewController& presenter);
std::shared_ptr<ui::ViewController> make_smb_server_list();
std::shared_ptr<ui::ViewController> make_cloud_login_screen(CloudService service);
