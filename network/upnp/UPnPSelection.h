#pragma once
// How a command names one device or object: by a name the user typed, among the entries of
// a selection table kept in the order the devices were found or the server listed them.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// (key, name): a device's UUID and friendly name, or an object's ID and title.
using UPnPSelectionTable = std::vector<std::pair<std::string, std::string>>;

struct UPnPSelection {
    // Index of the chosen entry; none when the table is empty or no name matches.
    std::optional<size_t> index;
    // What the command prints: the entries looked at, or why nothing was chosen.
    std::string listing;
};

// An entry whose name equals the argument wins; else the first whose name contains it (an
// empty argument matches the first entry); else nothing. The comparison is case-sensitive.
UPnPSelection upnp_choose_by_name(const UPnPSelectionTable& table, std::string_view argument);
