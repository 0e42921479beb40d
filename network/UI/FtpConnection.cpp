#include "network/UI/FtpConnection.h"

#include "network/UI/DiskReserve.h"
#include "network/UI/FtpArguments.h"
#include "network/UI/FtpLoginSettings.h"
#include "network/UI/FtpPaths.h"
#include "network/UI/FtpServer.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/SystemLog.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

using asio::ip::tcp;

namespace {

constexpr size_t kReadPiece = 4096;

std::string lowercased(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// IPv4 addresses reached through an IPv6 socket read as plain IPv4.
asio::ip::address plainAddress(const asio::ip::address& address)
{
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    return address;
}

bool isDirectory(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

const std::map<std::string, FtpConnection::Handler>& handlerTable()
{
    static const std::map<std::string, FtpConnection::Handler> table {
        { "doUser:", &FtpConnection::doUserArguments },
        { "doPass:", &FtpConnection::doPassArguments },
        { "doQuit:", &FtpConnection::doQuitArguments },
        { "doStat:", &FtpConnection::doStatArguments },
        { "doFeat:", &FtpConnection::doFeatArguments },
        { "doSyst:", &FtpConnection::doSystArguments },
        { "doNoop:", &FtpConnection::doNoopArguments },
        { "doType:", &FtpConnection::doTypeArguments },
        { "doOpts:", &FtpConnection::doOptsArguments },
        { "doPwd:", &FtpConnection::doPwdArguments },
        { "doCwd:", &FtpConnection::doCwdArguments },
        { "doCdUp:", &FtpConnection::doCdUpArguments },
        { "doMkdir:", &FtpConnection::doMkdirArguments },
        { "doDele:", &FtpConnection::doDeleArguments },
        { "doRnfr:", &FtpConnection::doRnfrArguments },
        { "doRnto:", &FtpConnection::doRntoArguments },
        { "doSize:", &FtpConnection::doSizeArguments },
        { "doStor:", &FtpConnection::doStorArguments },
        { "doRetr:", &FtpConnection::doRetrArguments },
        { "doMlst:", &FtpConnection::doMlstArguments },
        { "doList:", &FtpConnection::doListArguments },
        { "doNlst:", &FtpConnection::doNlstArguments },
        { "doPasv:", &FtpConnection::doPasvArguments },
        { "doEpsv:", &FtpConnection::doEpsvArguments },
        { "doPort:", &FtpConnection::doPortArguments },
        { "doEprt:", &FtpConnection::doEprtArguments },
        { "doLprt:", &FtpConnection::doLprtArguments },
    };
    return table;
}

const char* const kMissingArgument = "501 Syntax error in parameters or arguments.";
const char* const kNoDataChannel = "425 Use PORT or PASV first.";
const char* const kDataChannelBusy = "425 A transfer is already under way.";
const char* const kCannotOpenData = "425 Can't open data connection.";
const char* const kTransferAborted = "426 Connection closed; transfer aborted.";
const char* const kLocalError = "451 Requested action aborted: local error in processing.";
const char* const kDataTimedOut = "426 Data connection timed out; transfer aborted.";
const char* const kNoStorage = "452 Insufficient storage space.";
const char* const kStorageRanOut = "452 Insufficient storage space; transfer aborted.";

long long wholeSeconds(std::chrono::milliseconds duration)
{
    return static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(duration).count());
}

} // namespace

FtpConnection::FtpConnection(tcp::socket socket, FtpServer& server, ConnectionGate::Id gateId)
    : connectionSocket_(std::move(socket))
    , server_(server)
    , gateId_(gateId)
    , session_(connectionSocket_.get_executor())
    , dataSetup_(connectionSocket_.get_executor())
{
    asio::error_code error;
    auto remote = connectionSocket_.remote_endpoint(error);
    if (!error)
        peerAddress_ = plainAddress(remote.address());
    auto local = connectionSocket_.local_endpoint(error);
    if (!error)
        localAddress_ = plainAddress(local.address());
    currentDir_ = server_.baseDir();
}

FtpConnection::~FtpConnection()
{
    closeAll();
}

FtpConnection::Handler FtpConnection::handlerNamed(const std::string& name)
{
    auto it = handlerTable().find(name);
    return it == handlerTable().end() ? nullptr : it->second;
}

void FtpConnection::start()
{
    sendMessage("220 Tarnwell server ready.");
    // A connection that never logs in must not hold its place for ever.
    session_.start(server_.limits().loginTimeout, [weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self || self->closing_ || self->loggedIn_)
            return;
        foundation::NSLog("FTP: a connection that did not log in was closed");
        self->closeAfterReply("421 Login timed out.");
    });
    pump();
}

