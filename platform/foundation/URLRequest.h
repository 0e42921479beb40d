#pragma once
// An HTTP request: URL, method, header fields, body and time-out, as a URL connection sends it.

#include "platform/foundation/Value.h"

#include <map>
#include <string>

namespace foundation {

// Header names compare without regard to letter case.
struct HeaderNameLess {
    bool operator()(const std::string& a, const std::string& b) const;
};
using HTTPHeaderFields = std::map<std::string, std::string, HeaderNameLess>;

class URLRequest {
public:
    static constexpr double kDefaultTimeoutInterval = 60;

    URLRequest() = default;
    explicit URLRequest(std::string url, double timeoutInterval = kDefaultTimeoutInterval);

    const std::string& URL() const { return url_; }
    void setURL(std::string url) { url_ = std::move(url); }
    // "GET" unless set.
    const std::string& HTTPMethod() const { return method_; }
    void setHTTPMethod(std::string method) { method_ = std::move(method); }
    const Data& HTTPBody() const { return body_; }
    void setHTTPBody(Data body) { body_ = std::move(body); }
    // Seconds a connection may take to connect, and to stay silent once connected.
    double timeoutInterval() const { return timeout_; }
    void setTimeoutInterval(double seconds) { timeout_ = seconds; }
    // Whether the connection follows redirects (the default). Off, a redirect is delivered as
    // the reply, Location and all: a request that carries a secret in its body does not send
    // it on to wherever a redirect points.
    bool followsRedirects() const { return followsRedirects_; }
    void setFollowsRedirects(bool follows) { followsRedirects_ = follows; }

    // A value holding a line break would smuggle a header of its own in: such a field is
    // refused with a log line and the request keeps what it had.
    void setValueForHTTPHeaderField(const std::string& value, const std::string& field);
    void addValueForHTTPHeaderField(const std::string& value, const std::string& field);
    // Empty when the field is absent.
    std::string valueForHTTPHeaderField(const std::string& field) const;
    const HTTPHeaderFields& allHTTPHeaderFields() const { return headers_; }

private:
    std::string url_;
    std::string method_ = "GET";
    Data body_;
    double timeout_ = kDefaultTimeoutInterval;
    bool followsRedirects_ = true;
    HTTPHeaderFields headers_;
};

} // namespace foundation
