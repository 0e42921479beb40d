/*
 * Carries out uploads, downloads and listings over the data connection. A handler checks its
 * request, sends the 150 reply and hands a `PendingTransfer` to `queueTransfer`;
 * `startPendingTransfer` begins it as soon as a data connection is there, and `transferFinished`
 * sends the closing reply. One transfer at most is queued or active per session, which
 * `refusedWithoutFreeDataChannel` checks at the start. An upload's file is held in
 * `currentUpload_` from the command until the transfer ends.
 */
#include "network/UI/DiskReserve.h"
#include "network/UI/FtpArguments.h"
#include "network/UI/FtpConnection.h"
#include "network/UI/FtpPaths.h"
#include "network/UI/FtpReplies.h"
#include "network/UI/FtpServer.h"
#include "platform/foundation/SystemLog.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

const char* const kLocalError = "451 Requested action aborted: local error in processing.";
const char* const kDataTimedOut = "426 Data connection timed out; transfer aborted.";
const char* const kNoStorage = "452 Insufficient storage space.";
const char* const kStorageRanOut = "452 Insufficient storage space; transfer aborted.";

} // namespace

bool FtpConnection::refusedWithoutFreeDataChannel()
{
    if (!hasDataChannel()) {
        sendMessage(ftp::reply::kNoDataChannel);
        return true;
    }
    // A transfer still waiting for its data connection counts as busy too: `queuedTransfer_` has
    // room for one, and a second would overwrite it.
    if (transferActive_ || queuedTransfer_) {
        sendMessage(ftp::reply::kDataChannelBusy);
        return true;
    }
    return false;
}

void FtpConnection::doStorArguments(const std::vector<std::string>& words)
{
    std::string name = ftp::fileNameFromArgs(words);
    if (refusedWithoutName(name))
        return;
    if (refusedWithoutFreeDataChannel())
        return;
    // The upload goes to a file of its own and replaces the old one only once it is whole.
    auto path = makeFilePathFrom(name);
    std::unique_ptr<ReplacingFile> file;
    // A refused path, the base folder itself and an existing folder leave `file` empty, as does a
    // failed create, so all of them get the same 553 reply.
    if (path && *path != server_.baseDir() && !ftp::isFolder(*path))
        file = ReplacingFile::create(*path);
    if (!file) {
        sendMessage("553 " + name + ": Permission denied.");
        return;
    }
    if (!diskreserve::hasRoomFor(file->fd(), 0)) {
        foundation::NSLog("FTP: refused an upload: the disk is as full as uploads may make it");
        file.reset();
        sendMessage(kNoStorage);
        return;
    }
    // Must be set before the transfer is queued: with the data connection already open,
    // `startPendingTransfer` runs at once and dereferences it.
    currentUpload_ = std::move(file);
    sendMessage("150 Opening BINARY mode data connection for '" + name + "'.");
    PendingTransfer transfer;
    transfer.kind = PendingTransfer::Kind::Store;
    queueTransfer(std::move(transfer));
}

