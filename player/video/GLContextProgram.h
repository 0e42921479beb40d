#pragma once
// A program of the movie picture with the objects it draws with, made once per GL context and
// kept for the context's life: GL objects belong to the context that made them, and a window, the
// external screen and the offscreen tests each draw in a context of their own.
//
// Main thread only.

#include "player/video/VideoGL.h"

// `State` holds a `QuadProgram quad` and the rest of the program's objects, which `setUp` makes
// once the quad program has linked with `fragmentShader`.
template <typename State> class GLContextProgram {
public:
    using SetUp = void (*)(State&);
    GLContextProgram(const char* fragmentShader, SetUp setUp)
        : fragmentShader_(fragmentShader)
        , setUp_(setUp)
    {
    }

    // The program of the current context, made on first use there; null when it does not build.
    State* current()
    {
        const void* context = gl_current_context();
        if (context != context_ || !context) {
            state_ = {};
            context_ = context;
            state_.quad = gl_link_quad_program(fragmentShader_);
            if (state_.quad.program)
                setUp_(state_);
        }
        return state_.quad.program ? &state_ : nullptr;
    }

private:
    const char* fragmentShader_;
    SetUp setUp_;
    const void* context_ = nullptr;
    State state_;
};
