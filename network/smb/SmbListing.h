#pragma once
// What the share browser asks of the SMB client library: folder listings in display order,
// status requests, and the paths and addresses they take. A browser path is "/" + host name
// [+ "/" + component ...]; its address is "smb:/" + the path with a leading remembered
// workgroup removed. Every library call goes through the one shared client context and its lock.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Entry types of the client library's directory reading.
enum SmbEntryType : unsigned {
    SMB_ENTRY_WORKGROUP = 1,
    SMB_ENTRY_SERVER = 2,
    SMB_ENTRY_FILE_SHARE = 3,
    SMB_ENTRY_PRINTER_SHARE = 4,
    SMB_ENTRY_COMMS_SHARE = 5,
    SMB_ENTRY_IPC_SHARE = 6,
    SMB_ENTRY_DIR = 7,
    SMB_ENTRY_FILE = 8,
    SMB_ENTRY_LINK = 9,
};

// Address bounds (NUL included): a folder listing, and the status request of one entry.
// Longer addresses are refused, never cut into another one.
constexpr std::size_t SMB_LIST_ADDRESS_SIZE = 1024;
constexpr std::size_t SMB_STATUS_ADDRESS_SIZE = 256;
// User name and password handed to the authentication callback (NUL included).
constexpr std::size_t SMB_CREDENTIAL_SIZE = 128;

struct SmbEntry {
    unsigned type = 0;
    std::string name;
};

// Whether a name that a server sent can stand as one path component: not empty, not "." or
// "..", and free of separators and control characters.
bool smb_is_single_component(const std::string& name);

// Orders one directory reading for display. `next` gives the entries in the server's order and
// nothing at the end. Folders come first, then everything else, each in the server's order;
// names holding "$" or starting with "." are not shown, nor names that are not one component;
// a second ".." ends the reading. Workgroups met (shown or not) move to the end of `workgroups`.
void smb_collect_entries(const std::function<std::optional<SmbEntry>()>& next, std::vector<std::string>& entries,
    std::vector<std::string>& workgroups);

// The path without a leading remembered workgroup (the last remembered tried first); only a
// whole component is removed, and never the whole path.
std::string smb_strip_workgroup(const std::string& path, const std::vector<std::string>& workgroups);

// "smb:/" + `strippedPath`, with the characters that the client library would read as escapes
// or options written as escapes; nothing when it does not fit `size` bytes with its NUL.
std::optional<std::string> smb_address(const std::string& strippedPath, std::size_t size);

// The path one folder up ("/" above "/nas").
std::string smb_parent_path(const std::string& path);
// `folder` + "/" + `name`, without a doubled separator when the folder is "/".
std::string smb_child_path(const std::string& folder, const std::string& name);

// The server that the library names to the authentication callback for a host name as typed:
// without a port ("nas:4450" -> "nas") or the brackets of an IPv6 literal.
std::string smb_server_of_host(const std::string& hostname);

// Lists the folder at `strippedPath` into `entries` (replaced) and `workgroups` (updated):
// 0, or the error number of the failed open (ENAMETOOLONG for an address that does not fit).
int smb_list_directory(
    const char* strippedPath, std::vector<std::string>& entries, std::vector<std::string>& workgroups);

// Whether the entry at `address` is a folder: 0 and `*isFolder`, or an error number.
int smb_stat_entry(const std::string& address, bool* isFolder);

// How long one request may wait for a server that does not answer. The library's own default
// stands until this is called; it takes effect once the context exists.
void smb_set_request_timeout(int milliseconds);
