/*
 * Draws one frame of a slideshow filter as a single rectangle, with a fragment shader that picks
 * each pixel from the old picture, the new one or a mixture. A frame starts in draw, which takes
 * the kind's program from programFor, the pictures' textures from textureFor, sets the uniforms
 * and issues one draw call. A program is a common prelude followed by the kind's own body, so the
 * bodies share the uniforms and helpers declared there. Programs, textures and the vertex buffer
 * are made on first use and kept between frames, until releaseGL frees them or the destructor
 * parks what it can't free.
 */
#include "library/SlideshowFilterRenderer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <vector>

namespace {

// Maps the unit square to clip space: (0, 0) goes to (-1, -1) and (1, 1) to (1, 1), so the quad
// fills the viewport. The fragment shaders find their place from gl_FragCoord, so nothing is
// passed on from here.
const char* const kVertexShader = R"(
attribute vec2 a_position;
void main() { gl_Position = vec4(a_position * 2.0 - 1.0, 0.0, 1.0); }
)";

// Shared by every filter. Positions are in points of the view's bounds space with y going up from
// the bounds' origin; the pictures' rows run from the top.
const char* const kPrelude = R"(
precision highp float;
uniform sampler2D u_from;
uniform sampler2D u_to;
uniform sampler2D u_shading;
uniform sampler2D u_mask;
uniform sampler2D u_backside;
uniform float u_hasShading;
uniform float u_hasBackside;
uniform float u_hasMask;
uniform vec2 u_origin;
uniform vec2 u_size;
uniform float u_scale;
uniform float u_time;
uniform vec4 u_extent;
uniform vec2 u_center;
uniform float u_angle;
uniform vec2 u_maskSize;
uniform vec2 u_maskScale;

const float PI = 3.14159265;

vec2 place() { return u_origin + gl_FragCoord.xy / u_scale; }
vec2 uvOf(vec2 p)
{
    vec2 uv = (p - u_origin) / u_size;
    return vec2(uv.x, 1.0 - uv.y);
}
vec4 fromAt(vec2 p) { return texture2D(u_from, uvOf(p)); }
vec4 toAt(vec2 p) { return texture2D(u_to, uvOf(p)); }
float luminance(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
// 0 until `time` reaches `level`, then 1 over a short soft edge; 1 everywhere at time 1 for levels
// below 1, 0 everywhere at time 0.
float reached(float time, float level, float soft) { return clamp((time * (1.0 + soft) - level) / soft, 0.0, 1.0); }
// Distance along the direction `angle` from the extent's corner where it starts, and the length the
// extent spans in that direction.
float along(vec2 p, float angle, out float span)
{
    vec2 d = vec2(cos(angle), sin(angle));
    span = abs(u_extent.z * d.x) + abs(u_extent.w * d.y);
    vec2 corner = u_extent.xy + vec2(d.x < 0.0 ? u_extent.z : 0.0, d.y < 0.0 ? u_extent.w : 0.0);
    return dot(p - corner, d);
}
// Distance from the centre to the extent's farthest corner.
float reach()
{
    vec2 far = max(abs(u_extent.xy - u_center), abs(u_extent.xy + u_extent.zw - u_center));
    return length(far);
}
)";

// A glowing bar sweeps along the angle, 100 points to each side of its middle. It starts and ends
// half a width outside the extent, so neither end of the transition shows any glow: with a span of
// 320 the middle goes from -100 to 420 and stands at 160 at time 0.5. The hard change from old to
// new lies right under the middle, where the tint is strongest at 80 percent.
const char* const kCopyMachine = R"(
const float kWidth = 200.0;
const vec3 kColor = vec3(0.6, 1.0, 1.0);
const float kOpacity = 1.3;
void main()
{
    vec2 p = place();
    float span;
    float s = along(p, u_angle, span);
    // The bar's middle: what it has passed shows the new picture.
    float bar = mix(-kWidth * 0.5, span + kWidth * 0.5, u_time);
    vec4 base = s < bar ? toAt(p) : fromAt(p);
    float glow = clamp(1.0 - abs(s - bar) / (kWidth * 0.5), 0.0, 1.0);
    gl_FragColor = vec4(mix(base.rgb, kColor, clamp(kOpacity * glow * glow, 0.0, 1.0) * 0.8), 1.0);
}
)";

