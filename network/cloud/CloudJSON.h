#pragma once
// JSON from cloud services: parsed only when well-formed and nested no deeper than a reply of
// theirs ever is; the caller's size cap has already bounded the bytes.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cloudjson {

constexpr int kMaxDepth = 32;

// Nothing for text that is not JSON, or nests deeper than kMaxDepth.
std::optional<nlohmann::json> parse(std::string_view text);

// Typed reads that never throw: the value at `key` when it has that type, else `fallback`.
std::string string(const nlohmann::json& object, const char* key, const std::string& fallback = "");
int64_t integer(const nlohmann::json& object, const char* key, int64_t fallback = 0);
bool boolean(const nlohmann::json& object, const char* key, bool fallback = false);
// The member, or null when absent (never inserts).
const nlohmann::json& member(const nlohmann::json& object, const char* key);
// The array at `key` of a JSON object's text (a listing's "entries"); null when the text is
// no such object.
struct ObjectWithArray {
    nlohmann::json object;
    const nlohmann::json* array = nullptr;
};
std::optional<ObjectWithArray> parseObjectWithArray(std::string_view text, const char* key);

} // namespace cloudjson
