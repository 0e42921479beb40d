#pragma once
// A node of the folder tree: one folder (or file) by name and parent folder, with its depth
// and expansion state. Nodes are shared by pointer and equal only to themselves, so a node
// serves as a key by identity. Attributes are read from the node's own entry, never through
// a final link: a link to a folder is not a folder here.

#include "library/SortDescriptor.h"
#include "platform/foundation/Value.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gfx {
class Image;
}

// The file-type attribute as the file manager names it.
inline constexpr const char* NSFileTypeDirectory = "NSFileTypeDirectory";
inline constexpr const char* NSFileTypeRegular = "NSFileTypeRegular";
inline constexpr const char* NSFileTypeSymbolicLink = "NSFileTypeSymbolicLink";
inline constexpr const char* NSFileTypeUnknown = "NSFileTypeUnknown";

inline constexpr const char* kFolderImageName = "Folder64.png";
inline constexpr const char* kDocumentImageName = "Document56.png";
inline constexpr const char* kFolderBigImageName = "Folder512.png";
inline constexpr const char* kDocumentBigImageName = "Document512.png";

class N4File {
public:
    // init: two empty strings.
    N4File();
    // initWithName:parentDirectory:
    N4File(std::string name, std::string parentDirectory);
    virtual ~N4File();

    // A copy of a node is the node itself: share the pointer instead.
    N4File(const N4File&) = delete;
    N4File& operator=(const N4File&) = delete;

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& parentDirectory() const { return parentDirectory_; }
    void setParentDirectory(std::string parent) { parentDirectory_ = std::move(parent); }
    // parentDirectory joined with name, exactly one "/" between them.
    std::string fullName() const;

    int level() const { return level_; }
    void setLevel(int level) { level_ = level; }
    bool expanded() const { return expanded_; }
    void setExpanded(bool expanded) { expanded_ = expanded; }

    // The entry's file type (NSFileType...), read once on first use; none when the
    // attributes cannot be read.
    const std::optional<std::string>& type() const;
    // Creation (birth) date, read once; where the file system keeps none, the modification
    // date of that first read stands in.
    std::optional<foundation::Date> creationDate() const;
    // Fixes the creation date without reading the disk (sorting by injected dates).
    void setCreationDate(foundation::Date date)
    {
        creationDate_ = date;
        creationDateRead_ = true;
    }
    // Read anew on every use.
    std::optional<foundation::Date> modificationDate() const;

    virtual bool isDirectory() const;

    // The icon's bundle name, and the icon itself, loaded once.
    virtual std::string imageName() const;
    std::string imageBigName() const;
    std::shared_ptr<gfx::Image> image() const;
    std::shared_ptr<gfx::Image> imageBig() const;
    void setImage(std::shared_ptr<gfx::Image> image) { image_ = std::move(image); }

    // The keys the tree sorts on: "name", "parentDirectory", "fullName", "level", "type",
    // "creationDate", "modificationDate"; a null value for an unknown key or an unread attribute.
    foundation::Value valueForKey(const std::string& key) const;

    // "N4File:<name> directory:YES|NO"
    std::string description() const;

private:
    std::string name_;
    std::string parentDirectory_;
    int level_ = 0;
    bool expanded_ = false;
    mutable bool typeRead_ = false;
    mutable std::optional<std::string> type_;
    mutable std::optional<foundation::Date> creationDate_;
    mutable bool creationDateRead_ = false;
    mutable std::shared_ptr<gfx::Image> image_;
    mutable std::shared_ptr<gfx::Image> imageBig_;
};

using N4FileRef = std::shared_ptr<N4File>;
using N4FileArray = std::vector<N4FileRef>;

// The comparison of one descriptor: negative, zero or positive as `a` sorts before, with or
// after `b`. Dates compare by time, strings by their bytes (or case-folded), numbers by
// value; a missing value sorts before any other.
int compare_files(const N4File& a, const N4File& b, const SortDescriptor& descriptor);

// Sorts in place: the first descriptor decides, each later one breaks the ties of those
// before it; nodes still equal keep their order.
void sort_files(N4FileArray& files, const std::vector<SortDescriptor>& descriptors);
