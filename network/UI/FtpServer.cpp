#include "network/UI/FtpServer.h"

#include "network/UI/FtpConnection.h"
#include "network/UI/ServerThread.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/SystemLog.h"

#include <glib.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <grp.h>
#include <map>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using asio::ip::tcp;

namespace {

// Names the listing never shows.
bool isLeftOut(const std::string& name)
{
    return name == "upload.html" || name == "Downloads" || name == "upload" || name.empty() || name[0] == '.';
}

std::string permissionString(mode_t mode)
{
    static const char letters[] = "rwxrwxrwx";
    std::string text(9, '-');
    for (int bit = 0; bit < 9; ++bit)
        if (mode & (1u << (8 - bit)))
            text[static_cast<size_t>(bit)] = letters[bit];
    return text;
}

std::string accountName(uid_t uid)
{
    struct passwd entry;
    struct passwd* result = nullptr;
    char buffer[1024];
    if (getpwuid_r(uid, &entry, buffer, sizeof buffer, &result) == 0 && result)
        return result->pw_name;
    return std::to_string(uid);
}

std::string groupName(gid_t gid)
{
    struct group entry;
    struct group* result = nullptr;
    char buffer[4096];
    if (getgrgid_r(gid, &entry, buffer, sizeof buffer, &result) == 0 && result)
        return result->gr_name;
    return std::to_string(gid);
}

std::vector<std::string> entryNames(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return names;
    while (struct dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(std::move(name));
    }
    ::closedir(dir);
    return names;
}

// Month names of the "en" locale, whatever the process's locale is.
std::string formatDate(time_t seconds)
{
    static const char* const months[]
        = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    struct tm local;
    if (!localtime_r(&seconds, &local))
        return "";
    char text[32];
    std::snprintf(
        text, sizeof text, "%s %02d %02d:%02d", months[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min);
    return text;
}

std::string composed(const std::string& text)
{
    gchar* normal = g_utf8_normalize(text.data(), static_cast<gssize>(text.size()), G_NORMALIZE_NFC);
    if (!normal)
        return text;
    std::string result(normal);
    g_free(normal);
    return result;
}

// IPv4 clients reached through an IPv6 socket count under their IPv4 address.
std::string plainAddressText(const asio::ip::address& address)
{
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6()).to_string();
    return address.to_string();
}

} // namespace

std::unique_ptr<FtpServer> FtpServer::initWithPortWithDirNotifyObject(uint16_t port, const std::string& dir,
    FtpServerDelegate* notifyObject, std::string* error, const std::string& listenAddress, const FtpLimits& limits)
{
    auto fail = [error](const std::string& message) -> std::unique_ptr<FtpServer> {
        foundation::NSLog("FTP: %s", message.c_str());
        if (error)
            *error = message;
        return nullptr;
    };

    std::unique_ptr<FtpServer> server(new FtpServer(limits));
    server->notificationObject_ = notifyObject;

    std::string commandsPath = foundation::Bundle::mainBundle().pathForResource("ftp_commands", "plist");
    if (commandsPath.empty())
        foundation::NSLog("ftp_commands.plist missing");
    else if (auto table = foundation::PropertyList::readFile(commandsPath); table && table->dictionary())
        server->commands_ = *table->dictionary();

    char real[PATH_MAX];
    struct stat st;
    if (!::realpath(dir.c_str(), real) || ::stat(real, &st) != 0 || !S_ISDIR(st.st_mode))
        return fail("the folder " + dir + " cannot be served");
    server->baseDir_ = real;

    asio::error_code code;
    asio::ip::address address = asio::ip::make_address(listenAddress, code);
    if (code)
        return fail("bad listening address " + listenAddress);
    tcp::endpoint endpoint(address, port);
    server->listenSocket_.open(endpoint.protocol(), code);
    if (!code)
        server->listenSocket_.set_option(tcp::acceptor::reuse_address(true), code);
    if (!code)
        server->listenSocket_.bind(endpoint, code);
    if (!code)
        server->listenSocket_.listen(asio::socket_base::max_listen_connections, code);
    if (code)
        return fail("cannot listen on port " + std::to_string(port) + ": " + code.message());
    server->portNumber_ = server->listenSocket_.local_endpoint().port();
    foundation::NSLog("Listening on %u", static_cast<unsigned>(server->portNumber_));

    server->acceptNext();
    FtpServer* raw = server.get();
    server->thread_ = startServerThread([raw] { raw->io_.run(); });
    return server;
}

FtpServer::FtpServer(const FtpLimits& limits)
    : limits_(limits)
    , gate_(limits.maxConnections, limits.maxConnectionsPerAddress)
    , loginThrottle_(limits.firstLoginDelay, limits.longestLoginDelay)
{
}

