/*
 * Hands the drawer to the view's layer and requests a redraw whenever it is replaced.
 */
#include "platform/ui/GLView.h"

namespace ui {

GLView::GLView(Rect frame, Drawer drawer)
    : View(frame)
{
    setDrawer(std::move(drawer));
}

void GLView::setDrawer(Drawer drawer)
{
    // An empty drawer is replaced by one that does nothing.
    if (drawer)
        layer().setGLDrawer(std::move(drawer));
    else
        layer().setGLDrawer([](const gfx::GLTarget&) {});
    setNeedsGLDisplay();
}

void GLView::setNeedsGLDisplay()
{
    layer().setNeedsDisplay();
}

} // namespace ui
