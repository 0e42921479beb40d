#pragma once
// Which way the movie picture reaches the window. On a software GL the CPU path costs least: the
// picture is scaled to the size it is shown at and converted by libswscale's vector code, and
// the GL only copies it. A hardware GL takes the decoded planes as textures and converts and
// scales them itself, which costs the CPU almost nothing.

#include <string>

enum class VideoRenderer { cpu, shader };

// The renderer the setting asks for ("cpu", "shader"; anything else chooses by the GL), on a GL
// that reports `glRenderer` (its GL_RENDERER string; null when unknown).
VideoRenderer video_renderer_for(const std::string& setting, const char* glRenderer);
// Whether GL_RENDERER names one of Mesa's software rasterisers.
bool gl_renderer_is_software(const char* glRenderer);
const char* video_renderer_name(VideoRenderer renderer);
