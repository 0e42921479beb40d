#pragma once
// What the DIDL-Lite reader must hold for any Browse answer a device on the network sends: the
// fuzz target traps when it does not, and the test suite replays the corpus through the same
// check.
//
// Input: the answer's bytes.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "network/upnp/DidlLite.h"

namespace netfuzz {

inline bool sameObject(const upnp::MediaObject& a, const upnp::MediaObject& b)
{
    auto sameResources = [](const upnp::MediaResource& x, const upnp::MediaResource& y) {
        return x.uri == y.uri && x.protocolInfo == y.protocolInfo && x.durationSeconds == y.durationSeconds
            && x.size == y.size;
    };
    auto sameArt
        = [](const upnp::AlbumArt& x, const upnp::AlbumArt& y) { return x.uri == y.uri && x.profile == y.profile; };
    return a.objectID == b.objectID && a.parentID == b.parentID && a.title == b.title && a.className == b.className
        && a.creator == b.creator && a.date == b.date && a.isContainer == b.isContainer
        && std::equal(a.resources.begin(), a.resources.end(), b.resources.begin(), b.resources.end(), sameResources)
        && std::equal(a.albumArts.begin(), a.albumArts.end(), b.albumArts.begin(), b.albumArts.end(), sameArt);
}

// Every object kept is within the bounds, named by one safe path component, links only to
// acceptable addresses, and its own document (what a renderer is sent), when it has one, reads
// back as itself.
inline bool didlIsSound(const uint8_t* data, size_t size)
{
    const std::string_view xml(reinterpret_cast<const char*>(data), size);
    std::optional<std::vector<upnp::MediaObject>> objects = upnp::parseDidlLite(xml);
    if (!objects)
        return true;
    if (objects->size() > upnp::kMaxObjectsPerAnswer)
        return false;
    for (const upnp::MediaObject& object : *objects) {
        if (object.objectID.empty() || object.resources.size() > upnp::kMaxResourcesPerObject
            || object.albumArts.size() > upnp::kMaxAlbumArtPerObject || upnp::safeName(object.title) != object.title)
            return false;
        for (const upnp::MediaResource& resource : object.resources)
            if (!upnp::isAcceptableUrl(resource.uri))
                return false;
        for (const upnp::AlbumArt& art : object.albumArts)
            if (!upnp::isAcceptableUrl(art.uri))
                return false;
        // An object whose document could not be written well-formed goes without one.
        if (object.didl.empty())
            continue;
        std::optional<std::vector<upnp::MediaObject>> alone = upnp::parseDidlLite(object.didl, false);
        if (!alone || alone->size() != 1 || !sameObject(alone->front(), object))
            return false;
    }
    return true;
}

} // namespace netfuzz
