/*
 * Handles login and logout of an FTP session. USER stores the name and ends any earlier login;
 * PASS checks name and password together and either opens the session or delays its refusal. Both
 * keep the server's gate informed whether the connection counts as idle, and paused_ stops further
 * commands while a refusal is waiting.
 */
#include "network/UI/FtpConnection.h"
#include "network/UI/FtpLoginSettings.h"
#include "network/UI/FtpReplies.h"
#include "network/UI/FtpServer.h"
#include "platform/foundation/SystemLog.h"

#include <boost/asio/steady_timer.hpp>

#include <memory>

void FtpConnection::doUserArguments(const std::vector<std::string>& words)
{
    if (words.size() < 2 || words[1].empty()) {
        sendMessage(ftp::reply::kMissingArgument);
        return;
    }
    // The name is not checked here, so the reply does not tell whether such a user exists.
    currentUser_ = words[1];
    loggedIn_ = false;
    server_.gate().setIdle(gateId_, true);
    sendMessage("331 Password required for " + currentUser_);
}

void FtpConnection::doPassArguments(const std::vector<std::string>& words)
{
    // The password is everything after "PASS ", blanks included; it is never logged.
    std::string password;
    // Puts back the blanks at which the line was split: the words PASS, my, word give "my word".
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
    // A wrong password also ends a login that was in force before.
    loggedIn_ = false;
    server_.gate().setIdle(gateId_, true);
    foundation::NSLog("FTP: a login from %s was refused", address.c_str());
    // Guessing gets slower with every failure of the address; nothing else is served meanwhile.
    const auto delay = server_.loginThrottle().failed(address, LoginThrottle::Clock::now());
    paused_ = true;
    // The handler holds the timer as well as the session; without that the timer would be
    // destroyed on return and its wait cancelled.
    auto timer = std::make_shared<boost::asio::steady_timer>(connectionSocket_.get_executor(), delay);
    timer->async_wait([self = shared_from_this(), timer](const boost::system::error_code&) {
        if (self->closing_)
            return;
        // This count belongs to the connection, while the throttle counts by address. With a limit
        // of 3 the third failure closes the session; paused_ stays set, so no queued command is
        // served after it.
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

// The hyphen after the first 221 announces another line; the 221 followed by a blank ends the
// reply.
void FtpConnection::doQuitArguments(const std::vector<std::string>&)
{
    sendMessage("221- Data traffic for this session was 0 bytes in 0 files");
    closeAfterReply("221 Thank you for using the FTP service on localhost.");
}
