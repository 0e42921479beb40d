// The visualiser's own OpenGL context beside a window that draws through GLX: the thread has one
// current context whichever API made it, so the visualiser's must put the window's aside and give
// it back. The window here is a GLX context on a private X server (Xvfb).

#include "player/music/OffscreenGLContext.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glx.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// An X server of the test's own, on the first free display number; ready once it has said which.
// Servers started at the same moment can pick the same number, and the loser ends: it is started
// again.
class XServer {
public:
    XServer()
    {
        for (int attempt = 0; attempt < 5 && !display_ && !missing_; ++attempt)
            start();
    }
    // Xvfb is not installed.
    bool missing() const { return missing_; }
    ~XServer()
    {
        if (display_)
            XCloseDisplay(display_);
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    ::Display* display() const { return display_; }

private:
    void start()
    {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            std::string fd = std::to_string(ready[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "64x64x24", "-nolisten", "tcp",
                static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        char number[16] = {};
        ssize_t n = pid_ > 0 ? read(ready[0], number, sizeof number - 1) : -1;
        close(ready[0]);
        // The number, then a new line.
        if (n > 0)
            display_ = XOpenDisplay((":" + std::to_string(std::atoi(number))).c_str());
        if (display_ || pid_ <= 0)
            return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        missing_ = WIFEXITED(status) && WEXITSTATUS(status) == 127;
    }

    pid_t pid_ = -1;
    ::Display* display_ = nullptr;
    bool missing_ = false;
};

unsigned char redAt(int x, int y)
{
    unsigned char rgba[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return rgba[0];
}

TEST(OffscreenGLContextTest, WorksBesideAWindowDrawingThroughGLX)
{
    XServer x;
    if (x.missing())
        GTEST_SKIP() << "no X server (Xvfb) for a GLX context";
    ASSERT_TRUE(x.display()) << "Xvfb did not start";
    const int attributes[] = { GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, None };
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(x.display(), DefaultScreen(x.display()), attributes, &count);
    if (!configs || count == 0)
        GTEST_SKIP() << "the X server offers no GLX configuration";
    const int size[] = { GLX_PBUFFER_WIDTH, 16, GLX_PBUFFER_HEIGHT, 16, None };
    GLXPbuffer surface = glXCreatePbuffer(x.display(), configs[0], size);
    GLXContext window = glXCreateNewContext(x.display(), configs[0], GLX_RGBA_TYPE, nullptr, True);
    XFree(configs);
    ASSERT_TRUE(window);
    ASSERT_TRUE(glXMakeContextCurrent(x.display(), surface, surface, window));
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    auto visualiser = OffscreenGLContext::create(32, 32);
    ASSERT_TRUE(visualiser) << "the visualiser has no context while the window's is current";
    std::shared_ptr<gfx::Image> frame;
    {
        OffscreenGLContext::Scope scope(*visualiser);
        ASSERT_TRUE(scope.isCurrent());
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        frame = visualiser->readImage();
    }
    ASSERT_TRUE(frame);
    EXPECT_GT(frame->pixelAt(16, 16).green, 0.9f);

    // The window's context is current again, with its picture.
    EXPECT_EQ(glXGetCurrentContext(), window);
    EXPECT_EQ(redAt(8, 8), 255);

    visualiser.reset();
    glXMakeContextCurrent(x.display(), None, None, nullptr);
    glXDestroyContext(x.display(), window);
    glXDestroyPbuffer(x.display(), surface);
}

} // namespace
