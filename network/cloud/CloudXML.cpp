/*
 * Reads XML in two ways over one guarded libxml2 setup: as a tree to walk, or as events passed to
 * a handler. Both start in makeContext(), which sets the options and the DOCTYPE refusal, and both
 * accept the result only if the parser still calls it well-formed. The tree helpers take null
 * nodes and answer with an empty result, so lookups can be chained without a check at each step.
 */
#include "network/cloud/CloudXML.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <climits>

namespace cloudxml {

namespace {

// NOCDATA makes CDATA sections ordinary text in the tree; NOERROR and NOWARNING keep libxml2 from
// printing its messages.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;

// xmlFreeParserCtxt leaves the document alone, so a tree still attached after a failed parse has
// to be freed here.
struct ContextFree {
    void operator()(xmlParserCtxt* context) const
    {
        if (context->myDoc)
            xmlFreeDoc(context->myDoc);
        context->myDoc = nullptr;
        xmlFreeParserCtxt(context);
    }
};
using Context = std::unique_ptr<xmlParserCtxt, ContextFree>;

// A DOCTYPE ends the read: no DTD, internal or external, is looked at.
void refuseDoctype(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*)
{
    auto* context = static_cast<xmlParserCtxt*>(ctx);
    // Stopping the parser is not relied on alone: this flag is what Document::parse() and
    // readEvents() test, so the part read so far is not taken for a whole document.
    context->wellFormed = 0;
    xmlStopParser(context);
}

Context makeContext(std::string_view bytes)
{
    // libxml2 takes the length as an int, so a larger size would be cut by the cast below.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX))
        return nullptr;
    Context context(xmlCreateMemoryParserCtxt(bytes.data(), static_cast<int>(bytes.size())));
    if (!context)
        return nullptr;
    // Options come before the handlers because setting them can change the handler table; NOCDATA,
    // for one, may clear cdataBlock, which readEvents() fills in again afterwards.
    xmlCtxtUseOptions(context.get(), kParseOptions);
    context->sax->internalSubset = refuseDoctype;
    context->sax->externalSubset = refuseDoctype;
    return context;
}

// Puts the prefix back with a colon; a null prefix leaves the local name alone.
std::string qualifiedName(const xmlChar* localname, const xmlChar* prefix)
{
    std::string name = prefix ? reinterpret_cast<const char*>(prefix) + std::string(":") : std::string();
    return name + reinterpret_cast<const char*>(localname);
}

void onStart(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar*, int, const xmlChar**,
    int attributeCount, int, const xmlChar** attributes)
{
    auto* context = static_cast<xmlParserCtxt*>(ctx);
    auto* handler = static_cast<EventHandler*>(context->_private);
    std::vector<std::pair<std::string, std::string>> list;
    // Five pointers per attribute: local name, prefix, URI, value start, value end.
    for (int i = 0; i < attributeCount; ++i) {
        const xmlChar** a = attributes + 5 * i;
        // The value is a slice of the parser's buffer with no terminating zero, so its length is
        // the distance between the two pointers.
        list.emplace_back(qualifiedName(a[0], a[1]),
            std::string(reinterpret_cast<const char*>(a[3]), static_cast<std::size_t>(a[4] - a[3])));
    }
    handler->startElement(qualifiedName(localname, prefix), list);
}

void onEnd(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar*)
{
    auto* context = static_cast<xmlParserCtxt*>(ctx);
    static_cast<EventHandler*>(context->_private)->endElement(qualifiedName(localname, prefix));
}

// The text has no terminating zero either. The handler gets a view of it, valid during the call,
// and must copy what it keeps.
void onCharacters(void* ctx, const xmlChar* text, int length)
{
    auto* context = static_cast<xmlParserCtxt*>(ctx);
    static_cast<EventHandler*>(context->_private)
        ->characters(std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)));
}

} // namespace

std::optional<Document> Document::parse(std::string_view bytes)
{
    Context context = makeContext(bytes);
    if (!context)
        return std::nullopt;
    int rc = xmlParseDocument(context.get());
    if (rc != 0 || !context->wellFormed || !context->myDoc)
        return std::nullopt;
    Document document;
    // The tree passes to the shared pointer, so copies of a Document share it. Nodes found in it
    // are plain pointers and last only while one of those copies lives.
    document.doc_.reset(context->myDoc, Free {});
    // Without this the context's deleter would free the tree that the document now owns.
    context->myDoc = nullptr;
    // A returned document therefore has a root element.
    if (!document.root())
        return std::nullopt;
    return document;
}

// The view points into the node and is valid no longer than the tree.
std::string_view localName(const xmlNode* node)
{
    return node && node->name ? std::string_view(reinterpret_cast<const char*>(node->name)) : std::string_view();
}

xmlNode* firstChildWhere(const xmlNode* parent, const std::function<bool(std::string_view)>& test)
{
    if (!parent)
        return nullptr;
    // Looks at direct children only, in document order. The type is tested first, so the predicate
    // is not called for text or comment nodes.
    for (xmlNode* child = parent->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE && test(localName(child)))
            return child;
    return nullptr;
}

xmlNode* firstChild(const xmlNode* parent, std::string_view name)
{
    return firstChildWhere(parent, [name](std::string_view n) { return n == name; });
}

// Gives the matching direct children in document order; deeper descendants are not searched.
std::vector<xmlNode*> children(const xmlNode* parent, std::string_view name)
{
    std::vector<xmlNode*> found;
    if (!parent)
        return found;
    for (xmlNode* child = parent->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE && localName(child) == name)
            found.push_back(child);
    return found;
}

std::string text(const xmlNode* node)
{
    if (!node)
        return {};
    // Collects text from the descendants too: an element holding "x" and then a child holding "y"
    // gives "xy". The result is a copy that has to be released with xmlFree.
    xmlChar* content = xmlNodeGetContent(node);
    std::string result = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return result;
}

std::optional<std::string> attribute(const xmlNode* node, const char* name)
{
    if (!node)
        return std::nullopt;
    // A present but empty attribute gives an empty string, an absent one gives nothing.
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!value)
        return std::nullopt;
    std::string result = reinterpret_cast<const char*>(value);
    xmlFree(value);
    return result;
}

bool readEvents(std::string_view bytes, EventHandler& handler)
{
    Context context = makeContext(bytes);
    if (!context)
        return false;
    xmlSAXHandler* sax = context->sax;
    // The parser calls the namespace-aware handlers below only when the table carries this mark.
    sax->initialized = XML_SAX2_MAGIC;
    sax->startElementNs = onStart;
    sax->endElementNs = onEnd;
    sax->characters = onCharacters;
    // CDATA text reaches the handler just like other text.
    sax->cdataBlock = onCharacters;
    // The tree is not built.
    sax->startElement = nullptr;
    sax->endElement = nullptr;
    // The default startDocument would create the document that the tree hangs from.
    sax->startDocument = nullptr;
    sax->endDocument = nullptr;
    sax->reference = nullptr;
    // Without a tree these would build nodes that nothing frees.
    sax->processingInstruction = nullptr;
    sax->comment = nullptr;
    // Whitespace the parser might class as ignorable is passed on as text.
    sax->ignorableWhitespace = onCharacters;
    // The callbacks fetch the handler from here, so it is set before parsing. It is borrowed for
    // this call and not owned.
    context->_private = &handler;
    int rc = xmlParseDocument(context.get());
    return rc == 0 && context->wellFormed;
}

} // namespace cloudxml
