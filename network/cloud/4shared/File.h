#pragma once
// One item of a 4shared listing.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct File {
    uint32_t Id = 0;
    uint32_t parentId = 0;
    std::string name;
    uint32_t size = 0;
    std::string link;
    bool dir = false;
    // A folder's items once fetched; nothing before.
    std::optional<std::vector<std::shared_ptr<File>>> content;

    bool isDir() const { return dir; }
    bool isFile() const { return !dir; }
};
