#pragma once
// Between the reader and the timing: which source the lookup runs on.

#include "player/subtitles/SubtitleReader.h"

// Makes `source` (or none) the one the lookup runs on and forgets every lookup and hand-off
// state of the previous one. `source` must stay alive until it is replaced.
void set_active_subtitle_source(const subtitle_source* source);
