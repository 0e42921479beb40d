/*
 * Picks a table entry by name in two passes, exact then substring, and builds the text to print
 * along with the choice.
 */
#include "network/upnp/UPnPSelection.h"

UPnPSelection upnp_choose_by_name(const UPnPSelectionTable& table, std::string_view argument)
{
    UPnPSelection selection;
    selection.listing = "Select one of the following:\n";
    if (table.empty()) {
        selection.listing += "None available\n";
        return selection;
    }
    // An exact name comes first: "Episode 1" must not open "Episode 10".
    for (size_t i = 0; i < table.size() && !selection.index; ++i)
        if (table[i].second == argument)
            selection.index = i;
    for (size_t i = 0; i < table.size() && !selection.index; ++i)
        if (table[i].second.find(argument) != std::string::npos)
            selection.index = i;
    // The listing stops at the chosen entry: a match at index 2 prints rows 1) to 3), while no
    // match prints the whole table.
    size_t shown = selection.index ? *selection.index + 1 : table.size();
    for (size_t i = 0; i < shown; ++i)
        selection.listing += std::to_string(i + 1) + ")\t" + table[i].second + " (" + table[i].first + ")\n";
    if (!selection.index)
        selection.listing += "No match for \"" + std::string(argument) + "\"\n";
    return selection;
}
