#pragma once
// Something that handles touches and keys, and passes what it does not handle to the next
// responder (a view's controller, else its superview; a controller's view's superview).

#include "platform/ui/Touch.h"

#include <string>

namespace ui {

class Responder {
public:
    virtual ~Responder();

    virtual Responder* nextResponder() const { return nullptr; }

    // The defaults forward to the next responder.
    virtual void touchesBegan(const Touches& touches, const Event& event);
    virtual void touchesMoved(const Touches& touches, const Event& event);
    virtual void touchesEnded(const Touches& touches, const Event& event);
    virtual void touchesCancelled(const Touches& touches, const Event& event);

    // Keyboard focus: one responder at a time takes typed text.
    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool becomeFirstResponder();
    virtual bool canResignFirstResponder() const { return true; }
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    static Responder* currentFirstResponder();

    // Typed text (UTF-8) and the editing keys, for the first responder.
    virtual void insertText(const std::string&) { }
    virtual void deleteBackward() { }
    virtual void deleteForward() { }
    virtual void insertNewline() { }
    // Tab and Shift+Tab: on to the next (or back to the previous) place that takes typing.
    virtual void insertTab(bool /*backward*/) { }
    // The arrow, Home and End keys; with Shift the selection follows the caret.
    enum class CaretMotion { left, right, lineStart, lineEnd };
    virtual void moveCaret(CaretMotion, bool /*extendSelection*/) { }
    // The clipboard's editing commands.
    virtual void selectAll() { }
    virtual void copy() { }
    virtual void cut() { }
    virtual void paste() { }
};

} // namespace ui
