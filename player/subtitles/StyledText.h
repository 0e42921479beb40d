#pragma once
// Subtitle text as styled formats write it: override blocks ("{\i1}", "{\pos(10,20)}") and
// escaped breaks ("\N", "\n"). Both files of those formats and subtitles inside media files
// (which the demuxer hands over in that form) are shown through this.
//
// A screen line keeps of its override blocks only the switches the subtitle labels can draw
// (bold, italic, underline), each change as one block before the text it applies to, so a line
// reads the same when read again.

#include "platform/graphics/AttributedText.h"

#include <string>
#include <string_view>
#include <vector>

// The screen lines of `text`: split at its breaks, "\h" a space, every override block removed
// but for the style switches (an unclosed block stays, as it is text). A line starts with the
// switches in force where it begins, as each line is drawn on its own. A break at the very end
// starts no line.
std::vector<std::string> styledTextLines(std::string_view text);
// The same for text that goes on from an earlier piece of one entry (SubRip's tags hold across
// its lines): starts with `traits` in force and leaves them as the text ends.
std::vector<std::string> styledTextLines(std::string_view text, gfx::TextTraits& traits);

// The runs of one screen line with the styles its switches set; the line starts unstyled.
gfx::AttributedText styledTextRuns(std::string_view line);
