#pragma once
// XML from cloud services, read with libxml2 and nothing fetched or expanded: a document that
// declares a DTD (and so could declare entities) is refused outright, the parser never
// touches the network, and the caller's size cap has already bounded the bytes.

#include <libxml/tree.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cloudxml {

class Document {
public:
    // Nothing for bytes that are empty, not well-formed, or carry a DOCTYPE.
    static std::optional<Document> parse(std::string_view bytes);
    xmlNode* root() const { return xmlDocGetRootElement(doc_.get()); }

private:
    struct Free {
        void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
    };
    std::shared_ptr<xmlDoc> doc_;
};

// The element's name without its prefix.
std::string_view localName(const xmlNode* node);
// The first element child whose local name is `name` (or passes `test`); null when none.
xmlNode* firstChild(const xmlNode* parent, std::string_view name);
xmlNode* firstChildWhere(const xmlNode* parent, const std::function<bool(std::string_view)>& test);
std::vector<xmlNode*> children(const xmlNode* parent, std::string_view name);
// All the text inside the node; "" for a null node.
std::string text(const xmlNode* node);
std::optional<std::string> attribute(const xmlNode* node, const char* name);

// Events of a streaming read. Names are qualified as written ("relevance:score").
class EventHandler {
public:
    virtual ~EventHandler() = default;
    virtual void startElement(
        const std::string& name, const std::vector<std::pair<std::string, std::string>>& attributes)
        = 0;
    virtual void endElement(const std::string& name) = 0;
    // Text may arrive in several pieces.
    virtual void characters(std::string_view text) = 0;
};
// False when the bytes are not well-formed XML or carry a DOCTYPE (events may have come by then).
bool readEvents(std::string_view bytes, EventHandler& handler);

} // namespace cloudxml
