#pragma once
// The player's interface layouts.

#include <memory>

class RootLayerView;
class ZVMovieViewController;

// Registers "DispView": the movie screen. Called once at launch.
void register_player_layouts();

// The views of "DispView" in landscape: the movie view with the control bar at the bottom
// (the main control layer: position and playback buttons), a top layer (stop, volume, scaling
// mode, external screen), the on-screen message label and the track panel. Connects the outlets of `owner`, the movie
// view and the bar, wires the bar's actions, and lets the views set themselves up.
std::shared_ptr<RootLayerView> buildDispView(ZVMovieViewController& owner);