// The mask's luminance is the time at which a pixel changes, dark parts first. At time 0.5 the
// threshold stands at 0.51: a level of 0.3 is fully new, 0.505 is a quarter of the way and 0.6 is
// still old. The shadow looks at the mask 10 points higher up, so it falls below the pieces that
// have gone. Without a mask this is a plain crossfade, since there are no levels to compare with.
const char* const kDisintegrate = R"(
const float kShadowDensity = 0.65;
const vec2 kShadowOffset = vec2(0.0, -10.0);
float maskAt(vec2 p)
{
    vec2 uv = (p - u_extent.xy) / (u_maskSize * u_maskScale);
    return luminance(texture2D(u_mask, vec2(uv.x, 1.0 - uv.y)).rgb);
}
void main()
{
    vec2 p = place();
    if (u_hasMask < 0.5) {
        gl_FragColor = vec4(mix(fromAt(p).rgb, toAt(p).rgb, u_time), 1.0);
        return;
    }
    float k = reached(u_time, maskAt(p), 0.02);
    // Pieces already gone cast a shadow on the old picture below them.
    float shadow = clamp(reached(u_time, maskAt(p - kShadowOffset), 0.02) - k, 0.0, 1.0) * kShadowDensity;
    vec3 old = fromAt(p).rgb * (1.0 - shadow);
    gl_FragColor = vec4(mix(old, toAt(p).rgb, k), 1.0);
}
)";

// A plain crossfade, also what bodyOf falls back on.
const char* const kDissolve = R"(
void main()
{
    vec2 p = place();
    gl_FragColor = vec4(mix(fromAt(p).rgb, toAt(p).rgb, u_time), 1.0);
}
)";

// The strength rises from 0 to 1 at time 0.5 and falls back to 0. The pictures are swapped
// abruptly at 0.5, which stays unseen only because the colour covers everything then; the full
// cover fades in from time 0.425 and is gone by 0.575. The cosine of six times the direction,
// taken without its sign, gives twelve rays whose length varies between 0.75 and 1.25 of the mean.
// At both ends the spread is 0, hence the test before dividing by it.
const char* const kFlash = R"(
const vec3 kColor = vec3(1.0, 0.8, 0.6);
const float kMaxStriationRadius = 2.58;
const float kStriationStrength = 0.5;
const float kStriationContrast = 1.375;
const float kFadeThreshold = 0.85;
void main()
{
    vec2 p = place();
    vec2 q = p - u_center;
    float peak = 1.0 - abs(2.0 * u_time - 1.0);
    float rays = 1.0 + kStriationStrength * (pow(abs(cos(6.0 * atan(q.y, q.x))), kStriationContrast) - 0.5);
    float spread = reach() * kMaxStriationRadius * peak * rays;
    float glow = spread > 0.0 ? clamp(1.0 - length(q) / spread, 0.0, 1.0) : 0.0;
    // Around the peak the flash fills the picture, hiding the change from old to new.
    float amount = clamp(glow + smoothstep(kFadeThreshold, 1.0, peak), 0.0, 1.0);
    vec3 base = u_time < 0.5 ? fromAt(p).rgb : toAt(p).rgb;
    gl_FragColor = vec4(mix(base, kColor, amount), 1.0);
}
)";

// Each pixel gets a level from 0 up to 1 and changes when the time reaches it. For a rotated
// offset of (30, 200) the squeezed length is about 104, which gives 0.70; 200 lies in the second
// half of its 300 point band, so half a ring is added and the last fract brings 1.20 back to 0.20.
// That fract must stay: a level above 1 would leave old picture showing at time 1.
const char* const kMod = R"(
const float kAngle = 2.0;
const float kRadius = 150.0;
const float kCompression = 300.0;
void main()
{
    vec2 p = place();
    vec2 q = p - u_center;
    float c = cos(kAngle), s = sin(kAngle);
    vec2 r = vec2(c * q.x - s * q.y, s * q.x + c * q.y);
    // Rings squeezed along one axis, every other band shifted by half a ring.
    float level = fract(length(vec2(r.x, r.y * kRadius / kCompression)) / kRadius);
    level = fract(level + 0.5 * step(0.5, fract(r.y / kCompression)));
    float k = reached(u_time, level, 0.05);
    gl_FragColor = vec4(mix(fromAt(p).rgb, toAt(p).rgb, k), 1.0);
}
)";