FtpServer::~FtpServer()
{
    stopFtpServer();
    // Work under way finishes first; what it posts back is dropped with the loop.
    workers_.join();
    if (thread_.joinable())
        thread_.join();
}

void FtpServer::acceptNext()
{
    listenSocket_.async_accept([this](const asio::error_code& error, tcp::socket socket) {
        if (stopped_)
            return;
        if (error == asio::error::operation_aborted)
            return;
        if (error) {
            // Out of descriptors, most likely: try again a little later rather than spin.
            foundation::NSLog("FTP: accept failed: %s", error.message().c_str());
            acceptRetry_.expires_after(kAcceptRetryDelay);
            acceptRetry_.async_wait([this](const asio::error_code& waitError) {
                if (!waitError && !stopped_)
                    acceptNext();
            });
            return;
        }
        admit(std::move(socket));
        acceptNext();
    });
}

void FtpServer::admit(tcp::socket socket)
{
    asio::error_code error;
    const tcp::endpoint peer = socket.remote_endpoint(error);
    if (error)
        return;
    auto slot = std::make_shared<std::weak_ptr<FtpConnection>>();
    std::optional<ConnectionGate::Id> id = gate_.admit(plainAddressText(peer.address()), [this, slot] {
        if (auto connection = slot->lock())
            closeConnection(connection);
    });
    if (!id) {
        static const char busy[] = "421 Too many connections, try again later.\r\n";
        socket.non_blocking(true, error);
        socket.write_some(asio::buffer(busy, sizeof busy - 1), error);
        socket.close(error);
        return;
    }
    auto connection = std::make_shared<FtpConnection>(std::move(socket), *this, *id);
    *slot = connection;
    connections_.push_back(connection);
    connectionCount_ = connections_.size();
    connection->start();
}

void FtpServer::stopFtpServer()
{
    if (stopped_.exchange(true))
        return;
    asio::post(io_, [this] {
        asio::error_code ignored;
        listenSocket_.close(ignored);
        acceptRetry_.cancel();
        for (auto& connection : connections_)
            connection->closeAll();
        connections_.clear();
        connectionCount_ = 0;
        io_.stop();
    });
    work_.reset();
    // From the server's own thread (a delegate) the loop ends by itself; the owner joins later.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

void FtpServer::closeConnection(const std::shared_ptr<FtpConnection>& connection)
{
    connection->closeAll();
    gate_.leave(connection->gateId());
    std::erase(connections_, connection);
    connectionCount_ = connections_.size();
}

void FtpServer::didReceiveFileListChanged()
{
    if (notificationObject_)
        notificationObject_->didReceiveFileListChanged();
}

std::string FtpServer::createList(const std::string& folder)
{
    std::string lines;
    int count = 0;
    // Looked up once per listing: a folder of many files mostly has one owner.
    std::map<uid_t, std::string> owners;
    std::map<gid_t, std::string> groups;
    auto ownerOf = [&owners](uid_t uid) -> const std::string& {
        auto it = owners.find(uid);
        return it != owners.end() ? it->second : owners.emplace(uid, accountName(uid)).first->second;
    };
    auto groupOf = [&groups](gid_t gid) -> const std::string& {
        auto it = groups.find(gid);
        return it != groups.end() ? it->second : groups.emplace(gid, groupName(gid)).first->second;
    };
    struct stat folderStat;
    if (!folder.empty() && ::stat(folder.c_str(), &folderStat) == 0 && S_ISDIR(folderStat.st_mode)) {
        for (const std::string& name : entryNames(folder)) {
            // A name that is not UTF-8 or holds a line break cannot be shown as one listing line.
            if (isLeftOut(name) || name.find_first_of("\r\n") != std::string::npos
                || !g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr))
                continue;
            std::string path = folder + "/" + name;
            struct stat st;
            bool known = ::lstat(path.c_str(), &st) == 0;
            bool directory = known && S_ISDIR(st.st_mode);
            int links = 1;
            if (directory)
                links = std::max<int>(1, static_cast<int>(entryNames(path).size()));
            char line[512];
            std::snprintf(line, sizeof line, "%s%s %5i %12s %12s %10llu %s ", directory ? "d" : "-",
                known ? permissionString(st.st_mode).c_str() : "---------", links,
                known ? ownerOf(st.st_uid).c_str() : "", known ? groupOf(st.st_gid).c_str() : "",
                known ? static_cast<unsigned long long>(st.st_size) : 0ULL,
                known ? formatDate(st.st_mtime).c_str() : "");
            lines += line;
            lines += name;
            lines += '\n';
            ++count;
        }
    }
    return composed("total " + std::to_string(count) + "\r\n" + lines);
}
