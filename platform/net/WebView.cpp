/*
 * Shows web pages by running a WebKit page offscreen and painting its frames into a view. Touches,
 * keys and editing commands go in; signals, frames and script replies come back through the
 * engine's pump, which a kick sets to work. A load passes through decidePolicy, where the delegate
 * is asked, then loadChanged, and its end is reported by loadFailed or, once a script has read the
 * page, by pageRead. The flags requested_, loading_, failed and continuing carry its state between
 * these steps. A delegate call may destroy the view, so it comes last in its step or is followed
 * by a check of alive.
 */
#include "platform/net/WebView.h"

#include "platform/foundation/AsciiCase.h"
#include "platform/foundation/LoggableURL.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SystemLog.h"
#include "platform/net/GLibPump.h"
#include "platform/net/WebEngine.h"
#include "platform/net/WebFrameBuffer.h"
#include "platform/net/WebInput.h"
#include "platform/net/WebTrust.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Window.h"

#include <wpe/fdo.h>
#include <wpe/unstable/fdo-shm.h>
#include <wpe/webkit.h>
#include <wpe/wpe.h>

#include <wayland-server.h>

#include <SDL.h>
#include <libsoup/soup.h>

#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <utility>

namespace net {

using foundation::URLError;
using foundation::URLRequest;

namespace {

// The script world the view reads pages in, apart from the page's own.
constexpr const char* kReaderWorld = "zvplayer-reader";
constexpr int kFileDoesNotExist = -1100;

// X keysyms of the editing keys.
constexpr std::uint32_t kKeyBackSpace = 0xff08;
constexpr std::uint32_t kKeyTab = 0xff09;
constexpr std::uint32_t kKeyReturn = 0xff0d;
constexpr std::uint32_t kKeyDelete = 0xffff;
constexpr std::uint32_t kKeyHome = 0xff50;
constexpr std::uint32_t kKeyLeft = 0xff51;
constexpr std::uint32_t kKeyRight = 0xff53;
constexpr std::uint32_t kKeyEnd = 0xff57;

// Whether `url` has the form scheme ":" rest, with no space or control character.
bool isWellFormedURL(const std::string& url)
{
    // Only the form is judged here. "example.com" has no colon and fails, while "localhost:8080"
    // passes with "localhost" taken as its scheme; whether a scheme can be shown is decided in
    // decidePolicy.
    auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0])))
        return false;
    for (std::size_t i = 1; i < colon; ++i) {
        unsigned char c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    // The parameter is unsigned so that the bytes of UTF-8 text compare as 0x80 and above. As
    // signed characters they would be negative and be refused as control characters.
    return std::none_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
}

std::string schemeOf(const std::string& url)
{
    return foundation::asciiLowercase(url.substr(0, url.find(':')));
}

// The schemes a page may show; anything else is for the delegate to catch.
bool isShownScheme(const std::string& scheme)
{
    // A mailto: link, for example, is not in this list: decidePolicy still puts it to the delegate
    // first, which may act on it, and then drops it even if the delegate allowed it.
    return scheme == "http" || scheme == "https" || scheme == "file" || scheme == "about" || scheme == "data"
        || scheme == "blob";
}

WebViewNavigationType navigationType(WebKitNavigationType type)
{
    switch (type) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
        return WebViewNavigationType::linkClicked;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
        return WebViewNavigationType::formSubmitted;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
        return WebViewNavigationType::backForward;
    case WEBKIT_NAVIGATION_TYPE_RELOAD:
        return WebViewNavigationType::reload;
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
        return WebViewNavigationType::formResubmitted;
    default:
        return WebViewNavigationType::other;
    }
}

// The name a response to save goes by: the server's suggestion, else the URL path's last part.
std::string suggestedFilename(WebKitURIResponse* response)
{
    if (const char* suggested = webkit_uri_response_get_suggested_filename(response); suggested && *suggested)
        return suggested;
    std::string path = webkit_uri_response_get_uri(response);
    path = path.substr(0, path.find_first_of("?#"));
    return path.substr(path.find_last_of('/') + 1);
}

