/*
 * Turns folder paths into SMB addresses and makes the listing and status requests with them. A
 * listing escapes the path, opens the folder, filters and sorts what it reads, and closes it
 * again. Each request first takes the context lock and then calls prepare_context, which refuses
 * until the client has been started elsewhere. The path helpers use no library state and need no
 * lock. Requests return 0 or a positive errno number.
 */
#include "network/smb/SmbListing.h"

#include "player/engine/SmbClientCalls.h"
#include "player/engine/SmbClientContext.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <sys/stat.h>

namespace {

// 0: leave the library's own time-out alone.
std::atomic<int> request_timeout_ms { 0 };

// Called with the context lock held.
int prepare_context()
{
    if (!smb_context_initialized())
        return EINVAL;
    // Calling set_context with null only asks for the current context. The time-out is set again
    // before each request, so a new value counts from the next one; going back to 0 does not undo
    // a value the context already has.
    if (int ms = request_timeout_ms.load(); ms > 0)
        if (SMBCCTX* context = smb_client().set_context(nullptr))
            smb_client().setTimeout(context, ms);
    return 0;
}

bool is_hidden(const std::string& name)
{
    // A "$" anywhere hides the name, so both "C$" and "a$b.avi" are left out.
    return name.find('$') != std::string::npos || name.empty() || name[0] == '.';
}

// The library reads "%XX" as an escape and "?" as the start of its options.
bool needs_escape(unsigned char c)
{
    return c == '%' || c == '?' || c == '#' || c < 0x20 || c == 0x7f;
}

} // namespace

bool smb_is_single_component(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // Names from a server get joined into paths, where a separator inside one would reach a
    // different folder than the row shows.
    return std::none_of(name.begin(), name.end(), [](char ch) {
        auto c = static_cast<unsigned char>(ch);
        return c == '/' || c == '\\' || c < 0x20 || c == 0x7f;
    });
}

void smb_collect_entries(const std::function<std::optional<SmbEntry>()>& next, std::vector<std::string>& entries,
    std::vector<std::string>& workgroups)
{
    entries.clear();
    std::size_t folders = 0;
    bool seenParent = false;
    while (auto entry = next()) {
        if (entry->name == "..") {
            // A second ".." ends the loop, so a listing that starts over does not add its names
            // twice.
            if (seenParent)
                break;
            seenParent = true;
            continue;
        }
        const bool component = smb_is_single_component(entry->name);
        if (entry->type == SMB_ENTRY_WORKGROUP && component) {
            // Removing the name first keeps one copy of it, at the back, where smb_strip_workgroup
            // looks first. Unlike entries, this list is not cleared, so groups found in earlier
            // listings stay known. The name also goes on into entries below.
            std::erase(workgroups, entry->name);
            workgroups.push_back(entry->name);
        }
        if (!component || is_hidden(entry->name))
            continue;
        // folders is the number of folders at the front and thus the place for the next one. File
        // a, folder B, file c, folder D end up as B, D, a, c, with the server's order kept within
        // each kind.
        if (entry->type == SMB_ENTRY_DIR)
            entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(folders++), entry->name);
        else
            entries.push_back(entry->name);
    }
}

std::string smb_strip_workgroup(const std::string& path, const std::vector<std::string>& workgroups)
{
    // With "HOME" known, "/HOME/nas/films" becomes "/nas/films". "/HOME" and "/HOME/" stay, as
    // nothing would be left to address, and "/HOMER/nas" stays because the match must end at a
    // slash.
    for (auto it = workgroups.rbegin(); it != workgroups.rend(); ++it) {
        const std::string prefix = "/" + *it;
        // A whole component, with more of the path after it.
        if (path.size() > prefix.size() + 1 && path.compare(0, prefix.size(), prefix) == 0
            && path[prefix.size()] == '/')
            return path.substr(prefix.size());
    }
    return path;
}

std::optional<std::string> smb_address(const std::string& strippedPath, std::size_t size)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string address = "smb:/";
    for (char ch : strippedPath) {
        // Where char is signed, a UTF-8 byte above 0x7f would be negative, fall below 0x20 and be
        // escaped by mistake.
        auto c = static_cast<unsigned char>(ch);
        if (needs_escape(c)) {
            address += '%';
            address += hex[c >> 4];
            address += hex[c & 0xf];
        } else {
            address += ch;
        }
    }
    // The extra one is for the terminating zero.
    if (address.size() + 1 > size)
        return std::nullopt;
    return address;
}

std::string smb_parent_path(const std::string& path)
{
    // "/nas/films" gives "/nas", and "/nas" gives "/". A trailing slash would count as a level of
    // its own: "/nas/" gives "/nas".
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string smb_child_path(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string smb_server_of_host(const std::string& hostname)
{
    // The brackets and anything after them go: in "[x]:445" the closing one is at 2, so one
    // character from 1 on is taken. Without a closing bracket the name is returned unchanged.
    if (!hostname.empty() && hostname[0] == '[') {
        auto close = hostname.find(']');
        return close == std::string::npos ? hostname : hostname.substr(1, close - 1);
    }
    auto colon = hostname.find(':');
    // More than one colon: a bare IPv6 literal, which carries no port.
    if (colon == std::string::npos || hostname.find(':', colon + 1) != std::string::npos)
        return hostname;
    return hostname.substr(0, colon);
}

int smb_list_directory(
    const char* strippedPath, std::vector<std::string>& entries, std::vector<std::string>& workgroups)
{
    // Cleared before anything can fail, so an error leaves no names from the last folder.
    entries.clear();
    auto address = smb_address(strippedPath, SMB_LIST_ADDRESS_SIZE);
    if (!address)
        return ENAMETOOLONG;
    // Held until the return, so no other request that takes this lock gets between opening and
    // closing the folder.
    auto lock = smb_context_lock();
    if (int error = prepare_context())
        return error;
    int dir = smb_client().opendir(address->c_str());
    // EIO stands in when errno is 0, since returning 0 would report success.
    if (dir < 0)
        return errno ? errno : EIO;
    // A failed read ends the listing like its end does.
    smb_collect_entries(
        [dir]() -> std::optional<SmbEntry> {
            // The entry lies in the library's memory, which the next read may overwrite, so its
            // type and name are copied out at once.
            const smbc_dirent* entry = smb_client().readdir(static_cast<unsigned>(dir));
            if (!entry)
                return std::nullopt;
            return SmbEntry { entry->smbc_type, entry->name };
        },
        entries, workgroups);
    smb_client().closedir(dir);
    return 0;
}

// The address goes to the library as it is, so it must already be escaped. isFolder is written
// only on success; the caller's value survives an error.
int smb_stat_entry(const std::string& address, bool* isFolder)
{
    if (address.size() + 1 > SMB_STATUS_ADDRESS_SIZE)
        return ENAMETOOLONG;
    auto lock = smb_context_lock();
    if (int error = prepare_context())
        return error;
    struct stat st { };
    if (smb_client().stat(address.c_str(), &st) != 0)
        return errno ? errno : EIO;
    *isFolder = S_ISDIR(st.st_mode);
    return 0;
}

void smb_set_request_timeout(int milliseconds)
{
    // Stored without the context lock, so the caller does not wait for a running listing.
    request_timeout_ms = milliseconds;
}
