#pragma once
// What an FTP client sends on the control connection, read into words and values: the command
// line, file names and the active-mode port arguments. Every function here takes untrusted text.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ftp {

std::vector<std::string> split(const std::string& text, char separator);

// The words of a command line without its line ending, split on single blanks (so empty words
// stay); nothing when the line is not UTF-8.
std::optional<std::vector<std::string>> commandWords(const std::string& line);

// The words from the second on, joined by blanks, without options ("-la") and empty words.
std::string fileNameFromArgs(const std::vector<std::string>& words);

// The port of the data connection a PORT (h1,h2,h3,h4,p1,p2), EPRT (|proto|address|port|) or
// LPRT (af,hal,h1..h(hal),pal,p1,p2) argument asks for; nothing when the argument is malformed
// or the port is 0. The host part must be well formed, though the connection always goes to
// the client's own address.
std::optional<uint16_t> portOfPortArgument(const std::vector<std::string>& words);
std::optional<uint16_t> portOfEprtArgument(const std::vector<std::string>& words);
std::optional<uint16_t> portOfLprtArgument(const std::vector<std::string>& words);

} // namespace ftp