// Whether the server asks for the response to be saved rather than shown.
bool isAttachment(WebKitURIResponse* response)
{
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    char* disposition = nullptr;
    // Responses that did not come over HTTP may have no headers, and those count as not attached.
    // The disposition is allocated only when the call succeeds, so this early return has nothing
    // to free.
    if (!headers || !soup_message_headers_get_content_disposition(headers, &disposition, nullptr))
        return false;
    const bool attachment = g_ascii_strcasecmp(disposition, "attachment") == 0;
    g_free(disposition);
    return attachment;
}

// Policy errors keep the engine's own number, since WebKitErrorFrameLoadInterruptedByPolicyChange
// has the same value, 102, on both sides. Network errors are translated one by one, and whatever
// has no counterpart here, from any other domain too, is reported as a failure to connect.
URLError urlError(const GError* error)
{
    const std::string description = error->message ? error->message : "";
    if (error->domain == WEBKIT_POLICY_ERROR)
        return { WebKitErrorDomain, error->code, description };
    if (error->domain == WEBKIT_NETWORK_ERROR) {
        switch (error->code) {
        case WEBKIT_NETWORK_ERROR_CANCELLED:
            return { foundation::URLErrorDomain, foundation::URLErrorCancelled, description };
        case WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST:
            return { foundation::URLErrorDomain, kFileDoesNotExist, description };
        case WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL:
            return { foundation::URLErrorDomain, foundation::URLErrorUnsupportedURL, description };
        default:
            break;
        }
    }
    return { foundation::URLErrorDomain, foundation::URLErrorCannotConnectToHost, description };
}

} // namespace

// The view's page in the engine. Signals and frames arrive on the main thread through the pump.
struct WebView::Engine {
    // Where the backend sends frames. It lives as long as the backend, which the engine may
    // keep (and serve a last frame from) after the view's page is gone.
    struct FrameTarget {
        // Null once the Engine is destroyed. The frame callback then hands a late buffer straight
        // back without reading it.
        Engine* engine;
        wpe_view_backend_exportable_fdo* exportable = nullptr;
    };

    WebView& owner;
    // Members are destroyed only after the destructor's body has run, so the context and the pump
    // are still there while ~Engine closes the page and kicks for the last time.
    std::shared_ptr<WebEngine> engine = WebEngine::shared();
    wpe_view_backend_exportable_fdo* exportable = nullptr;
    // The view backend made in the constructor takes this over: its destroy callback deletes it
    // together with the exportable. ~Engine therefore clears the engine pointer and must not
    // delete it.
    FrameTarget* frameTarget = new FrameTarget { this };
    WebKitWebView* page = nullptr;
    WebFrameBuffer frames;
    std::unique_ptr<WebInput> input;
    // Whether the load under way was reported failed (its finish then tells nobody).
    bool failed = false;
    // The load under way is being made again after its server's certificate was accepted; its
    // new start continues the one reported.
    bool continuing = false;
    // Bumped by every load start: a page read for an earlier load is dropped.
    std::uint64_t loadNumber = 0;
    // Whether the window system gives the view's window the keyboard.
    bool windowFocused = true;
    // Asynchronous replies come back only while this lives.
    std::shared_ptr<Engine*> alive = std::make_shared<Engine*>(this);

