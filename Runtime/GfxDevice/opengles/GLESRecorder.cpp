/*
 * Swaps the global gGL table for one whose entries turn GL calls into text and answer queries from
 * canned data, so device code runs without a GL context. The constructor saves the old table and
 * installs the recording one; the destructor puts the old one back. In between, a call such as
 * gGL.Enable lands in a static function of GLESRecorderAnswers, which finds the recorder through
 * s_Current, formats the arguments and passes them to Record. The small formatters in the unnamed
 * namespace fix the spelling of the log, so changing one changes the text that callers compare
 * against. No GL state is modelled: an answer comes from a preset value, a counter or a constant,
 * not from earlier calls.
 */
#include "Runtime/GfxDevice/opengles/GLESRecorder.h"

#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <unordered_map>

// The GL entry points are plain functions with no user pointer, so the recording functions can
// reach their recorder only through this. It is non-null exactly while a recorder is alive.
GLESRecorder* GLESRecorder::s_Current = nullptr;

namespace
{
// Expands a constant into a pair of its value and its spelling, so the two can't drift apart. It
// is undefined after the table because a function of the same name follows.
#define E(name) {name, #name},
// The map is built on the first lookup and then shared by FormatEnum and EI. A value absent from
// it still gets logged, but as a number.
const std::unordered_map<GLenum, const char*>& EnumNames()
{
    // Every OpenGL ES 1.1 value from 0x100 up (none of them share a value), and the extension
    // values the engine uses. Smaller values are plain numbers except where the call says more.
    static const std::unordered_map<GLenum, const char*> s_Names = {
    E(GL_NEVER) E(GL_LESS) E(GL_EQUAL) E(GL_LEQUAL) E(GL_GREATER) E(GL_NOTEQUAL) E(GL_GEQUAL) E(GL_ALWAYS)
    E(GL_SRC_COLOR) E(GL_ONE_MINUS_SRC_COLOR) E(GL_SRC_ALPHA) E(GL_ONE_MINUS_SRC_ALPHA) E(GL_DST_ALPHA)
    E(GL_ONE_MINUS_DST_ALPHA) E(GL_DST_COLOR) E(GL_ONE_MINUS_DST_COLOR) E(GL_SRC_ALPHA_SATURATE)
    E(GL_CLIP_PLANE0) E(GL_CLIP_PLANE1) E(GL_CLIP_PLANE2) E(GL_CLIP_PLANE3) E(GL_CLIP_PLANE4)
    E(GL_CLIP_PLANE5) E(GL_FRONT) E(GL_BACK) E(GL_FRONT_AND_BACK) E(GL_FOG) E(GL_LIGHTING) E(GL_TEXTURE_2D)
    E(GL_CULL_FACE) E(GL_ALPHA_TEST) E(GL_BLEND) E(GL_COLOR_LOGIC_OP) E(GL_DITHER) E(GL_STENCIL_TEST)
    E(GL_DEPTH_TEST) E(GL_POINT_SMOOTH) E(GL_LINE_SMOOTH) E(GL_SCISSOR_TEST) E(GL_COLOR_MATERIAL)
    E(GL_NORMALIZE) E(GL_RESCALE_NORMAL) E(GL_VERTEX_ARRAY) E(GL_NORMAL_ARRAY) E(GL_COLOR_ARRAY)
    E(GL_TEXTURE_COORD_ARRAY) E(GL_MULTISAMPLE) E(GL_SAMPLE_ALPHA_TO_COVERAGE) E(GL_SAMPLE_ALPHA_TO_ONE)
    E(GL_SAMPLE_COVERAGE) E(GL_INVALID_ENUM) E(GL_INVALID_VALUE) E(GL_INVALID_OPERATION) E(GL_STACK_OVERFLOW)
    E(GL_STACK_UNDERFLOW) E(GL_OUT_OF_MEMORY) E(GL_EXP) E(GL_EXP2) E(GL_FOG_DENSITY) E(GL_FOG_START)
    E(GL_FOG_END) E(GL_FOG_MODE) E(GL_FOG_COLOR) E(GL_CW) E(GL_CCW) E(GL_CURRENT_COLOR) E(GL_CURRENT_NORMAL)
    E(GL_CURRENT_TEXTURE_COORDS) E(GL_POINT_SIZE) E(GL_POINT_SIZE_MIN) E(GL_POINT_SIZE_MAX)
    E(GL_POINT_FADE_THRESHOLD_SIZE) E(GL_POINT_DISTANCE_ATTENUATION) E(GL_SMOOTH_POINT_SIZE_RANGE)
    E(GL_LINE_WIDTH) E(GL_SMOOTH_LINE_WIDTH_RANGE) E(GL_ALIASED_POINT_SIZE_RANGE)
    E(GL_ALIASED_LINE_WIDTH_RANGE) E(GL_CULL_FACE_MODE) E(GL_FRONT_FACE) E(GL_SHADE_MODEL) E(GL_DEPTH_RANGE)
    E(GL_DEPTH_WRITEMASK) E(GL_DEPTH_CLEAR_VALUE) E(GL_DEPTH_FUNC) E(GL_STENCIL_CLEAR_VALUE)
    E(GL_STENCIL_FUNC) E(GL_STENCIL_VALUE_MASK) E(GL_STENCIL_FAIL) E(GL_STENCIL_PASS_DEPTH_FAIL)
    E(GL_STENCIL_PASS_DEPTH_PASS) E(GL_STENCIL_REF) E(GL_STENCIL_WRITEMASK) E(GL_MATRIX_MODE) E(GL_VIEWPORT)
    E(GL_MODELVIEW_STACK_DEPTH) E(GL_PROJECTION_STACK_DEPTH) E(GL_TEXTURE_STACK_DEPTH) E(GL_MODELVIEW_MATRIX)
    E(GL_PROJECTION_MATRIX) E(GL_TEXTURE_MATRIX) E(GL_ALPHA_TEST_FUNC) E(GL_ALPHA_TEST_REF) E(GL_BLEND_DST)
    E(GL_BLEND_SRC) E(GL_LOGIC_OP_MODE) E(GL_SCISSOR_BOX) E(GL_COLOR_CLEAR_VALUE) E(GL_COLOR_WRITEMASK)
    E(GL_MAX_LIGHTS) E(GL_MAX_CLIP_PLANES) E(GL_MAX_TEXTURE_SIZE) E(GL_MAX_MODELVIEW_STACK_DEPTH)
    E(GL_MAX_PROJECTION_STACK_DEPTH) E(GL_MAX_TEXTURE_STACK_DEPTH) E(GL_MAX_VIEWPORT_DIMS)
    E(GL_MAX_TEXTURE_UNITS) E(GL_SUBPIXEL_BITS) E(GL_RED_BITS) E(GL_GREEN_BITS) E(GL_BLUE_BITS)
    E(GL_ALPHA_BITS) E(GL_DEPTH_BITS) E(GL_STENCIL_BITS) E(GL_POLYGON_OFFSET_UNITS) E(GL_POLYGON_OFFSET_FILL)
    E(GL_POLYGON_OFFSET_FACTOR) E(GL_TEXTURE_BINDING_2D) E(GL_VERTEX_ARRAY_SIZE) E(GL_VERTEX_ARRAY_TYPE)
    E(GL_VERTEX_ARRAY_STRIDE) E(GL_NORMAL_ARRAY_TYPE) E(GL_NORMAL_ARRAY_STRIDE) E(GL_COLOR_ARRAY_SIZE)
    E(GL_COLOR_ARRAY_TYPE) E(GL_COLOR_ARRAY_STRIDE) E(GL_TEXTURE_COORD_ARRAY_SIZE)
    E(GL_TEXTURE_COORD_ARRAY_TYPE) E(GL_TEXTURE_COORD_ARRAY_STRIDE) E(GL_VERTEX_ARRAY_POINTER)
    E(GL_NORMAL_ARRAY_POINTER) E(GL_COLOR_ARRAY_POINTER) E(GL_TEXTURE_COORD_ARRAY_POINTER)
    E(GL_SAMPLE_BUFFERS) E(GL_SAMPLES) E(GL_SAMPLE_COVERAGE_VALUE) E(GL_SAMPLE_COVERAGE_INVERT)
    E(GL_NUM_COMPRESSED_TEXTURE_FORMATS) E(GL_COMPRESSED_TEXTURE_FORMATS) E(GL_DONT_CARE) E(GL_FASTEST)
    E(GL_NICEST) E(GL_PERSPECTIVE_CORRECTION_HINT) E(GL_POINT_SMOOTH_HINT) E(GL_LINE_SMOOTH_HINT)
    E(GL_FOG_HINT) E(GL_GENERATE_MIPMAP_HINT) E(GL_LIGHT_MODEL_AMBIENT) E(GL_LIGHT_MODEL_TWO_SIDE)
    E(GL_AMBIENT) E(GL_DIFFUSE) E(GL_SPECULAR) E(GL_POSITION) E(GL_SPOT_DIRECTION) E(GL_SPOT_EXPONENT)
    E(GL_SPOT_CUTOFF) E(GL_CONSTANT_ATTENUATION) E(GL_LINEAR_ATTENUATION) E(GL_QUADRATIC_ATTENUATION)
    E(GL_BYTE) E(GL_UNSIGNED_BYTE) E(GL_SHORT) E(GL_UNSIGNED_SHORT) E(GL_FLOAT) E(GL_FIXED) E(GL_CLEAR)
    E(GL_AND) E(GL_AND_REVERSE) E(GL_COPY) E(GL_AND_INVERTED) E(GL_NOOP) E(GL_XOR) E(GL_OR) E(GL_NOR)
    E(GL_EQUIV) E(GL_INVERT) E(GL_OR_REVERSE) E(GL_COPY_INVERTED) E(GL_OR_INVERTED) E(GL_NAND) E(GL_SET)
    E(GL_EMISSION) E(GL_SHININESS) E(GL_AMBIENT_AND_DIFFUSE) E(GL_MODELVIEW) E(GL_PROJECTION) E(GL_TEXTURE)
    E(GL_ALPHA) E(GL_RGB) E(GL_RGBA) E(GL_LUMINANCE) E(GL_LUMINANCE_ALPHA) E(GL_UNPACK_ALIGNMENT)
    E(GL_PACK_ALIGNMENT) E(GL_UNSIGNED_SHORT_4_4_4_4) E(GL_UNSIGNED_SHORT_5_5_5_1) E(GL_UNSIGNED_SHORT_5_6_5)
    E(GL_FLAT) E(GL_SMOOTH) E(GL_KEEP) E(GL_REPLACE) E(GL_INCR) E(GL_DECR) E(GL_VENDOR) E(GL_RENDERER)
    E(GL_VERSION) E(GL_EXTENSIONS) E(GL_MODULATE) E(GL_DECAL) E(GL_ADD) E(GL_TEXTURE_ENV_MODE)
    E(GL_TEXTURE_ENV_COLOR) E(GL_TEXTURE_ENV) E(GL_NEAREST) E(GL_LINEAR) E(GL_NEAREST_MIPMAP_NEAREST)
    E(GL_LINEAR_MIPMAP_NEAREST) E(GL_NEAREST_MIPMAP_LINEAR) E(GL_LINEAR_MIPMAP_LINEAR)
    E(GL_TEXTURE_MAG_FILTER) E(GL_TEXTURE_MIN_FILTER) E(GL_TEXTURE_WRAP_S) E(GL_TEXTURE_WRAP_T)
    E(GL_GENERATE_MIPMAP) E(GL_TEXTURE0) E(GL_TEXTURE1) E(GL_TEXTURE2) E(GL_TEXTURE3) E(GL_TEXTURE4)
    E(GL_TEXTURE5) E(GL_TEXTURE6) E(GL_TEXTURE7) E(GL_TEXTURE8) E(GL_TEXTURE9) E(GL_TEXTURE10) E(GL_TEXTURE11)
    E(GL_TEXTURE12) E(GL_TEXTURE13) E(GL_TEXTURE14) E(GL_TEXTURE15) E(GL_TEXTURE16) E(GL_TEXTURE17)
    E(GL_TEXTURE18) E(GL_TEXTURE19) E(GL_TEXTURE20) E(GL_TEXTURE21) E(GL_TEXTURE22) E(GL_TEXTURE23)
    E(GL_TEXTURE24) E(GL_TEXTURE25) E(GL_TEXTURE26) E(GL_TEXTURE27) E(GL_TEXTURE28) E(GL_TEXTURE29)
    E(GL_TEXTURE30) E(GL_TEXTURE31) E(GL_ACTIVE_TEXTURE) E(GL_CLIENT_ACTIVE_TEXTURE) E(GL_REPEAT)
    E(GL_CLAMP_TO_EDGE) E(GL_LIGHT0) E(GL_LIGHT1) E(GL_LIGHT2) E(GL_LIGHT3) E(GL_LIGHT4) E(GL_LIGHT5)
    E(GL_LIGHT6) E(GL_LIGHT7) E(GL_ARRAY_BUFFER) E(GL_ELEMENT_ARRAY_BUFFER) E(GL_ARRAY_BUFFER_BINDING)
    E(GL_ELEMENT_ARRAY_BUFFER_BINDING) E(GL_VERTEX_ARRAY_BUFFER_BINDING) E(GL_NORMAL_ARRAY_BUFFER_BINDING)
    E(GL_COLOR_ARRAY_BUFFER_BINDING) E(GL_TEXTURE_COORD_ARRAY_BUFFER_BINDING) E(GL_STATIC_DRAW)
    E(GL_DYNAMIC_DRAW) E(GL_BUFFER_SIZE) E(GL_BUFFER_USAGE) E(GL_SUBTRACT) E(GL_COMBINE) E(GL_COMBINE_RGB)
    E(GL_COMBINE_ALPHA) E(GL_RGB_SCALE) E(GL_ADD_SIGNED) E(GL_INTERPOLATE) E(GL_CONSTANT) E(GL_PRIMARY_COLOR)
    E(GL_PREVIOUS) E(GL_OPERAND0_RGB) E(GL_OPERAND1_RGB) E(GL_OPERAND2_RGB) E(GL_OPERAND0_ALPHA)
    E(GL_OPERAND1_ALPHA) E(GL_OPERAND2_ALPHA) E(GL_ALPHA_SCALE) E(GL_SRC0_RGB) E(GL_SRC1_RGB) E(GL_SRC2_RGB)
    E(GL_SRC0_ALPHA) E(GL_SRC1_ALPHA) E(GL_SRC2_ALPHA) E(GL_DOT3_RGB) E(GL_DOT3_RGBA) E(GL_PALETTE4_RGB8_OES)
    E(GL_PALETTE4_RGBA8_OES) E(GL_PALETTE4_R5_G6_B5_OES) E(GL_PALETTE4_RGBA4_OES) E(GL_PALETTE4_RGB5_A1_OES)
    E(GL_PALETTE8_RGB8_OES) E(GL_PALETTE8_RGBA8_OES) E(GL_PALETTE8_R5_G6_B5_OES) E(GL_PALETTE8_RGBA4_OES)
    E(GL_PALETTE8_RGB5_A1_OES) E(GL_POINT_SIZE_ARRAY_OES) E(GL_POINT_SIZE_ARRAY_TYPE_OES)
    E(GL_POINT_SIZE_ARRAY_STRIDE_OES) E(GL_POINT_SIZE_ARRAY_POINTER_OES)
    E(GL_POINT_SIZE_ARRAY_BUFFER_BINDING_OES) E(GL_POINT_SPRITE_OES) E(GL_COORD_REPLACE_OES)
    E(GL_IMPLEMENTATION_COLOR_READ_TYPE_OES) E(GL_IMPLEMENTATION_COLOR_READ_FORMAT_OES)
    E(GL_TEXTURE_MAX_ANISOTROPY_EXT) E(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT) E(GL_TEXTURE_FILTER_CONTROL_EXT)
    E(GL_TEXTURE_LOD_BIAS_EXT) E(GL_MAX_TEXTURE_LOD_BIAS_EXT) E(GL_BGRA_EXT)
    E(GL_COMPRESSED_RGB_S3TC_DXT1_EXT) E(GL_COMPRESSED_RGBA_S3TC_DXT1_EXT)
    E(GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG) E(GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG)
    E(GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG) E(GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG) E(GL_FRAMEBUFFER_OES)
    E(GL_RENDERBUFFER_OES) E(GL_COLOR_ATTACHMENT0_OES) E(GL_DEPTH_ATTACHMENT_OES) E(GL_RGBA8_OES)
    E(GL_RGB565_OES) E(GL_DEPTH_COMPONENT16_OES) E(GL_FRAMEBUFFER_COMPLETE_OES)
    E(GL_RENDERBUFFER_INTERNAL_FORMAT_OES) E(GL_FRAMEBUFFER_BINDING_OES) E(GL_RENDERBUFFER_BINDING_OES)
    };
    return s_Names;
}
#undef E

// Gives "GL_BLEND, 4" for two arguments and an empty string for none, which is how calls without
// parameters end up as "glFlush()".
std::string Join(std::initializer_list<std::string> arguments)
{
    std::string text;
    for (const std::string& argument : arguments)
    {
        // The separator depends on the text so far, not on the position, so a formatter must not
        // return an empty string: a leading empty argument would vanish without a comma.
        if (!text.empty())
            text += ", ";
        text += argument;
    }
    return text;
}

// Bytes widen to long here and so print as numbers: a GLubyte of 255 becomes "255", not a
// character.
std::string I(long value)
{
    return std::to_string(value);
}

// Six significant digits with trailing zeros dropped: 1.0f gives "1", and 0.1f gives "0.1"
// although its exact value differs slightly. Floats that differ only beyond the sixth digit look
// the same in the log.
std::string F(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", double(value));
    return text;
}

std::string E(GLenum value)
{
    return GLESRecorder::FormatEnum(value);
}

// An integer argument that carries an enumeration (texture parameters, environment modes).
std::string EI(GLint value)
{
    // Small and negative values are kept as numbers, so a GL_RGB_SCALE of 2 logs as "2" while
    // GL_REPEAT logs by name. A large value that isn't in the table falls through to decimal,
    // unlike FormatEnum, which writes hexadecimal.
    if (value >= 0x100)
    {
        const auto& names = EnumNames();
        auto found = names.find(GLenum(value));
        if (found != names.end())
            return found->second;
    }
    return I(value);
}

// Any nonzero byte counts as true, so 1 and 255 log the same.
std::string B(GLboolean value)
{
    return value ? "GL_TRUE" : "GL_FALSE";
}

// GL_ZERO and GL_ONE are 0 and 1, which FormatEnum would print as bare digits. Here the call is
// known to take a blend factor, so they can be named.
std::string Factor(GLenum value)
{
    return value == GL_ZERO ? "GL_ZERO" : value == GL_ONE ? "GL_ONE" : E(value);
}

std::string Primitive(GLenum mode)
{
    // Indexed by the primitive's value: GL_POINTS is 0 and GL_TRIANGLE_FAN is 6, so GL_TRIANGLES,
    // 4, picks the fifth entry. The order must stay that of the GL values, and a mode of 7 or more
    // goes to E instead of past the end.
    static const char* const kNames[] = {
        "GL_POINTS", "GL_LINES", "GL_LINE_LOOP", "GL_LINE_STRIP", "GL_TRIANGLES", "GL_TRIANGLE_STRIP", "GL_TRIANGLE_FAN"};
    return mode < 7 ? kNames[mode] : E(mode);
}

// Goes through the current recorder because the result depends on the ranges registered with
// NamePointer.
std::string P(const void* pointer)
{
    return GLESRecorder::Current()->FormatPointer(pointer);
}

// Reads count floats from the caller's array, so the count must not exceed what the GL call itself
// would read.
std::string FV(const GLfloat* values, int count)
{
    return values != nullptr ? GLESRecorder::FormatFloats(values, count) : "null";
}

// Tells how many floats the vector calls read for a parameter; fog, light, light model, material
// and texture environment calls share it. Too large a count would read past the caller's array,
// and too small a one would drop components from the log. Names not listed count as a single
// value, such as GL_SHININESS.
int LightValueCount(GLenum name)
{
    switch (name)
    {
    case GL_AMBIENT:
    case GL_DIFFUSE:
    case GL_SPECULAR:
    case GL_EMISSION:
    case GL_POSITION:
    case GL_AMBIENT_AND_DIFFUSE:
    case GL_FOG_COLOR:
    case GL_LIGHT_MODEL_AMBIENT:
    case GL_TEXTURE_ENV_COLOR:
        return 4;
    case GL_SPOT_DIRECTION:
        return 3;
    default:
        return 1;
    }
}

// In count-only mode the conditional leaves Join and the formatters in its arguments unevaluated,
// so a call costs little more than storing its name. Work that must happen in both modes, such as
// handing out object names, therefore has to stand outside the macro.
#define REC(function, ...) \
    do \
    { \
        GLESRecorder& recorder = *GLESRecorder::Current(); \
        recorder.Record(function, recorder.IsCountOnly() ? std::string() : Join({__VA_ARGS__})); \
    } while (0)
}

