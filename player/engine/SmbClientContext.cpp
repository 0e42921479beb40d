#include "player/engine/SmbClientContext.h"

#include "platform/foundation/AsciiCase.h"
#include "player/engine/SmbClientCalls.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

namespace {

// The context's lock and the credentials live as long as the process: a call that the engine
// stopped waiting for may still run in the client library while the process exits.
std::recursive_mutex& context_mutex()
{
    static auto* mutex = new std::recursive_mutex;
    return *mutex;
}

struct Credentials {
    std::string user;
    std::string password;
};

// table_mutex() guards the table; the callback runs inside library calls made under the context lock.
std::mutex& table_mutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}
std::map<std::string, Credentials>& table()
{
    static auto* credentials = new std::map<std::string, Credentials>;
    return *credentials;
}

std::string server_key(const std::string& server)
{
    return foundation::asciiLowercase(server);
}

void copy_field(char* dst, int size, const std::string& value)
{
    if (size <= 0)
        return;
    size_t n = std::min(value.size(), size_t(size - 1));
    memcpy(dst, value.data(), n);
    dst[n] = 0;
}

void auth_callback(const char* server, const char* share, char* workgroup, int workgroupLength, char* user,
    int userLength, char* password, int passwordLength)
{
    (void)share;
    (void)workgroup;
    (void)workgroupLength;
    std::string u, p;
    smb_credentials_for(server ? server : "", &u, &p);
    copy_field(user, userLength, u);
    copy_field(password, passwordLength, p);
}

// 1: not tried yet. Written under the context lock, read without it: a call left running by an
// engine that stopped waiting holds that lock until the client library gives up.
std::atomic<int> init_result { 1 };

} // namespace

std::unique_lock<std::recursive_mutex> smb_context_lock()
{
    return std::unique_lock(context_mutex());
}

int smb_context_init()
{
    auto lock = smb_context_lock();
    if (init_result == 0)
        return 0;
    std::string why;
    const SmbClientCalls* calls = smb_client_load(&why);
    if (!calls) {
        fprintf(stderr, "smb: the SMB client library cannot be loaded: %s\n", why.c_str());
        init_result = -ELIBACC;
    } else {
        init_result = calls->init(auth_callback, 0) == 0 ? 0 : -(errno ? errno : EINVAL);
    }
    return init_result;
}

bool smb_context_initialized()
{
    return init_result == 0;
}

void smb_set_server_credentials(const std::string& server, const std::string& user, const std::string& password)
{
    std::lock_guard lock(table_mutex());
    table()[server_key(server)] = { user, password };
}

void smb_forget_server_credentials(const std::string& server)
{
    std::lock_guard lock(table_mutex());
    table().erase(server_key(server));
}

bool smb_credentials_for(const std::string& server, std::string* user, std::string* password)
{
    std::lock_guard lock(table_mutex());
    auto it = table().find(server_key(server));
    if (it == table().end()) {
        user->clear();
        password->clear();
        return false;
    }
    *user = it->second.user;
    *password = it->second.password;
    return true;
}