    Engine(WebView& owner, ui::Size size)
        : owner(owner)
    {
        // Static because the exportable keeps the pointer to this table and may call through it
        // after the constructor, and even the Engine, is gone. Only the shared memory slot is
        // filled, so frames are taken in that form alone.
        static const wpe_view_backend_exportable_fdo_client client = {
            nullptr,
            nullptr,
            [](void* data, wpe_fdo_shm_exported_buffer* buffer) {
                auto* target = static_cast<FrameTarget*>(data);
                if (target->engine)
                    target->engine->frame(buffer);
                else
                    wpe_view_backend_exportable_fdo_dispatch_release_shm_exported_buffer(target->exportable, buffer);
            },
            nullptr,
            nullptr,
        };
        exportable
            = wpe_view_backend_exportable_fdo_create(&client, frameTarget, pixels(size.width), pixels(size.height));
        // The target had to exist before the exportable, as its callback data, so the link back is
        // filled in afterwards. Both the late release of a buffer and the destroy callback below
        // depend on it.
        frameTarget->exportable = exportable;
        wpe_view_backend* backend = wpe_view_backend_exportable_fdo_get_view_backend(exportable);
        input = std::make_unique<WebInput>(backend);
        WebKitWebViewBackend* viewBackend = webkit_web_view_backend_new(
            backend,
            [](gpointer data) {
                auto* target = static_cast<FrameTarget*>(data);
                wpe_view_backend_exportable_fdo_destroy(target->exportable);
                delete target;
            },
            frameTarget);
        WebKitSettings* settings = webkit_settings_new();
        // Scripts of a local page may neither read other local files nor reach into other origins.
        // The check in decidePolicy covers only navigation to a local file, so these settings are
        // needed beside it.
        webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
        webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
        page = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "backend", viewBackend, "web-context",
            engine->context(), "settings", settings, nullptr));
        g_object_unref(settings);
        // The page counts as shown from the start, whether or not the view is in a window yet;
        // without the visible state the engine would treat it as hidden. The focused state is left
        // to updateFocus.
        wpe_view_backend_add_activity_state(
            backend, wpe_view_activity_state_visible | wpe_view_activity_state_in_window);
        g_signal_connect(page, "decide-policy", G_CALLBACK(decidePolicy), this);
        g_signal_connect(page, "load-changed", G_CALLBACK(loadChanged), this);
        g_signal_connect(page, "load-failed", G_CALLBACK(loadFailed), this);
        g_signal_connect(page, "load-failed-with-tls-errors", G_CALLBACK(untrustedCertificate), this);
        g_signal_connect(page, "create", G_CALLBACK(createPage), this);
        SDL_AddEventWatch(watchWindowFocus, this);
        engine->pump().kick();
    }

    ~Engine()
    {
        // Once removed, no watch runs any more: SDL removes it under the lock it calls watches with.
        SDL_DelEventWatch(watchWindowFocus, this);
        frameTarget->engine = nullptr;
        // Disconnected before the stop, because stopping a load makes the engine report it as
        // failed, and that signal would reach an owner already being destroyed.
        g_signal_handlers_disconnect_by_data(page, this);
        webkit_web_view_stop_loading(page);
        // Dropping the page closes it in the web process and destroys the view backend.
        g_object_unref(page);
        engine->pump().kick();
    }

    // The engine is never given an empty size: a view with the default frame gets a page of 1 by
    // 1. Fractions are cut off, so 320.7 becomes 320.
    static std::uint32_t pixels(float points) { return static_cast<std::uint32_t>(std::max(1.0f, points)); }

    wpe_view_backend* backend() const { return wpe_view_backend_exportable_fdo_get_view_backend(exportable); }

    // Work handed to the engine from outside its callbacks is served at the next turn.
    void kick() const { engine->pump().kick(); }

    void key(std::uint32_t keysym, std::uint32_t modifiers = 0)
    {
        input->key(keysym, modifiers);
        kick();
    }

    void editingCommand(const char* command)
    {
        webkit_web_view_execute_editing_command(page, command);
        kick();
    }

    // The window system's focus changes arrive wherever SDL reads them; the view hears of its
    // window's on the main thread.
    static int watchWindowFocus(void* data, SDL_Event* event)
    {
        if (event->type != SDL_WINDOWEVENT
            || (event->window.event != SDL_WINDOWEVENT_FOCUS_GAINED
                && event->window.event != SDL_WINDOWEVENT_FOCUS_LOST))
            return 0;
        const bool focused = event->window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
        // SDL holds its lock here, so the Engine behind data still exists, but it may be gone when
        // the posted block runs. The block therefore carries only the weak pointer and plain
        // values, and does nothing once the pointer has expired.
        foundation::RunLoop::main().post(
            [alive = std::weak_ptr<Engine*>(static_cast<Engine*>(data)->alive), id = event->window.windowID, focused] {
                auto self = alive.lock();
                if (!self)
                    return;
                // The watch sees the events of all windows, so the id picks out the view's own.
                // The window is looked up when the block runs, not when the event came; a view in
                // no window keeps its last windowFocused.
                ui::Window* window = (*self)->owner.window();
                if (window && window->windowID() == id) {
                    (*self)->windowFocused = focused;
                    (*self)->updateFocus();
                }
            });
        return 0;
    }

    // The page has the keyboard while the view is the first responder in a focused window: its
    // caret blinks and its fields take keys only then.
    void updateFocus()
    {
        // Worked out from both conditions each time, so it does not matter whether the window or
        // the first responder changed first.
        if (windowFocused && owner.isFirstResponder())
            wpe_view_backend_add_activity_state(backend(), wpe_view_activity_state_focused);
        else
            wpe_view_backend_remove_activity_state(backend(), wpe_view_activity_state_focused);
        kick();
    }

    // The selection goes to the desktop's clipboard; a cut then removes it from the page.
    void copySelection(bool cut)
    {
        // The reply comes later, and evaluate drops it if the Engine is gone, which is why
        // capturing this is enough. The cut waits for the text, since cutting first would leave
        // nothing to read. Without a selection both the clipboard and the page stay as they are.
        evaluate(selectedTextScript(), [this, cut](std::optional<std::string> text) {
            if (!text || text->empty())
                return;
            ui::Pasteboard::generalPasteboard().setString(*text);
            if (cut)
                editingCommand(WEBKIT_EDITING_COMMAND_CUT);
        });
    }

    void frame(wpe_fdo_shm_exported_buffer* buffer)
    {
        wl_shm_buffer* shm = wpe_fdo_shm_exported_buffer_get_shm_buffer(buffer);
        // The pixels lie in memory shared with another process and may be read only between begin
        // and end. take has to be done with them by then, because the buffer is released right
        // after and may be drawn into again.
        wl_shm_buffer_begin_access(shm);
        auto damage = frames.take(static_cast<const std::uint8_t*>(wl_shm_buffer_get_data(shm)),
            wl_shm_buffer_get_width(shm), wl_shm_buffer_get_height(shm), wl_shm_buffer_get_stride(shm));
        wl_shm_buffer_end_access(shm);
        wpe_view_backend_exportable_fdo_dispatch_release_shm_exported_buffer(exportable, buffer);
        // The engine waits for this before it sends another frame; leave it out and the page stops
        // after its first picture.
        wpe_view_backend_exportable_fdo_dispatch_frame_complete(exportable);
        owner.frameArrived(damage);
    }

    // The delegate's question for every navigation; anything it allows that no page shows (a
    // document the engine cannot display, or an attachment) goes to the delegate as a download
    // when its response arrives, and is not loaded.
    static gboolean decidePolicy(
        WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, Engine* self)
    {
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
            auto* responseDecision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
            WebKitURIResponse* response = webkit_response_policy_decision_get_response(responseDecision);
            if (webkit_response_policy_decision_is_mime_type_supported(responseDecision) && !isAttachment(response)) {
                webkit_policy_decision_use(decision);
                return TRUE;
            }
            // Ignoring the response makes the engine fail the load with its policy error, which
            // urlError passes on, so no failure is reported here. It is decided before the
            // delegate is called, and self is not used afterwards, as the delegate may close the
            // view.
            webkit_policy_decision_ignore(decision);
            WebView& owner = self->owner;
            if (owner.delegate_)
                owner.delegate_->webViewDidReceiveDownload(owner,
                    URLRequest(
                        webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(responseDecision))),
                    suggestedFilename(response));
            return TRUE;
        }
        // A navigation in the page and one meant for a new window carry the same kind of decision,
        // so both go through the checks below.
        auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        URLRequest asked(webkit_uri_request_get_uri(request));
        if (const char* method = webkit_uri_request_get_http_method(request))
            asked.setHTTPMethod(method);
        WebView& owner = self->owner;
        // Taken before the question is put, because afterwards self may be gone and could not be
        // asked whether it still exists.
        auto alive = std::weak_ptr<Engine*>(self->alive);
        const bool allowed = !owner.delegate_
            || owner.delegate_->webViewShouldStartLoadWithRequest(
                owner, asked, navigationType(webkit_navigation_action_get_navigation_type(action)));
        if (alive.expired())
            return TRUE; // the delegate closed the view: WebKit drops the decision with the page
        const std::string scheme = schemeOf(asked.URL());
        const std::string current = schemeOf(self->currentURI());
        // Only code, or a local page, may open a local file.
        const bool localFromElsewhere = scheme == "file" && current != "file" && !owner.requested_;
        if (!allowed || !isShownScheme(scheme) || localFromElsewhere) {
            webkit_policy_decision_ignore(decision);
            // Remembered because the flag is cleared before it is needed. Clearing it in every
            // refusal makes isLoading false at once, also when the delegate itself said no, in
            // which case this branch reports no failure to it.
            const bool wasRequested = owner.requested_;
            owner.requested_ = false;
            if (allowed) {
                foundation::NSLog("WebView: not loading %s", foundation::loggableURL(asked.URL()).c_str());
                // What code or the user asked for fails; a page's own link to elsewhere is dropped.
                if (wasRequested)
                    owner.loadFailed(scheme == "file" ? URLError { WebKitErrorDomain, WebKitErrorCannotShowURL,
                                         "A page may not open a local file" }
                                                      : URLError { foundation::URLErrorDomain,
                                                          foundation::URLErrorUnsupportedURL, "unsupported URL" });
            }
            return TRUE;
        }
        if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
            // A link meant for a new window opens here: the view has no other windows.
            webkit_policy_decision_ignore(decision);
            // This starts a navigation of its own, which comes back through decidePolicy, so the
            // delegate is asked once more, now with the type other.
            webkit_web_view_load_request(self->page, request);
            return TRUE;
        }
        webkit_policy_decision_use(decision);
        return TRUE;
    }

    // Null tells the engine that no new page is made, so a script asking for a window gets none.
    static WebKitWebView* createPage(WebKitWebView*, WebKitNavigationAction*, Engine*) { return nullptr; }

    std::string currentURI() const
    {
        const char* uri = webkit_web_view_get_uri(page);
        return uri ? uri : "";
    }

    static void loadChanged(WebKitWebView*, WebKitLoadEvent event, Engine* self)
    {
        switch (event) {
        case WEBKIT_LOAD_STARTED:
            // After an accepted certificate the delegate has already heard of this load, so the
            // second start reports nothing and keeps loadNumber. The exchange uses the flag up,
            // and the next start counts as a new load again.
            if (std::exchange(self->continuing, false))
                break;
            self->failed = false;
            // The load passes from asked for to under way: loadStarted sets loading_ before it
            // calls the delegate, so isLoading is true in the delegate's callback.
            self->owner.requested_ = false;
            ++self->loadNumber;
            self->owner.request_ = URLRequest(self->currentURI());
            self->owner.loadStarted();
            break;
        case WEBKIT_LOAD_REDIRECTED:
        case WEBKIT_LOAD_COMMITTED:
            self->owner.request_ = URLRequest(self->currentURI());
            break;
        case WEBKIT_LOAD_FINISHED:
            // The engine sends a finish after a failure as well, and after the refused certificate
            // whose load is being repeated. Reading the page in those cases would report a second
            // end, or an end before the page has come.
            if (!self->failed && !self->continuing)
                self->readPage();
            break;
        }
    }

    static gboolean loadFailed(WebKitWebView*, WebKitLoadEvent, const char*, GError* error, Engine* self)
    {
        // A load stopped by code was reported ended then.
        if (self->failed)
            return TRUE;
        // Set before the owner is told, so that the finish which follows is passed over. The
        // report to the owner comes last because the delegate may close the view in it.
        self->failed = true;
        // The start of the load had put its address into request_, so it is taken from the page
        // again now that the load has failed.
        self->owner.request_ = URLRequest(self->currentURI());
        self->owner.loadFailed(urlError(error));
        // The page on display stays: no error page of the engine's.
        return TRUE;
    }

    // A server whose certificate the configured authorities vouch for is trusted and the load
    // made again; any other certificate error fails the load.
    static gboolean untrustedCertificate(
        WebKitWebView*, const char* uri, GTlsCertificate* certificate, GTlsCertificateFlags, Engine* self)
    {
        if (!isTrustedByConfiguredAuthority(certificate, uri))
            return FALSE;
        GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
        if (!parsed)
            return FALSE;
        // The exception holds for this certificate on this host, and it is set on the engine's
        // context rather than on the page. It must come before the load below, or the same error
        // would return. The host string belongs to parsed, hence the release only afterwards.
        webkit_web_context_allow_tls_certificate_for_host(self->engine->context(), certificate, g_uri_get_host(parsed));
        g_uri_unref(parsed);
        // Set before the new load, so that the refused load's finish and the new load's start are
        // both recognized in loadChanged.
        self->continuing = true;
        webkit_web_view_load_uri(self->page, uri);
        return TRUE;
    }

    void readPage()
    {
        const std::uint64_t load = loadNumber;
        evaluate(pageContentScript(), [this, load](std::optional<std::string> json) {
            if (load != loadNumber)
                return;
            auto content = json ? parsePageContent(*json) : std::nullopt;
            // A page that could not be read still finishes, with an empty title and text and no
            // links. Without this call loading_ would stay true, since for a load that did not
            // fail only pageRead clears it.
            owner.pageRead(content ? std::move(*content) : WebPageContent {});
        });
    }

    void evaluate(const std::string& script, std::function<void(std::optional<std::string>)> done)
    {
        struct Call {
            std::weak_ptr<Engine*> alive;
            std::function<void(std::optional<std::string>)> done;
        };
        // Goes through the C callback as a bare pointer and is owned again there, so it is freed
        // whatever the outcome. With the Engine gone, done is not called at all; after a script
        // error it is called with no value.
        auto* call = new Call { alive, std::move(done) };
        webkit_web_view_run_javascript_in_world(
            page, script.c_str(), kReaderWorld, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                std::unique_ptr<Call> call(static_cast<Call*>(data));
                GError* error = nullptr;
                WebKitJavascriptResult* value
                    = webkit_web_view_run_javascript_in_world_finish(WEBKIT_WEB_VIEW(source), result, &error);
                std::optional<std::string> text;
                if (value) {
                    JSCValue* js = webkit_javascript_result_get_js_value(value);
                    // Turned into strings these would read "undefined" and "null", so they are
                    // handed on as no value. A number such as 42 arrives as "42", and an empty
                    // string arrives as empty text, not as nothing.
                    if (!jsc_value_is_undefined(js) && !jsc_value_is_null(js)) {
                        char* string = jsc_value_to_string(js);
                        text = string;
                        g_free(string);
                    }
                    webkit_javascript_result_unref(value);
                } else {
                    foundation::NSLog("WebView: a script failed: %s", error ? error->message : "");
                    g_clear_error(&error);
                }
                if (!call->alive.expired())
                    call->done(std::move(text));
            },
            call);
        kick();
    }
};

