#pragma once
// The shader path's GL side: a picture's Y, U and V planes as three textures of the current GL
// context, converted to RGB by the picture's colour and scaled by the GL as it draws the
// picture's quad. The program and textures are made once per context and kept for its life;
// they hold one picture at a time.
//
// Main thread only, in the GL context that draws the picture.

#include "player/video/YV12Picture.h"
#include "player/video/YuvColour.h"

#include <GLES2/gl2.h>

#include <cstdint>

enum class PlanesUpload { failed, kept, uploaded };

// Makes the textures hold `picture`, `owner`'s picture number `number`: kept when they hold it
// already; failed when the program does not build here.
PlanesUpload yuv_planes_upload(const YV12Picture& picture, const void* owner, uint64_t number);
// Draws the planes last uploaded on the quad of four vertices (x, y, z, s, t) through
// `projection`, opaque.
void yuv_planes_draw(const float projection[16], const GLfloat vertices[20], YuvColour colour);
