/*
 * An exact setting decides first, and the GL's name is searched only for other values; a null name
 * counts as software and so gives the CPU path.
 */
#include "player/video/RendererChoice.h"

#include "shell/Settings.h"

#include <cstring>

bool gl_renderer_is_software(const char* glRenderer)
{
    if (!glRenderer)
        return true;
    // A substring is enough, since the renderer string can carry further details after the name.
    for (const char* name : { "llvmpipe", "softpipe", "swrast" })
        if (std::strstr(glRenderer, name))
            return true;
    return false;
}

VideoRenderer video_renderer_for(const std::string& setting, const char* glRenderer)
{
    if (setting == kVideoRendererCPU)
        return VideoRenderer::cpu;
    if (setting == kVideoRendererShader)
        return VideoRenderer::shader;
    return gl_renderer_is_software(glRenderer) ? VideoRenderer::cpu : VideoRenderer::shader;
}

const char* video_renderer_name(VideoRenderer renderer)
{
    return renderer == VideoRenderer::shader ? kVideoRendererShader : kVideoRendererCPU;
}
