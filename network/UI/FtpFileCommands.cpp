/*
 * Answers the FTP commands that move through folders and create, delete, rename or measure files.
 * A name from the command line becomes a full path through makeFilePathFrom, is checked, and then
 * goes to the file manager. Changes end in answerFileChange, which tells the server about a
 * success and sends the reply. Renaming spans two commands joined by rnfrFilename_, and deleting
 * runs off the loop while paused_ holds back the client's next command.
 */
#include "network/UI/FtpArguments.h"
#include "network/UI/FtpConnection.h"
#include "network/UI/FtpPaths.h"
#include "network/UI/FtpReplies.h"
#include "network/UI/FtpServer.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PathConfinement.h"
#include "platform/foundation/SystemLog.h"

#include <algorithm>
#include <sys/stat.h>

namespace {

// lstat looks at the entry itself, so a link whose target is gone still counts as existing and can
// be deleted or renamed.
bool exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Empty when the operation was done, else its cause for the log.
std::string failureOf(bool done, const foundation::FileError& error)
{
    if (done)
        return "";
    // answerFileChange reads an empty text as success, so a failure without a description needs
    // some words of its own.
    return error.description.empty() ? "unknown error" : error.description;
}

} // namespace

// Names are resolved against the base and current folders. Callers take an empty result as a
// failed lookup. DELE, RNFR and RNTO pass false for followFinalLink, as they act on the entry that
// was named.
std::optional<std::string> FtpConnection::makeFilePathFrom(const std::string& argument, bool followFinalLink) const
{
    return ftp::rootedPath(server_.baseDir(), currentDir_, argument, followFinalLink);
}

// Turns the real path into the one shown to the client by cutting off the base folder's length.
// With base /srv/media, the folder /srv/media/Music becomes /Music/ and the base itself becomes /.
// The cut goes by length alone, so currentDir_ has to lie within the base.
std::string FtpConnection::visibleCurrentDir() const
{
    // substr throws when the start lies past the end; the minimum turns that case into an empty
    // string.
    std::string visible = currentDir_.substr(std::min(server_.baseDir().size(), currentDir_.size()));
    if (visible.empty() || visible.back() != '/')
        visible += '/';
    // The step above has made the string non-empty, so its first character exists.
    if (visible[0] != '/')
        visible.insert(visible.begin(), '/');
    return visible;
}

// True means that the reply has been sent and the caller has to return without another one.
bool FtpConnection::refusedWithoutName(const std::string& name)
{
    if (!name.empty())
        return false;
    sendMessage(ftp::reply::kMissingArgument);
    return true;
}

// Takes an empty failure as success. Listeners for file changes are told just in that case; the
// cause of a failure goes to the log, while the client gets the fixed failureReply.
void FtpConnection::answerFileChange(
    const std::string& command, const std::string& failure, const std::string& failureReply)
{
    if (!failure.empty()) {
        foundation::NSLog("FTP: %s failed: %s", command.c_str(), failure.c_str());
        sendMessage(failureReply);
        return;
    }
    server_.didReceiveFileListChanged();
    sendMessage("250 " + command + " command successful.");
}

void FtpConnection::doPwdArguments(const std::vector<std::string>&)
{
    sendMessage("257 \"" + visibleCurrentDir() + "\" is the current directory.");
}

void FtpConnection::doCwdArguments(const std::vector<std::string>& words)
{
    auto path = makeFilePathFrom(ftp::fileNameFromArgs(words));
    // currentDir_ changes after both checks passed, so a refused CWD leaves the session where it
    // was.
    if (!path || !ftp::isFolder(*path)) {
        sendMessage("550 CWD failed.");
        return;
    }
    currentDir_ = *path;
    sendMessage("250 CWD command successful.");
}

void FtpConnection::doCdUpArguments(const std::vector<std::string>&)
{
    // Stepping up stops at the base folder; a current folder outside the base is refused too, so
    // the parent is taken only from within it.
    if (currentDir_ == server_.baseDir() || !foundation::isPathInside(currentDir_, server_.baseDir())) {
        sendMessage("550 CDUP command failed.");
        return;
    }
    currentDir_ = ftp::parentOf(currentDir_);
    sendMessage("250 CDUP command successful.");
}