// engine_ is the last member declared, so the fields its callbacks write to are built before it
// and destroyed after it. Keep it last.
WebView::WebView(ui::Rect frame)
    : ui::View(frame)
    , engine_(std::make_unique<Engine>(*this, frame.size))
{
    setBackgroundColor(ui::Color::white());
}

// Defined here because destroying the unique_ptr needs the complete Engine, which the header only
// declares.
WebView::~WebView() = default;

void WebView::loadRequest(const URLRequest& request)
{
    if (!isWellFormedURL(request.URL()))
        return;
    // Until the engine's start takes over, this flag makes isLoading true, lets decidePolicy pass
    // a local file, and has a scheme that cannot be shown reported as a failure.
    requested_ = true;
    WebKitURIRequest* uri = webkit_uri_request_new(request.URL().c_str());
    webkit_web_view_load_request(engine_->page, uri);
    g_object_unref(uri);
    engine_->kick();
}

void WebView::loadHTMLStringBaseURL(const std::string& html, const std::string& baseURL)
{
    requested_ = true;
    // With no base address the engine treats the document as about:blank. The text goes over as a
    // C string, so anything after a zero byte is left out.
    webkit_web_view_load_html(engine_->page, html.c_str(), baseURL.empty() ? nullptr : baseURL.c_str());
    engine_->kick();
}

