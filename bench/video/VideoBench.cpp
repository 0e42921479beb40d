// 1080p YUV 4:2:0 to 32-bit RGB: our converter against libswscale on the same frames, and the
// video renderer's cost per frame (plane copy, three texture uploads, one draw, composition).

#include "platform/graphics/Compositor.h"
#include "player/video/DisplayLayer.h"
#include "player/video/Yuv420ToRgb32.h"
#include "shell/AppGlobals.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <GLES2/gl2.h>
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

// The benchmarks draw on one set of generated frames, built at the first call of frames(), and the
// converters write into one shared destination(). After their timed loops, ConvertOurs, and
// ConvertSwscale for RGB0, convert the last frame once more and let differences() compare it with
// the scalar converter. RenderFrame1080p takes another path: it packs frame 0 into an
// EngineBuffer, hands that to a DisplayLayer and lets a Compositor draw the layer in the GL
// context that makeContext() keeps.
constexpr int frameWidth = 1920;
constexpr int frameHeight = 1080;
// Frames cycled through so the source is not always in cache.
constexpr int frameCount = 4;

// Frames with the strides a decoder gives (rows aligned to 32 bytes): a moving gradient with noise.
struct Frames {
    // 1920 and 960 are already multiples of 32, so the rows have no padding and stride equals
    // width in each plane.
    int strides[3] = { 1920, 960, 960 };
    std::vector<std::vector<uint8_t>> planes[3];
    Frames()
    {
        // The fixed seed gives the same frames in every run, which keeps timings and pixel counts
        // comparable.
        std::mt19937 rng(7);
        for (int f = 0; f < frameCount; f++) {
            int rows[3] = { frameHeight, frameHeight / 2, frameHeight / 2 };
            for (int p = 0; p < 3; p++) {
                // Each byte is a gradient value plus noise of 0 to 15, cut to 8 bits. At x = y = 0
                // in frame 1, plane 1, the gradient is 40 + 60 = 100; a gradient of 255 with noise
                // 15 makes 270 and wraps to 14.
                std::vector<uint8_t> plane(size_t(strides[p]) * rows[p]);
                for (int y = 0; y < rows[p]; y++)
                    for (int x = 0; x < strides[p]; x++)
                        plane[size_t(y) * strides[p] + x] = uint8_t((x + y + 40 * f + 60 * p) % 256 + rng() % 16);
                planes[p].push_back(std::move(plane));
            }
        }
    }
    // luma, U, V
    void list(int f, const uint8_t* out[3]) const
    {
        for (int p = 0; p < 3; p++)
            out[p] = planes[p][size_t(f)].data();
    }
};

const Frames& frames()
{
    static Frames f;
    return f;
}

std::vector<uint8_t>& destination()
{
    // Sized by the converter's own function, not as width * height * 4, because rows are written
    // at the padded stride.
    static std::vector<uint8_t> d(size_t(yuv420_rgb32_buffer_bytes(frameWidth, frameHeight)));
    return d;
}

// Counts the pixels whose RGB differ from the scalar formula (reported with the timings).
int64_t differences(const uint8_t* got, int dstStride)
{
    static std::vector<uint8_t> want(size_t(frameWidth) * frameHeight * 4);
    const uint8_t* planes[3];
    // The reference is always the last frame, so the caller must have converted that same frame
    // into got just before.
    frames().list(frameCount - 1, planes);
    yuv420_to_rgb32_scalar(planes, frames().strides, want.data(), frameWidth, frameWidth, frameHeight);
    int64_t n = 0;
    for (int y = 0; y < frameHeight; y++)
        for (int x = 0; x < frameWidth; x++) {
            // Strides here count pixels, hence the factor 4. The reference is packed at 1920
            // pixels a row, while got keeps its own stride.
            const uint8_t* a = &want[(size_t(y) * frameWidth + x) * 4];
            const uint8_t* b = &got[(size_t(y) * dstStride + x) * 4];
            // Adds 1 for a pixel however many of its channels differ. The fourth byte carries no
            // colour and is left out.
            n += a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
        }
    return n;
}

