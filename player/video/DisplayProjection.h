#pragma once
// Where the video picture lands in the drawable: the orthographic bounds for fit, fill and
// stretch, the quad the picture is drawn on, and the 4 x 4 matrices (column-major floats).

enum DisplayScaling { DisplayScalingFit = 0, DisplayScalingFill = 1, DisplayScalingStretch = 2 };

struct ProjectionBounds {
    float left = -1, right = 1, bottom = -1, top = 1;
};

// The quad's half extents: x spans +-x, y spans +-y.
struct QuadExtent {
    float x = 1, y = 1;
};

// Bounds for a picture of width x height storage pixels shown `displayWidth` wide (after the
// sample aspect ratio) and turned `rotation` degrees counterclockwise (0, 90, 180 or 270; the
// container's display matrix), in a drawable of backingWidth x backingHeight. Any mode other than
// fill and stretch fits. False, with the bounds untouched, when a size is not positive.
bool display_projection_bounds(int mode, int width, int height, int displayWidth, int rotation, int backingWidth,
    int backingHeight, ProjectionBounds* bounds);

// The quad of a picture: the full width and the picture's height at its storage aspect ratio.
QuadExtent display_quad(int width, int height);
// The quad as it lies on screen once turned by `rotation` degrees.
QuadExtent display_turned_quad(int width, int height, int rotation);
// Whether `rotation` is a quarter or three quarters of a turn (the picture lies across).
bool display_rotation_is_across(int rotation);

// The picture's rectangle in drawable pixels (y down; may reach past the drawable when it is
// cropped): the quad seen through the bounds.
struct PixelRect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
PixelRect display_picture_rect(
    const ProjectionBounds& bounds, const QuadExtent& quad, int backingWidth, int backingHeight);

void mat4_identity(float m[16]);
void mat4_ortho(float m[16], float left, float right, float bottom, float top, float nearZ, float farZ);
// A turn by `degrees` (a multiple of 90) counterclockwise about the z axis.
void mat4_rotate_z(float m[16], int degrees);
// out = a x b; out may be a or b.
void mat4_multiply(float out[16], const float a[16], const float b[16]);