void WebView::reload()
{
    // Before the first page there is nothing to reload and no start would follow, so a flag set
    // regardless would leave isLoading true.
    requested_ = !request_.URL().empty();
    webkit_web_view_reload(engine_->page);
    engine_->kick();
}

void WebView::stopLoading()
{
    webkit_web_view_stop_loading(engine_->page);
    engine_->kick();
    requested_ = false;
    // Stopped now for the caller: the engine's own word of it comes later and is not repeated.
    if (loading_ && !engine_->failed) {
        // With the flag up, Engine::loadFailed returns early and the finish does not read the
        // page. It is set before the report because the delegate may start another load, or close
        // the view, in its callback.
        engine_->failed = true;
        loadFailed({ foundation::URLErrorDomain, foundation::URLErrorCancelled, "cancelled" });
    }
}

void WebView::goBack()
{
    // With no earlier page nothing starts, so the flag is raised only when there is one. The old
    // value is kept in the expression so that a request still waiting for its start is not
    // forgotten; goForward does the same.
    requested_ = requested_ || canGoBack();
    webkit_web_view_go_back(engine_->page);
    engine_->kick();
}

void WebView::goForward()
{
    requested_ = requested_ || canGoForward();
    webkit_web_view_go_forward(engine_->page);
    engine_->kick();
}

