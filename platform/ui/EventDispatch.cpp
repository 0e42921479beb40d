/*
 * Keeps the handlers in one shared list and passes each event through it.
 */
#include "platform/ui/EventDispatch.h"

#include <vector>

namespace ui {

namespace {
std::vector<std::function<void(const SDL_Event&)>>& handlers()
{
    // Built on first use, so registering from a static initialiser works too.
    static std::vector<std::function<void(const SDL_Event&)>> list;
    return list;
}
} // namespace

void addEventHandler(std::function<void(const SDL_Event&)> handler)
{
    handlers().push_back(std::move(handler));
}

void dispatchEvent(const SDL_Event& event)
{
    for (auto& handler : handlers())
        handler(event);
}

} // namespace ui
