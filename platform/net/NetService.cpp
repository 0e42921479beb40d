/*
 * Announces a service through Avahi, whose client library is opened at the first publish() and
 * called through a table of pointers. publish() builds an Announcement, which owns a poll thread
 * and a daemon connection, and keeps it only when every step succeeds. The daemon's answers arrive
 * as callbacks: a running client adds and commits the service, and the group's state then sets the
 * flag isPublished() reads. stop() withdraws the service by destroying the Announcement.
 */
#include "platform/net/NetService.h"

#include "platform/foundation/SystemLog.h"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/error.h>
#include <avahi-common/thread-watch.h>
#include <dlfcn.h>

#include <atomic>
#include <mutex>

namespace net {

namespace {

constexpr const char* kClientLibrary = "libavahi-client.so.3";

// The Avahi client, loaded when first needed so that the application starts and serves on
// machines without it.
struct AvahiLibrary {
    // True only when every pointer below was found; publish() checks it before calling through any
    // of them.
    bool loaded = false;
    decltype(&avahi_threaded_poll_new) threadedPollNew = nullptr;
    decltype(&avahi_threaded_poll_free) threadedPollFree = nullptr;
    decltype(&avahi_threaded_poll_get) threadedPollGet = nullptr;
    decltype(&avahi_threaded_poll_start) threadedPollStart = nullptr;
    decltype(&avahi_threaded_poll_stop) threadedPollStop = nullptr;
    decltype(&avahi_client_new) clientNew = nullptr;
    decltype(&avahi_client_free) clientFree = nullptr;
    decltype(&avahi_client_get_host_name) clientGetHostName = nullptr;
    decltype(&avahi_client_errno) clientErrno = nullptr;
    decltype(&avahi_entry_group_new) entryGroupNew = nullptr;
    decltype(&avahi_entry_group_add_service) entryGroupAddService = nullptr;
    decltype(&avahi_entry_group_commit) entryGroupCommit = nullptr;
    decltype(&avahi_entry_group_free) entryGroupFree = nullptr;
    decltype(&avahi_strerror) strerror = nullptr;
};

template <typename F> bool bind(void* handle, const char* symbol, F& function)
{
    function = reinterpret_cast<F>(::dlsym(handle, symbol));
    return function != nullptr;
}

const AvahiLibrary& avahi()
{
    // Initialised once, even with several threads calling. A failed load is remembered too, so a
    // later publish() does not try again.
    static const AvahiLibrary library = [] {
        AvahiLibrary l;
        // Never closed: the daemon connection's threads may still be in its code at exit.
        void* handle = ::dlopen(kClientLibrary, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!handle)
            return l;
        // The chain stops at the first missing symbol and leaves `loaded` false. dlsym also
        // searches the libraries the handle depends on, which is how the poll functions and
        // avahi_strerror from Avahi's common library are found.
        l.loaded = bind(handle, "avahi_threaded_poll_new", l.threadedPollNew)
            && bind(handle, "avahi_threaded_poll_free", l.threadedPollFree)
            && bind(handle, "avahi_threaded_poll_get", l.threadedPollGet)
            && bind(handle, "avahi_threaded_poll_start", l.threadedPollStart)
            && bind(handle, "avahi_threaded_poll_stop", l.threadedPollStop)
            && bind(handle, "avahi_client_new", l.clientNew) && bind(handle, "avahi_client_free", l.clientFree)
            && bind(handle, "avahi_client_get_host_name", l.clientGetHostName)
            && bind(handle, "avahi_client_errno", l.clientErrno)
            && bind(handle, "avahi_entry_group_new", l.entryGroupNew)
            && bind(handle, "avahi_entry_group_add_service", l.entryGroupAddService)
            && bind(handle, "avahi_entry_group_commit", l.entryGroupCommit)
            && bind(handle, "avahi_entry_group_free", l.entryGroupFree) && bind(handle, "avahi_strerror", l.strerror);
        return l;
    }();
    return library;
}

std::string avahiType(std::string type)
{
    // "_http._tcp." becomes "_http._tcp"; a type of dots alone becomes empty.
    while (!type.empty() && type.back() == '.')
        type.pop_back();
    return type;
}

} // namespace

// The callbacks run on the poll's thread, and once within avahi_client_new on the caller's.
struct NetService::Announcement {
    const AvahiLibrary& lib;
    std::string domain, type, name;
    uint16_t port = 0;
    AvahiThreadedPoll* poll = nullptr;
    AvahiClient* client = nullptr;
    AvahiEntryGroup* group = nullptr; // poll thread (or before it starts) only
    // Atomic because the poll thread writes it while isPublished() reads it on the caller's.
    std::atomic<bool> established { false };

    explicit Announcement(const AvahiLibrary& l)
        : lib(l)
    {
    }

