#pragma once
// How the arranged items are filtered and ordered.

#include <functional>
#include <string>

class Asset;

struct SortDescriptor {
    enum class Comparison { standard, caseInsensitive };
    // The key compared: "name", "filename" or "path" for media items; "name", "type",
    // "creationDate" or "modificationDate" for folder-tree nodes.
    std::string key;
    bool ascending = true;
    Comparison comparison = Comparison::standard;
};

// True for the items that stay.
using AssetPredicate = std::function<bool(const Asset&)>;
