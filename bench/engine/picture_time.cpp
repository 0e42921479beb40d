// picture_time FILE WIDTHxHEIGHT cpu|shader [main]: plays FILE through the playback controller into
// the movie renderer, forced to one path, in a window of that size on the SDL video driver of the
// environment, and prints the main thread's CPU time per picture shown: the draw request, the
// upload and draw, composing and presenting. Only the main thread is counted: the engine's threads
// (decoding, and the picture's preparing) and the software GL's own threads are not. With `main`
// the engine's thread does not prepare the pictures: the main thread copies and scales them, as
// the renderer did before.

#include "platform/foundation/Container.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Compositor.h"
#include "player/engine/CoreController.h"
#include "player/video/DisplayLayer.h"
#include "shell/AppGlobals.h"
#include "shell/Settings.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// How long a clip may take to play through, past its own length.
constexpr double kPlayLimitSeconds = 120;
// The longest wait for the main queue between looks at the window.
constexpr double kLoopWaitSeconds = 0.002;

double threadSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// What the movie view does for the renderer: hands the engine's calls on, and lets it ready the
// pictures on the engine's thread.
class Bridge : public CoreDisplayDelegate {
public:
    Bridge(std::shared_ptr<DisplayLayer> display, bool prepares)
        : display_(std::move(display))
        , prepares_(prepares)
    {
    }
    int coreControllerStartWithFormatBufferTotal(
        CoreController*, CoreDisplayFormat format, void** buffers, unsigned total) override
    {
        return display_->startWithFormatBufferTotal(format, buffers, total);
    }
    void coreControllerDraw(CoreController* controller, unsigned index) override
    {
        CorePicturePlanes decoded;
        display_->draw(index, controller->drawnPicture(&decoded) ? &decoded : nullptr, controller->drawnSubtitle());
    }
    void coreControllerStop(CoreController*) override { display_->stop(); }
    std::shared_ptr<CorePicturePreparer> coreControllerPreparer(CoreController*) override
    {
        return prepares_ ? display_ : nullptr;
    }

private:
    std::shared_ptr<DisplayLayer> display_;
    bool prepares_;
};

} // namespace

int main(int argc, char** argv)
{
    int width = 0, height = 0;
    const bool onMain = argc == 5 && std::strcmp(argv[4], "main") == 0;
    if ((argc != 4 && !onMain) || std::sscanf(argv[2], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0
        || (std::strcmp(argv[3], kVideoRendererCPU) != 0 && std::strcmp(argv[3], kVideoRendererShader) != 0)) {
        std::fprintf(stderr, "usage: %s FILE WIDTHxHEIGHT cpu|shader [main]\n", argv[0]);
        return 2;
    }
    foundation::RunLoop::main();
    std::string home = std::filesystem::temp_directory_path() / ("picture_time." + std::to_string(getpid()));
    foundation::Container::initializeWithHome(home);
    foundation::UserDefaults::standardUserDefaults().setString(kVideoRenderer, argv[3]);
    bool stopped = false;
    foundation::NotificationCenter::defaultCenter().addObserver(
        &stopped, ZvPlaylayStoppedNotification, [&](const foundation::Notification&) { stopped = true; });

    int status = 1;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return status;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_Window* window = SDL_CreateWindow("picture_time", 0, 0, width, height, SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    std::string error;
    std::unique_ptr<gfx::Compositor> compositor = context ? gfx::Compositor::create(&error) : nullptr;
    if (!compositor) {
        std::fprintf(stderr, "no GL window: %s %s\n", SDL_GetError(), error.c_str());
    } else {
        auto root = gfx::Layer::create();
        root->setFrame(gfx::Rect(0, 0, float(width), float(height)));
        auto display = DisplayLayer::create();
        display->layer()->setFrame(root->bounds());
        root->addSublayer(display->layer());
        app_in_background = 0;
        // Counted from the first picture shown, so opening the file and the first scaling stay out.
        int shown = 0;
        double first = 0, last = 0;
        display->setPictureShownHandler([&](int count) {
            shown = count;
            (count == 1 ? first : last) = threadSeconds();
        });
        Bridge bridge(display, !onMain);
        {
            CoreController controller;
            controller.setDispDelegate(&bridge);
            controller.playMediaFrom(argv[1], 0);
            const Uint64 limit = SDL_GetTicks64() + Uint64(kPlayLimitSeconds * 1000);
            while (!stopped && SDL_GetTicks64() < limit) {
                foundation::RunLoop::main().runOnce(kLoopWaitSeconds);
                SDL_PumpEvents();
                if (compositor->hasChanges() && compositor->render(*root, width, height, 1))
                    SDL_GL_SwapWindow(window);
            }
            controller.setDispDelegate(nullptr);
        }
        if (shown > 1) {
            std::printf("main_ms_per_picture %.2f pictures %d renderer %s%s window %dx%d\n",
                (last - first) * 1000 / (shown - 1), shown, argv[3], onMain ? " readied on the main thread" : "", width,
                height);
            status = stopped ? 0 : 1;
        } else {
            std::fprintf(stderr, "no pictures shown\n");
        }
    }
    if (context)
        SDL_GL_DeleteContext(context);
    if (window)
        SDL_DestroyWindow(window);
    SDL_Quit();
    std::filesystem::remove_all(home);
    return status;
}