void FtpConnection::watchIdle()
{
    session_.start(server_.limits().idleTimeout, [weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self || self->closing_)
            return;
        if (self->closeAfterReplies_) {
            // Its last reply has not gone out in all that time: the client no longer reads.
            self->server_.closeConnection(self);
            return;
        }
        if (self->transferActive_ || self->queuedTransfer_ || self->paused_) {
            self->watchIdle();
            return;
        }
        foundation::NSLog("FTP: closed a session idle for %lld s", wholeSeconds(self->server_.limits().idleTimeout));
        if (self->writing_)
            self->server_.closeConnection(self);
        else
            self->closeAfterReply("421 Timeout.");
    });
}

void FtpConnection::closeAfterReply(const std::string& reply)
{
    sendMessage(reply);
    closeAfterReplies_ = true;
    paused_ = true; // nothing after this is served
    if (!writing_)
        server_.closeConnection(shared_from_this());
}

void FtpConnection::closeAll()
{
    closing_ = true;
    dropDataConnection();
    asio::error_code ignored;
    connectionSocket_.close(ignored);
    session_.stop();
    currentUpload_.reset();
    replies_.clear();
}

// ---- Reading and dispatch ----

void FtpConnection::pump()
{
    while (!closing_ && !paused_) {
        // A client that sends without reading its replies waits until they have gone out.
        if (replies_.size() >= kMaxPendingReplies)
            return;
        size_t end = inbuf_.find("\r\n");
        if (end == std::string::npos) {
            if (!reading_)
                startRead();
            return;
        }
        std::string line = inbuf_.substr(0, end);
        inbuf_.erase(0, end + 2);
        if (discardingLongLine_) {
            discardingLongLine_ = false;
            continue;
        }
        processDataRead(line);
    }
}

void FtpConnection::startRead()
{
    reading_ = true;
    readBuffer_.resize(kReadPiece);
    connectionSocket_.async_read_some(
        asio::buffer(readBuffer_), [self = shared_from_this()](const asio::error_code& error, size_t received) {
            self->reading_ = false;
            if (self->closing_)
                return;
            if (error) {
                // The peer stopped sending: whatever it left without CR LF is not a command.
                // Replies still on their way go out first, unless the connection itself broke.
                if (error == asio::error::eof && self->writing_) {
                    self->paused_ = true;
                    self->closeAfterReplies_ = true;
                } else {
                    self->server_.closeConnection(self);
                }
                return;
            }
            self->inbuf_.append(self->readBuffer_.data(), received);
            // A line longer than the limit is answered once and skipped up to its end.
            if (self->inbuf_.size() > kMaxLineLength && self->inbuf_.find("\r\n") == std::string::npos) {
                if (!self->discardingLongLine_)
                    self->sendMessage("500 Command line too long.");
                self->discardingLongLine_ = true;
                // Keep a trailing CR: it may start the line's CR LF.
                bool trailingCR = self->inbuf_.back() == '\r';
                self->inbuf_.assign(trailingCR ? "\r" : "");
            }
            self->pump();
        });
}

void FtpConnection::processDataRead(const std::string& line)
{
    std::optional<std::vector<std::string>> words = ftp::commandWords(line);
    if (!words) {
        sendMessage("501 Command line is not valid UTF-8.");
        return;
    }
    processCommand(*words);
}

void FtpConnection::processCommand(const std::vector<std::string>& msgComponents)
{
    const std::string& word = msgComponents[0];
    const foundation::Value& entry
        = server_.commands().count(lowercased(word)) ? server_.commands().at(lowercased(word)) : foundation::Value();
    const std::string* handlerName = entry.string();
    Handler handler = handlerName ? handlerNamed(*handlerName) : nullptr;
    if (!handler) {
        sendMessage("500 '" + word + "': command not understood.");
        return;
    }
    bool loginCommand = handler == &FtpConnection::doUserArguments || handler == &FtpConnection::doPassArguments
        || handler == &FtpConnection::doQuitArguments;
    if (!loggedIn_ && !loginCommand) {
        sendMessage("530 Please login with USER and PASS.");
        return;
    }
    if (loggedIn_)
        session_.moveOn();
    (this->*handler)(msgComponents);
}

