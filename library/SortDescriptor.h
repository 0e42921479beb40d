#pragma once
// How the arranged items are filtered and ordered.

#include <functional>
#include <string>

class Asset;

struct SortDescriptor {
    enum class Comparison { standard, caseInsensitive };
    // An item's key: "name", "filename" or "path".
    std::string key;
    bool ascending = true;
    Comparison comparison = Comparison::standard;
};

// True for the items that stay.
using AssetPredicate = std::function<bool(const Asset&)>;
