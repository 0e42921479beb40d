/*
 * Builds the application's window and screens at launch and then switches its background work on
 * and off as the application becomes active or resigns. Launch runs in a fixed order: language,
 * texts, window, panes, split container, and only then the links between them. Becoming active
 * loads the saved lists and starts the UPnP thread, and resigning saves the lists and asks for a
 * stop, with app_in_background telling other code which state holds. The remaining methods mostly
 * forward to the shell's free functions for file types, icons, viewing and opening URLs.
 */
#include "shell/app.h"

#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/AudioSession.h"
#include "shell/FileOpeners.h"
#include "shell/FileTypes.h"
#include "shell/KeychainNotice.h"
#include "shell/LifecycleHooks.h"
#include "shell/SavedList.h"
#include "shell/UIStrings.h"
#include "shell/URLSchemeOpener.h"

#include <cstring>
#include <thread>

namespace {
// How long resigning waits on the main thread before it returns.
constexpr auto kResignPause = std::chrono::microseconds(100'000);
constexpr int kStatusBarStyleBlackTranslucent = 1;
// Whether the swipe hint of each screen has been shown.
constexpr const char* kMediaHintShownKey = "showtoast1";
constexpr const char* kMusicHintShownKey = "showtoast2";
} // namespace

void register_app_class()
{
    ui::registerApplicationClass("app", [] { return std::make_unique<app>(); });
}

void app::applicationDidFinishLaunching(ui::Application&)
{
    // An audio session that refuses the category changes nothing else.
    (void)media::AudioSession::sharedInstance().setCategory(media::AudioSessionCategoryPlayback);
    setupIcons();

    // Sets language_index, which load_ui_strings reads below, so this call has to stay ahead of
    // it. The list of languages must not be empty, as its first entry is taken unchecked.
    select_ui_language(foundation::preferredLanguages().front());

    ui::Rect bounds = ui::Screen::mainScreen().bounds();
    screen_width = static_cast<int>(bounds.width());
    screen_height = static_cast<int>(bounds.height());

    prepare_hidden_folder();
    load_ui_strings(language_index);

    window_ = std::make_unique<ui::Window>(bounds);
    // Set before the layouts are loaded, so code that runs while the panes are built can already
    // reach this object; its pane and split container pointers are still null at that point.
    app_delegate = this;

    // The extension lists exist before any screen asks for them.
    (void)file_type_lists();
    homePath_ = foundation::stringByAppendingPathComponent(
        foundation::Container::searchPathForDirectories(foundation::SearchPathDirectory::Documents).front(), "");
    tintColor_ = { 0.63f, 0.63f, 0.63f, 0.1f };

    // Each layout must produce the pane type named here: the cast gives null for any other type,
    // and both pointers are used a few lines below.
    rootViewController_ = std::dynamic_pointer_cast<MasterPane>(ui::loadLayout("MasterView"));
    detailViewController_ = std::dynamic_pointer_cast<DetailPane>(ui::loadLayout("DetailView"));

    splitViewController_ = std::make_shared<MGSplitViewController>(bounds);

    // The panes receive plain pointers, so the shared pointers held by this object must keep the
    // screens alive as long as the panes use them.
    rootViewController_->setDetailViewController(detailViewController_.get());
    detailViewController_->setSplitController(splitViewController_.get());
    rootViewController_->setSplitController(splitViewController_.get());

    // Read before the window is shown, so it records the container's starting position; the cast
    // drops any fraction.
    initial_split_position = static_cast<int>(splitViewController_->getSplitPosition());

    window_->setBackgroundColor(ui::Color::white());
    window_->setRootViewController(splitViewController_);
    window_->makeKeyAndVisible();
    setStatusBarStyle(kStatusBarStyleBlackTranslucent);
    watch_keychain_notices();
}

void app::applicationDidBecomeActive(ui::Application&)
{
    app_in_background = 0;
    load_saved_lists();
    start_upnp_thread();
}

void app::applicationWillResignActive(ui::Application&)
{
    app_in_background = 1;
    if (std::strstr(current_media_path, "://"))
        cmd_stop();
    detailViewController_->willBeInactive();
    save_saved_lists();
    upnp_request_stop();
    smb_browser_pop_on_resign();
    rootViewController_->refreshUPnP2();
    // Blocks the calling thread for 100,000 microseconds, a tenth of a second, so anything slow
    // added to this method lengthens the time resigning takes.
    std::this_thread::sleep_for(kResignPause);
}

void app::applicationWillTerminate(ui::Application&)
{
    detailViewController_->willTerminate();
    stop_playback_and_wait();
}

std::shared_ptr<iToast> app::showTut(int screen)
{
    // Each screen has its own flag, so seeing one hint does not suppress the other.
    const char* key = screen ? kMusicHintShownKey : kMediaHintShownKey;
    auto& defaults = foundation::UserDefaults::standardUserDefaults();
    if (defaults.boolForKey(key))
        return nullptr;
    auto hint = std::make_shared<iToast>("");
    hint->show(0);
    // Written only after the hint has been shown; from then on the early return above gives null
    // for this screen, in later runs too, as the flag is kept in the user defaults.
    defaults.setBool(key, true);
    return hint;
}

bool app::applicationHandleOpenURL(ui::Application&, const std::string& url)
{
    return handle_open_url(url);
}

void app::setupIcons()
{
    setup_file_type_icons();
}

const std::vector<std::string>& app::avFile() const
{
    return file_type_lists().avFile;
}

const std::vector<std::string>& app::docFile() const
{
    return file_type_lists().docFile;
}

const std::vector<std::string>& app::picFile() const
{
    return file_type_lists().picFile;
}

bool app::isPlayable(const std::string& extension) const
{
    return is_playable_extension(extension);
}

bool app::isPic(const std::string& extension) const
{
    return is_pic_extension(extension);
}

bool app::isDoc(const std::string& extension) const
{
    return is_doc_extension(extension);
}

std::shared_ptr<gfx::Image> app::iconByFile(const char* name) const
{
    return file_type_icon(name);
}

void app::viewFile(const std::string& path)
{
    view_file(path);
}
