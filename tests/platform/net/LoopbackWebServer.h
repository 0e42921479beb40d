/*
 * Answers GET and POST from a map of path to Resource that the test fills, and keeps a log of
 * requests the test can read back. The constructor registers the handlers, binds the port and then
 * runs the accept loop on its own thread, while handlers run on the HTTP library's worker threads.
 * The map and both logs are therefore shared with the test's thread, behind one mutex. Pages may
 * be added or replaced while the server runs.
 */
#pragma once
// A real HTTP server on 127.0.0.1 for one test, serving the pages the test puts in it and
// writing down every path asked for. A server that cannot bind leaves `started()` false.

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace webtest {

class LoopbackWebServer {
public:
    struct Resource {
        Resource(std::string body = {}, std::string type = "text/html; charset=utf-8", int status = 200,
            std::string location = {}, std::chrono::milliseconds delay = std::chrono::milliseconds(0))
            : body(std::move(body))
            , type(std::move(type))
            , status(status)
            , location(std::move(location))
            , delay(delay)
        {
        }
        std::string body;
        std::string type;
        int status;
        // Sent as the Location of a redirect.
        std::string location;
        // How long the server waits before it answers.
        std::chrono::milliseconds delay;
        // Sent as the Content-Disposition ("attachment; filename=...") when set.
        std::string disposition = {};
    };

    LoopbackWebServer()
    {
        server_.Get(R"(.*)", [this](const httplib::Request& request, httplib::Response& response) {
            Resource resource;
            {
                // Held just for the lookup and the copy: with the lock kept through the delay
                // below, the test could not read the log or serve pages while an answer is
                // pending.
                std::lock_guard lock(mutex_);
                // Logged before the lookup and the delay, so a path answered with 404 counts, and
                // so does one still waiting for its answer. The path comes without its query:
                // /pack.zip?v=2 is logged and looked up as /pack.zip.
                requests_.push_back(request.path);
                auto found = resources_.find(request.path);
                if (found == resources_.end()) {
                    response.status = 404;
                    response.set_content("<p>Not found</p>", "text/html");
                    return;
                }
                resource = found->second;
            }
            std::this_thread::sleep_for(resource.delay);
            response.status = resource.status;
            if (!resource.location.empty())
                response.set_header("Location", resource.location);
            if (!resource.disposition.empty())
                response.set_header("Content-Disposition", resource.disposition);
            response.set_content(resource.body, resource.type);
        });
        // A form posted to a path is written down and answered with the page served there.
        server_.Post(R"(.*)", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex_);
            requests_.push_back(request.path);
            posts_.push_back({ request.path, request.body });
            auto found = resources_.find(request.path);
            // Body and status come from the resource; its type, location, delay and disposition
            // play no part in a POST.
            response.status = found == resources_.end() ? 404 : found->second.status;
            response.set_content(found == resources_.end() ? "<p>Not found</p>" : found->second.body, "text/html");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ > 0)
            thread_ = std::thread([this] { server_.listen_after_bind(); });
    }

    ~LoopbackWebServer()
    {
        // The accept loop must end before the join can return, and the join must come before the
        // members go, because the handlers reach them through this.
        server_.stop();
        if (thread_.joinable())
            thread_.join();
    }

    LoopbackWebServer(const LoopbackWebServer&) = delete;
    LoopbackWebServer& operator=(const LoopbackWebServer&) = delete;

    bool started() const { return port_ > 0; }
    int port() const { return port_; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    void serve(const std::string& path, Resource resource)
    {
        std::lock_guard lock(mutex_);
        resources_[path] = std::move(resource);
    }
    void serve(const std::string& path, const std::string& html) { serve(path, Resource { html }); }

    std::vector<std::string> requests() const
    {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    struct Post {
        std::string path;
        std::string body;
    };
    std::vector<Post> posts() const
    {
        std::lock_guard lock(mutex_);
        return posts_;
    }
    // Works on a copy from requests(), which takes the lock itself; the mutex is not recursive, so
    // locking here as well would deadlock.
    bool wasRequested(const std::string& path) const
    {
        auto all = requests();
        return std::find(all.begin(), all.end(), path) != all.end();
    }

private:
    httplib::Server server_;
    // Set in the constructor before the thread starts and not written again, so it is read without
    // the lock.
    int port_ = -1;
    std::thread thread_;
    mutable std::mutex mutex_; // guards resources_, requests_ and posts_
    std::map<std::string, Resource> resources_;
    std::vector<std::string> requests_;
    std::vector<Post> posts_;
};

} // namespace webtest
