/*
 * Represents one file-system entry as a tree node made of a name and a parent directory, and
 * orders arrays of such nodes by a list of sort descriptors. Facts about the entry are read from
 * disk when first asked for. Type, creation date and images are then kept in the node, while the
 * modification date is read anew on each call. Sorting goes through valueForKey, which turns a key
 * into a value, and compareValues, which ranks two such values.
 */
#include "library/N4File.h"

#include "platform/foundation/AsciiCase.h"
#include "platform/foundation/FileManager.h"
#include "platform/ui/Image.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

const char* typeName(mode_t mode)
{
    if (S_ISDIR(mode))
        return NSFileTypeDirectory;
    if (S_ISREG(mode))
        return NSFileTypeRegular;
    if (S_ISLNK(mode))
        return NSFileTypeSymbolicLink;
    return NSFileTypeUnknown;
}

// A template because stat and statx use different timestamp types with the same field names. For
// example, 5 s and 500000000 ns give 5.5.
template <typename Timestamp> foundation::Date dateOf(const Timestamp& time)
{
    return { static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9 };
}

// Keeps sub-second differences: 0.3 gives 1, where a plain conversion to int would give 0 and make
// two dates look equal.
int sign(double difference)
{
    return difference < 0 ? -1 : (difference > 0 ? 1 : 0);
}

int compareText(const std::string& a, const std::string& b, SortDescriptor::Comparison comparison)
{
    if (comparison == SortDescriptor::Comparison::standard)
        return sign(a.compare(b));
    return foundation::compareIgnoringASCIICase(a, b);
}

// Values of one key are of one kind, or missing; a missing value sorts first.
int compareValues(const foundation::Value& a, const foundation::Value& b, SortDescriptor::Comparison comparison)
{
    // With only a missing, this is 0 - 1 = -1, so a comes first; with both missing it is 0.
    if (a.isNull() || b.isNull())
        return (a.isNull() ? 0 : 1) - (b.isNull() ? 0 : 1);
    if (a.isString() && b.isString())
        return compareText(*a.string(), *b.string(), comparison);
    if (a.isDate() && b.isDate())
        return sign(a.date()->secondsSince1970 - b.date()->secondsSince1970);
    if (a.isNumber() && b.isNumber())
        return sign(a.doubleValue() - b.doubleValue());
    // Values of different kinds are ranked by the index of their stored alternative, so swapping a
    // and b still reverses the sign.
    return sign(static_cast<double>(a.storage().index()) - static_cast<double>(b.storage().index()));
}

} // namespace

N4File::N4File() = default;

N4File::N4File(std::string name, std::string parentDirectory)
    : name_(std::move(name))
    , parentDirectory_(std::move(parentDirectory))
{
}

N4File::~N4File() = default;

std::string N4File::fullName() const
{
    return foundation::stringByAppendingPathComponent(parentDirectory_, name_);
}

const std::optional<std::string>& N4File::type() const
{
    if (!typeRead_) {
        // Set before the call, so a failed lstat is remembered too and the type stays empty for
        // the life of the node.
        typeRead_ = true;
        // The entry's own type only: the file manager's attributes also look up the owner's
        // and group's names, which a folder of thousands of entries cannot afford per row.
        struct stat st;
        // lstat does not follow links, so a link to a folder is typed as a symbolic link and
        // isDirectory returns false for it.
        if (::lstat(fullName().c_str(), &st) == 0)
            type_ = typeName(st.st_mode);
    }
    return type_;
}

std::optional<foundation::Date> N4File::creationDate() const
{
    if (!creationDateRead_) {
        creationDateRead_ = true;
        struct statx st { };
        // Not every file system records a birth time. The returned mask tells whether it was
        // filled in; if not, the modification time stands in.
        if (::statx(AT_FDCWD, fullName().c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_MTIME, &st) == 0)
            creationDate_ = (st.stx_mask & STATX_BTIME) ? dateOf(st.stx_btime) : dateOf(st.stx_mtime);
    }
    return creationDate_;
}

std::optional<foundation::Date> N4File::modificationDate() const
{
    struct stat st;
    if (::lstat(fullName().c_str(), &st) != 0)
        return std::nullopt;
    return dateOf(st.st_mtim);
}

bool N4File::isDirectory() const
{
    const auto& fileType = type();
    return fileType && *fileType == NSFileTypeDirectory;
}

std::string N4File::imageName() const
{
    return isDirectory() ? kFolderImageName : kDocumentImageName;
}

std::string N4File::imageBigName() const
{
    return isDirectory() ? kFolderBigImageName : kDocumentBigImageName;
}

std::shared_ptr<gfx::Image> N4File::image() const
{
    // A null result is not remembered, so the next call tries to load the image again.
    if (!image_)
        image_ = ui::Image::imageNamed(imageName());
    return image_;
}

std::shared_ptr<gfx::Image> N4File::imageBig() const
{
    if (!imageBig_)
        imageBig_ = ui::Image::imageNamed(imageBigName());
    return imageBig_;
}

foundation::Value N4File::valueForKey(const std::string& key) const
{
    if (key == "name")
        return name_;
    if (key == "parentDirectory")
        return parentDirectory_;
    if (key == "fullName")
        return fullName();
    if (key == "level")
        return level_;
    if (key == "type")
        return type() ? foundation::Value(*type()) : foundation::Value();
    if (key == "creationDate") {
        auto date = creationDate();
        return date ? foundation::Value(*date) : foundation::Value();
    }
    if (key == "modificationDate") {
        auto date = modificationDate();
        return date ? foundation::Value(*date) : foundation::Value();
    }
    // An unknown key gives a null value for every node, so a descriptor with such a key leaves the
    // order to the next one.
    return {};
}

std::string N4File::description() const
{
    return "N4File:" + name_ + " directory:" + (isDirectory() ? "YES" : "NO");
}

int compare_files(const N4File& a, const N4File& b, const SortDescriptor& descriptor)
{
    int order = compareValues(a.valueForKey(descriptor.key), b.valueForKey(descriptor.key), descriptor.comparison);
    // Descending order also reverses the place of missing values, which then come last.
    return descriptor.ascending ? order : -order;
}

void sort_files(N4FileArray& files, const std::vector<SortDescriptor>& descriptors)
{
    if (descriptors.empty() || files.size() < 2)
        return;
    // Each key is read once per node, so an attribute that changes on disk meanwhile cannot
    // make the order inconsistent halfway through.
    struct Keyed {
        N4FileRef file;
        std::vector<foundation::Value> values;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(files.size());
    for (N4FileRef& file : files) {
        // The reference is moved out of the array, so from here on the node is reached only
        // through entry.file, which must not be null.
        Keyed entry { std::move(file), {} };
        for (const SortDescriptor& descriptor : descriptors)
            entry.values.push_back(entry.file->valueForKey(descriptor.key));
        keyed.push_back(std::move(entry));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        for (size_t i = 0; i < descriptors.size(); ++i) {
            int order = compareValues(a.values[i], b.values[i], descriptors[i].comparison);
            // The first descriptor that tells the two apart decides. With order 1 and a descending
            // descriptor this returns true, so a goes before b.
            if (order != 0)
                return descriptors[i].ascending ? order < 0 : order > 0;
        }
        // Full ties must give false, as std::stable_sort needs a strict ordering; tied nodes then
        // keep their earlier relative order.
        return false;
    });
    for (size_t i = 0; i < files.size(); ++i)
        files[i] = std::move(keyed[i].file);
}
