#pragma once
// Replies that more than one FTP command gives.

namespace ftp::reply {

inline constexpr const char* kMissingArgument = "501 Syntax error in parameters or arguments.";
inline constexpr const char* kNoDataChannel = "425 Use PORT or PASV first.";
inline constexpr const char* kDataChannelBusy = "425 A transfer is already under way.";
inline constexpr const char* kCannotOpenData = "425 Can't open data connection.";
inline constexpr const char* kTransferAborted = "426 Connection closed; transfer aborted.";

} // namespace ftp::reply