// ---- Replies ----

void FtpConnection::sendMessage(const std::string& reply)
{
    if (closing_)
        return;
    replies_.push_back(reply + "\r\n");
    if (!writing_)
        writeNextReply();
}

void FtpConnection::writeNextReply()
{
    if (replies_.empty()) {
        writing_ = false;
        if (closeAfterReplies_)
            server_.closeConnection(shared_from_this());
        return;
    }
    writing_ = true;
    asio::async_write(connectionSocket_, asio::buffer(replies_.front()),
        [self = shared_from_this()](const asio::error_code& error, size_t) {
            if (self->closing_)
                return;
            if (error) {
                self->server_.closeConnection(self);
                return;
            }
            self->replies_.pop_front();
            self->writeNextReply();
            if (self->replies_.size() + 1 == kMaxPendingReplies)
                self->pump();
        });
}

// ---- Paths ----

std::optional<std::string> FtpConnection::makeFilePathFrom(const std::string& argument, bool followFinalLink) const
{
    return ftp::rootedPath(server_.baseDir(), currentDir_, argument, followFinalLink);
}

std::string FtpConnection::visibleCurrentDir() const
{
    std::string visible = currentDir_.substr(std::min(server_.baseDir().size(), currentDir_.size()));
    if (visible.empty() || visible.back() != '/')
        visible += '/';
    if (visible[0] != '/')
        visible.insert(visible.begin(), '/');
    return visible;
}

uint16_t FtpConnection::choosePasvDataPort()
{
    struct timeval now;
    gettimeofday(&now, nullptr);
    auto seconds = static_cast<uint64_t>(now.tv_sec);
    // The same generator and seed as seed48 + lrand48, kept in our own state so that servers
    // on other threads do not share it.
    unsigned short state[3] = {
        static_cast<unsigned short>((seconds >> 16) & 0xffff),
        static_cast<unsigned short>(seconds & 0xffff),
        static_cast<unsigned short>(static_cast<uint64_t>(now.tv_usec) & 0xffff),
    };
    long draw = nrand48(state);
    return static_cast<uint16_t>(draw % 64512 + 1024);
}

// ---- Login and session ----

void FtpConnection::doUserArguments(const std::vector<std::string>& words)
{
    if (words.size() < 2 || words[1].empty()) {
        sendMessage(kMissingArgument);
        return;
    }
    currentUser_ = words[1];
    loggedIn_ = false;
    server_.gate().setIdle(gateId_, true);
    sendMessage("331 Password required for " + currentUser_);
}

void FtpConnection::doPassArguments(const std::vector<std::string>& words)
{
    // The password is everything after "PASS ", blanks included; it is never logged.
    std::string password;
    for (size_t i = 1; i < words.size(); ++i)
        password += (i > 1 ? " " : "") + words[i];
    const std::string address = peerAddress_.to_string();
    if (!currentUser_.empty() && FtpLoginSettings::matches(currentUser_, password)) {
        loggedIn_ = true;
        watchIdle();
        server_.gate().setIdle(gateId_, false);
        server_.loginThrottle().succeeded(address);
        foundation::NSLog("FTP: %s logged in", currentUser_.c_str());
        sendMessage("230 User " + currentUser_ + " logged in.");
        return;
    }
    loggedIn_ = false;
    server_.gate().setIdle(gateId_, true);
    foundation::NSLog("FTP: a login from %s was refused", address.c_str());
    // Guessing gets slower with every failure of the address; nothing else is served meanwhile.
    const auto delay = server_.loginThrottle().failed(address, LoginThrottle::Clock::now());
    paused_ = true;
    auto timer = std::make_shared<asio::steady_timer>(connectionSocket_.get_executor(), delay);
    timer->async_wait([self = shared_from_this(), timer](const asio::error_code&) {
        if (self->closing_)
            return;
        if (++self->loginFailures_ >= self->server_.limits().maxLoginFailures) {
            self->sendMessage("530 Login incorrect.");
            self->closeAfterReply("421 Too many failed logins.");
            return;
        }
        self->paused_ = false;
        self->sendMessage("530 Login incorrect.");
        self->pump();
    });
}

