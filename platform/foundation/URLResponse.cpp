/*
 * Turns the parsed head of a reply into the values a delegate asks for. The constructor settles
 * the status text and the expected length once, and the getters then read what it stored. Lookups
 * share the request's case-blind header map, so the spelling a server chose does not matter.
 */
#include "platform/foundation/URLResponse.h"

#include <charconv>

namespace foundation {

namespace {

// A Content-Length made of digits only; anything else announces no length.
int64_t parseContentLength(const std::string& text)
{
    if (text.empty())
        return -1;
    int64_t value = -1;
    // from_chars skips no blanks and takes no plus sign, but it does take a minus, hence the test
    // for a negative value. "12 " stops before the blank and "12x" before the x, so the end test
    // refuses both; a number beyond int64_t comes back as an error.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0)
        return -1;
    return value;
}

} // namespace

// The lookups in the body read headers_, not the parameter, which has been moved from by then. An
// empty reason phrase is replaced by the standard text, so statusText() is never empty.
HTTPURLResponse::HTTPURLResponse(std::string url, int statusCode, std::string reasonPhrase, HTTPHeaderFields headers)
    : url_(std::move(url))
    , statusCode_(statusCode)
    , statusText_(reasonPhrase.empty() ? localizedStringForStatusCode(statusCode) : std::move(reasonPhrase))
    , headers_(std::move(headers))
{
    // A chunked body's length is only known at its end.
    if (valueForHTTPHeaderField("Transfer-Encoding").empty())
        expectedContentLength_ = parseContentLength(valueForHTTPHeaderField("Content-Length"));
}

std::string HTTPURLResponse::valueForHTTPHeaderField(const std::string& field) const
{
    auto it = headers_.find(field);
    return it == headers_.end() ? std::string() : it->second;
}

std::string HTTPURLResponse::localizedStringForStatusCode(int statusCode)
{
    switch (statusCode) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 202:
        return "Accepted";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 410:
        return "Gone";
    case 416:
        return "Range Not Satisfiable";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        return "Unknown";
    }
}

} // namespace foundation