// Reaches the recorder's answers from the recording functions.
struct GLESRecorderAnswers
{
    // Dereferences s_Current without a check: these functions are reachable through gGL only while
    // a recorder is installed, and a copy of the table must not be used after that.
    static GLESRecorder& R() { return *GLESRecorder::Current(); }

    static void ActiveTexture(GLenum texture) { REC("glActiveTexture", E(texture)); }
    static void AlphaFunc(GLenum func, GLclampf ref) { REC("glAlphaFunc", E(func), F(ref)); }
    static void BindTexture(GLenum target, GLuint texture) { REC("glBindTexture", E(target), I(texture)); }
    static void BlendFunc(GLenum sfactor, GLenum dfactor) { REC("glBlendFunc", Factor(sfactor), Factor(dfactor)); }
    static void Clear(GLbitfield mask)
    {
        // Set bits are joined in table order, so a mask of colour and depth gives
        // "GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT" however the caller combined them.
        std::string bits;
        const std::pair<GLbitfield, const char*> kBits[] = {
            {GL_COLOR_BUFFER_BIT, "GL_COLOR_BUFFER_BIT"}, {GL_DEPTH_BUFFER_BIT, "GL_DEPTH_BUFFER_BIT"}, {GL_STENCIL_BUFFER_BIT, "GL_STENCIL_BUFFER_BIT"}};
        for (const auto& bit : kBits)
        {
            if (mask & bit.first)
                bits += (bits.empty() ? "" : "|") + std::string(bit.second);
        }
        // An empty mask is written as "0" so that the log shows an argument was passed.
        REC("glClear", bits.empty() ? "0" : bits);
    }
    static void ClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) { REC("glClearColor", F(r), F(g), F(b), F(a)); }
    static void ClearDepthf(GLclampf depth) { REC("glClearDepthf", F(depth)); }
    static void ClientActiveTexture(GLenum texture) { REC("glClientActiveTexture", E(texture)); }
    static void Color4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) { REC("glColor4f", F(r), F(g), F(b), F(a)); }
    static void Color4ub(GLubyte r, GLubyte g, GLubyte b, GLubyte a) { REC("glColor4ub", I(r), I(g), I(b), I(a)); }
    static void ColorMask(GLboolean r, GLboolean g, GLboolean b, GLboolean a) { REC("glColorMask", B(r), B(g), B(b), B(a)); }
    static void ColorPointer(GLint size, GLenum type, GLsizei stride, const void* pointer)
    {
        REC("glColorPointer", I(size), E(type), I(stride), P(pointer));
    }
    static void CompressedTexImage2D(GLenum target, GLint level, GLenum internalformat, GLsizei width, GLsizei height, GLint border,
        GLsizei imageSize, const void* data)
    {
        REC("glCompressedTexImage2D", E(target), I(level), E(internalformat), I(width), I(height), I(border), I(imageSize), P(data));
    }
    static void CompressedTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height,
        GLenum format, GLsizei imageSize, const void* data)
    {
        REC("glCompressedTexSubImage2D", E(target), I(level), I(xoffset), I(yoffset), I(width), I(height), E(format), I(imageSize),
            P(data));
    }
    static void CullFace(GLenum mode) { REC("glCullFace", E(mode)); }
    static void DeleteTextures(GLsizei n, const GLuint* textures)
    {
        // Lists the names themselves, as in "glDeleteTextures(2, {3, 4})", so a test can tell
        // which textures went. The framebuffer and renderbuffer deletions log the array's address
        // instead.
        std::string names;
        for (GLsizei i = 0; textures != nullptr && i < n; ++i)
            names += (i ? ", " : "") + I(textures[i]);
        REC("glDeleteTextures", I(n), "{" + names + "}");
    }
    static void DepthFunc(GLenum func) { REC("glDepthFunc", E(func)); }
    static void DepthMask(GLboolean flag) { REC("glDepthMask", B(flag)); }
    static void DepthRangef(GLclampf zNear, GLclampf zFar) { REC("glDepthRangef", F(zNear), F(zFar)); }
    static void Disable(GLenum cap) { REC("glDisable", E(cap)); }
    static void DisableClientState(GLenum array) { REC("glDisableClientState", E(array)); }
    static void DrawArrays(GLenum mode, GLint first, GLsizei count) { REC("glDrawArrays", Primitive(mode), I(first), I(count)); }
    static void DrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
    {
        // Keeps a copy of the indices of the latest draw, since the log holds only their address
        // and the caller may reuse the memory. This happens in count-only mode too. Clearing first
        // means that a draw with another index type, or with no indices, leaves the list empty
        // rather than holding those of an earlier draw.
        std::vector<uint16_t>& last = R().m_LastIndices;
        last.clear();
        // The table has no call to bind a buffer, so indices is a real address and not an offset.
        // It must have count 16-bit values readable.
        if (type == GL_UNSIGNED_SHORT && indices != nullptr && count > 0)
            last.assign(static_cast<const uint16_t*>(indices), static_cast<const uint16_t*>(indices) + count);
        REC("glDrawElements", Primitive(mode), I(count), E(type), P(indices));
    }
    static void Enable(GLenum cap) { REC("glEnable", E(cap)); }
    static void EnableClientState(GLenum array) { REC("glEnableClientState", E(array)); }
    static void Finish() { REC("glFinish"); }
    static void Flush() { REC("glFlush"); }
    static void Fogf(GLenum pname, GLfloat param) { REC("glFogf", E(pname), F(param)); }
    static void Fogfv(GLenum pname, const GLfloat* params) { REC("glFogfv", E(pname), FV(params, LightValueCount(pname))); }
    // Goes through EI because the fog mode arrives as an enumeration in a fixed-point parameter:
    // GL_EXP2 logs by name, while a fixed-point 1.0, which is 65536, logs as that number.
    static void Fogx(GLenum pname, GLfixed param) { REC("glFogx", E(pname), EI(param)); }
    static void FrontFace(GLenum mode) { REC("glFrontFace", E(mode)); }
    static void GenTextures(GLsizei n, GLuint* textures)
    {
        // Names come from one counter shared with framebuffers and renderbuffers, starting at 1
        // because 0 is GL's name for no object. On a fresh recorder two textures get 1 and 2, and
        // a framebuffer made next gets 3. Deleting doesn't return a name to the counter.
        for (GLsizei i = 0; textures != nullptr && i < n; ++i)
            textures[i] = R().m_NextName++;
        REC("glGenTextures", I(n));
    }
    // Leaves no trace in the log, so a recorded sequence is the same whether or not errors are
    // checked after draws. Queued errors come out oldest first, one per call. CheckGLESErrors
    // reads at most eight at a time, so of ten queued errors two stay for the next check.
    static GLenum GetError()
    {
        std::vector<GLenum>& queued = R().m_QueuedErrors;
        if (queued.empty())
            return GL_NO_ERROR;
        const GLenum error = queued.front();
        queued.erase(queued.begin());
        return error;
    }
    static void GetFloatv(GLenum pname, GLfloat* params)
    {
        REC("glGetFloatv", E(pname));
        // A preset answer is copied whole, so its length must fit the caller's buffer.
        auto found = R().m_Floats.find(pname);
        if (found != R().m_Floats.end())
            std::copy(found->second.begin(), found->second.end(), params);
        else if (pname == GL_MODELVIEW_MATRIX || pname == GL_PROJECTION_MATRIX || pname == GL_TEXTURE_MATRIX)
        {
            // Without a preset, matrices read as identity: i % 5 is zero at 0, 5, 10 and 15, the
            // diagonal of a 4x4 matrix. Any other query gets a single zero.
            for (int i = 0; i < 16; ++i)
                params[i] = i % 5 == 0 ? 1.0f : 0.0f;
        }
        else
            params[0] = 0.0f;
    }
    static void GetIntegerv(GLenum pname, GLint* params)
    {
        REC("glGetIntegerv", E(pname));
        // Works as in GetFloatv but without a matrix case. Only the first integer is set when
        // there is no preset, so a query that yields several, such as GL_VIEWPORT, needs a preset
        // for the rest to be filled.
        auto found = R().m_Integers.find(pname);
        if (found != R().m_Integers.end())
            std::copy(found->second.begin(), found->second.end(), params);
        else
            params[0] = 0;
    }
    static const GLubyte* GetString(GLenum name)
    {
        REC("glGetString", E(name));
        // HasGLESExtension ends up here, so changing m_Extensions changes which features the
        // device sees. The returned pointer refers to the recorder's own string and holds only
        // until that string is changed or destroyed. Names other than these two yield null.
        const std::string* text = name == GL_EXTENSIONS ? &R().m_Extensions : name == GL_VERSION ? &R().m_Version : nullptr;
        return text != nullptr ? reinterpret_cast<const GLubyte*>(text->c_str()) : nullptr;
    }
    static void GetTexParameteriv(GLenum target, GLenum pname, GLint* params)
    {
        REC("glGetTexParameteriv", E(target), E(pname));
        params[0] = 0;
    }
    static void Hint(GLenum target, GLenum mode) { REC("glHint", E(target), E(mode)); }
    // Answers false even after a recorded glEnable of the same capability.
    static GLboolean IsEnabled(GLenum cap)
    {
        REC("glIsEnabled", E(cap));
        return GL_FALSE;
    }
    static GLboolean IsTexture(GLuint texture)
    {
        REC("glIsTexture", I(texture));
        // One flag answers for every name, including names that GenTextures never handed out.
        return R().m_IsTexture ? GL_TRUE : GL_FALSE;
    }
    static void LightModelf(GLenum pname, GLfloat param) { REC("glLightModelf", E(pname), F(param)); }
    static void LightModelfv(GLenum pname, const GLfloat* params) { REC("glLightModelfv", E(pname), FV(params, LightValueCount(pname))); }
    static void Lightf(GLenum light, GLenum pname, GLfloat param) { REC("glLightf", E(light), E(pname), F(param)); }
    static void Lightfv(GLenum light, GLenum pname, const GLfloat* params)
    {
        REC("glLightfv", E(light), E(pname), FV(params, LightValueCount(pname)));
    }
    static void LineWidth(GLfloat width) { REC("glLineWidth", F(width)); }
    static void LoadIdentity() { REC("glLoadIdentity"); }
    static void LoadMatrixf(const GLfloat* m) { REC("glLoadMatrixf", FV(m, 16)); }
    static void Materialf(GLenum face, GLenum pname, GLfloat param) { REC("glMaterialf", E(face), E(pname), F(param)); }
    static void Materialfv(GLenum face, GLenum pname, const GLfloat* params)
    {
        REC("glMaterialfv", E(face), E(pname), FV(params, LightValueCount(pname)));
    }
    static void MatrixMode(GLenum mode) { REC("glMatrixMode", E(mode)); }
    static void MultMatrixf(const GLfloat* m) { REC("glMultMatrixf", FV(m, 16)); }
    static void Normal3f(GLfloat x, GLfloat y, GLfloat z) { REC("glNormal3f", F(x), F(y), F(z)); }
    static void NormalPointer(GLenum type, GLsizei stride, const void* pointer) { REC("glNormalPointer", E(type), I(stride), P(pointer)); }
    static void PixelStorei(GLenum pname, GLint param) { REC("glPixelStorei", E(pname), I(param)); }
    static void PointSize(GLfloat size) { REC("glPointSize", F(size)); }
    static void PolygonOffset(GLfloat factor, GLfloat units) { REC("glPolygonOffset", F(factor), F(units)); }
    static void PopMatrix() { REC("glPopMatrix"); }
    static void PushMatrix() { REC("glPushMatrix"); }
    // Logs the request but writes nothing to pixels, so the caller's buffer keeps what it held.
    static void ReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels)
    {
        REC("glReadPixels", I(x), I(y), I(width), I(height), E(format), E(type), P(pixels));
    }
    static void Rotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) { REC("glRotatef", F(angle), F(x), F(y), F(z)); }
    static void Scalef(GLfloat x, GLfloat y, GLfloat z) { REC("glScalef", F(x), F(y), F(z)); }
    static void Scissor(GLint x, GLint y, GLsizei width, GLsizei height) { REC("glScissor", I(x), I(y), I(width), I(height)); }
    static void ShadeModel(GLenum mode) { REC("glShadeModel", E(mode)); }
    static void TexCoordPointer(GLint size, GLenum type, GLsizei stride, const void* pointer)
    {
        REC("glTexCoordPointer", I(size), E(type), I(stride), P(pointer));
    }
    static void TexEnvf(GLenum target, GLenum pname, GLfloat param) { REC("glTexEnvf", E(target), E(pname), F(param)); }
    static void TexEnvfv(GLenum target, GLenum pname, const GLfloat* params)
    {
        REC("glTexEnvfv", E(target), E(pname), FV(params, LightValueCount(pname)));
    }
    static void TexEnvi(GLenum target, GLenum pname, GLint param) { REC("glTexEnvi", E(target), E(pname), EI(param)); }
    static void TexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border, GLenum format,
        GLenum type, const void* pixels)
    {
        REC("glTexImage2D", E(target), I(level), EI(internalformat), I(width), I(height), I(border), E(format), E(type), P(pixels));
    }
    // An enumeration passed through the float variant prints as its number: GL_LINEAR logs as
    // "9729" here but by name from TexParameteri.
    static void TexParameterf(GLenum target, GLenum pname, GLfloat param) { REC("glTexParameterf", E(target), E(pname), F(param)); }
    static void TexParameteri(GLenum target, GLenum pname, GLint param) { REC("glTexParameteri", E(target), E(pname), EI(param)); }
    static void TexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format,
        GLenum type, const void* pixels)
    {
        REC("glTexSubImage2D", E(target), I(level), I(xoffset), I(yoffset), I(width), I(height), E(format), E(type), P(pixels));
    }
    static void Translatef(GLfloat x, GLfloat y, GLfloat z) { REC("glTranslatef", F(x), F(y), F(z)); }
    static void VertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer)
    {
        REC("glVertexPointer", I(size), E(type), I(stride), P(pointer));
    }
    static void Viewport(GLint x, GLint y, GLsizei width, GLsizei height) { REC("glViewport", I(x), I(y), I(width), I(height)); }

    static void GenFramebuffersOES(GLsizei n, GLuint* names)
    {
        for (GLsizei i = 0; names != nullptr && i < n; ++i)
            names[i] = R().m_NextName++;
        REC("glGenFramebuffersOES", I(n));
    }
    static void BindFramebufferOES(GLenum target, GLuint name) { REC("glBindFramebufferOES", E(target), I(name)); }
    static void DeleteFramebuffersOES(GLsizei n, const GLuint* names) { REC("glDeleteFramebuffersOES", I(n), P(names)); }
    // Reports complete whatever was attached, so code that checks its framebuffer takes the
    // success path.
    static GLenum CheckFramebufferStatusOES(GLenum target)
    {
        REC("glCheckFramebufferStatusOES", E(target));
        return GL_FRAMEBUFFER_COMPLETE_OES;
    }
    static void FramebufferRenderbufferOES(GLenum target, GLenum attachment, GLenum renderbuffertarget, GLuint renderbuffer)
    {
        REC("glFramebufferRenderbufferOES", E(target), E(attachment), E(renderbuffertarget), I(renderbuffer));
    }
    static void FramebufferTexture2DOES(GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level)
    {
        REC("glFramebufferTexture2DOES", E(target), E(attachment), E(textarget), I(texture), I(level));
    }
    static void GenRenderbuffersOES(GLsizei n, GLuint* names)
    {
        for (GLsizei i = 0; names != nullptr && i < n; ++i)
            names[i] = R().m_NextName++;
        REC("glGenRenderbuffersOES", I(n));
    }
    static void BindRenderbufferOES(GLenum target, GLuint name) { REC("glBindRenderbufferOES", E(target), I(name)); }
    static void DeleteRenderbuffersOES(GLsizei n, const GLuint* names) { REC("glDeleteRenderbuffersOES", I(n), P(names)); }
    static void RenderbufferStorageOES(GLenum target, GLenum internalformat, GLsizei width, GLsizei height)
    {
        REC("glRenderbufferStorageOES", E(target), E(internalformat), I(width), I(height));
    }
    static void GetRenderbufferParameterivOES(GLenum target, GLenum pname, GLint* params)
    {
        REC("glGetRenderbufferParameterivOES", E(target), E(pname));
        params[0] = 0;
    }
};

