#include "shell/PathTable.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/SystemLog.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

char documents_dir[PATH_TABLE_ENTRY_SIZE];
char media_dir[PATH_TABLE_ENTRY_SIZE];
char downloads_dir[PATH_TABLE_ENTRY_SIZE];
char private_dir[PATH_TABLE_ENTRY_SIZE];
char hidden_dir[PATH_TABLE_ENTRY_SIZE];
char playlist_file_path[PATH_TABLE_ENTRY_SIZE];
char streaming_file_path[PATH_TABLE_ENTRY_SIZE];
char bookmark_file_path[PATH_TABLE_ENTRY_SIZE];
char caches_media_dir[PATH_TABLE_ENTRY_SIZE];
char bundle_dir[PATH_TABLE_ENTRY_SIZE];
char visualizer_dir[PATH_TABLE_ENTRY_SIZE];

namespace {

struct PendingEntry {
    const char* name;
    char* destination;
    std::string value;
};

std::string firstSearchPath(foundation::SearchPathDirectory directory)
{
    std::vector<std::string> paths = foundation::Container::searchPathForDirectories(directory);
    return paths.empty() ? std::string() : foundation::withoutTrailingSlashes(paths.front());
}

} // namespace

bool fill_path_table()
{
    const std::string documents = firstSearchPath(foundation::SearchPathDirectory::Documents);
    const std::string caches = firstSearchPath(foundation::SearchPathDirectory::Caches);
    if (documents.empty() || caches.empty()) {
        fprintf(stderr, "path table: the container has no %s folder\n", documents.empty() ? "Documents" : "Caches");
        return false;
    }

    const foundation::Bundle& bundle = foundation::Bundle::mainBundle();
    // A bundle without the visualiser's configuration leaves its folder empty; the visualiser
    // then finds nothing to read.
    const std::string visualizerConfig = bundle.pathForResource("config", "inp");
    const std::string visualizer
        = visualizerConfig.empty() ? std::string() : foundation::stringByDeletingLastPathComponent(visualizerConfig);

    const std::vector<PendingEntry> entries = {
        { "documents_dir", documents_dir, documents },
        { "caches_media_dir", caches_media_dir, caches + "/Media" },
        { "media_dir", media_dir, documents + "/Media" },
        { "playlist_file_path", playlist_file_path, documents + "/.zvflash/playlist.m3u" },
        { "streaming_file_path", streaming_file_path, documents + "/.zvflash/streaming.m3u" },
        { "bookmark_file_path", bookmark_file_path, documents + "/.zvflash/bookmark.m3u" },
        { "hidden_dir", hidden_dir, documents + "/.zvflash/" },
        { "downloads_dir", downloads_dir, documents + "/Downloads/" },
        { "private_dir", private_dir, documents + "/PG" },
        { "visualizer_dir", visualizer_dir, visualizer },
        { "bundle_dir", bundle_dir, foundation::withoutTrailingSlashes(bundle.bundlePath()) },
    };

    // Every entry is checked before any is written, so a refused table stays empty rather
    // than half filled.
    bool fits = true;
    for (const PendingEntry& entry : entries) {
        if (entry.value.size() >= PATH_TABLE_ENTRY_SIZE) {
            fprintf(stderr, "path table: %s is %zu bytes long, at most %zu fit: %s\n", entry.name, entry.value.size(),
                PATH_TABLE_ENTRY_SIZE - 1, entry.value.c_str());
            fits = false;
        }
    }
    if (!fits)
        return false;

    for (const PendingEntry& entry : entries)
        memcpy(entry.destination, entry.value.c_str(), entry.value.size() + 1);
    return true;
}

namespace {
// The SMB server list under Documents.
constexpr const char* kServerListFile = "settings.plist";
} // namespace

void create_layout_folders()
{
    foundation::FileManager& fileManager = foundation::FileManager::defaultManager();
    for (const char* folder : { media_dir, hidden_dir, downloads_dir, private_dir, caches_media_dir }) {
        if (folder[0] == '\0')
            continue;
        // Anything already there, a plain file included, counts as present. A folder that
        // cannot be made stays missing; its users meet that themselves.
        if (!fileManager.fileExistsAtPath(folder))
            fileManager.createDirectoryAtPath(folder, false);
    }
    // The private folder, the saved lists (stream addresses may carry a login) and the server
    // list are no one else's business, whatever the umask or an older version made of them.
    const std::string serverList = std::string(documents_dir) + "/" + kServerListFile;
    for (const std::string& item : { std::string(private_dir), std::string(hidden_dir), serverList })
        if (!item.empty() && !fileManager.restrictToOwner(item))
            foundation::NSLog("Cannot make %s private", item.c_str());
}
