#pragma once
// A hidden SDL window with a GL ES 2 context on the offscreen driver, for compositor tests.

#include <string>

struct SDL_Window;

namespace gfxtest {

class HeadlessGL {
public:
    // The process's context, made current; null, with the reason in `error`, when no GL ES 2
    // context can be made here. It lives until the process ends: unloading the GL driver would
    // leave its allocations unaccounted for.
    static HeadlessGL* shared(std::string* error);

private:
    HeadlessGL() = default;
    static HeadlessGL* make(std::string* error);
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
};

} // namespace gfxtest
