#pragma once
// The one table every GL call of the engine goes through. Two backends fill it: the driver
// (Mesa's OpenGL ES 1.1, its extension entry points found by the host's GL loader) and the recorder
// of GLESRecorder.h, which logs each call so that tests can check the sequences the device makes.
// This is the one place of the engine that includes the OpenGL ES headers; the rest include it.
#include <GLES/gl.h>
#include <GLES/glext.h>

// Core OpenGL ES 1.1, linked from the GLES library: X(name without the gl prefix).
#define HALVO_GLES_CORE_FUNCTIONS(X) \
    X(ActiveTexture) \
    X(AlphaFunc) \
    X(BindTexture) \
    X(BlendFunc) \
    X(Clear) \
    X(ClearColor) \
    X(ClearDepthf) \
    X(ClientActiveTexture) \
    X(Color4f) \
    X(Color4ub) \
    X(ColorMask) \
    X(ColorPointer) \
    X(CompressedTexImage2D) \
    X(CompressedTexSubImage2D) \
    X(CullFace) \
    X(DeleteTextures) \
    X(DepthFunc) \
    X(DepthMask) \
    X(DepthRangef) \
    X(Disable) \
    X(DisableClientState) \
    X(DrawArrays) \
    X(DrawElements) \
    X(Enable) \
    X(EnableClientState) \
    X(Finish) \
    X(Flush) \
    X(Fogf) \
    X(Fogfv) \
    X(Fogx) \
    X(FrontFace) \
    X(GenTextures) \
    X(GetError) \
    X(GetFloatv) \
    X(GetIntegerv) \
    X(GetString) \
    X(GetTexParameteriv) \
    X(Hint) \
    X(IsEnabled) \
    X(IsTexture) \
    X(LightModelf) \
    X(LightModelfv) \
    X(Lightf) \
    X(Lightfv) \
    X(LineWidth) \
    X(LoadIdentity) \
    X(LoadMatrixf) \
    X(Materialf) \
    X(Materialfv) \
    X(MatrixMode) \
    X(MultMatrixf) \
    X(Normal3f) \
    X(NormalPointer) \
    X(PixelStorei) \
    X(PointSize) \
    X(PolygonOffset) \
    X(PopMatrix) \
    X(PushMatrix) \
    X(ReadPixels) \
    X(Rotatef) \
    X(Scalef) \
    X(Scissor) \
    X(ShadeModel) \
    X(TexCoordPointer) \
    X(TexEnvf) \
    X(TexEnvfv) \
    X(TexEnvi) \
    X(TexImage2D) \
    X(TexParameterf) \
    X(TexParameteri) \
    X(TexSubImage2D) \
    X(Translatef) \
    X(VertexPointer) \
    X(Viewport)

// Extension entry points, which the GLES library does not export: X(name, pointer type).
#define HALVO_GLES_EXTENSION_FUNCTIONS(X) \
    X(GenFramebuffersOES, PFNGLGENFRAMEBUFFERSOESPROC) \
    X(BindFramebufferOES, PFNGLBINDFRAMEBUFFEROESPROC) \
    X(DeleteFramebuffersOES, PFNGLDELETEFRAMEBUFFERSOESPROC) \
    X(CheckFramebufferStatusOES, PFNGLCHECKFRAMEBUFFERSTATUSOESPROC) \
    X(FramebufferRenderbufferOES, PFNGLFRAMEBUFFERRENDERBUFFEROESPROC) \
    X(FramebufferTexture2DOES, PFNGLFRAMEBUFFERTEXTURE2DOESPROC) \
    X(GenRenderbuffersOES, PFNGLGENRENDERBUFFERSOESPROC) \
    X(BindRenderbufferOES, PFNGLBINDRENDERBUFFEROESPROC) \
    X(DeleteRenderbuffersOES, PFNGLDELETERENDERBUFFERSOESPROC) \
    X(RenderbufferStorageOES, PFNGLRENDERBUFFERSTORAGEOESPROC) \
    X(GetRenderbufferParameterivOES, PFNGLGETRENDERBUFFERPARAMETERIVOESPROC)

struct GLESFunctions
{
#define HALVO_GLES_CORE_MEMBER(name) decltype(&::gl##name) name;
    HALVO_GLES_CORE_FUNCTIONS(HALVO_GLES_CORE_MEMBER)
#undef HALVO_GLES_CORE_MEMBER
    // Null where the driver lacks the extension.
#define HALVO_GLES_EXTENSION_MEMBER(name, type) type name;
    HALVO_GLES_EXTENSION_FUNCTIONS(HALVO_GLES_EXTENSION_MEMBER)
#undef HALVO_GLES_EXTENSION_MEMBER
};

// Where the driver's extension entry points come from: the platform's GL loader, which only the
// host knows (EGL on Linux). The default finds none, so every extension entry stays null.
typedef void (*GLESEntryPoint)();
struct GLESEntryPointHooks
{
    // The entry point of a GL function by its full name ("glGenFramebuffersOES"); null if none.
    GLESEntryPoint (*find)(const char* name);
};
void SetGLESEntryPointHooks(const GLESEntryPointHooks* hooks);

// The table in use: gGL.Enable(GL_BLEND). Starts as the driver's, its extension entries null
// until LoadGLESExtensionFunctions, so programs that never draw never ask the loader for anything.
extern GLESFunctions gGL;

// The driver's table, extension entries included.
const GLESFunctions& GetGLESDriverFunctions();
// When the table in use is the driver's, fills in its extension entries; the device does this
// when it is made.
void LoadGLESExtensionFunctions();

// Names in the driver's extension string, e.g. "GL_EXT_texture_lod_bias" (through the table in
// use, so a recorder can pretend). False without a current context.
bool HasGLESExtension(const char* name);
// Whether the space-separated list holds the name as a whole word; false for a null list.
bool IsGLESExtensionInList(const char* extensions, const char* name);

// GL errors are checked after draws when a handler is installed: debug builds install this one,
// which logs an "OpenGLES error" line; release builds none. Tests put their own in through
// TestSeams::SetGLESErrorHandler (GfxDeviceTestSeams.h).
void LogGLESError(GLenum error, const char* after);
// Reads the pending errors after the named call and hands each to the handler, if one is set.
void CheckGLESErrors(const char* after);