// The extension list is two adjacent literals, and the space that ends the first is needed:
// IsGLESExtensionInList matches whole words, and without it two names would run together. The
// current gGL is copied into m_Previous before the body replaces it.
GLESRecorder::GLESRecorder()
    : m_Extensions("GL_EXT_texture_filter_anisotropic GL_EXT_texture_lod_bias GL_EXT_texture_compression_dxt1 "
                   "GL_OES_framebuffer_object GL_EXT_texture_format_BGRA8888")
    , m_Version("OpenGL ES-CM 1.1 recorder")
    , m_NextName(1)
    , m_IsTexture(false)
    , m_CountOnly(false)
    , m_Previous(gGL)
{
    // A second recorder would save the first one's table as its previous one and take over
    // s_Current, so calls meant for the first would go to the second.
    if (s_Current != nullptr)
        FatalErrorString("Only one GL recorder can record at a time");
    s_Current = this;
    GLESFunctions table = {};
// Each name in the two lists needs a function of the same name and exact signature in
// GLESRecorderAnswers; a new entry without one fails to compile here. Extension entries are filled
// too, so they are non-null with no loader. LoadGLESExtensionFunctions leaves this table alone
// because its GetError is not the driver's.
#define HALVO_GLES_RECORD_CORE(name) table.name = &GLESRecorderAnswers::name;
    HALVO_GLES_CORE_FUNCTIONS(HALVO_GLES_RECORD_CORE)
#undef HALVO_GLES_RECORD_CORE
#define HALVO_GLES_RECORD_EXTENSION(name, type) table.name = &GLESRecorderAnswers::name;
    HALVO_GLES_EXTENSION_FUNCTIONS(HALVO_GLES_RECORD_EXTENSION)
#undef HALVO_GLES_RECORD_EXTENSION
    gGL = table;
}

