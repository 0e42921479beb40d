/*
 * Decides where a cloud file lives on disk, what is there already and which screen opens it. The
 * path made by cloud_local_path is the kind that the other two functions take.
 */
#include "network/cloud/CloudDownloads.h"

#include "network/archive/zipViewController.h"
#include "platform/foundation/FileManager.h"
#include "platform/ui/NavigationController.h"
#include "shell/FileOpeners.h"
#include "shell/PathTable.h"

#include <climits>
#include <sys/stat.h>

std::optional<std::string> cloud_local_path(const std::string& remoteName)
{
    // "a/b.txt" keeps "b.txt"; "a/" leaves an empty name, which is refused.
    auto slash = remoteName.find_last_of('/');
    std::string name = slash == std::string::npos ? remoteName : remoteName.substr(slash + 1);
    if (name.empty() || name == "." || name == ".." || name.size() > NAME_MAX)
        return std::nullopt;
    // As unsigned, UTF-8 bytes from 0x80 up do not count as control characters.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f)
            return std::nullopt;
    return std::string(downloads_dir) + name;
}

LocalCopy cloud_local_copy(const std::string& path)
{
    struct stat st;
    // lstat does not follow a symbolic link, so a link is reported as other, whatever it points
    // to.
    if (lstat(path.c_str(), &st) != 0)
        return {};
    if (!S_ISREG(st.st_mode))
        return { LocalCopy::Kind::other, 0 };
    return { LocalCopy::Kind::file, static_cast<int64_t>(st.st_size) };
}

void cloud_open_file(ui::ViewController& browser, const std::string& path)
{
    std::string extension = foundation::lowercasePathExtension(path);
    if ((extension == "zip" || extension == "rar") && browser.navigationController()) {
        browser.navigationController()->pushViewController(zipViewController::initWithPath(path), true);
        return;
    }
    view_file(path);
}