bool WebView::canGoBack() const
{
    return webkit_web_view_can_go_back(engine_->page);
}

bool WebView::canGoForward() const
{
    return webkit_web_view_can_go_forward(engine_->page);
}

void WebView::setPageScriptsEnabled(bool enabled)
{
    // Only scripts in the page's markup are turned off. Turning JavaScript off altogether would
    // also stop the scripts this view reads the page with. The markup is dropped while a document
    // is parsed, so call this before the load it is meant for.
    webkit_settings_set_enable_javascript_markup(webkit_web_view_get_settings(engine_->page), enabled);
}

std::optional<std::string> WebView::linkAtPoint(ui::Point point) const
{
    // A link may have several boxes, tested one by one, so the space between them does not count.
    // Where links overlap, the first in the list wins. The boxes are replaced only by pageRead and
    // do not follow later scrolling.
    for (const Link& link : page_.links)
        for (const ui::Rect& rect : link.rects)
            if (rect.contains(point))
                return link.URL;
    return std::nullopt;
}

bool WebView::followLinkAtPoint(ui::Point point)
{
    if (!linkAtPoint(point))
        return false;
    // The page gets a click instead of a load of the URL found, so its own handlers run and the
    // delegate is asked as for a tapped link. True means the click was sent, not that a load will
    // follow.
    engine_->input->click(point);
    engine_->kick();
    return true;
}

