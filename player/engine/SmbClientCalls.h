#pragma once
// libsmbclient is opened on first use instead of being linked: most sessions never reach a share,
// and the library brings some eighty others into the process.

#include <libsmbclient.h>

#include <string>

struct SmbClientCalls {
    decltype(&::smbc_init) init;
    decltype(&::smbc_set_context) set_context;
    decltype(&::smbc_setTimeout) setTimeout;
    decltype(&::smbc_opendir) opendir;
    decltype(&::smbc_readdir) readdir;
    decltype(&::smbc_closedir) closedir;
    decltype(&::smbc_stat) stat;
    decltype(&::smbc_open) open;
    decltype(&::smbc_read) read;
    decltype(&::smbc_lseek) lseek;
    decltype(&::smbc_close) close;
};

// The calls, the library opened on first use; null, with the reason in `error`, when it cannot be.
const SmbClientCalls* smb_client_load(std::string* error);

// The calls, once smb_context_init() has succeeded (which loads them).
const SmbClientCalls& smb_client();
