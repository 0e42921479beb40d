#pragma once
// One FTP control connection: reads command lines, dispatches them through the server's
// command table, answers, and sets up the data connections of the passive and active modes.
// Lives on the server's thread; every field is touched only there.
// The implementation is split by job: FtpConnection.cpp (the connection's life, reading lines,
// writing replies), FtpCommandDispatch.cpp, FtpLoginCommands.cpp, FtpStatusCommands.cpp,
// FtpFileCommands.cpp, FtpTransferCommands.cpp and FtpDataPorts.cpp.

#include "network/UI/ClockDeadline.h"
#include "network/UI/ConnectionGate.h"
#include "network/UI/FtpDataConnection.h"
#include "network/UI/ReplacingFile.h"

#include <boost/asio/ip/tcp.hpp>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

class FtpServer;

class FtpConnection : public std::enable_shared_from_this<FtpConnection> {
public:
    // Longest command line served; a longer one is answered and skipped.
    static constexpr size_t kMaxLineLength = 8192;
    // Replies waiting to be written before no further command is read.
    static constexpr size_t kMaxPendingReplies = 64;
    static constexpr uint16_t kInitialDataPort = 2001;
    // Tries at a free passive port before the client is told the data connection failed.
    static constexpr int kPassivePortAttempts = 32;

    using Handler = void (FtpConnection::*)(const std::vector<std::string>&);

    FtpConnection(boost::asio::ip::tcp::socket socket, FtpServer& server, ConnectionGate::Id gateId);
    ~FtpConnection();
    FtpConnection(const FtpConnection&) = delete;
    FtpConnection& operator=(const FtpConnection&) = delete;

    // Sends the greeting and starts reading commands.
    void start();
    // Disconnects the control and data sockets at once and releases open files; an upload
    // under way is discarded.
    void closeAll();
    ConnectionGate::Id gateId() const { return gateId_; }

    void sendMessage(const std::string& reply);

    // The handler that a handler name of the command table ("doUser:") stands for.
    static Handler handlerNamed(const std::string& name);

    // The passive port from a 48-bit generator seeded with the time of day: 1024..65535.
    static uint16_t choosePasvDataPort();

    // Handlers, named as the command table names them.
    void doUserArguments(const std::vector<std::string>& words);
    void doPassArguments(const std::vector<std::string>& words);
    void doQuitArguments(const std::vector<std::string>& words);
    void doStatArguments(const std::vector<std::string>& words);
    void doFeatArguments(const std::vector<std::string>& words);
    void doSystArguments(const std::vector<std::string>& words);
    void doNoopArguments(const std::vector<std::string>& words);
    void doTypeArguments(const std::vector<std::string>& words);
    void doOptsArguments(const std::vector<std::string>& words);
    void doPwdArguments(const std::vector<std::string>& words);
    void doCwdArguments(const std::vector<std::string>& words);
    void doCdUpArguments(const std::vector<std::string>& words);
    void doMkdirArguments(const std::vector<std::string>& words);
    void doDeleArguments(const std::vector<std::string>& words);
    void doRnfrArguments(const std::vector<std::string>& words);
    void doRntoArguments(const std::vector<std::string>& words);
    void doSizeArguments(const std::vector<std::string>& words);
    void doStorArguments(const std::vector<std::string>& words);
    void doRetrArguments(const std::vector<std::string>& words);
    void doMlstArguments(const std::vector<std::string>& words);
    void doListArguments(const std::vector<std::string>& words);
    void doNlstArguments(const std::vector<std::string>& words);
    void doPasvArguments(const std::vector<std::string>& words);
    void doEpsvArguments(const std::vector<std::string>& words);
    void doPortArguments(const std::vector<std::string>& words);
    void doEprtArguments(const std::vector<std::string>& words);
    void doLprtArguments(const std::vector<std::string>& words);

private:
    // What a transfer command asked for, waiting for its data connection.
    struct PendingTransfer {
        enum class Kind { Text, File, Store } kind = Kind::Text;
        std::shared_ptr<StreamedText> text;
        foundation::FileDescriptor file;
        uint64_t size = 0;
    };

