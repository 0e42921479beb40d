#pragma once
// Window-system events for the parts of the toolkit that handle them (input, resizing).

#include <functional>

union SDL_Event;

namespace ui {

// Called on the main thread for every window-system event, in registration order.
void addEventHandler(std::function<void(const SDL_Event&)> handler);
void dispatchEvent(const SDL_Event& event);

} // namespace ui
