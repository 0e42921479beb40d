/*
 * Answers commands that need neither a file nor a data connection, with fixed text or by repeating
 * the second word. Nothing in the session is changed here except by sending replies.
 */
#include "network/UI/FtpConnection.h"
#include "network/UI/FtpReplies.h"

void FtpConnection::doStatArguments(const std::vector<std::string>&)
{
    sendMessage("211-localhost FTP server status:");
    sendMessage("211 End of Status");
}

void FtpConnection::doFeatArguments(const std::vector<std::string>&)
{
    // "211-" opens a reply of several lines, and the client reads on until "211" followed by a
    // space.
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
        sendMessage(ftp::reply::kMissingArgument);
        return;
    }
    // Every transfer sends the bytes unchanged, whatever the type.
    sendMessage("200 Type set to  " + words[1] + ".");
}

// No option is accepted: "UTF8" as the second word gets "502 Unknown command 'UTF8'".
void FtpConnection::doOptsArguments(const std::vector<std::string>& words)
{
    if (words.size() < 2 || words[1].empty()) {
        sendMessage(ftp::reply::kMissingArgument);
        return;
    }
    sendMessage("502 Unknown command '" + words[1] + "'");
}