GLESRecorder::~GLESRecorder()
{
    // Restores the table as it was at construction, so changes made to gGL while recording are
    // dropped.
    gGL = m_Previous;
    s_Current = nullptr;
}

void GLESRecorder::Record(const char* function, const std::string& arguments)
{
    // Stores the pointer, not a copy, so function must outlive the log; REC passes string
    // literals. The name is kept in both modes, the full text only outside count-only mode.
    m_Names.push_back(function);
    if (!m_CountOnly)
        m_Calls.push_back(std::string(function) + "(" + arguments + ")");
}

// Works in count-only mode as well, since it reads the names and not the texts. It compares
// characters because equal literals may have different addresses.
int GLESRecorder::CountOf(const char* function) const
{
    int count = 0;
    for (const char* name : m_Names)
        count += std::strcmp(name, function) == 0 ? 1 : 0;
    return count;
}

// Filters the log while keeping its order, so the relative sequence of a few functions can be
// checked without the calls between them. In count-only mode no texts are stored and nothing is
// added to search.
std::vector<std::string> GLESRecorder::CallsOf(const std::vector<std::string>& functions) const
{
    std::vector<std::string> calls;
    for (const std::string& call : m_Calls)
    {
        // Takes the part before the parenthesis and compares it whole, so asking for "glFogf"
        // doesn't also return "glFogfv".
        const std::string name = call.substr(0, call.find('('));
        if (std::find(functions.begin(), functions.end(), name) != functions.end())
            calls.push_back(call);
    }
    return calls;
}