void WebView::evaluateJavaScript(const std::string& script, std::function<void(std::optional<std::string>)> done)
{
    engine_->evaluate(script, std::move(done));
}

std::uint64_t WebView::framesDrawn() const
{
    return engine_->frames.frames();
}

void WebView::setFrame(ui::Rect frame)
{
    ui::View::setFrame(frame);
    // The page is laid out again in the engine's own time. Until a frame of the new size arrives,
    // drawRect paints the last one unscaled.
    wpe_view_backend_dispatch_set_size(
        engine_->backend(), Engine::pixels(frame.size.width), Engine::pixels(frame.size.height));
    engine_->kick();
}

void WebView::drawRect(gfx::Context& context, ui::Rect rect)
{
    // There is no surface before the first frame, and the view then shows just its background.
    // Afterwards the frame is laid at the view's origin, one pixel to a point as in
    // Engine::pixels, and the clip limits painting to the part asked for.
    cairo_surface_t* surface = engine_->frames.surface();
    if (!surface)
        return;
    cairo_t* cr = context.cairo();
    cairo_save(cr);
    cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_clip(cr);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
}

void WebView::frameArrived(std::optional<ui::Rect> damage)
{
    // While the layer has no drawer the whole view is marked, even if the frame changed nothing.
    // After that only the damaged part is marked, and a frame without damage causes no redraw.
    if (!layer().hasDrawer())
        setNeedsDisplay();
    else if (damage)
        layer().setNeedsDisplayInRect(*damage);
}

void WebView::touchesBegan(const ui::Touches& touches, const ui::Event&)
{
    // Done before the touch is sent, so the page already has the keyboard when the tap lands in a
    // text field. Only the first touch is followed, here and in the methods below, and the list
    // must not be empty.
    becomeFirstResponder();
    engine_->input->touchBegan(touches.front()->locationInView(this));
    engine_->kick();
}

