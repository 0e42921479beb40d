#pragma once
// Hands a local file to the viewer its extension calls for: documents to the document viewer,
// playable media to the player, pictures to the picture viewer. The openers belong to the
// detail screen, a layer above the shell, which registers itself here when it is created.

#include <memory>
#include <string>

class FileOpeners {
public:
    virtual ~FileOpeners() = default;
    // `from` is the screen's own context argument; the shell always passes null.
    virtual void playDocFrom(const std::string& path, const void* from) = 0;
    // Plays a path or URL from `percent` of its length, or from `seconds` when that is set.
    virtual void playVideoFromFrom2(const std::string& path, int percent, int seconds) = 0;
    virtual void playPicFrom(const std::string& path, const void* from) = 0;
};

// The openers stay with their owner: once it is gone, nothing opens. An empty pointer
// unregisters.
void register_file_openers(std::weak_ptr<FileOpeners> openers);
// The registered openers, or null.
std::shared_ptr<FileOpeners> registered_file_openers();

// Opens `path` by its lower-cased extension; an extension in none of the lists, or no
// registered openers, opens nothing.
void view_file(const std::string& path);
