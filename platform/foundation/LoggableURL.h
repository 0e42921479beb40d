#pragma once
// URLs and paths as they may be written to a log: without the query and fragment, and
// without whatever stands before an "@" in a segment (a user name and password), also in a
// URL nested inside another.

#include <string>

namespace foundation {

std::string loggableURL(const std::string& url);

// Only the scheme, host and port of a URL: for URLs whose path may carry a signature.
std::string loggableOrigin(const std::string& url);

} // namespace foundation
