#pragma once
// What the cloud clients' JSON and XML readers must hold for any reply a server sends: the fuzz
// targets trap when it does not, and the test suite replays the corpus through the same checks.
//
// Input: the reply's bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "network/cloud/CloudJSON.h"
#include "network/cloud/CloudXML.h"

namespace netfuzz {

inline int jsonDepth(const nlohmann::json& value)
{
    int deepest = 0;
    if (value.is_structured())
        for (const auto& item : value)
            deepest = std::max(deepest, 1 + jsonDepth(item));
    return deepest;
}

// Accepted JSON stays within the nesting limit and reads back as itself once written; the
// typed reads never throw, whatever the value holds.
inline bool cloudJsonIsSound(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto listing = cloudjson::parseObjectWithArray(text, "entries"))
        if (!listing->array || !listing->array->is_array())
            return false;
    std::optional<nlohmann::json> value = cloudjson::parse(text);
    if (!value)
        return true;
    if (jsonDepth(*value) > cloudjson::kMaxDepth)
        return false;
    std::optional<nlohmann::json> again = cloudjson::parse(value->dump());
    if (!again || *again != *value)
        return false;
    std::vector<const nlohmann::json*> objects { &*value };
    if (value->is_array())
        for (const auto& item : *value)
            objects.push_back(&item);
    for (const nlohmann::json* object : objects)
        for (const char* key : { "name", "id", "size", "is_dir", "entries" }) {
            cloudjson::string(*object, key);
            cloudjson::integer(*object, key);
            cloudjson::boolean(*object, key);
            cloudjson::member(*object, key);
        }
    return true;
}

// The element events of a streaming read: starts and ends pair up by name.
class ElementNesting : public cloudxml::EventHandler {
public:
    void startElement(const std::string& name, const std::vector<std::pair<std::string, std::string>>&) override
    {
        open_.push_back(name);
        ++elements_;
    }
    void endElement(const std::string& name) override
    {
        paired_ = paired_ && !open_.empty() && open_.back() == name;
        if (!open_.empty())
            open_.pop_back();
    }
    void characters(std::string_view) override { }

    bool paired() const { return paired_; }
    bool closed() const { return open_.empty(); }
    size_t elements() const { return elements_; }

private:
    std::vector<std::string> open_;
    size_t elements_ = 0;
    bool paired_ = true;
};

inline size_t elementCount(const xmlNode* node)
{
    size_t count = 0;
    for (; node; node = node->next)
        if (node->type == XML_ELEMENT_NODE) {
            cloudxml::text(node);
            cloudxml::attribute(node, "name");
            count += 1 + elementCount(node->children);
        }
    return count;
}

// The tree read and the streaming read agree: they take and refuse the same documents, and a
// document taken has the same elements, properly paired, either way.
inline bool cloudXmlIsSound(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::optional<cloudxml::Document> document = cloudxml::Document::parse(bytes);
    ElementNesting nesting;
    const bool streamed = cloudxml::readEvents(bytes, nesting);
    if (!nesting.paired())
        return false;
    if (!document)
        return !streamed;
    return streamed && nesting.closed() && nesting.elements() == elementCount(document->root());
}

} // namespace netfuzz
