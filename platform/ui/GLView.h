#pragma once
// A view whose content is drawn with GL ES 2 into a framebuffer of its own size, which the
// compositor then shows like any other content. The drawer runs with the window's context
// current and the framebuffer bound, when the view needs display.

#include "platform/ui/View.h"

#include <functional>

namespace ui {

class GLView : public View {
public:
    using Drawer = std::function<void(const gfx::GLTarget&)>;

    explicit GLView(Rect frame = {}, Drawer drawer = {});

    void setDrawer(Drawer drawer);
    // Draws again at the next display (like setNeedsDisplay for drawRect content).
    void setNeedsGLDisplay();
};

} // namespace ui
