#pragma once
// The CPU path's GL side: the picture, scaled and converted on the processor, as one texture of
// the current GL context, drawn on the picture's quad or, where the GL has framebuffer copies
// (ES 3), copied into the framebuffer as it is, which a software GL does as a copy of memory
// rather than a draw. The program and texture are made once per context and kept for its life;
// they hold one picture at a time.
//
// Main thread only, in the GL context that draws the picture.

#include "player/video/PictureDamage.h"
#include "player/video/PictureScaler.h"

#include <GLES2/gl2.h>

#include <cstdint>

// Makes the texture hold `scaled`, `owner`'s scaling `number` (kept when it holds it already);
// false when the program does not build here.
bool scaled_picture_upload(const PictureScaler& scaled, const void* owner, uint64_t number);
// Whether the texture can be copied into a framebuffer.
bool scaled_picture_can_copy();
// Copies the texture into `framebuffer` as `copy` says.
void scaled_picture_copy(GLuint framebuffer, const PictureCopy& copy);
// Draws the texture on the quad of four vertices (x, y, z, s, t) through `projection`, opaque,
// filtered by `filter`: a picture scaled to the size it is shown at is drawn pixel for pixel
// (GL_NEAREST), one of another size smoothed (GL_LINEAR).
void scaled_picture_draw(const float projection[16], const GLfloat vertices[20], GLint filter);
