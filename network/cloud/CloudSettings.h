#pragma once
// What the cloud clients are built with and where they connect. The application credentials
// and the service addresses are settings of the build; each address can be replaced through
// the user defaults (a private server, a local test server). A private certificate authority
// for those servers is trusted through the default "CertificateAuthorityFile" (a PEM file),
// never by switching verification off.

#include <string>

enum class CloudEndpoint {
    dropboxAuthorize, // the page where the user allows access
    dropboxAPI, // listings and tokens
    dropboxContent, // file contents
    boxAuthorize,
    boxAPI, // listings, downloads and tokens
    googleDocs, // the documents feed and its contents
    fourShared, // the SOAP endpoint's host
};

namespace CloudSettings {

// The endpoint's base address: the user default of its key when set, else the build's.
std::string url(CloudEndpoint endpoint);
// The user-defaults key that replaces the endpoint's address.
const char* defaultsKey(CloudEndpoint endpoint);

const char* dropboxAppKey();
const char* dropboxAppSecret();
// The session root: the whole account rather than an application folder.
const char* dropboxRoot();
const char* boxClientId();
const char* boxClientSecret();
const char* boxRedirectURI();

constexpr const char* kCertificateAuthorityKey = "CertificateAuthorityFile";
// Hands the configured authority file (if any) to the URL connections.
void applyCertificateAuthority();

} // namespace CloudSettings