    // A file or folder that a command names, as it was found.
    struct NamedItem {
        std::string name;
        std::string path;
        struct stat status;
    };

    void pump();
    void startRead();
    void processDataRead(const std::string& line);
    void processCommand(const std::vector<std::string>& msgComponents);
    void writeNextReply();
    // Sends `reply`, then closes; nothing after it is served.
    void closeAfterReply(const std::string& reply);
    // Closes a logged-in session that sends no command for the idle timeout while no transfer
    // or other work of it is under way (those have limits of their own).
    void watchIdle();
    // A command that needs a name and has none is answered 501.
    bool refusedWithoutName(const std::string& name);
    // A transfer command without a data connection set up, or while another transfer holds
    // it, is answered 425.
    bool refusedWithoutFreeDataChannel();
    // The item that `words` name, links followed; nothing, answered 501 or 550, when they name
    // none or nothing is there.
    std::optional<NamedItem> existingItemNamed(const std::vector<std::string>& words);
    // Answers a change of the files: 250 with the delegate told, or `failureReply` with the
    // `failure` logged.
    void answerFileChange(const std::string& command, const std::string& failure, const std::string& failureReply);

    std::optional<std::string> makeFilePathFrom(const std::string& argument, bool followFinalLink = true) const;
    std::string visibleCurrentDir() const;

    // Data connections.
    void dropDataConnection();
    void openPassiveSocket(bool extended);
    // Connects to `port` of the client for the transfer `mode`; a missing or bad port is
    // answered 501.
    void openActiveSocket(std::optional<uint16_t> port, int mode, const std::string& successReply);
    void acceptPassive();
    // Gives up a data connection that has not come within the data connect timeout.
    void watchDataSetup();
    // Closes the passive listener; a transfer waiting for it is refused.
    void abandonPassiveListener();
    void becameDataConnection(boost::asio::ip::tcp::socket socket);
    bool hasDataChannel() const;
    void queueTransfer(PendingTransfer transfer);
    void startPendingTransfer();
    void transferFinished(FtpDataConnection::Result result);
    void doListing(const std::vector<std::string>& words);

    boost::asio::ip::tcp::socket connectionSocket_;
    FtpServer& server_;
    const ConnectionGate::Id gateId_;
    boost::asio::ip::address peerAddress_;
    boost::asio::ip::address localAddress_;

    // Reading and dispatch.
    std::string inbuf_;
    std::vector<char> readBuffer_;
    bool reading_ = false;
    bool discardingLongLine_ = false;
    bool paused_ = false; // an active connect is under way: the next command waits
    bool closing_ = false;

    // Replies in order; one write in flight.
    std::deque<std::string> replies_;
    bool writing_ = false;
    bool closeAfterReplies_ = false;

    // Session.
    bool loggedIn_ = false;
    int loginFailures_ = 0;
    // The login timeout, then the idle timeout once logged in.
    ClockDeadline session_;
    std::string currentUser_;
    std::string currentDir_;
    std::string rnfrFilename_;
    int transferMode_ = 0; // 0 PASV, 1 EPSV, 2 PORT, 3 LPRT, 4 EPRT
    uint16_t dataPort_ = kInitialDataPort;

    // Data connection: at most one of a passive listener, an active connect or a connection.
    std::unique_ptr<boost::asio::ip::tcp::acceptor> dataListener_;
    std::unique_ptr<boost::asio::ip::tcp::socket> connectingSocket_;
    std::shared_ptr<FtpDataConnection> dataConnection_;
    ClockDeadline dataSetup_; // while a passive listener or an active connect waits
    std::optional<PendingTransfer> queuedTransfer_;
    bool transferActive_ = false;
    PendingTransfer::Kind activeKind_ = PendingTransfer::Kind::Text;
    std::unique_ptr<ReplacingFile> currentUpload_; // the target of a STOR
    unsigned dataGeneration_ = 0; // tells handlers of a replaced data channel to stand down
};