// range(0): 1 lets the converter use AVX2 where the processor has it, 0 keeps it on SSE2.
void ConvertOurs(benchmark::State& state)
{
    // This setting outlives the benchmark, so it is switched back on at the end for whatever runs
    // next.
    yuv420_converter_allow_avx2(state.range(0) == 1);
    auto& dst = destination();
    int stride = int(yuv420_rgb32_padded_stride(frameWidth));
    int f = 0;
    for (auto _ : state) {
        const uint8_t* planes[3];
        frames().list(f, planes);
        yuv420_to_rgb32_neon(planes, frames().strides, dst.data(), stride, frameWidth, frameHeight);
        // Makes the compiler treat the written pixels as used, so it can't drop the stores.
        benchmark::ClobberMemory();
        f = (f + 1) % frameCount;
    }
    // The loop may stop on any of the four frames, depending on the iteration count, so the one
    // differences() expects is converted again here, after timing has ended.
    const uint8_t* planes[3];
    frames().list(frameCount - 1, planes);
    yuv420_to_rgb32_neon(planes, frames().strides, dst.data(), stride, frameWidth, frameHeight);
    state.counters["pixels_off_formula"] = double(differences(dst.data(), stride));
    // A rate counter is divided by the measured time: 500 iterations in 2 seconds report 250.
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(yuv420_converter_path());
    yuv420_converter_allow_avx2(true);
}

