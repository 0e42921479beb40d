#pragma once
// Whether a server certificate the engine refused is vouched for by the certificate authorities
// configured for URL loading (a private server's own authority), so the web view trusts what
// the rest of the application trusts.

#include <string>

typedef struct _GTlsCertificate GTlsCertificate;

namespace net {

bool isTrustedByConfiguredAuthority(GTlsCertificate* certificate, const std::string& url);

} // namespace net
