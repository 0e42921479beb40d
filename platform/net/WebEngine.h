#pragma once
// The web engine shared by every web view of the process: its context (with cookies and site
// storage under the container's Library, and its cache under Library/Caches) and the pump that
// serves its main context. It starts with the first web view and ends with the last, taking
// the engine's processes with it. Main thread only.

#include <memory>

typedef struct _WebKitWebContext WebKitWebContext;

namespace net {

class GLibPump;

class WebEngine {
public:
    // The running engine, started when none runs; each web view holds it while it lives.
    static std::shared_ptr<WebEngine> shared();
    // Whether an engine runs (a web view lives or its engine is still being given back).
    static bool isRunning();
    ~WebEngine();
    WebEngine(const WebEngine&) = delete;
    WebEngine& operator=(const WebEngine&) = delete;

    WebKitWebContext* context() const { return context_; }
    GLibPump& pump() const { return *pump_; }

private:
    WebEngine();
    std::unique_ptr<GLibPump> pump_;
    WebKitWebContext* context_ = nullptr;
};

} // namespace net
