/*
 * Passes unhandled touches along the responder chain one link at a time, and keeps track of the
 * one responder that has keyboard focus. That focus is a single pointer shared by all responders,
 * and it owns nothing.
 */
#include "platform/ui/Responder.h"

namespace ui {

namespace {
Responder* firstResponder = nullptr;
}

Responder::~Responder()
{
    // Otherwise currentFirstResponder would hand out a dangling pointer.
    if (firstResponder == this)
        firstResponder = nullptr;
}

void Responder::touchesBegan(const Touches& t, const Event& e)
{
    if (Responder* next = nextResponder())
        next->touchesBegan(t, e);
}

void Responder::touchesMoved(const Touches& t, const Event& e)
{
    if (Responder* next = nextResponder())
        next->touchesMoved(t, e);
}

void Responder::touchesEnded(const Touches& t, const Event& e)
{
    if (Responder* next = nextResponder())
        next->touchesEnded(t, e);
}

void Responder::touchesCancelled(const Touches& t, const Event& e)
{
    if (Responder* next = nextResponder())
        next->touchesCancelled(t, e);
}

bool Responder::becomeFirstResponder()
{
    if (firstResponder == this)
        return true;
    if (!canBecomeFirstResponder())
        return false;
    // The present holder must give up focus first; if it refuses, it keeps focus and this call
    // fails.
    if (firstResponder && !firstResponder->resignFirstResponder())
        return false;
    firstResponder = this;
    return true;
}

bool Responder::resignFirstResponder()
{
    // Resigning without focus counts as success, and canResignFirstResponder is not asked.
    if (firstResponder != this)
        return true;
    if (!canResignFirstResponder())
        return false;
    firstResponder = nullptr;
    return true;
}

bool Responder::isFirstResponder() const
{
    return firstResponder == this;
}
Responder* Responder::currentFirstResponder()
{
    return firstResponder;
}

} // namespace ui
