/*
 * Decides from header text alone whether a request names this server, whether the page behind it
 * may post, and which bytes it wants. The functions keep no state. The origin check compares with
 * the Host as the client sent it, so its yes points to this server only once hostNamesServer has
 * accepted that same host.
 */
#include "network/UI/HttpRequestChecks.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <strings.h>

namespace httpchecks {

namespace {

bool equalNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::optional<uint64_t> number(const std::string& text)
{
    // Nineteen digits are the most that always fit: 9999999999999999999 is below the uint64_t
    // limit of 18446744073709551615, so the conversion cannot overflow and its result needs no
    // check.
    if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    uint64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

std::string trimmed(const std::string& text)
{
    // Text of blanks alone must return early, since substr throws when it starts at npos.
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

bool hostNamesServer(
    const std::string& host, const std::string& localAddress, uint16_t port, const std::vector<std::string>& names)
{
    std::string name;
    std::string portText;
    if (!host.empty() && host[0] == '[') {
        const size_t close = host.find(']');
        if (close == std::string::npos)
            return false;
        // "[::1]:8080" gives the name "::1" and the port text "8080"; the brackets go because
        // localAddress has none.
        name = host.substr(1, close - 1);
        const std::string rest = host.substr(close + 1);
        if (!rest.empty()) {
            if (rest[0] != ':')
                return false;
            portText = rest.substr(1);
        }
    } else {
        // An IPv6 address without brackets is cut at its first colon, so "::1" leaves an empty
        // name and is turned down.
        const size_t colon = host.find(':');
        name = host.substr(0, colon);
        if (colon != std::string::npos)
            portText = host.substr(colon + 1);
    }
    if (name.empty())
        return false;
    // Port text that is no number gives an empty optional, which differs from every port, so
    // "host:abc" fails; "host:" counts as having no port.
    if (!portText.empty() && number(portText) != port)
        return false;
    if (equalNoCase(name, localAddress))
        return true;
    const bool loopback = localAddress.rfind("127.", 0) == 0 || localAddress == "::1";
    if (loopback && equalNoCase(name, "localhost"))
        return true;
    return std::any_of(names.begin(), names.end(), [&](const std::string& own) { return equalNoCase(name, own); });
}

bool originMayPost(const std::string& origin, const std::string& host)
{
    if (origin.empty())
        return true;
    // Scheme and port must match too, so the origin "null" or an https page fails.
    return equalNoCase(origin, "http://" + host);
}

ByteRange rangeOfRequest(const std::string& range, uint64_t size)
{
    ByteRange whole;
    const std::string unit = "bytes=";
    if (range.size() <= unit.size() || strncasecmp(range.c_str(), unit.c_str(), unit.size()) != 0)
        return whole;
    const std::string spec = trimmed(range.substr(unit.size()));
    if (spec.find(',') != std::string::npos)
        return whole;
    const size_t dash = spec.find('-');
    if (dash == std::string::npos)
        return whole;
    const std::string firstText = trimmed(spec.substr(0, dash));
    const std::string lastText = trimmed(spec.substr(dash + 1));
    ByteRange answer;
    if (firstText.empty()) {
        // The last N bytes.
        std::optional<uint64_t> length = number(lastText);
        if (!length)
            return whole;
        if (*length == 0 || size == 0)
            return { RangeKind::Unsatisfiable, 0, 0 };
        // For 1000 bytes, "bytes=-300" gives 700 to 999; a longer length such as 5000 is cut to
        // the size, so the subtraction cannot wrap.
        answer.first = size - std::min(*length, size);
        answer.last = size - 1;
    } else {
        std::optional<uint64_t> first = number(firstText);
        std::optional<uint64_t> last = lastText.empty() ? std::optional<uint64_t>(UINT64_MAX) : number(lastText);
        if (!first || !last || *last < *first)
            return whole;
        // This also catches an empty file, so size - 1 below cannot wrap. An open range such as
        // "bytes=200-" of 1000 bytes ends at 999.
        if (*first >= size)
            return { RangeKind::Unsatisfiable, 0, 0 };
        answer.first = *first;
        answer.last = std::min(*last, size - 1);
    }
    answer.kind = RangeKind::Partial;
    return answer;
}

} // namespace httpchecks
