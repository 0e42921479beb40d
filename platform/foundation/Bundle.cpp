/*
 * Finds the application's resource folder, resolves files in it and looks up translated text. The
 * main bundle is chosen once per process, and every path built here starts from the folder held in
 * `path_`. Text lookup walks the user's languages in order, parses each strings table the first
 * time it is needed and keeps it in a cache shared by all bundles. File access goes through
 * FileManager, so an absent file turns into an empty result, not an error.
 */
#include "platform/foundation/Bundle.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/StringEncoding.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <unistd.h>

namespace foundation {

namespace {

constexpr const char* bundleFolderName = "resources";
constexpr const char* stringsTable = "Localizable.strings";

std::string executableFolder()
{
    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    // readlink writes no terminating zero, so the string below is built from the returned length.
    if (n <= 0)
        return ".";
    return stringByDeletingLastPathComponent(std::string(buffer, static_cast<size_t>(n)));
}

// Reads a strings table (`"key" = "value";` lines with C escapes and comments), in UTF-8
// or in UTF-16 with a byte-order mark.
std::map<std::string, std::string> parseStrings(std::string bytes)
{
    if (bytes.size() >= 2
        && ((bytes[0] == '\xff' && bytes[1] == '\xfe') || (bytes[0] == '\xfe' && bytes[1] == '\xff'))) {
        auto text = convertToUTF8(bytes, "UTF-16");
        // A failed conversion leaves no bytes, and so an empty table.
        bytes = text ? *text : std::string();
    } else if (bytes.compare(0, 3, "\xef\xbb\xbf") == 0) {
        bytes.erase(0, 3);
    }
    std::map<std::string, std::string> table;
    size_t i = 0;
    const size_t n = bytes.size();
    auto skipBlank = [&] {
        for (;;) {
            // The cast matters: isspace is undefined for the negative values a plain char can give
            // for UTF-8 bytes.
            while (i < n && std::isspace(static_cast<unsigned char>(bytes[i])))
                ++i;
            if (i + 1 < n && bytes[i] == '/' && bytes[i + 1] == '*') {
                size_t end = bytes.find("*/", i + 2);
                i = end == std::string::npos ? n : end + 2;
            } else if (i + 1 < n && bytes[i] == '/' && bytes[i + 1] == '/') {
                size_t end = bytes.find('\n', i);
                i = end == std::string::npos ? n : end + 1;
            } else {
                return;
            }
        }
    };
    // Reads one quoted string at `i` into `out` and leaves `i` after the closing quote; false when
    // no quote starts here or the text ends first.
    auto quoted = [&](std::string& out) {
        if (i >= n || bytes[i] != '"')
            return false;
        ++i;
        out.clear();
        while (i < n && bytes[i] != '"') {
            char c = bytes[i++];
            if (c == '\\' && i < n) {
                char e = bytes[i++];
                switch (e) {
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'r':
                    out += '\r';
                    break;
                default:
                    // Any other escaped character stands for itself, so `"a\"b"` yields a"b and
                    // the inner quote does not end the string.
                    out += e;
                }
            } else {
                out += c;
            }
        }
        if (i >= n)
            return false;
        ++i;
        return true;
    };
    std::string key, value;
    // Parsing stops at the first malformed entry and keeps the entries read before it. A repeated
    // key takes its last value, and a missing semicolon after a value is tolerated.
    for (;;) {
        skipBlank();
        if (i >= n || !quoted(key))
            break;
        skipBlank();
        if (i < n && bytes[i] == ';') {
            // `"key";` stands for `"key" = "key";`.
            ++i;
            table[key] = key;
            continue;
        }
        if (i >= n || bytes[i] != '=')
            break;
        ++i;
        skipBlank();
        if (!quoted(value))
            break;
        skipBlank();
        if (i < n && bytes[i] == ';')
            ++i;
        table[key] = value;
    }
    return table;
}

} // namespace

Bundle& Bundle::mainBundle()
{
    // The environment is read on the first call only; later changes to it have no effect.
    static Bundle bundle([] {
        if (const char* dir = std::getenv("ZV_BUNDLE_DIR"); dir && *dir)
            return std::string(dir);
        return executableFolder() + "/" + bundleFolderName;
    }());
    return bundle;
}

Bundle::Bundle(std::string path)
    : path_(stringByAppendingPathComponent(path, ""))
{
}

std::string Bundle::pathForResource(
    const std::string& name, const std::string& type, const std::string& directory) const
{
    if (name.empty())
        return "";
    std::string file = type.empty() ? name : name + "." + type;
    std::string folder = directory.empty() ? path_ : stringByAppendingPathComponent(path_, directory);
    std::string path = stringByAppendingPathComponent(folder, file);
    return FileManager::defaultManager().fileExistsAtPath(path) ? path : "";
}

std::string Bundle::localizedString(const std::string& key) const
{
    // Tables are read once per bundle folder and language.
    static std::mutex mutex;
    static std::map<std::string, std::map<std::string, std::string>> tables;
    std::vector<std::string> languages = preferredLanguages();
    languages.push_back("en");
    languages.push_back("Base");
    // Held while tables are read too, so two threads never parse or insert the same file at once.
    std::lock_guard lock(mutex);
    for (const std::string& language : languages) {
        std::string file = path_ + "/" + language + ".lproj/" + stringsTable;
        auto it = tables.find(file);
        if (it == tables.end()) {
            auto bytes = FileManager::defaultManager().contentsAtPath(file);
            // A missing file is cached as an empty table, so it is not looked for again, and one
            // that appears later goes unnoticed.
            it = tables.emplace(file, bytes ? parseStrings(*bytes) : std::map<std::string, std::string> {}).first;
        }
        // The fallback works per key: a text absent from the first language can still come from
        // "en" or "Base".
        auto entry = it->second.find(key);
        if (entry != it->second.end())
            return entry->second;
    }
    return key;
}

Dictionary Bundle::infoDictionary() const
{
    auto info = PropertyList::readFile(path_ + "/Info.plist");
    if (!info || !info->dictionary())
        return {};
    return *info->dictionary();
}

} // namespace foundation