// Same loop as ConvertOurs, but with no pixel count, since this converter is itself the reference.
void ConvertOursScalar(benchmark::State& state)
{
    auto& dst = destination();
    int stride = int(yuv420_rgb32_padded_stride(frameWidth));
    int f = 0;
    for (auto _ : state) {
        const uint8_t* planes[3];
        frames().list(f, planes);
        yuv420_to_rgb32_scalar(planes, frames().strides, dst.data(), stride, frameWidth, frameHeight);
        benchmark::ClobberMemory();
        f = (f + 1) % frameCount;
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void ConvertSwscale(benchmark::State& state)
{
    auto format = AVPixelFormat(state.range(0));
    // Input and output have the same size, so nothing is resized.
    SwsContext* sws = sws_getContext(frameWidth, frameHeight, AV_PIX_FMT_YUV420P, frameWidth, frameHeight, format,
        SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws) {
        state.SkipWithError("no swscale context");
        return;
    }
    auto& dst = destination();
    // libswscale takes strides in bytes where our converter takes pixels; differences() below gets
    // the value divided by 4 again.
    int dstStride = int(yuv420_rgb32_padded_stride(frameWidth)) * 4;
    uint8_t* out[4] = { dst.data(), nullptr, nullptr, nullptr };
    int outStride[4] = { dstStride, 0, 0, 0 };
    int f = 0;
    for (auto _ : state) {
        const uint8_t* planes[3];
        frames().list(f, planes);
        sws_scale(sws, planes, frames().strides, 0, frameHeight, out, outStride);
        benchmark::ClobberMemory();
        f = (f + 1) % frameCount;
    }
    const uint8_t* planes[3];
    frames().list(frameCount - 1, planes);
    sws_scale(sws, planes, frames().strides, 0, frameHeight, out, outStride);
    // Only RGB0 has the byte order of the reference. In BGRA red and blue change places, and
    // correct pixels would be counted as different.
    if (format == AV_PIX_FMT_RGB0)
        state.counters["pixels_off_formula"] = double(differences(dst.data(), dstStride / 4));
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(format == AV_PIX_FMT_RGB0 ? "libswscale YUV420P->RGB0" : "libswscale YUV420P->BGRA");
    sws_freeContext(sws);
}

BENCHMARK(ConvertOurs)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(ConvertOursScalar)->Unit(benchmark::kMillisecond);
BENCHMARK(ConvertSwscale)->Arg(AV_PIX_FMT_RGB0)->Arg(AV_PIX_FMT_BGRA)->Unit(benchmark::kMillisecond);

// A hidden window with a GL ES 2 context for the whole run.
bool makeContext()
{
    // Runs once and remembers the result, so a failure is not tried again. The window and context
    // are never destroyed, and the context stays current after its creation.
    static bool ok = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (SDL_Init(SDL_INIT_VIDEO) != 0)
            return false;
        // SDL reads these attributes when the window and context are created, so they must be set
        // first.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_Window* w = SDL_CreateWindow("bench", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        return w && SDL_GL_CreateContext(w);
    }();
    return ok;
}

// The engine's buffer layout for a 1080p frame.
struct EngineBuffer {
    CoreDisplayFormat format;
    std::vector<uint8_t> bytes;
    EngineBuffer()
    {
        format.width = format.width2 = frameWidth;
        format.height = frameHeight;
        format.stride[0] = 1920;
        format.stride[1] = format.stride[2] = 960;
        // 1080 * 1920 * 3 / 2 = 3,110,400 bytes: 2,073,600 of luma and twice 518,400 of chroma.
        bytes.resize(size_t(frameHeight) * 1920 * 3 / 2);
        const uint8_t* planes[3];
        frames().list(0, planes);
        std::memcpy(bytes.data(), planes[0], size_t(frameHeight) * 1920);
        // V comes before U here, the reverse of the order list() gives: planes[2] goes to offset
        // 2,073,600 and planes[1] to 2,592,000. One copy per plane is enough because the strides
        // on both sides match.
        std::memcpy(bytes.data() + size_t(frameHeight) * 1920, planes[2], size_t(frameHeight / 2) * 960);
        std::memcpy(bytes.data() + size_t(frameHeight) * 1920 + size_t(frameHeight / 2) * 960, planes[1],
            size_t(frameHeight / 2) * 960);
    }
};

// range(0): 0 copies only (the draw request); 1 the whole frame on a 1080p window (copy, upload,
// draw into the layer, composition, finish); 2 the same composed into a small window, which leaves
// the renderer's own part (the layer's framebuffer stays 1080p).
void RenderFrame1080p(benchmark::State& state)
{
    if (!makeContext()) {
        state.SkipWithError("no GL ES 2 context");
        return;
    }
    std::string error;
    auto compositor = gfx::Compositor::create(&error);
    if (!compositor) {
        state.SkipWithError(error.c_str());
        return;
    }
    auto root = gfx::Layer::create();
    root->setFrame(gfx::Rect(0, 0, frameWidth, frameHeight));
    auto display = DisplayLayer::create();
    display->layer()->setFrame(gfx::Rect(0, 0, frameWidth, frameHeight));
    root->addSublayer(display->layer());
    EngineBuffer buffer;
    // Only the first of the two slots has a frame, so the loop draws index 0 alone.
    void* buffers[2] = { buffer.bytes.data(), nullptr };
    display->startWithFormatBufferTotal(buffer.format, buffers, 2);
    app_in_background = 0;
    const int mode = int(state.range(0));
    constexpr int smallWindow = 64;
    for (auto _ : state) {
        display->draw(0);
        if (mode == 1)
            compositor->render(*root, frameWidth, frameHeight, 1);
        else if (mode == 2)
            compositor->render(*root, smallWindow, smallWindow, 1);
        // GL calls may return before the work is done; waiting here counts it in the iteration
        // that asked for it. Mode 0 composes nothing and skips the wait.
        if (mode != 0)
            glFinish();
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // Indexed by mode, so a further Arg needs its own label here.
    const char* labels[]
        = { "plane copy only", "copy + upload + draw + compose 1080p window", "copy + upload + draw (renderer only)" };
    state.SetLabel(labels[mode]);
}

// Wall-clock time is used because time spent waiting in glFinish may not show in this thread's CPU
// time.
BENCHMARK(RenderFrame1080p)->Arg(0)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
