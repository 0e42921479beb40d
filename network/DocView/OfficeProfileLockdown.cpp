#include "network/DocView/OfficeProfileLockdown.h"

#include "platform/foundation/AtomicFile.h"

#include <filesystem>

namespace {

// The suite's user settings file, relative to its profile folder.
constexpr const char* kSettingsFile = "user/registrymodifications.xcu";

// Each entry: the settings group, the setting and its value.
struct Setting {
    const char* group;
    const char* name;
    const char* value;
};

constexpr Setting kSettings[] = {
    // Linked pictures and other links of a document outside the trusted locations (none are).
    { "/org.openoffice.Office.Common/Security/Scripting", "BlockUntrustedRefererLinks", "true" },
    { "/org.openoffice.Office.Common/Security/Scripting", "DisableMacrosExecution", "true" },
    // Very high: only macros from trusted locations, and there are none.
    { "/org.openoffice.Office.Common/Security/Scripting", "MacroSecurityLevel", "3" },
    // Links to other documents: 0 is "never" in the text documents, 1 in the spreadsheets.
    { "/org.openoffice.Office.Writer/Content/Update", "Link", "0" },
    { "/org.openoffice.Office.Calc/Content/Update", "Link", "1" },
    // 1: never recalculate on load, so the values stored in the document are shown.
    { "/org.openoffice.Office.Calc/Formula/Load", "OOXMLRecalcMode", "1" },
    { "/org.openoffice.Office.Calc/Formula/Load", "ODFRecalcMode", "1" },
};

} // namespace

bool write_office_profile_lockdown(const std::string& profile)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
                      "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n";
    for (const Setting& setting : kSettings)
        xml += std::string("<item oor:path=\"") + setting.group + "\"><prop oor:name=\"" + setting.name
            + "\" oor:op=\"fuse\"><value>" + setting.value + "</value></prop></item>\n";
    xml += "</oor:items>\n";

    const std::filesystem::path file = std::filesystem::path(profile) / kSettingsFile;
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    return !error && foundation::writeFileAtomically(file.string(), xml, 0600);
}
