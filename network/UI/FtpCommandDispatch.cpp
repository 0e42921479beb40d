/*
 * Takes a command line from pump() to the member function that serves it. processDataRead() splits
 * the line, and processCommand() finds the handler in two steps: the server's command table maps
 * the word to a handler name, and handlerTable() maps that name to a member function. Login is
 * enforced here, before a handler is called, so a command added to the tables is refused before
 * login unless it is listed as a login command.
 */
#include "network/UI/FtpArguments.h"
#include "network/UI/FtpConnection.h"
#include "network/UI/FtpServer.h"
#include "platform/foundation/AsciiCase.h"

#include <map>

namespace {

// Built on first use and shared by all connections. The keys must match the handler names in the
// server's command table exactly, colon included; a name that is absent here makes its command
// answer 500.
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

} // namespace

FtpConnection::Handler FtpConnection::handlerNamed(const std::string& name)
{
    auto it = handlerTable().find(name);
    return it == handlerTable().end() ? nullptr : it->second;
}

void FtpConnection::processDataRead(const std::string& line)
{
    // A line that is not UTF-8 costs only its own 501 reply; the connection stays open and pump()
    // goes on with the next line.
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
    // The table is searched in lower case, so "stor" and "STOR" are the same command, while the
    // 500 reply repeats the word as the client typed it.
    const auto entry = server_.commands().find(foundation::asciiLowercase(word));
    const std::string* handlerName = entry == server_.commands().end() ? nullptr : entry->second.string();
    Handler handler = handlerName ? handlerNamed(*handlerName) : nullptr;
    if (!handler) {
        sendMessage("500 '" + word + "': command not understood.");
        return;
    }
    // Compares handlers rather than words, so every word the table maps to one of these three
    // works before login.
    bool loginCommand = handler == &FtpConnection::doUserArguments || handler == &FtpConnection::doPassArguments
        || handler == &FtpConnection::doQuitArguments;
    if (!loggedIn_ && !loginCommand) {
        sendMessage("530 Please login with USER and PASS.");
        return;
    }
    // Before login session_ holds the login timeout, which commands must not put off; afterwards
    // it holds the idle timeout, which each command moves on.
    if (loggedIn_)
        session_.moveOn();
    (this->*handler)(msgComponents);
}