// Empties the log only. Named ranges, queued errors, preset answers, the name counter and the last
// indices stay, so a test can set up first, clear, and then record the part it cares about.
void GLESRecorder::Clear()
{
    m_Calls.clear();
    m_Names.clear();
}

// Registers an address range and never reads the memory. Later pointers into it log as name and
// offset, which keeps the text the same from run to run.
void GLESRecorder::NamePointer(const void* base, size_t size, const std::string& name)
{
    m_Ranges.push_back({static_cast<const uint8_t*>(base), size, name});
}

std::string GLESRecorder::FormatPointer(const void* pointer) const
{
    if (pointer == nullptr)
        return "null";
    const uint8_t* at = static_cast<const uint8_t*>(pointer);
    // The latest name wins where ranges overlap: memory is reused.
    for (auto range = m_Ranges.rbegin(); range != m_Ranges.rend(); ++range)
    {
        // The end is exclusive. With a 64-byte range called "verts", a pointer 16 bytes in gives
        // "verts+16", while one at offset 64 doesn't match, and a range of size zero matches
        // nothing.
        if (at >= range->base && at < range->base + range->size)
            return range->name + "+" + std::to_string(at - range->base);
    }
    char text[32];
    // An address outside the named ranges can differ between runs, so a test that compares whole
    // calls should name its memory first.
    std::snprintf(text, sizeof(text), "%p", pointer);
    return text;
}

std::string GLESRecorder::FormatFloats(const float* values, int count)
{
    // Braces set an array apart from the arguments around it: two values give "{1, 0.5}", and a
    // count of zero gives "{}".
    std::string text = "{";
    for (int i = 0; i < count; ++i)
        text += (i ? ", " : "") + F(values[i]);
    return text + "}";
}

std::string GLESRecorder::FormatEnum(GLenum value)
{
    const auto& names = EnumNames();
    auto found = names.find(value);
    if (value >= 0x100 && found != names.end())
        return found->second;
    // Below 0x100 one number can stand for several constants, so only the digits are written.
    // Factor and Primitive name such values where the call makes the meaning plain.
    if (value < 0x100)
        return std::to_string(value);
    char text[16];
    // Pads to at least four digits, so 0x123 becomes "0x0123". A full 32-bit value needs 10
    // characters and the terminator, which fits the buffer.
    std::snprintf(text, sizeof(text), "0x%04X", unsigned(value));
    return text;
}
