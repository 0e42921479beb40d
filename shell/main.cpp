// The process entry: fills the path table, creates the folders of the layout, and runs the
// application loop with `app` as application and delegate.

#include "library/LibraryLayouts.h"
#include "platform/foundation/Container.h"
#include "platform/ui/Application.h"
#include "shell/PathTable.h"
#include "shell/SettingsShortcut.h"
#include "shell/app.h"

#include <cstdlib>

int main(int argc, char** argv)
{
    foundation::Container::initialize(argc, argv);
    if (!fill_path_table())
        return EXIT_FAILURE;
    create_layout_folders();

    register_app_class();
    register_library_layouts();
    install_settings_shortcut();
    return ui::UIApplicationMain(argc, argv, "app", "app");
}
