/*
 * Reads the XML of a Browse answer into MediaObject values and, when asked, gives each object a
 * DIDL-Lite document of its own. parseDidlLite builds a libxml2 tree, walks the root's direct
 * children and lets readObject fill one object per item or container. On the way titles go through
 * safeName, addresses through isAcceptableUrl and durations through parseDuration. Text is copied
 * out of the tree, which is freed when the call ends, and no state is kept between calls.
 */
#include "network/upnp/DidlLite.h"

#include "platform/foundation/AsciiCase.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <charconv>
#include <climits>
#include <cstring>
#include <memory>

namespace upnp {

namespace {

// Declared on the root that serialise builds. Reading never compares them, because elements are
// matched by local name alone.
constexpr const char* kDidlNamespace = "urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/";
constexpr const char* kDcNamespace = "http://purl.org/dc/elements/1.1/";
constexpr const char* kUpnpNamespace = "urn:schemas-upnp-org:metadata-1-0/upnp/";
constexpr const char* kDlnaNamespace = "urn:schemas-dlna-org:metadata-1-0/";

// Frees the whole tree, so node pointers taken from a document must not outlive its DocPtr.
struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

// A name without its prefix. A prefix the server never declared stays in the name libxml2
// gives, and the copy sent to a renderer declares the usual ones: both must read alike.
const char* localPart(const xmlChar* name)
{
    const char* text = reinterpret_cast<const char*>(name);
    // "dc:title" gives "title". The result points into the node's own string, so it lives no
    // longer than the tree.
    const char* colon = std::strrchr(text, ':');
    return colon ? colon + 1 : text;
}

bool named(const xmlNode* node, const char* name)
{
    // The type is tested first because other nodes carry no element name; a CDATA node's name is
    // null and would break strcmp.
    return node->type == XML_ELEMENT_NODE && std::strcmp(localPart(node->name), name) == 0;
}

std::string content(const xmlNode* node)
{
    // libxml2 allocates this text, with nested elements included, so it is copied and then
    // released with xmlFree.
    xmlChar* text = xmlNodeGetContent(node);
    if (!text)
        return {};
    std::string result(reinterpret_cast<const char*>(text));
    xmlFree(text);
    return result;
}

std::string attribute(const xmlNode* node, const char* name)
{
    // Attributes are matched by local name: servers differ in the prefix they give them.
    for (const xmlAttr* attr = node->properties; attr; attr = attr->next) {
        if (std::strcmp(localPart(attr->name), name) != 0)
            continue;
        xmlChar* value = xmlNodeListGetString(node->doc, attr->children, 1);
        // An empty attribute has no child nodes and gives null here, so it reads the same as an
        // absent one.
        if (!value)
            return {};
        std::string result(reinterpret_cast<const char*>(value));
        xmlFree(value);
        return result;
    }
    return {};
}

int64_t parseSize(std::string_view text)
{
    int64_t value = -1;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be one number: "1234" gives 1234, while "", "12 kB", "-5" and a value
    // beyond 64 bits give -1.
    if (error != std::errc() || end != text.data() + text.size() || value < 0)
        return -1;
    return value;
}

std::string trimmed(std::string text)
{
    const char* blanks = " \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// The object alone in a DIDL-Lite document of its own, as a renderer expects it.
std::string serialise(const xmlNode* object)
{
    DocPtr doc(xmlNewDoc(BAD_CAST "1.0"));
    xmlNode* root = xmlNewNode(nullptr, BAD_CAST "DIDL-Lite");
    xmlDocSetRootElement(doc.get(), root);
    // The null prefix makes this the default namespace, so the root is written as plain
    // "DIDL-Lite".
    xmlNs* didl = xmlNewNs(root, BAD_CAST kDidlNamespace, nullptr);
    xmlSetNs(root, didl);
    xmlNewNs(root, BAD_CAST kDcNamespace, BAD_CAST "dc");
    xmlNewNs(root, BAD_CAST kUpnpNamespace, BAD_CAST "upnp");
    xmlNewNs(root, BAD_CAST kDlnaNamespace, BAD_CAST "dlna");
    // A deep copy, because adding the node itself would move it out of the server's tree while
    // parseDidlLite is still walking its siblings.
    xmlNode* copy = xmlDocCopyNode(const_cast<xmlNode*>(object), doc.get(), 1);
    if (!copy)
        return {};
    xmlAddChild(root, copy);
    // Runs after the copy is attached: the search for a matching declaration climbs through the
    // parents, and so can reuse those on the new root.
    xmlReconciliateNs(doc.get(), copy);
    xmlBuffer* buffer = xmlBufferCreate();
    // Dumping the root instead of the document leaves out the XML declaration; format 0 adds no
    // white space.
    xmlNodeDump(buffer, doc.get(), root, 0, 0);
    std::string result(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    xmlBufferFree(buffer);
    // libxml2 writes namespace names unescaped, so a server's odd one ("<", "&") would make a
    // document the renderer cannot read: such an object is sent without one.
    DocPtr check(xmlReadMemory(result.data(), static_cast<int>(result.size()), "didl.xml", nullptr,
        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    return check ? result : std::string();
}

MediaObject readObject(const xmlNode* node, bool withDidl)
{
    MediaObject object;
    object.objectID = attribute(node, "id");
    object.parentID = attribute(node, "parentID");
    bool titleSeen = false;
    for (const xmlNode* child = node->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        // A flag and not an emptiness test: the first title counts even when it is blank, whereas
        // class, creator and date take the first one that has text.
        if (named(child, "title") && !titleSeen) {
            object.title = safeName(trimmed(content(child)));
            titleSeen = true;
        } else if (named(child, "class") && object.className.empty()) {
            object.className = trimmed(content(child));
        } else if (named(child, "creator") && object.creator.empty()) {
            object.creator = trimmed(content(child));
        } else if (named(child, "date") && object.date.empty()) {
            object.date = trimmed(content(child));
        } else if (named(child, "albumArtURI")) {
            std::string uri = trimmed(content(child));
            if (isAcceptableUrl(uri) && object.albumArts.size() < kMaxAlbumArtPerObject)
                object.albumArts.push_back({ uri, attribute(child, "profileID") });
        } else if (named(child, "res")) {
            std::string uri = trimmed(content(child));
            if (!isAcceptableUrl(uri) || object.resources.size() >= kMaxResourcesPerObject)
                continue;
            MediaResource resource;
            resource.uri = std::move(uri);
            resource.protocolInfo = attribute(child, "protocolInfo");
            resource.durationSeconds = parseDuration(attribute(child, "duration"));
            resource.size = parseSize(attribute(child, "size"));
            object.resources.push_back(std::move(resource));
        }
    }
    // The class outranks the element name: "object.container.album" is a folder and
    // "object.item.audioItem" is not, whichever element holds it. The element name decides only
    // when there is no class.
    if (!object.className.empty())
        object.isContainer = object.className.rfind("object.container", 0) == 0;
    else
        object.isContainer = named(node, "container");
    // Built from the server's node and not from the fields above, so it carries the title as sent
    // and every res element.
    if (withDidl)
        object.didl = serialise(node);
    return object;
}

} // namespace

std::optional<std::vector<MediaObject>> parseDidlLite(std::string_view xml, bool withDidl)
{
    // xmlReadMemory takes its length as an int, so a larger size would not survive the cast below.
    if (xml.size() > INT_MAX)
        return std::nullopt;
    // No network, no external entities, no DTD: a Browse answer needs none of them.
    DocPtr doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "didl.xml", nullptr,
        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    // intSubset is set once the document has a DOCTYPE, which refuses the whole answer.
    if (!doc || doc->intSubset)
        return std::nullopt;
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root || !named(root, "DIDL-Lite"))
        return std::nullopt;
    std::vector<MediaObject> objects;
    for (const xmlNode* node = root->children; node; node = node->next) {
        if (!named(node, "item") && !named(node, "container"))
            continue;
        // Tested before readObject, so dropped objects cost no serialising. Only kept objects
        // count towards the limit.
        if (objects.size() >= kMaxObjectsPerAnswer)
            break;
        MediaObject object = readObject(node, withDidl);
        if (object.objectID.empty())
            continue;
        objects.push_back(std::move(object));
    }
    // A readable document without objects gives an empty list, which callers can tell from
    // nullopt.
    return objects;
}

std::string safeName(std::string_view name)
{
    std::string result;
    result.reserve(name.size());
    for (char c : name) {
        unsigned char byte = static_cast<unsigned char>(c);
        // Compared as unsigned, since bytes of 0x80 and above may be negative as char and would be
        // replaced, ruining UTF-8 text. "AC/DC" becomes "AC_DC".
        result += (c == '/' || byte < 0x20 || byte == 0x7f) ? '_' : c;
    }
    if (result == "." || result == "..")
        result.insert(result.begin(), '_');
    if (result.size() > kMaxNameBytes) {
        // result[cut] is the first byte to go. With a three-byte character at 254 to 256, byte 255
        // is a continuation byte, so cut steps back to 254 and the whole character is dropped.
        size_t cut = kMaxNameBytes;
        // Back up to the first byte of a UTF-8 sequence.
        while (cut > 0 && (static_cast<unsigned char>(result[cut]) & 0xC0) == 0x80)
            --cut;
        result.resize(cut);
    }
    return result;
}

bool isAcceptableUrl(std::string_view url)
{
    if (url.size() > kMaxUrlBytes)
        return false;
    for (char c : url) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f)
            return false;
    }
    size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos)
        return false;
    const std::string scheme = foundation::asciiLowercase(url.substr(0, schemeEnd));
    if (scheme != "http" && scheme != "https")
        return false;
    std::string_view rest = url.substr(schemeEnd + 3);
    size_t hostEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, hostEnd);
    // User info in a server's address is no part of a media link.
    return !authority.empty() && authority.find('@') == std::string_view::npos && authority[0] != ':';
}