void FtpConnection::doRetrArguments(const std::vector<std::string>& words)
{
    std::optional<NamedItem> item = existingItemNamed(words);
    if (!item)
        return;
    const std::string& name = item->name;
    // Tested before the file is opened, because opening a named pipe for reading can block, and
    // with it the thread that serves all clients.
    if (!S_ISREG(item->status.st_mode)) {
        sendMessage("550 " + name + ": Not a plain file.");
        return;
    }
    if (refusedWithoutFreeDataChannel())
        return;
    // The name may have come to mean another file since the first check, so the type is tested
    // again on the descriptor, and the size is taken from the file that is really sent.
    foundation::FileDescriptor file(::open(item->path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat opened;
    if (!file.isValid() || ::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) {
        sendMessage("550 " + name + ": Permission denied.");
        return;
    }
    sendMessage("150 Opening BINARY mode data connection for '" + name + "'.");
    PendingTransfer transfer;
    transfer.kind = PendingTransfer::Kind::File;
    transfer.file = std::move(file);
    transfer.size = static_cast<uint64_t>(opened.st_size);
    queueTransfer(std::move(transfer));
}

void FtpConnection::doMlstArguments(const std::vector<std::string>& words)
{
    // A preliminary reply with nothing after it would leave the client waiting for ever.
    sendMessage("502 MLST not implemented for '" + ftp::fileNameFromArgs(words) + "'.");
}

void FtpConnection::doListArguments(const std::vector<std::string>& words)
{
    doListing(words);
}

void FtpConnection::doNlstArguments(const std::vector<std::string>& words)
{
    doListing(words);
}

void FtpConnection::doListing(const std::vector<std::string>& words)
{
    if (refusedWithoutFreeDataChannel())
        return;
    std::string name = ftp::fileNameFromArgs(words);
    std::optional<std::string> folder = name.empty() ? std::optional<std::string>(currentDir_) : makeFilePathFrom(name);
    // A large folder takes long to list: the other clients are served meanwhile, and this
    // one's next command waits for the listing.
    foundation::NSLog("FTP: listing %s", folder.value_or("(refused path)").c_str());
    paused_ = true;
    // The first function runs on a worker and uses only its own copy of the folder path. The
    // second runs on the server's thread, where session state may be touched, and its shared
    // pointer keeps the session alive until then.
    server_.offLoop<std::shared_ptr<StreamedText>>(
        // A refused path lists as an empty folder.
        [folder = folder.value_or("")] { return std::shared_ptr<StreamedText>(FtpServer::listingOf(folder)); },
        [self = shared_from_this()](std::shared_ptr<StreamedText> listing) {
            // The session ended while the folder was being read, so the listing is dropped without
            // a reply.
            if (self->closing_)
                return;
            self->paused_ = false;
            self->sendMessage("150 Opening ASCII mode data connection for '/bin/ls'.");
            PendingTransfer transfer;
            transfer.kind = PendingTransfer::Kind::Text;
            transfer.text = std::move(listing);
            self->queueTransfer(std::move(transfer));
            // Comes last, with `paused_` cleared and the transfer handed over, so that a command
            // taken up now finds the data channel in use.
            self->pump();
        });
}

void FtpConnection::queueTransfer(PendingTransfer transfer)
{
    queuedTransfer_ = std::move(transfer);
    startPendingTransfer();
}

// Without a data connection the transfer stays in `queuedTransfer_` and a later call picks it up;
// calling this too early or twice does no harm.
void FtpConnection::startPendingTransfer()
{
    if (!dataConnection_ || !queuedTransfer_ || transferActive_)
        return;
    PendingTransfer transfer = std::move(*queuedTransfer_);
    queuedTransfer_.reset();
    transferActive_ = true;
    // Kept apart because `transfer` is gone by the time `transferFinished` needs the kind.
    activeKind_ = transfer.kind;
    // Ties the result to the present data connection. If the transfer began at generation 4 and
    // `dataGeneration_` is 5 when it ends, the result is ignored and cannot finish a newer
    // transfer. The weak pointer keeps a running transfer from holding a closed session alive.
    unsigned generation = dataGeneration_;
    auto done = [weak = weak_from_this(), generation](FtpDataConnection::Result result) {
        auto self = weak.lock();
        if (!self || self->closing_ || generation != self->dataGeneration_)
            return;
        self->transferFinished(result);
    };
    switch (transfer.kind) {
    case PendingTransfer::Kind::Text:
        dataConnection_->writeText(std::move(transfer.text), server_.workers(), done);
        break;
    case PendingTransfer::Kind::File:
        dataConnection_->writeFile(std::move(transfer.file), transfer.size, done);
        break;
    case PendingTransfer::Kind::Store:
        // Only a reference is passed, so `currentUpload_` must not be replaced or released while
        // the read is under way.
        dataConnection_->readIntoFile(*currentUpload_, done);
        break;
    }
}

void FtpConnection::transferFinished(FtpDataConnection::Result result)
{
    // Both are cleared before any reply goes out. A data connection carries a single transfer, so
    // it is given up whatever the result.
    transferActive_ = false;
    dataConnection_.reset();
    // The session's idle time counts from the end of its transfer.
    session_.moveOn();
    if (activeKind_ == PendingTransfer::Kind::Store) {
        // Only a whole upload takes its name; a broken one leaves the old file as it was.
        std::unique_ptr<ReplacingFile> upload = std::move(currentUpload_);
        // `commit` is tried only after a complete read. If it fails, the result becomes
        // LocalError, so the client gets 451 instead of 226 and the delegate is not told of a
        // change.
        if (result == FtpDataConnection::Result::Complete && !upload->commit()) {
            foundation::NSLog("FTP: cannot store %s: %s", upload->target().c_str(), std::strerror(errno));
            result = FtpDataConnection::Result::LocalError;
        }
        // The new file is in place before the delegate hears of it, and the delegate is called
        // before the client gets its 226.
        if (result == FtpDataConnection::Result::Complete)
            server_.didReceiveFileListChanged();
    }
    // The 150 reply promised a second one, so each result sends exactly one closing reply.
    switch (result) {
    case FtpDataConnection::Result::Complete:
        sendMessage("226 Transfer complete.");
        break;
    case FtpDataConnection::Result::PeerAborted:
        sendMessage(ftp::reply::kTransferAborted);
        break;
    case FtpDataConnection::Result::LocalError:
        sendMessage(kLocalError);
        break;
    case FtpDataConnection::Result::Stalled:
        sendMessage(kDataTimedOut);
        break;
    case FtpDataConnection::Result::DiskFull:
        sendMessage(kStorageRanOut);
        break;
    }
}
