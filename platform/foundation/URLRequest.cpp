/*
 * Keeps a request's header fields well formed. Both setters put name and value through one check
 * before touching the map, whose case-blind order makes "Accept" and "accept" one entry.
 */
#include "platform/foundation/URLRequest.h"

#include "platform/foundation/AsciiCase.h"
#include "platform/foundation/SystemLog.h"

#include <algorithm>

namespace foundation {

namespace {

bool validHeaderPart(const std::string& s)
{
    return std::none_of(s.begin(), s.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

bool validField(const std::string& value, const std::string& field)
{
    if (!field.empty() && field.find(':') == std::string::npos && validHeaderPart(field) && validHeaderPart(value))
        return true;
    // Only the name is logged, never the value, and a name holding a line break or NUL is replaced
    // so that it cannot break up the log.
    NSLog("URLRequest: refused the header field \"%s\": its name or value holds a line break or colon",
        validHeaderPart(field) ? field.c_str() : "(unprintable)");
    return false;
}

} // namespace

bool HeaderNameLess::operator()(const std::string& a, const std::string& b) const
{
    return compareIgnoringASCIICase(a, b) < 0;
}

URLRequest::URLRequest(std::string url, double timeoutInterval)
    : url_(std::move(url))
    , timeout_(timeoutInterval)
{
}

void URLRequest::setValueForHTTPHeaderField(const std::string& value, const std::string& field)
{
    if (validField(value, field))
        headers_[field] = value;
}

// A second value joins the first after a comma: "a" and then "b" leave "a,b". The entry keeps the
// spelling of the name it was first stored under.
void URLRequest::addValueForHTTPHeaderField(const std::string& value, const std::string& field)
{
    if (!validField(value, field))
        return;
    auto it = headers_.find(field);
    if (it == headers_.end())
        headers_[field] = value;
    else
        it->second += "," + value;
}

std::string URLRequest::valueForHTTPHeaderField(const std::string& field) const
{
    auto it = headers_.find(field);
    return it == headers_.end() ? std::string() : it->second;
}

} // namespace foundation