void WebView::touchesMoved(const ui::Touches& touches, const ui::Event&)
{
    engine_->input->touchMoved(touches.front()->locationInView(this));
    engine_->kick();
}

void WebView::touchesEnded(const ui::Touches& touches, const ui::Event&)
{
    engine_->input->touchEnded(touches.front()->locationInView(this));
    engine_->kick();
}

void WebView::touchesCancelled(const ui::Touches&, const ui::Event&)
{
    engine_->input->touchCancelled();
}

bool WebView::scrollWheel(float dx, float dy)
{
    // No pointer position is passed in, so the wheel acts at the middle of the view: in one of 300
    // by 200 that is (150, 100), and whatever scrolls there takes the motion.
    engine_->input->wheel({ bounds().size.width / 2, bounds().size.height / 2 }, dx, dy);
    engine_->kick();
    return true;
}

bool WebView::becomeFirstResponder()
{
    if (!ui::View::becomeFirstResponder())
        return false;
    // Must follow the base class's call, because updateFocus asks isFirstResponder for the new
    // state. The same order holds in resignFirstResponder.
    engine_->updateFocus();
    return true;
}

bool WebView::resignFirstResponder()
{
    if (!ui::View::resignFirstResponder())
        return false;
    engine_->updateFocus();
    return true;
}

void WebView::insertText(const std::string& text)
{
    // The text goes in as one edit, not key by key, so it needs no keysyms for its characters.
    // paste relies on this too.
    webkit_web_view_execute_editing_command_with_argument(engine_->page, "InsertText", text.c_str());
    engine_->kick();
}

void WebView::deleteBackward()
{
    engine_->key(kKeyBackSpace);
}

void WebView::deleteForward()
{
    engine_->key(kKeyDelete);
}

void WebView::insertNewline()
{
    // Sent as a key, so the page decides what it means: a new line in a text area, or perhaps
    // submitting the form from a single-line field.
    engine_->key(kKeyReturn);
}

void WebView::insertTab(bool backward)
{
    engine_->key(kKeyTab, backward ? wpe_input_keyboard_modifier_shift : 0);
}

void WebView::moveCaret(CaretMotion motion, bool extendSelection)
{
    // CaretMotion's values index this table, so its order must follow the enum's and a new motion
    // needs an entry here. The value 2, for instance, sends Home.
    static constexpr std::uint32_t keys[] = { kKeyLeft, kKeyRight, kKeyHome, kKeyEnd };
    engine_->key(keys[static_cast<int>(motion)], extendSelection ? wpe_input_keyboard_modifier_shift : 0);
}

void WebView::selectAll()
{
    engine_->editingCommand(WEBKIT_EDITING_COMMAND_SELECT_ALL);
}

void WebView::copy()
{
    engine_->copySelection(false);
}

void WebView::cut()
{
    engine_->copySelection(true);
}

void WebView::paste()
{
    // The clipboard is read here and inserted as plain text, without the engine's own paste
    // command. When it holds no text, the page and its selection are left alone.
    const std::string text = ui::Pasteboard::generalPasteboard().string();
    if (!text.empty())
        insertText(text);
}

void WebView::loadStarted()
{
    loading_ = true;
    if (delegate_)
        delegate_->webViewDidStartLoad(*this);
}

void WebView::loadFailed(const URLError& error)
{
    // Both flags are cleared before the delegate is told, so that a load it starts from its
    // callback keeps its own requested_. page_ is not touched: title, text and links remain those
    // of the last page read.
    loading_ = false;
    requested_ = false;
    if (delegate_)
        delegate_->webViewDidFailLoadWithError(*this, error);
}

void WebView::pageRead(WebPageContent page)
{
    // Stored before the delegate hears of the finish, so that pageText and links already describe
    // the new page in its callback. requested_ is left as it is, since another load may have been
    // asked for while the page was being read.
    page_ = std::move(page);
    loading_ = false;
    if (delegate_)
        delegate_->webViewDidFinishLoad(*this);
}

} // namespace net
