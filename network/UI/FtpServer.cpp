/*
 * Starts and stops the FTP server, keeps its open connections and makes folder listings. The
 * factory prepares the folder and the port before it starts the thread that runs `io_`; from then
 * on the listener passes accepted sockets to `admit`, which wraps them in connections. Connections
 * are added, closed and erased on that thread, while slow file work goes to `workers_` and posts
 * its results back. Stopping is posted to the same thread, and the destructor joins the workers
 * before it makes sure that the thread has ended.
 */
#include "network/UI/FtpServer.h"

#include "network/UI/FolderEntries.h"
#include "network/UI/FtpConnection.h"
#include "network/UI/FtpPaths.h"
#include "network/UI/ServerThread.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/PathConfinement.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/SystemLog.h"

#include <glib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <grp.h>
#include <map>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace asio = boost::asio;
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
    // Position 0 is the owner's read bit (0400) and position 8 the others' execute bit (0001), so
    // mode 0644 gives "rw-r--r--".
    for (int bit = 0; bit < 9; ++bit)
        if (mode & (1u << (8 - bit)))
            text[static_cast<size_t>(bit)] = letters[bit];
    return text;
}

std::string accountName(uid_t uid)
{
    // The call can return 0 with a null `result` when no account has this id, so both are tested;
    // the number then stands in for the name. The name points into `buffer` and is copied on
    // return.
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

// Month names of the "en" locale, whatever the process's locale is.
std::string formatDate(time_t seconds)
{
    static const char* const months[]
        = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    struct tm local;
    if (!localtime_r(&seconds, &local))
        return "";
    char text[32];
    // Gives text such as "Mar 05 14:07", in local time and without a year.
    std::snprintf(
        text, sizeof text, "%s %02d %02d:%02d", months[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min);
    return text;
}

// Sent whole to a client that finds every place taken.
constexpr const char* kServerFull = "421 Too many connections, try again later.\r\n";

// Whether `name` gets a line: a name that is not UTF-8 or holds a line break cannot be shown as
// one listing line.
bool isListed(const std::string& name)
{
    return !isLeftOut(name) && name.find_first_of("\r\n") == std::string::npos
        && g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr);
}

// The listing of one folder, its lines made as the folder is read. The names are counted for
// the first line by a reading of their own, so that no list of them is kept.
class FolderListing : public StreamedText {
public:
    explicit FolderListing(const std::string& folder)
        : folder_(folder)
        , entries_(ftp::isFolder(folder) ? folder : std::string())
    {
        // This first pass only counts. A folder that changes before the second pass can therefore
        // show a total that differs from the number of lines that follow.
        while (std::optional<std::string> name = entries_.next())
            count_ += isListed(*name) ? 1 : 0;
        entries_.rewind();
    }

    // Appends text until `out` holds about `want` bytes, and returns false once the folder is read
    // to its end. That last call may still have appended lines, so the caller must use `out` even
    // when the result is false. The size is tested before each name is read, so a piece can run
    // past `want` by most of a line.
    bool appendNext(std::string& out, size_t want) override
    {
        if (done_)
            return false;
        std::string lines;
        if (!started_) {
            lines = "total " + std::to_string(count_) + "\r\n";
            started_ = true;
        }
        while (out.size() + lines.size() < want) {
            std::optional<std::string> name = entries_.next();
            if (!name) {
                done_ = true;
                break;
            }
            if (isListed(*name))
                appendLine(lines, *name);
        }
        // Composing whole lines composes the whole listing: no line starts with a combining mark.
        out += ftp::composed(lines);
        return !done_;
    }

private:
    void appendLine(std::string& out, const std::string& name)
    {
        std::string path = folder_ + "/" + name;
        struct stat st;
        // With `lstat` a link is described by its own data and gets "-" as its type. An entry that
        // has vanished since it was read still gets a line, with dashes, a size of 0 and blank
        // owner, group and date, so that it agrees with the count.
        bool known = ::lstat(path.c_str(), &st) == 0;
        bool directory = known && S_ISDIR(st.st_mode);
        int links = 1;
        // For a folder this column holds a count of its entries, with 1 as the least, which means
        // one more folder read per subfolder listed.
        if (directory)
            links = std::max<int>(1, static_cast<int>(FolderEntries::count(path)));
        char line[512];
        // Only the columns go through the fixed buffer, where `snprintf` cuts what does not fit.
        // The name is appended separately below, so its length cannot cost the line its end.
        std::snprintf(line, sizeof line, "%s%s %5i %12s %12s %10llu %s ", directory ? "d" : "-",
            known ? permissionString(st.st_mode).c_str() : "---------", links, known ? ownerOf(st.st_uid).c_str() : "",
            known ? groupOf(st.st_gid).c_str() : "", known ? static_cast<unsigned long long>(st.st_size) : 0ULL,
            known ? formatDate(st.st_mtime).c_str() : "");
        out += line;
        out += name;
        out += '\n';
    }

    // Looked up once per listing: a folder of many files mostly has one owner.
    const std::string& ownerOf(uid_t uid)
    {
        auto it = owners_.find(uid);
        // The returned reference stays good while further names are added, because a `std::map`
        // does not move its elements.
        return it != owners_.end() ? it->second : owners_.emplace(uid, accountName(uid)).first->second;
    }
    const std::string& groupOf(gid_t gid)
    {
        auto it = groups_.find(gid);
        return it != groups_.end() ? it->second : groups_.emplace(gid, groupName(gid)).first->second;
    }

    const std::string folder_;
    FolderEntries entries_;
    int count_ = 0;
    bool started_ = false;
    bool done_ = false;
    std::map<uid_t, std::string> owners_;
    std::map<gid_t, std::string> groups_;
};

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

    // When a later step fails, this object is destroyed before its thread was started, and the
    // destructor then finds no thread to join.
    std::unique_ptr<FtpServer> server(new FtpServer(limits));
    server->notificationObject_ = notifyObject;

    std::string commandsPath = foundation::Bundle::mainBundle().pathForResource("ftp_commands", "plist");
    // A missing or unreadable table does not stop the start: the server runs with `commands_`
    // empty.
    if (commandsPath.empty())
        foundation::NSLog("ftp_commands.plist missing");
    else if (auto table = foundation::PropertyList::readFile(commandsPath); table && table->dictionary())
        server->commands_ = *table->dictionary();

    // The resolved path is stored because `rootedPath` compares it with resolved paths; a base
    // folder named through a link would not match them.
    std::optional<std::string> real = foundation::realPath(dir);
    struct stat st;
    if (!real || ::stat(real->c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return fail("the folder " + dir + " cannot be served");
    server->baseDir_ = *real;

    std::string listenError;
    if (!server->listener_.listen(listenAddress, port, &listenError))
        return fail(listenError);
    // Read back from the listener, since a requested port of 0 lets the system choose one.
    server->portNumber_ = server->listener_.port();
    foundation::NSLog("Listening on %u", static_cast<unsigned>(server->portNumber_));

    // The first accept is set up and the fields are filled in before the thread exists, so they
    // need no lock. The raw pointer stays good because the thread is joined before the members go,
    // and moving the `unique_ptr` does not move the server.
    server->listener_.acceptNext();
    FtpServer* raw = server.get();
    server->thread_ = startServerThread([raw] { raw->io_.run(); });
    return server;
}

// `listener_` is given `io_` and `gate_`, so both must stay declared before it in the class:
// members are built in the order of declaration, not in the order written here.
FtpServer::FtpServer(const FtpLimits& limits)
    : limits_(limits)
    , gate_(limits.maxConnections, limits.maxConnectionsPerAddress)
    , listener_(io_, gate_, "FTP", kServerFull,
          [this](
              tcp::socket socket, ConnectionGate::Id id, const std::string&) { return admit(std::move(socket), id); })
    , loginThrottle_(limits.firstLoginDelay, limits.longestLoginDelay)
{
}

FtpServer::~FtpServer()
{
    stopFtpServer();
    // Work under way finishes first; what it posts back is dropped with the loop.
    workers_.join();
    // Needed when `stopFtpServer` ran on the server's own thread and so could not join it;
    // otherwise the thread has been joined already.
    if (thread_.joinable())
        thread_.join();
}

// Returns the action with which the gate can close this connection to make room. It holds a weak
// pointer, so it does not keep a finished session alive and does nothing once the session is gone.
// `connectionCount_` repeats the size of the vector as an atomic, for readers on other threads.
ConnectionGate::Evict FtpServer::admit(tcp::socket socket, ConnectionGate::Id id)
{
    auto connection = std::make_shared<FtpConnection>(std::move(socket), *this, id);
    connections_.push_back(connection);
    connectionCount_ = connections_.size();
    connection->start();
    return [this, weak = std::weak_ptr<FtpConnection>(connection)] {
        if (auto connection = weak.lock())
            closeConnection(connection);
    };
}

void FtpServer::stopFtpServer()
{
    // Only the first call does the work; the destructor's call after an explicit stop returns
    // here.
    if (stopped_.exchange(true))
        return;
    asio::post(io_, [this] {
        listener_.close();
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

// Pass a pointer of your own, not a reference to an element of `connections_`: `std::erase` shifts
// the elements while it still compares them with the argument.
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

std::unique_ptr<StreamedText> FtpServer::listingOf(const std::string& folder)
{
    // The counting pass runs here, in the constructor, on the calling thread; the lines are made
    // later, as `appendNext` is called.
    return std::make_unique<FolderListing>(folder);
}

std::string FtpServer::createList(const std::string& folder)
{
    return listingOf(folder)->drain();
}
