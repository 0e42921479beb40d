#pragma once
// The settings that keep the office suite from reaching out of a document it converts: linked
// pictures and other links from documents are not fetched, macros never run, links to other
// documents and external data are not updated, and spreadsheet formulas (a web-service
// call among them) are not recalculated on load. Written into the converter's own profile
// before its first start, where the suite reads them as the user's settings.

#include <string>

// Writes them into the profile folder `profile` (made if missing); false when that failed.
[[nodiscard]] bool write_office_profile_lockdown(const std::string& profile);
