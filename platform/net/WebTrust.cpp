/*
 * Checks a server's certificate chain against the authority file configured for URL loading, and
 * answers false whenever no verdict can be reached, be it for want of a file or because the file
 * cannot be loaded.
 */
#include "platform/net/WebTrust.h"

#include "platform/foundation/SystemLog.h"
#include "platform/foundation/URLConnection.h"

#include <gio/gio.h>

namespace net {

namespace {

constexpr guint16 kHTTPSPort = 443;

} // namespace

bool isTrustedByConfiguredAuthority(GTlsCertificate* certificate, const std::string& url)
{
    const std::string file = foundation::URLConnection::certificateAuthorityFile();
    if (file.empty())
        return false;
    GError* error = nullptr;
    GTlsDatabase* authorities = g_tls_file_database_new(file.c_str(), &error);
    if (!authorities) {
        foundation::NSLog("WebView: the certificate authority file is unusable: %s", error->message);
        g_error_free(error);
        return false;
    }
    GSocketConnectable* identity = g_network_address_parse_uri(url.c_str(), kHTTPSPort, nullptr);
    const GTlsCertificateFlags problems = g_tls_database_verify_chain(authorities, certificate,
        G_TLS_DATABASE_PURPOSE_AUTHENTICATE_SERVER, identity, nullptr, G_TLS_DATABASE_VERIFY_NONE, nullptr, nullptr);
    if (identity)
        g_object_unref(identity);
    g_object_unref(authorities);
    // Both conditions count: without an identity the chain is checked against no host name, so a
    // certificate issued for another server would pass.
    return identity && problems == 0;
}

} // namespace net