int64_t parseDuration(std::string_view text)
{
    // H+:MM:SS[.F+] or H+:MM:SS[.F0/F1]; the fraction is dropped.
    size_t firstColon = text.find(':');
    size_t secondColon = firstColon == std::string_view::npos ? firstColon : text.find(':', firstColon + 1);
    if (secondColon == std::string_view::npos)
        return -1;
    auto number = [](std::string_view part, int64_t max) -> int64_t {
        int64_t value = -1;
        auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (part.empty() || error != std::errc() || end != part.data() + part.size() || value < 0 || value > max)
            return -1;
        return value;
    };
    std::string_view secondsPart = text.substr(secondColon + 1);
    secondsPart = secondsPart.substr(0, secondsPart.find('.'));
    // The cap on hours keeps the sum far inside 64 bits. "0:03:25.500" gives 3 * 60 + 25 = 205,
    // and "1:02:03:04" fails because its seconds part is "03:04".
    int64_t hours = number(text.substr(0, firstColon), 10'000'000);
    int64_t minutes = number(text.substr(firstColon + 1, secondColon - firstColon - 1), 59);
    int64_t seconds = number(secondsPart, 59);
    if (hours < 0 || minutes < 0 || seconds < 0)
        return -1;
    return hours * 3600 + minutes * 60 + seconds;
}

} // namespace upnp