// The old page rolls over a cylinder whose axis crosses the picture, showing its back, and what
// has rolled past the cylinder lies flat on top, back side up.
const char* const kPageCurl = R"(
const float kRadius = 100.0;
vec3 backside(vec2 at)
{
    vec3 paper = mix(fromAt(at).rgb, vec3(1.0), 0.7);
    if (u_hasBackside > 0.5) {
        vec4 b = texture2D(u_backside, uvOf(at));
        paper = mix(paper, b.rgb, b.a);
    }
    return paper;
}
// `facing` is 1 where the cylinder faces the viewer and 0 at its sides.
vec3 shine(vec3 c, float facing)
{
    vec3 lit = c * (0.55 + 0.45 * facing);
    if (u_hasShading > 0.5) {
        // The shading image's highlight runs along its diagonal.
        float u = 0.5 + 0.5 * (1.0 - facing);
        vec4 s = texture2D(u_shading, vec2(u, u));
        lit += s.rgb * s.a * 0.5;
    }
    return clamp(lit, 0.0, 1.0);
}
void main()
{
    vec2 p = place();
    float span;
    float s = along(p, u_angle, span);
    vec2 d = vec2(cos(u_angle), sin(u_angle));
    // The cylinder's axis: at the far end of the page at the start, past its near end at the end.
    float axis = mix(span, -kRadius - 1.0, u_time);
    vec3 colour;
    if (s > axis + kRadius) {
        colour = toAt(p).rgb;
    } else if (s >= axis) {
        float turn = asin(clamp((s - axis) / kRadius, 0.0, 1.0));
        float back = axis + kRadius * (PI - turn);
        float front = axis + kRadius * turn;
        if (back <= span)
            colour = shine(backside(p + d * (back - s)), cos(turn));
        else if (front <= span)
            colour = shine(fromAt(p + d * (front - s)).rgb, cos(turn));
        else
            colour = toAt(p).rgb;
    } else {
        float lying = 2.0 * axis + PI * kRadius - s;
        colour = lying <= span ? backside(p + d * (lying - s)) : fromAt(p).rgb;
    }
    gl_FragColor = vec4(colour, 1.0);
}
)";

// A ring spreads from the centre, bending the pictures under it: inside it the new picture, outside
// the old one.
const char* const kRipple = R"(
const float kWidth = 100.0;
const float kScale = 50.0;
void main()
{
    vec2 p = place();
    vec2 q = p - u_center;
    float dist = length(q);
    float ring = mix(-kWidth * 0.5, reach() + kWidth * 0.5, u_time);
    float x = (dist - (ring - kWidth * 0.5)) / kWidth;
    if (x <= 0.0) {
        gl_FragColor = vec4(toAt(p).rgb, 1.0);
        return;
    }
    if (x >= 1.0) {
        gl_FragColor = vec4(fromAt(p).rgb, 1.0);
        return;
    }
    float wave = sin(x * PI);
    vec2 dir = dist > 0.0 ? q / dist : vec2(0.0);
    vec2 bent = p + dir * kScale * wave * sin(x * 2.0 * PI) * 0.5;
    vec3 c = mix(toAt(bent).rgb, fromAt(bent).rgb, x);
    if (u_hasShading > 0.5) {
        vec4 s = texture2D(u_shading, vec2(x, x));
        c += s.rgb * s.a * wave * 0.5;
    }
    gl_FragColor = vec4(clamp(c, 0.0, 1.0), 1.0);
}
)";

// A soft edge 300 points wide moves along the angle. It starts and ends half its width outside the
// extent, so the picture is wholly old at time 0 and wholly new at time 1. With a span of 320 the
// edge is at 160 halfway through: a pixel there is an even mixture, one at 10 is new and one at
// 310 is old.
const char* const kSwipe = R"(
const float kWidth = 300.0;
void main()
{
    vec2 p = place();
    float span;
    float s = along(p, u_angle, span);
    float edge = mix(-kWidth * 0.5, span + kWidth * 0.5, u_time);
    float k = clamp((edge + kWidth * 0.5 - s) / kWidth, 0.0, 1.0);
    gl_FragColor = vec4(mix(fromAt(p).rgb, toAt(p).rgb, k), 1.0);
}
)";

