/*
 * Builds and takes apart URL text for the cloud clients, and compares origins before a secret is
 * sent. Origins are parsed by libcurl, while escaping, query lookup and joining work directly on
 * the bytes. Escaping and unescaping are not exact mirrors: a space is written as %20, but both
 * %20 and a plus sign are read as a space.
 */
#include "network/cloud/CloudURL.h"

#include "platform/foundation/AsciiCase.h"
#include "platform/foundation/StringEncoding.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>

namespace {

// Scheme and host are stored in lower case, so plain string comparison is enough.
struct Origin {
    std::string scheme, host, port;
};

// Scheme, host and port (the scheme's default when none is written); nothing for what does
// not parse as an absolute URL.
std::optional<Origin> originOf(const std::string& url)
{
    CURLU* handle = curl_url();
    if (!handle)
        return std::nullopt;
    std::optional<Origin> origin;
    // The flag lets schemes libcurl cannot transfer parse too; refusing them is left to the
    // caller's https check.
    if (curl_url_set(handle, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
        // Null from the start, because a failed get ends the chain and the pointers not reached
        // are still passed to curl_free.
        char *scheme = nullptr, *host = nullptr, *port = nullptr;
        // With the default-port flag, an https address without a port yields 443 and so equals one
        // that writes 443. A scheme without a known default and no written port gives no origin.
        if (curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK
            && curl_url_get(handle, CURLUPART_HOST, &host, 0) == CURLUE_OK
            && curl_url_get(handle, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
            origin = Origin { foundation::asciiLowercase(scheme), foundation::asciiLowercase(host), port };
        }
        curl_free(scheme);
        curl_free(host);
        curl_free(port);
    }
    curl_url_cleanup(handle);
    return origin;
}

// Decodes percent escapes and plus signs: "%41+b" becomes "A b". An incomplete escape, such as the
// end of "100%" or "%4", is copied as it stands.
std::string unescape(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The bound keeps both digits inside the text; for "%41" at index 0 it tests 2 < 3.
        int high = i + 2 < text.size() ? foundation::hexDigitValue(text[i + 1]) : -1;
        int low = high >= 0 ? foundation::hexDigitValue(text[i + 2]) : -1;
        if (text[i] == '%' && low >= 0) {
            out.push_back(static_cast<char>(high * 16 + low));
            // Together with the loop's own step this passes all three characters of the escape.
            i += 2;
        } else if (text[i] == '+') {
            out.push_back(' ');
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

} // namespace

bool cloud_may_carry_secret(const std::string& url, const std::string& serviceBase)
{
    auto target = originOf(url);
    auto service = originOf(serviceBase);
    // An address that does not parse has no origin and gives false, so doubt means the secret
    // stays here.
    return target && service && target->scheme == "https" && service->scheme == "https" && target->host == service->host
        && target->port == service->port;
}

std::string cloud_escape_component(const std::string& text)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    // Unsigned, since a negative char would be invalid for isalnum and would index outside the
    // digit table. The byte 0xC3 takes digits 12 and 3 and becomes "%C3".
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

std::string cloud_form_body(const std::vector<std::pair<std::string, std::string>>& fields)
{
    std::string body;
    for (const auto& [name, value] : fields) {
        if (!body.empty())
            body += '&';
        body += cloud_escape_component(name) + '=' + cloud_escape_component(value);
    }
    return body;
}

std::optional<std::string> cloud_query_value(const std::string& url, const std::string& name)
{
    auto question = url.find('?');
    if (question == std::string::npos)
        return std::nullopt;
    // The fragment is cut off: with '?' at 1 and '#' at 5 the length is 3. Without a '#' the count
    // is huge and substr stops at the end of the text.
    std::string query = url.substr(question + 1, url.find('#', question) - question - 1);
    std::size_t at = 0;
    // The last pair ends at query.size(), which moves the position one past it and ends the loop.
    while (at <= query.size()) {
        std::size_t end = query.find('&', at);
        if (end == std::string::npos)
            end = query.size();
        std::string pair = query.substr(at, end - at);
        std::size_t equals = pair.find('=');
        // Names are compared after decoding and the first match wins. A name without "=" gives an
        // empty string, which differs from the nothing of an absent name.
        if (unescape(pair.substr(0, equals)) == name)
            return equals == std::string::npos ? std::string() : unescape(pair.substr(equals + 1));
        at = end + 1;
    }
    return std::nullopt;
}

std::string cloud_join(const std::string& base, const std::string& path)
{
    std::string left = base;
    while (!left.empty() && left.back() == '/')
        left.pop_back();
    // An empty path also gets its slash, so "a//" joined with "" gives "a/".
    std::string right = path;
    if (right.empty() || right.front() != '/')
        right.insert(right.begin(), '/');
    return left + right;
}
