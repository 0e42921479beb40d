/*
 * Turns a device description, XML received from the network, into a UPnPDevice and looks up
 * services in it. fromDescription parses the document, reads its fields through child and text,
 * then settles the base address and passes it to collectServices, which appends to one list shared
 * by the whole device tree. Service addresses go through upnp_resolve_url, so one that cannot be
 * resolved or accepted ends up empty.
 */
#include "network/upnp/UPnPDevice.h"

#include "network/upnp/DidlLite.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <upnp/upnp.h>
#include <upnp/upnptools.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Services kept from one description; a device offers a handful.
constexpr size_t kMaxServices = 64;

// Frees the whole tree on every return path; node pointers taken from it die with it.
struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

// The type is tested first because a child list also holds text and comment nodes.
bool named(const xmlNode* node, const char* name)
{
    return node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// A null node gives null, so lookups can be chained without a check at each step.
const xmlNode* child(const xmlNode* node, const char* name)
{
    for (const xmlNode* c = node ? node->children : nullptr; c; c = c->next)
        if (named(c, name))
            return c;
    return nullptr;
}

std::string text(const xmlNode* node)
{
    if (!node)
        return {};
    // libxml2 returns a copy that the caller owns, hence the xmlFree once it is in a std::string.
    xmlChar* value = xmlNodeGetContent(node);
    if (!value)
        return {};
    std::string result(reinterpret_cast<const char*>(value));
    xmlFree(value);
    size_t first = result.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return result.substr(first, result.find_last_not_of(" \t\r\n") - first + 1);
}

// Services of the device and of its embedded devices, depth first.
void collectServices(const xmlNode* device, const std::string& base, std::vector<UPnPService>& services, int depth)
{
    // The outermost device has depth 0, so five levels are read; the limit bounds the recursion on
    // a deeply nested document.
    if (!device || depth > 4)
        return;
    if (const xmlNode* list = child(device, "serviceList")) {
        // The cap counts the shared list, so embedded devices get only what the outer ones left.
        for (const xmlNode* s = list->children; s && services.size() < kMaxServices; s = s->next) {
            if (!named(s, "service"))
                continue;
            UPnPService service;
            service.serviceType = text(child(s, "serviceType"));
            service.serviceId = text(child(s, "serviceId"));
            service.controlURL = upnp_resolve_url(base, text(child(s, "controlURL")));
            service.eventSubURL = upnp_resolve_url(base, text(child(s, "eventSubURL")));
            // A service needs a type and a usable control address; an empty eventSubURL is kept.
            if (!service.serviceType.empty() && !service.controlURL.empty())
                services.push_back(std::move(service));
        }
    }
    if (const xmlNode* list = child(device, "deviceList"))
        for (const xmlNode* d = list->children; d; d = d->next)
            if (named(d, "device"))
                collectServices(d, base, services, depth + 1);
}

} // namespace

std::string upnp_resolve_url(const std::string& base, const std::string& relative)
{
    if (relative.empty())
        return {};
    char* absolute = nullptr;
    if (UpnpResolveURL2(base.c_str(), relative.c_str(), &absolute) != UPNP_E_SUCCESS || !absolute)
        return {};
    std::string result(absolute);
    std::free(absolute);
    return upnp::isAcceptableUrl(result) ? result : std::string();
}

std::optional<UPnPDevice> UPnPDevice::fromDescription(std::string_view xml, const std::string& location)
{
    // xmlReadMemory takes the size as an int, so a larger document would be cut by the cast.
    if (xml.size() > INT_MAX)
        return std::nullopt;
    std::unique_ptr<xmlDoc, DocFree> doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "device.xml", nullptr,
        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    // A document with a DOCTYPE is refused, so no entity it declares can be expanded when text is
    // read.
    if (!doc || doc->intSubset)
        return std::nullopt;
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root || !named(root, "root"))
        return std::nullopt;
    // May be null; text then yields "" and the UDN check below ends the parse.
    const xmlNode* device = child(root, "device");
    UPnPDevice result;
    result.uuid_ = text(child(device, "UDN"));
    if (result.uuid_.empty())
        return std::nullopt;
    result.friendlyName_ = upnp::safeName(text(child(device, "friendlyName")));
    result.deviceType_ = text(child(device, "deviceType"));
    result.location_ = location;
    std::string base = text(child(root, "URLBase"));
    if (base.empty() || !upnp::isAcceptableUrl(base))
        base = location;
    collectServices(device, base, result.services_, 0);
    return result;
}

const UPnPService* UPnPDevice::findServiceByType(std::string_view type) const
{
    bool anyVersion = type.size() >= 2 && type.substr(type.size() - 2) == ":*";
    // Only the star is cut: "a:b:*" becomes "a:b:", which matches "a:b:1" and "a:b:2" but not
    // "a:bc:1".
    std::string_view prefix = anyVersion ? type.substr(0, type.size() - 1) : type;
    for (const auto& service : services_) {
        std::string_view have = service.serviceType;
        if (anyVersion ? have.rfind(prefix, 0) == 0 : have == type)
            return &service;
    }
    return nullptr;
}
