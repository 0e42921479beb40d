#pragma once
// The movie picture handed to the external-screen mirror while the video goes there.
//
// Main thread only.

#include "player/engine/CoreController.h"
#include "player/video/YV12Picture.h"

// Shows `picture` on the external screen, turned `rotation` degrees counterclockwise to stand
// upright, with `subtitle` over it (null: none); starts the output instead when none is running.
void show_on_external_screen(const YV12Picture& picture, int rotation, const CoreSubtitleImage* subtitle);