void FtpConnection::doQuitArguments(const std::vector<std::string>&)
{
    sendMessage("221- Data traffic for this session was 0 bytes in 0 files");
    closeAfterReply("221 Thank you for using the FTP service on localhost.");
}

void FtpConnection::doStatArguments(const std::vector<std::string>&)
{
    sendMessage("211-localhost FTP server status:");
    sendMessage("211 End of Status");
}

void FtpConnection::doFeatArguments(const std::vector<std::string>&)
{
    sendMessage("211-Features supported");
    sendMessage(" UTF8");
    sendMessage("211 End");
}

void FtpConnection::doSystArguments(const std::vector<std::string>&)
{
    sendMessage("215 UNIX Type: L8 Version: Tarnwell 20080912");
}

void FtpConnection::doNoopArguments(const std::vector<std::string>&)
{
    sendMessage("200 NOOP command successful.");
}

void FtpConnection::doTypeArguments(const std::vector<std::string>& words)
{
    if (words.size() < 2 || words[1].empty()) {
        sendMessage(kMissingArgument);
        return;
    }
    // Every transfer sends the bytes unchanged, whatever the type.
    sendMessage("200 Type set to  " + words[1] + ".");
}

void FtpConnection::doOptsArguments(const std::vector<std::string>& words)
{
    if (words.size() < 2 || words[1].empty()) {
        sendMessage(kMissingArgument);
        return;
    }
    sendMessage("502 Unknown command '" + words[1] + "'");
}

void FtpConnection::doPwdArguments(const std::vector<std::string>&)
{
    sendMessage("257 \"" + visibleCurrentDir() + "\" is the current directory.");
}

void FtpConnection::doCwdArguments(const std::vector<std::string>& words)
{
    auto path = makeFilePathFrom(ftp::fileNameFromArgs(words));
    if (!path || !isDirectory(*path)) {
        sendMessage("550 CWD failed.");
        return;
    }
    currentDir_ = *path;
    sendMessage("250 CWD command successful.");
}

void FtpConnection::doCdUpArguments(const std::vector<std::string>&)
{
    if (currentDir_ == server_.baseDir() || !ftp::isInside(currentDir_, server_.baseDir())) {
        sendMessage("550 CDUP command failed.");
        return;
    }
    currentDir_ = ftp::parentOf(currentDir_);
    sendMessage("250 CDUP command successful.");
}

// ---- File commands ----

