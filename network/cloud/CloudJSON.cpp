/*
 * Turns reply text into JSON values and reads typed members without throwing. Text passes a depth
 * check before it is parsed, and the typed reads go through member, which answers with a shared
 * null for a missing key or a value that is no object, so one type test covers those cases too.
 */
#include "network/cloud/CloudJSON.h"

namespace cloudjson {

namespace {

// The deepest nesting of arrays and objects, strings skipped.
int nestingDepth(std::string_view text)
{
    // {"a":[1]} gives 2, and brackets inside strings do not count. Mismatched brackets are left to
    // the parser to refuse.
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

const nlohmann::json& nullValue()
{
    // It is static because member returns a reference, which must outlive the call.
    static const nlohmann::json none;
    return none;
}

} // namespace

std::optional<nlohmann::json> parse(std::string_view text)
{
    if (nestingDepth(text) > kMaxDepth)
        return std::nullopt;
    // The last argument turns exceptions off; malformed text comes back as a discarded value
    // instead.
    nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

const nlohmann::json& member(const nlohmann::json& object, const char* key)
{
    if (!object.is_object())
        return nullValue();
    auto it = object.find(key);
    return it == object.end() ? nullValue() : *it;
}

std::optional<ObjectWithArray> parseObjectWithArray(std::string_view text, const char* key)
{
    auto json = parse(text);
    if (!json || !json->is_object() || !member(*json, key).is_array())
        return std::nullopt;
    ObjectWithArray result { std::move(*json) };
    // The pointer is taken after the move into result. It stays valid when the result is moved,
    // but a copy would still point into the original's array.
    result.array = &result.object[key];
    return result;
}

std::string string(const nlohmann::json& object, const char* key, const std::string& fallback)
{
    const auto& value = member(object, key);
    return value.is_string() ? value.get<std::string>() : fallback;
}

// A number written as 3.0 is floating point and gives the fallback, as does one in quotes.
int64_t integer(const nlohmann::json& object, const char* key, int64_t fallback)
{
    const auto& value = member(object, key);
    if (value.is_number_integer())
        return value.get<int64_t>();
    if (value.is_number_unsigned() && value.get<uint64_t>() <= static_cast<uint64_t>(INT64_MAX))
        return static_cast<int64_t>(value.get<uint64_t>());
    return fallback;
}

bool boolean(const nlohmann::json& object, const char* key, bool fallback)
{
    const auto& value = member(object, key);
    return value.is_boolean() ? value.get<bool>() : fallback;
}

} // namespace cloudjson
