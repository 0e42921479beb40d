// The process entry: fills the path table, creates the folders of the layout, and runs the
// application loop with `app` as application and delegate.

#include "library/LibraryLayouts.h"
#include "platform/foundation/Container.h"
#include "platform/ui/Application.h"
#include "shell/OpenArguments.h"
#include "shell/PathTable.h"
#include "shell/SettingsShortcut.h"
#include "shell/app.h"

#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    foundation::Container::initialize(argc, argv);
    if (!fill_path_table())
        return EXIT_FAILURE;
    create_layout_folders();

    register_app_class();
    register_library_layouts();
    install_settings_shortcut();
    // Files and URLs named on the command line reach the application as outside URLs.
    std::vector<std::string> arguments = arguments_with_open_urls(argc, argv);
    std::vector<char*> launchArgv;
    for (std::string& argument : arguments)
        launchArgv.push_back(argument.data());
    launchArgv.push_back(nullptr);
    return ui::UIApplicationMain(static_cast<int>(arguments.size()), launchArgv.data(), "app", "app");
}
