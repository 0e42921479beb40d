#include "platform/net/WebEngine.h"

#include "platform/foundation/Container.h"
#include "platform/foundation/SystemLog.h"
#include "platform/net/GLibPump.h"
#include "platform/net/WebLibraryPages.h"

#include <wpe/fdo.h>
#include <wpe/unstable/fdo-shm.h>
#include <wpe/webkit.h>

#include <glib/gstdio.h>

#include <malloc.h>
#include <string>

namespace net {

namespace {

// The view backend that hands each frame over in shared memory, so pages render the same with
// or without a GPU and with or without a display server.
constexpr const char* kBackendLibrary = "libWPEBackend-fdo-1.0.so.1";
// Cookies and site storage are the user's alone.
constexpr int kPrivateFolderMode = 0700;

std::weak_ptr<WebEngine>& running()
{
    static std::weak_ptr<WebEngine> engine;
    return engine;
}

void initializeBackendOnce()
{
    static const bool ready = [] {
        if (!wpe_loader_init(kBackendLibrary))
            foundation::NSLog("WebEngine: the view backend %s did not load", kBackendLibrary);
        if (!wpe_fdo_initialize_shm())
            foundation::NSLog("WebEngine: the view backend's shared-memory frames are unavailable");
        return true;
    }();
    (void)ready;
}

} // namespace

std::shared_ptr<WebEngine> WebEngine::shared()
{
    if (auto engine = running().lock())
        return engine;
    std::shared_ptr<WebEngine> engine(new WebEngine());
    running() = engine;
    return engine;
}

bool WebEngine::isRunning()
{
    return !running().expired();
}

WebEngine::WebEngine()
{
    initializeBackendOnce();
    pump_ = std::make_unique<GLibPump>();
    const std::string library = foundation::Container::libraryDirectory() + "/WebKit";
    const std::string caches = foundation::Container::cachesDirectory() + "/WebKit";
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", library.c_str(), "base-cache-directory", caches.c_str(), nullptr);
    context_ = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    g_mkdir_with_parents(library.c_str(), kPrivateFolderMode);
    webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(context_),
        (library + "/cookies.sqlite").c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    webkit_cookie_manager_set_accept_policy(
        webkit_web_context_get_cookie_manager(context_), WEBKIT_COOKIE_POLICY_ACCEPT_NO_THIRD_PARTY);
    // No page cache or spare web process: memory goes back as soon as pages and views close.
    webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
}

WebEngine::~WebEngine()
{
    g_object_unref(context_);
    // The context's last messages to its processes go out before the pump stops.
    pump_->kick();
    while (g_main_context_iteration(nullptr, FALSE)) { }
    // The engine's freed pages go back to the system rather than wait in the allocator, and its
    // library's pages leave the process until a web view needs them again.
    malloc_trim(0);
    releaseEngineLibraryPages();
}

} // namespace net
