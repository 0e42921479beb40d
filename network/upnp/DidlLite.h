#pragma once
// ContentDirectory answers: the DIDL-Lite objects of a Browse result, read with libxml2.
// Servers are outside input: names are made single path components, only http(s) resources
// are kept, and the number of objects, resources and pictures per answer is bounded.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace upnp {

// Objects kept from one answer; the rest of a larger answer is dropped.
constexpr size_t kMaxObjectsPerAnswer = 10000;
constexpr size_t kMaxResourcesPerObject = 32;
constexpr size_t kMaxAlbumArtPerObject = 16;
// A name longer than a file name can be is cut at a character boundary.
constexpr size_t kMaxNameBytes = 255;
constexpr size_t kMaxUrlBytes = 4096;

struct MediaResource {
    std::string uri;
    std::string protocolInfo;
    // -1 when the server gave none or an unreadable one.
    int64_t durationSeconds = -1;
    int64_t size = -1;
};

struct AlbumArt {
    std::string uri;
    std::string profile;
};

struct MediaObject {
    std::string objectID;
    std::string parentID;
    std::string title;
    std::string className;
    std::string creator;
    std::string date;
    bool isContainer = false;
    std::vector<AlbumArt> albumArts;
    std::vector<MediaResource> resources;
    // The object alone, as a DIDL-Lite document (when asked for).
    std::string didl;
};

// The objects of a DIDL-Lite document in document order; none when it is not DIDL-Lite or
// not well-formed. Objects without an ID are skipped. `withDidl` keeps each object's own
// document, which only a renderer needs.
std::optional<std::vector<MediaObject>> parseDidlLite(std::string_view xml, bool withDidl = true);

// A name as one path component: "/" and control characters become "_", "." and ".." get a
// leading "_", and it is cut to kMaxNameBytes at a UTF-8 boundary.
std::string safeName(std::string_view name);

// Whether a resource address may be handed on: http or https with a host, no blanks or
// control characters, at most kMaxUrlBytes.
bool isAcceptableUrl(std::string_view url);

// "H+:MM:SS" with an optional fraction, in whole seconds; -1 when unreadable.
int64_t parseDuration(std::string_view text);

} // namespace upnp