bool FtpConnection::refusedWithoutName(const std::string& name)
{
    if (!name.empty())
        return false;
    sendMessage(kMissingArgument);
    return true;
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
    if (exists(*path)) {
        sendMessage("550 Error " + name + " exists");
        return;
    }
    foundation::FileError error;
    if (!foundation::FileManager::defaultManager().createDirectoryAtPath(*path, true, &error)) {
        foundation::NSLog("FTP: MKD failed: %s", error.description.c_str());
        sendMessage("550 MKD command failed.");
        return;
    }
    server_.didReceiveFileListChanged();
    sendMessage("250 MKD command successful.");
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
    paused_ = true;
    server_.offLoop<std::string>(
        [target = *path] {
            foundation::FileError error;
            if (foundation::FileManager::defaultManager().removeItemAtPath(target, &error))
                return std::string();
            return error.description.empty() ? std::string("unknown error") : error.description;
        },
        [self = shared_from_this()](std::string failure) {
            if (self->closing_)
                return;
            if (failure.empty()) {
                self->server_.didReceiveFileListChanged();
                self->sendMessage("250 DELE command successful.");
            } else {
                foundation::NSLog("FTP: DELE failed: %s", failure.c_str());
                self->sendMessage("550 DELE command unsuccessful.");
            }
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
        rnfrFilename_.clear();
        sendMessage("550 RNFR command failed.");
        return;
    }
    rnfrFilename_ = *path;
    sendMessage("350 RNFR command successful.");
}

void FtpConnection::doRntoArguments(const std::vector<std::string>& words)
{
    const std::string name = ftp::fileNameFromArgs(words);
    if (refusedWithoutName(name))
        return;
    auto path = makeFilePathFrom(name, false);
    if (rnfrFilename_.empty() || !path || *path == server_.baseDir()) {
        sendMessage("550 RNTO command failed.");
        return;
    }
    foundation::FileError error;
    if (!foundation::FileManager::defaultManager().moveItemAtPath(rnfrFilename_, *path, &error)) {
        foundation::NSLog("RNTO failed %s", error.description.c_str());
        sendMessage("550 RNTO command failed.");
        return;
    }
    server_.didReceiveFileListChanged();
    sendMessage("250 RNTO command successful.");
}

void FtpConnection::doSizeArguments(const std::vector<std::string>& words)
{
    std::string name = ftp::fileNameFromArgs(words);
    if (refusedWithoutName(name))
        return;
    auto path = makeFilePathFrom(name);
    struct stat st;
    if (!path || ::stat(path->c_str(), &st) != 0) {
        sendMessage("550 " + name + " No such file or directory.");
        return;
    }
    // The true size for every file: clients take a refused SIZE to mean the file is missing.
    sendMessage("213 " + std::to_string(static_cast<uint64_t>(st.st_size)));
}

void FtpConnection::doStorArguments(const std::vector<std::string>& words)
{
    std::string name = ftp::fileNameFromArgs(words);
    if (refusedWithoutName(name))
        return;
    if (!hasDataChannel()) {
        sendMessage(kNoDataChannel);
        return;
    }
    if (transferActive_ || queuedTransfer_) {
        sendMessage(kDataChannelBusy);
        return;
    }
    // The upload goes to a file of its own and replaces the old one only once it is whole.
    auto path = makeFilePathFrom(name);
    std::unique_ptr<ReplacingFile> file;
    if (path && *path != server_.baseDir() && !isDirectory(*path))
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
    currentUpload_ = std::move(file);
    sendMessage("150 Opening BINARY mode data connection for '" + name + "'.");
    PendingTransfer transfer;
    transfer.kind = PendingTransfer::Kind::Store;
    queueTransfer(std::move(transfer));
}

void FtpConnection::doRetrArguments(const std::vector<std::string>& words)
{
    std::string name = ftp::fileNameFromArgs(words);
    if (refusedWithoutName(name))
        return;
    auto path = makeFilePathFrom(name);
    struct stat st;
    if (!path || ::stat(path->c_str(), &st) != 0) {
        foundation::NSLog("FC:doRetr: file %s doesn't exist", name.c_str());
        sendMessage("550 " + name + " No such file or directory.");
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        sendMessage("550 " + name + ": Not a plain file.");
        return;
    }
    if (!hasDataChannel()) {
        sendMessage(kNoDataChannel);
        return;
    }
    if (transferActive_ || queuedTransfer_) {
        sendMessage(kDataChannelBusy);
        return;
    }
    int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
    struct stat opened;
    if (fd < 0 || ::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        sendMessage("550 " + name + ": Permission denied.");
        return;
    }
    sendMessage("150 Opening BINARY mode data connection for '" + name + "'.");
    PendingTransfer transfer;
    transfer.kind = PendingTransfer::Kind::File;
    transfer.file = FtpFileHandle(fd);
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
    if (!hasDataChannel()) {
        sendMessage(kNoDataChannel);
        return;
    }
    if (transferActive_ || queuedTransfer_) {
        sendMessage(kDataChannelBusy);
        return;
    }
    std::string name = ftp::fileNameFromArgs(words);
    std::optional<std::string> folder = name.empty() ? std::optional<std::string>(currentDir_) : makeFilePathFrom(name);
    // A large folder takes long to list: the other clients are served meanwhile, and this
    // one's next command waits for the listing.
    foundation::NSLog("FTP: listing %s", folder.value_or("(refused path)").c_str());
    paused_ = true;
    server_.offLoop<std::shared_ptr<StreamedText>>(
        // A refused path lists as an empty folder.
        [folder = folder.value_or("")] { return std::shared_ptr<StreamedText>(FtpServer::listingOf(folder)); },
        [self = shared_from_this()](std::shared_ptr<StreamedText> listing) {
            if (self->closing_)
                return;
            self->paused_ = false;
            self->sendMessage("150 Opening ASCII mode data connection for '/bin/ls'.");
            PendingTransfer transfer;
            transfer.kind = PendingTransfer::Kind::Text;
            transfer.text = std::move(listing);
            self->queueTransfer(std::move(transfer));
            self->pump();
        });
}

// ---- Data connections ----

bool FtpConnection::hasDataChannel() const
{
    return dataListener_ || connectingSocket_ || dataConnection_;
}

void FtpConnection::dropDataConnection()
{
    ++dataGeneration_;
    asio::error_code ignored;
    dataSetup_.stop();
    if (dataListener_) {
        dataListener_->close(ignored);
        dataListener_.reset();
    }
    if (connectingSocket_) {
        connectingSocket_->close(ignored);
        connectingSocket_.reset();
    }
    if (dataConnection_) {
        dataConnection_->closeConnection();
        dataConnection_.reset();
    }
    if (transferActive_ || queuedTransfer_) {
        transferActive_ = false;
        queuedTransfer_.reset();
        currentUpload_.reset();
        sendMessage(kTransferAborted);
    }
}

void FtpConnection::openPassiveSocket(bool extended)
{
    dropDataConnection();
    transferMode_ = extended ? 1 : 0;
    if (!localAddress_.is_v4() && !extended) {
        // The reply of PASV can only name an IPv4 address.
        sendMessage(kCannotOpenData);
        return;
    }
    auto listener = std::make_unique<tcp::acceptor>(connectionSocket_.get_executor());
    bool listening = false;
    for (int attempt = 0; attempt < kPassivePortAttempts && !listening; ++attempt) {
        asio::error_code error;
        uint16_t port = choosePasvDataPort();
        tcp::endpoint endpoint(localAddress_, port);
        listener->open(endpoint.protocol(), error);
        // Earlier transfers on this port may linger in TIME_WAIT; that must not keep it taken.
        if (!error)
            listener->set_option(tcp::acceptor::reuse_address(true), error);
        if (!error)
            listener->bind(endpoint, error);
        if (!error)
            listener->listen(1, error);
        if (error) {
            foundation::NSLog("-- %s", error.message().c_str());
            listener->close(error);
            continue;
        }
        listening = true;
        dataPort_ = port;
    }
    if (!listening) {
        sendMessage(kCannotOpenData);
        return;
    }
    dataListener_ = std::move(listener);
    watchDataSetup();
    if (extended) {
        sendMessage("229 Entering Extended Passive Mode (|||" + std::to_string(dataPort_) + "|)");
    } else {
        std::string address = localAddress_.to_string();
        std::replace(address.begin(), address.end(), '.', ',');
        sendMessage("227 Entering Passive Mode (" + address + "," + std::to_string(dataPort_ >> 8) + ","
            + std::to_string(dataPort_ & 0xff) + ")");
    }
    acceptPassive();
}

// One connection is taken, and only from the address the commands come from; others are
// turned away and the listener keeps waiting.
void FtpConnection::acceptPassive()
{
    unsigned generation = dataGeneration_;
    dataListener_->async_accept(
        [self = shared_from_this(), generation](const asio::error_code& error, tcp::socket socket) {
            if (self->closing_ || generation != self->dataGeneration_ || !self->dataListener_)
                return;
            if (error) {
                foundation::NSLog("-- %s", error.message().c_str());
                self->abandonPassiveListener();
                return;
            }
            asio::error_code peerError;
            auto peer = socket.remote_endpoint(peerError);
            if (peerError || plainAddress(peer.address()) != self->peerAddress_) {
                foundation::NSLog("FTP: refused a data connection from another address");
                socket.close(peerError);
                self->acceptPassive();
                return;
            }
            asio::error_code ignored;
            self->dataListener_->close(ignored);
            self->dataListener_.reset();
            self->becameDataConnection(std::move(socket));
        });
}

void FtpConnection::abandonPassiveListener()
{
    // No data connection will come: a transfer waiting for one is told so, and its file goes.
    dataSetup_.stop();
    asio::error_code ignored;
    dataListener_->close(ignored);
    dataListener_.reset();
    if (queuedTransfer_) {
        queuedTransfer_.reset();
        currentUpload_.reset();
        sendMessage(kCannotOpenData);
    }
}

void FtpConnection::watchDataSetup()
{
    dataSetup_.start(server_.limits().dataConnectTimeout, [weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self || self->closing_)
            return;
        foundation::NSLog(
            "FTP: no data connection came within %lld s", wholeSeconds(self->server_.limits().dataConnectTimeout));
        if (self->dataListener_) {
            self->abandonPassiveListener();
        } else if (self->connectingSocket_) {
            // The connect's own handler answers and serves the next command.
            asio::error_code ignored;
            self->connectingSocket_->close(ignored);
        }
    });
}