// The returned text is not a whole shader: it uses the prelude's uniforms and functions and
// compiles only behind it.
const char* bodyOf(SlideshowFilterKind kind)
{
    // There is no default case, so a compiler that checks enum switches can report a kind added
    // without a body.
    switch (kind) {
    case SlideshowFilterKind::copyMachine:
        return kCopyMachine;
    case SlideshowFilterKind::disintegrateWithMask:
        return kDisintegrate;
    case SlideshowFilterKind::dissolve:
        return kDissolve;
    case SlideshowFilterKind::flash:
        return kFlash;
    case SlideshowFilterKind::mod:
        return kMod;
    case SlideshowFilterKind::pageCurl:
        return kPageCurl;
    case SlideshowFilterKind::ripple:
        return kRipple;
    case SlideshowFilterKind::swipe:
        return kSwipe;
    }
    // Reached only by a value that is none of the enumerators.
    return kDissolve;
}

// GL objects whose context is gone or not current when their owner goes: never freed here.
struct Abandoned {
    // Holding on to the owners is what keeps their destructors, and the GL deletions those would
    // make, from running.
    std::vector<std::unique_ptr<gfx::ShaderProgram>> programs;
    std::vector<std::shared_ptr<gfx::Texture>> textures;
};

// Made on the heap and never deleted, so the parked objects aren't destroyed at program exit
// either, when no context may be left.
Abandoned& abandoned()
{
    static auto* a = new Abandoned();
    return *a;
}

// Needs `program` in use, because glUniform1i writes to the current program. The sampler is given
// the unit's number, not the texture's id. A null texture unbinds the unit. The unit stays active
// afterwards.
void bindTexture(const gfx::ShaderProgram& program, const char* name, int unit, const gfx::Texture* texture)
{
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, texture ? texture->id() : 0);
    glUniform1i(program.uniform(name), unit);
}

} // namespace

// Parks programs and textures rather than freeing them, since it can't tell which context is
// current. After releaseGL there is nothing left to park. The vertex buffer is a bare number
// without a destructor, so it can simply be dropped.
SlideshowFilterRenderer::~SlideshowFilterRenderer()
{
    auto& a = abandoned();
    for (auto& [kind, program] : programs_)
        a.programs.push_back(std::move(program));
    for (Slot* slot : { &from_, &to_, &shading_, &mask_, &backside_ })
        if (slot->texture)
            a.textures.push_back(std::move(slot->texture));
    if (black_)
        a.textures.push_back(std::move(black_));
}

// Leaves the renderer as if newly made: a later draw builds again what it needs, and a second call
// finds nothing to free.
void SlideshowFilterRenderer::releaseGL()
{
    programs_.clear();
    // Emptying the whole slot also forgets the image id, so the next draw uploads the picture
    // again.
    for (Slot* slot : { &from_, &to_, &shading_, &mask_, &backside_ })
        *slot = {};
    black_.reset();
    // With no buffer made, no GL function is called here.
    if (quad_) {
        glDeleteBuffers(1, &quad_);
        quad_ = 0;
    }
}

// Gives the texture holding `image`, uploading only when the slot last held a different one. The
// result belongs to the slot or to black_ and may be null when no texture could be made.
const gfx::Texture* SlideshowFilterRenderer::textureFor(Slot& slot, const std::shared_ptr<gfx::Image>& image)
{
    if (!image) {
        // One black pixel serves for both pictures; stretched over the view it is black
        // everywhere.
        if (!black_) {
            black_ = gfx::Texture::create(1, 1);
            const std::uint8_t pixel[4] = { 0, 0, 0, 255 };
            if (black_)
                black_->upload(pixel, 1, 1, false);
        }
        return black_.get();
    }
    // The id alone decides, so an image whose pixels change under the same id would keep showing
    // its old ones.
    if (slot.texture && slot.imageId == image->uniqueId())
        return slot.texture.get();
    if (!slot.texture)
        slot.texture = gfx::Texture::create(image->pixelWidth(), image->pixelHeight());
    // The slot stays empty, so the next draw tries again.
    if (!slot.texture)
        return nullptr;
    auto pixels = image->rgbaPixels();
    slot.texture->upload(pixels.data(), image->pixelWidth(), image->pixelHeight(), false);
    // Noted only after the upload, so the id always names what the texture holds.
    slot.imageId = image->uniqueId();
    return slot.texture.get();
}

// Builds a kind's program the first time it is drawn. A failed build leaves a null entry in the
// map, which counts as not built, so each further call compiles again; callers that draw every
// frame should stop after a failure.
gfx::ShaderProgram* SlideshowFilterRenderer::programFor(SlideshowFilterKind kind, std::string* error)
{
    auto& program = programs_[kind];
    if (!program)
        program = gfx::ShaderProgram::create(kVertexShader, std::string(kPrelude) + bodyOf(kind), error);
    return program.get();
}

