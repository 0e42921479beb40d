#pragma once
// Subtitle text as styled formats write it: override blocks ("{\i1}", "{\pos(10,20)}") and
// escaped breaks ("\N", "\n"). Both files of those formats and subtitles inside media files
// (which the demuxer hands over in that form) are shown through this.

#include <string>
#include <string_view>
#include <vector>

// The screen lines of `text`: split at its breaks, "\h" a space, every override block removed
// (an unclosed one stays, as it is text). A break at the very end starts no line.
std::vector<std::string> styledTextLines(std::string_view text);
