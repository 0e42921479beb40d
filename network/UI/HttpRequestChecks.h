#pragma once
// The checks an upload-server request passes before it is served: the Host it names (a page
// of another site that rebinds its name to this device must not read files), the Origin of a
// post (another site must not upload through the user's browser), and the byte range it asks
// for.

#include <cstdint>
#include <string>
#include <vector>

namespace httpchecks {

// Whether `host` (a Host header: name or address, with an optional port) names this server:
// the address the client reached (`localAddress`, IPv6 without brackets) or one of `names`,
// with `port` or no port; "localhost" too when the client came over loopback.
bool hostNamesServer(
    const std::string& host, const std::string& localAddress, uint16_t port, const std::vector<std::string>& names);

// Whether a request that stores files may come from `origin` (its Origin header, empty when it
// has none) sent to `host`: a browser names the page that posts, which must be this server's.
bool originMayPost(const std::string& origin, const std::string& host);

enum class RangeKind {
    Whole, // no usable Range: the whole file with 200
    Partial, // one range: 206 with Content-Range
    Unsatisfiable, // the range starts past the end: 416
};
struct ByteRange {
    RangeKind kind = RangeKind::Whole;
    uint64_t first = 0;
    uint64_t last = 0; // inclusive
};

// The part of a file of `size` bytes that a Range header asks for. Only one range is served:
// a request for several gets the whole file once, as does any header not understood.
ByteRange rangeOfRequest(const std::string& range, uint64_t size);

} // namespace httpchecks
