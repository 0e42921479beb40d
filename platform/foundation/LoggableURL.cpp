/*
 * Shortens URLs for logging by plain text cuts; loggableOrigin() starts from the result of
 * loggableURL(), so an "@" part is gone before it looks for the host.
 */
#include "platform/foundation/LoggableURL.h"

namespace foundation {

std::string loggableURL(const std::string& url)
{
    std::string text = url.substr(0, url.find_first_of("?#"));
    for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@')) {
        const size_t slash = text.rfind('/', at);
        const size_t start = slash == std::string::npos ? 0 : slash + 1;
        // Each pass removes one "@", so the loop ends: "a:b@host/x" becomes "host/x".
        text.erase(start, at + 1 - start);
    }
    return text;
}

std::string loggableOrigin(const std::string& url)
{
    std::string text = loggableURL(url);
    const size_t scheme = text.find("://");
    const size_t host = scheme == std::string::npos ? 0 : scheme + 3;
    return text.substr(0, text.find('/', host));
}

} // namespace foundation
