#pragma once
// The error a URL connection fails with: a domain, a code and a description for people.

#include <string>

namespace foundation {

// The domain of the URL-loading errors below.
inline constexpr const char* URLErrorDomain = "NSURLErrorDomain";

enum URLErrorCode {
    URLErrorUnknown = -1,
    URLErrorCancelled = -999,
    URLErrorBadURL = -1000,
    URLErrorTimedOut = -1001,
    URLErrorUnsupportedURL = -1002,
    URLErrorCannotFindHost = -1003,
    URLErrorCannotConnectToHost = -1004,
    URLErrorNetworkConnectionLost = -1005,
    URLErrorHTTPTooManyRedirects = -1007,
    URLErrorUserCancelledAuthentication = -1012,
    URLErrorSecureConnectionFailed = -1200,
    URLErrorServerCertificateUntrusted = -1202,
};

struct URLError {
    std::string domain;
    int code = 0;
    std::string description;
};

} // namespace foundation
