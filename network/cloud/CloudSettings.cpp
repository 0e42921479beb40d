/*
 * Answers the cloud clients' questions about addresses and credentials by joining compile-time
 * macros with values from the user defaults. The endpoint lookups share one switch, which pairs a
 * defaults key with a built-in address, so a new endpoint needs its case there. The defaults are
 * read again on each call and nothing is cached, so a changed address counts from the next call to
 * url().
 */
#include "network/cloud/CloudSettings.h"

#include "network/cloud/CloudBuildSettings.h"
#include "platform/foundation/URLConnection.h"
#include "platform/foundation/UserDefaults.h"

namespace CloudSettings {

namespace {

struct Endpoint {
    const char* key;
    const char* built;
};

Endpoint endpointOf(CloudEndpoint endpoint)
{
    switch (endpoint) {
    case CloudEndpoint::dropboxAuthorize:
        return { "DropboxAuthorizeURL", ZV_DROPBOX_AUTHORIZE_URL };
    case CloudEndpoint::dropboxAPI:
        return { "DropboxAPIURL", ZV_DROPBOX_API_URL };
    case CloudEndpoint::dropboxContent:
        return { "DropboxContentURL", ZV_DROPBOX_CONTENT_URL };
    case CloudEndpoint::boxAuthorize:
        return { "BoxAuthorizeURL", ZV_BOX_AUTHORIZE_URL };
    case CloudEndpoint::boxAPI:
        return { "BoxAPIURL", ZV_BOX_API_URL };
    case CloudEndpoint::googleDocs:
        return { "GoogleDocsURL", ZV_GOOGLE_DOCS_URL };
    case CloudEndpoint::fourShared:
        return { "FourSharedURL", ZV_FOURSHARED_URL };
    }
    // Reached only by a value outside the enumerators. The strings are empty rather than null
    // because url() turns them into std::string.
    return { "", "" };
}

} // namespace

const char* defaultsKey(CloudEndpoint endpoint)
{
    return endpointOf(endpoint).key;
}

std::string url(CloudEndpoint endpoint)
{
    Endpoint e = endpointOf(endpoint);
    std::string configured = foundation::UserDefaults::standardUserDefaults().stringForKey(e.key);
    // An empty default counts as unset, so clearing the setting brings the built-in address back.
    return configured.empty() ? e.built : configured;
}

const char* dropboxAppKey()
{
    return ZV_DROPBOX_APP_KEY;
}

const char* dropboxAppSecret()
{
    return ZV_DROPBOX_APP_SECRET;
}

const char* dropboxRoot()
{
    return "dropbox";
}

const char* boxClientId()
{
    return ZV_BOX_CLIENT_ID;
}

const char* boxClientSecret()
{
    return ZV_BOX_CLIENT_SECRET;
}

const char* boxRedirectURI()
{
    return ZV_BOX_REDIRECT_URI;
}

void applyCertificateAuthority()
{
    std::string file = foundation::UserDefaults::standardUserDefaults().stringForKey(kCertificateAuthorityKey);
    // With no file configured the setter is not called, and whatever authority was in force stays.
    if (!file.empty())
        foundation::URLConnection::setCertificateAuthorityFile(file);
}

} // namespace CloudSettings