void FtpConnection::openActiveSocket(uint16_t port, const std::string& successReply)
{
    dropDataConnection();
    dataPort_ = port;
    connectingSocket_ = std::make_unique<tcp::socket>(connectionSocket_.get_executor());
    unsigned generation = dataGeneration_;
    // The next command waits for the outcome, so its reply follows this one.
    paused_ = true;
    watchDataSetup();
    connectingSocket_->async_connect(tcp::endpoint(peerAddress_, port),
        [self = shared_from_this(), generation, successReply](const asio::error_code& error) {
            if (self->closing_ || generation != self->dataGeneration_)
                return;
            self->paused_ = false;
            auto socket = std::move(self->connectingSocket_);
            if (error) {
                foundation::NSLog("-- %s", error.message().c_str());
                self->sendMessage(kCannotOpenData);
            } else {
                self->becameDataConnection(std::move(*socket));
                self->sendMessage(successReply);
            }
            self->pump();
        });
}

void FtpConnection::becameDataConnection(tcp::socket socket)
{
    dataSetup_.stop();
    dataConnection_ = std::make_shared<FtpDataConnection>(std::move(socket), server_.limits().dataTimeout);
    startPendingTransfer();
}

void FtpConnection::queueTransfer(PendingTransfer transfer)
{
    queuedTransfer_ = std::move(transfer);
    startPendingTransfer();
}