bool SlideshowFilterRenderer::draw(const SlideshowFilter& filter, const std::shared_ptr<gfx::Image>& from,
    const std::shared_ptr<gfx::Image>& to, float time, const gfx::GLTarget& target, std::string* error)
{
    gfx::ShaderProgram* program = programFor(filter.kind(), error);
    if (!program)
        return false;
    if (!quad_) {
        // In triangle strip order: lower left, lower right, upper left, upper right.
        const float corners[] = { 0, 0, 1, 0, 0, 1, 1, 1 };
        glGenBuffers(1, &quad_);
        glBindBuffer(GL_ARRAY_BUFFER, quad_);
        glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    }
    // All uploads come before the units are set up below, so whatever an upload binds can't
    // displace a sampler's texture. A null picture becomes the black texture.
    const gfx::Texture* fromTexture = textureFor(from_, from);
    const gfx::Texture* toTexture = textureFor(to_, to);
    // The optional images stay null instead of turning black, so that the flags below can switch
    // their effect off.
    const gfx::Texture* shading = filter.shadingImage() ? textureFor(shading_, filter.shadingImage()) : nullptr;
    const gfx::Texture* mask = filter.maskImage() ? textureFor(mask_, filter.maskImage()) : nullptr;
    const gfx::Texture* backside = filter.backsideImage() ? textureFor(backside_, filter.backsideImage()) : nullptr;

    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(0, 0, target.pixelWidth, target.pixelHeight);
    // Scissoring or blending left on by earlier drawing would keep old pixels of the target.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    // Must come before the uniforms, which go to the program in use.
    program->use();
    bindTexture(*program, "u_from", 0, fromTexture);
    bindTexture(*program, "u_to", 1, toTexture);
    bindTexture(*program, "u_shading", 2, shading);
    bindTexture(*program, "u_mask", 3, mask);
    bindTexture(*program, "u_backside", 4, backside);
    // Taken from the texture rather than the image, so an image whose texture couldn't be made
    // counts as absent too.
    glUniform1f(program->uniform("u_hasShading"), shading ? 1.0f : 0.0f);
    glUniform1f(program->uniform("u_hasMask"), mask ? 1.0f : 0.0f);
    glUniform1f(program->uniform("u_hasBackside"), backside ? 1.0f : 0.0f);

    // The shaders measure y upward from the extent's origin, so the centre is turned over.
    const gfx::Rect& e = filter.extent();
    // Pixels per point; the shaders divide by it, so 0 must not reach them.
    float scale = target.scale > 0 ? target.scale : 1;
    glUniform2f(program->uniform("u_origin"), e.x(), e.y());
    // In points: 640 pixels at scale 2 make 320.
    glUniform2f(program->uniform("u_size"), float(target.pixelWidth) / scale, float(target.pixelHeight) / scale);
    glUniform1f(program->uniform("u_scale"), scale);
    glUniform1f(program->uniform("u_time"), std::clamp(time, 0.0f, 1.0f));
    glUniform4f(program->uniform("u_extent"), e.x(), e.y(), e.width(), e.height());
    // In an extent from 0 to 480, a centre at 100 from the top becomes 380 from the bottom. A
    // centre in the middle stays where it is.
    glUniform2f(program->uniform("u_center"), filter.center().x, e.y() + e.maxY() - filter.center().y);
    // With y going up a negative angle points downward: the page curl's starts at the upper left
    // corner, and over 320 by 480 points its span is about 566.
    glUniform1f(program->uniform("u_angle"), filter.angle());
    // The shader reads the size only when it has a mask, so a stale value does no harm.
    if (filter.maskImage())
        glUniform2f(program->uniform("u_maskSize"), float(filter.maskImage()->pixelWidth()),
            float(filter.maskImage()->pixelHeight()));
    glUniform2f(program->uniform("u_maskScale"), filter.maskScale() * filter.maskAspectRatio(), filter.maskScale());

    // Bound on every draw, because the attribute pointer below refers to whichever buffer is bound
    // at that moment.
    glBindBuffer(GL_ARRAY_BUFFER, quad_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // Back to GL's default unit, for code that binds textures without choosing one.
    glActiveTexture(GL_TEXTURE0);
    return true;
}