void FtpConnection::doMkdirArguments(const std::vector<std::string>& words)
{
    std::string name = ftp::fileNameFromArgs(words);
    if (refusedWithoutName(name))
        return;
    auto path = makeFilePathFrom(name);
    if (!path) {
        sendMessage("550 " + name + " No such file or directory.");
        return;
    }
    // A name already in use gets its own reply instead of the general failure.
    if (exists(*path)) {
        sendMessage("550 Error " + name + " exists");
        return;
    }
    foundation::FileError error;
    const bool made = foundation::FileManager::defaultManager().createDirectoryAtPath(*path, true, &error);
    answerFileChange("MKD", failureOf(made, error), "550 MKD command failed.");
}

void FtpConnection::doDeleArguments(const std::vector<std::string>& words)
{
    std::string name = ftp::fileNameFromArgs(words);
    // Without a name the path would be the current folder itself.
    if (refusedWithoutName(name))
        return;
    auto path = makeFilePathFrom(name, false);
    if (!path || !exists(*path)) {
        sendMessage("550 " + name + " No such file or directory.");
        return;
    }
    // The base folder holds the whole media library: it is never removed.
    if (*path == server_.baseDir()) {
        sendMessage("550 DELE command unsuccessful.");
        return;
    }
    // A whole folder may take long to remove: the other clients are served meanwhile.
    foundation::NSLog("FTP: removing %s", path->c_str());
    // Set before the work is handed over, so that no later command of this client runs against a
    // half-removed folder.
    paused_ = true;
    server_.offLoop<std::string>(
        [target = *path] {
            foundation::FileError error;
            const bool removed = foundation::FileManager::defaultManager().removeItemAtPath(target, &error);
            return failureOf(removed, error);
        },
        [self = shared_from_this()](std::string failure) {
            // The session may have begun closing while the files were removed; then nobody waits
            // for the reply.
            if (self->closing_)
                return;
            // The reply goes out before pump lets waiting commands run, which keeps replies in the
            // order of the commands.
            self->answerFileChange("DELE", failure, "550 DELE command unsuccessful.");
            self->paused_ = false;
            self->pump();
        });
}

void FtpConnection::doRnfrArguments(const std::vector<std::string>& words)
{
    const std::string name = ftp::fileNameFromArgs(words);
    if (refusedWithoutName(name))
        return;
    auto path = makeFilePathFrom(name, false);
    if (!path || *path == server_.baseDir() || !exists(*path)) {
        // Forgets a name accepted earlier; otherwise an RNTO after this refusal would move that
        // older file.
        rnfrFilename_.clear();
        sendMessage("550 RNFR command failed.");
        return;
    }
    // Kept as a full path, so a CWD between the two commands does not change which file is meant.
    rnfrFilename_ = *path;
    sendMessage("350 RNFR command successful.");
}

void FtpConnection::doRntoArguments(const std::vector<std::string>& words)
{
    const std::string name = ftp::fileNameFromArgs(words);
    if (refusedWithoutName(name))
        return;
    auto path = makeFilePathFrom(name, false);
    // Needs a source accepted by RNFR, and refuses the base folder as destination just as RNFR
    // refuses it as source.
    if (rnfrFilename_.empty() || !path || *path == server_.baseDir()) {
        sendMessage("550 RNTO command failed.");
        return;
    }
    foundation::FileError error;
    const bool moved = foundation::FileManager::defaultManager().moveItemAtPath(rnfrFilename_, *path, &error);
    answerFileChange("RNTO", failureOf(moved, error), "550 RNTO command failed.");
}

// An empty result means the error reply has already gone out. Otherwise the item holds name, path
// and status together, so the caller needs no second lookup.
std::optional<FtpConnection::NamedItem> FtpConnection::existingItemNamed(const std::vector<std::string>& words)
{
    NamedItem item;
    item.name = ftp::fileNameFromArgs(words);
    if (refusedWithoutName(item.name))
        return std::nullopt;
    std::optional<std::string> path = makeFilePathFrom(item.name);
    // stat follows links, unlike exists above, so the status describes the file behind a link and
    // its size is the one a reader would get.
    if (!path || ::stat(path->c_str(), &item.status) != 0) {
        sendMessage("550 " + item.name + " No such file or directory.");
        return std::nullopt;
    }
    item.path = std::move(*path);
    return item;
}

void FtpConnection::doSizeArguments(const std::vector<std::string>& words)
{
    std::optional<NamedItem> item = existingItemNamed(words);
    if (!item)
        return;
    // The true size for every file: clients take a refused SIZE to mean the file is missing.
    sendMessage("213 " + std::to_string(static_cast<uint64_t>(item->status.st_size)));
}