void FtpConnection::startPendingTransfer()
{
    if (!dataConnection_ || !queuedTransfer_ || transferActive_)
        return;
    PendingTransfer transfer = std::move(*queuedTransfer_);
    queuedTransfer_.reset();
    transferActive_ = true;
    activeKind_ = transfer.kind;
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
        dataConnection_->readIntoFile(*currentUpload_, done);
        break;
    }
}

void FtpConnection::transferFinished(FtpDataConnection::Result result)
{
    transferActive_ = false;
    dataConnection_.reset();
    // The session's idle time counts from the end of its transfer.
    session_.moveOn();
    if (activeKind_ == PendingTransfer::Kind::Store) {
        // Only a whole upload takes its name; a broken one leaves the old file as it was.
        std::unique_ptr<ReplacingFile> upload = std::move(currentUpload_);
        if (result == FtpDataConnection::Result::Complete && !upload->commit()) {
            foundation::NSLog("FTP: cannot store %s: %s", upload->target().c_str(), std::strerror(errno));
            result = FtpDataConnection::Result::LocalError;
        }
        if (result == FtpDataConnection::Result::Complete)
            server_.didReceiveFileListChanged();
    }
    switch (result) {
    case FtpDataConnection::Result::Complete:
        sendMessage("226 Transfer complete.");
        break;
    case FtpDataConnection::Result::PeerAborted:
        sendMessage(kTransferAborted);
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

void FtpConnection::doPasvArguments(const std::vector<std::string>&)
{
    openPassiveSocket(false);
}

void FtpConnection::doEpsvArguments(const std::vector<std::string>&)
{
    openPassiveSocket(true);
}

void FtpConnection::doPortArguments(const std::vector<std::string>& words)
{
    auto port = ftp::portOfPortArgument(words);
    if (!port) {
        sendMessage(kMissingArgument);
        return;
    }
    transferMode_ = 2;
    openActiveSocket(*port, "200 PORT command successful.");
}

void FtpConnection::doEprtArguments(const std::vector<std::string>& words)
{
    auto port = ftp::portOfEprtArgument(words);
    if (!port) {
        sendMessage(kMissingArgument);
        return;
    }
    foundation::NSLog("Got Send Port %u", static_cast<unsigned>(*port));
    transferMode_ = 4;
    openActiveSocket(*port, "200 EPRT command successful.");
}

void FtpConnection::doLprtArguments(const std::vector<std::string>& words)
{
    auto port = ftp::portOfLprtArgument(words);
    if (!port) {
        sendMessage(kMissingArgument);
        return;
    }
    foundation::NSLog("LPRT port %u", static_cast<unsigned>(*port));
    transferMode_ = 3;
    openActiveSocket(*port, "228 Entering Long Passive Mode \t(af, hal, h1, h2, h3,..., pal, p1, p2...)");
}