    ~Announcement()
    {
        // Stopping waits for the poll thread, so no callback can run on a client being freed. The
        // poll is freed last because the client's watches live on it. Either pointer may be null
        // when publish() gives up half way.
        if (poll)
            lib.threadedPollStop(poll);
        // Freeing the client frees its entry groups, which withdraws the announcement.
        if (client)
            lib.clientFree(client);
        if (poll)
            lib.threadedPollFree(poll);
    }

    void addService(AvahiClient* c)
    {
        // The client can reach the running state more than once; the group made the first time is
        // kept.
        if (group)
            return;
        group = lib.entryGroupNew(c, &Announcement::groupChanged, this);
        if (!group) {
            foundation::NSLog("Bonjour: cannot announce %s: %s", type.c_str(), lib.strerror(lib.clientErrno(c)));
            return;
        }
        const char* serviceName = name.empty() ? lib.clientGetHostName(c) : name.c_str();
        // Unspecified interface and protocol mean all of them, a null domain the daemon's default
        // and a null host this machine. The last null ends the variadic TXT strings and is cast
        // because they are read as const char*.
        int code = lib.entryGroupAddService(group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0),
            serviceName, type.c_str(), domain.empty() ? nullptr : domain.c_str(), nullptr, port,
            static_cast<const char*>(nullptr));
        if (code >= 0)
            code = lib.entryGroupCommit(group);
        if (code < 0)
            foundation::NSLog(
                "Bonjour: cannot announce %s on port %u: %s", type.c_str(), unsigned(port), lib.strerror(code));
    }

    // Works on `c`, not on the member `client`: the first call can come from inside
    // avahi_client_new, before publish() has stored the returned pointer.
    static void clientChanged(AvahiClient* c, AvahiClientState state, void* context)
    {
        auto* self = static_cast<Announcement*>(context);
        if (state == AVAHI_CLIENT_S_RUNNING)
            self->addService(c);
        else if (state == AVAHI_CLIENT_FAILURE)
            foundation::NSLog("Bonjour: the daemon went away: %s", self->lib.strerror(self->lib.clientErrno(c)));
    }

    static void groupChanged(AvahiEntryGroup*, AvahiEntryGroupState state, void* context)
    {
        auto* self = static_cast<Announcement*>(context);
        if (state == AVAHI_ENTRY_GROUP_ESTABLISHED) {
            self->established = true;
            foundation::NSLog("Bonjour: announced %s on port %u", self->type.c_str(), unsigned(self->port));
        } else if (state == AVAHI_ENTRY_GROUP_COLLISION || state == AVAHI_ENTRY_GROUP_FAILURE) {
            self->established = false;
            foundation::NSLog("Bonjour: the announcement of %s failed", self->type.c_str());
        }
    }
};

NetService::NetService(std::string domain, std::string type, std::string name, uint16_t port)
    : domain_(std::move(domain))
    , type_(std::move(type))
    , name_(std::move(name))
    , port_(port)
{
}

// Defined here, where Announcement is complete, since unique_ptr must be able to delete it.
NetService::~NetService()
{
    stop();
}

bool NetService::publish(std::string* error)
{
    auto fail = [this, error](const std::string& why) {
        foundation::NSLog("Bonjour: %s not announced on port %u: %s", type_.c_str(), unsigned(port_), why.c_str());
        if (error)
            *error = why;
        return false;
    };
    // The old announcement goes first, so a new one cannot collide with it; a failure after this
    // leaves nothing announced.
    stop();
    const AvahiLibrary& lib = avahi();
    if (!lib.loaded)
        return fail(std::string("no ") + kClientLibrary);

    auto announcement = std::make_unique<Announcement>(lib);
    // The fields are set before the client exists because creating it may call back at once and
    // read them.
    announcement->domain = domain_;
    announcement->type = avahiType(type_);
    announcement->name = name_;
    announcement->port = port_;
    announcement->poll = lib.threadedPollNew();
    if (!announcement->poll)
        return fail("no memory");
    int code = 0;
    // Without AVAHI_CLIENT_NO_FAIL a missing daemon is reported here at once.
    announcement->client = lib.clientNew(lib.threadedPollGet(announcement->poll), AvahiClientFlags(0),
        &Announcement::clientChanged, announcement.get(), &code);
    if (!announcement->client)
        return fail(lib.strerror(code));
    if (lib.threadedPollStart(announcement->poll) < 0)
        return fail("cannot start the daemon connection's thread");
    // Only the owning pointer moves; the object stays at the address the callbacks hold as their
    // context.
    announcement_ = std::move(announcement);
    return true;
}

void NetService::stop()
{
    announcement_.reset();
}

bool NetService::isPublished() const
{
    return announcement_ && announcement_->established.load();
}

} // namespace net
