/*
 * Keeps a weak reference to the registered openers and sends a file to one of them by its
 * extension.
 */
#include "shell/FileOpeners.h"

#include "platform/foundation/FileManager.h"
#include "shell/FileTypes.h"

namespace {

std::weak_ptr<FileOpeners>& openers()
{
    static std::weak_ptr<FileOpeners> registered;
    return registered;
}

} // namespace

void register_file_openers(std::weak_ptr<FileOpeners> registered)
{
    openers() = std::move(registered);
}

std::shared_ptr<FileOpeners> registered_file_openers()
{
    return openers().lock();
}

void view_file(const std::string& path)
{
    // The locked pointer is held to the end, so the openers can't be destroyed in the middle of
    // the call.
    auto target = registered_file_openers();
    if (!target)
        return;
    const std::string extension = foundation::lowercasePathExtension(path);
    if (is_doc_extension(extension))
        target->playDocFrom(path, nullptr);
    else if (is_playable_extension(extension))
        target->playVideoFromFrom2(path, 0, 0);
    else if (is_pic_extension(extension))
        target->playPicFrom(path, nullptr);
}
