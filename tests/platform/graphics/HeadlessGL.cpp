/*
 * Makes a hidden window and its GL ES 2 context on first use, then hands out that same instance
 * and makes its context current again on later calls. A failed first attempt is kept with its
 * message and is not repeated.
 */
#include "HeadlessGL.h"

#include <SDL2/SDL.h>

#include <cstdlib>

namespace gfxtest {

namespace {
// The compositor draws into framebuffers of its own, so the window's size does not matter.
constexpr int windowSide = 64;
} // namespace

HeadlessGL* HeadlessGL::shared(std::string* error)
{
    // Has to come before the instance, whose initialiser writes the reason for a failure into it.
    static std::string failure;
    static HeadlessGL* instance = make(&failure);
    if (!instance)
        *error = failure;
    else
        SDL_GL_MakeCurrent(instance->window_, instance->context_);
    return instance;
}

HeadlessGL* HeadlessGL::make(std::string* error)
{
    // SDL picks its video driver during SDL_Init, so the environment must be set by then.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        *error = std::string("SDL_Init: ") + SDL_GetError();
        return nullptr;
    }
    // These attributes apply to windows and contexts made afterwards, so they precede both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_Window* window = SDL_CreateWindow("test", 0, 0, windowSide, windowSide, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) {
        *error = std::string("SDL_CreateWindow: ") + SDL_GetError();
        return nullptr;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        *error = std::string("SDL_GL_CreateContext: ") + SDL_GetError();
        SDL_DestroyWindow(window);
        return nullptr;
    }
    auto* gl = new HeadlessGL();
    gl->window_ = window;
    gl->context_ = context;
    return gl;
}

} // namespace gfxtest
