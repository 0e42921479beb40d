#pragma once
// The head of an HTTP reply as a URL connection hands it to its delegate.

#include "platform/foundation/URLRequest.h"

#include <cstdint>
#include <string>

namespace foundation {

class HTTPURLResponse {
public:
    HTTPURLResponse() = default;
    HTTPURLResponse(std::string url, int statusCode, std::string reasonPhrase, HTTPHeaderFields headers);

    // The URL that answered (after redirects).
    const std::string& URL() const { return url_; }
    int statusCode() const { return statusCode_; }
    // The reply's Content-Length; -1 when it announced none.
    int64_t expectedContentLength() const { return expectedContentLength_; }
    // The server's reason phrase, or the standard text for the status when it sent none.
    const std::string& statusText() const { return statusText_; }
    const HTTPHeaderFields& allHeaderFields() const { return headers_; }
    // Empty when the field is absent; names compare without regard to letter case.
    std::string valueForHTTPHeaderField(const std::string& field) const;

    // The standard text of a status ("Not Found"); "Unknown" for a status it does not know.
    static std::string localizedStringForStatusCode(int statusCode);

private:
    std::string url_;
    int statusCode_ = 0;
    int64_t expectedContentLength_ = -1;
    std::string statusText_;
    HTTPHeaderFields headers_;
};

} // namespace foundation
