#include "Runtime/GfxDevice/opengles/GLESFunctions.h"

#include "Runtime/GfxDevice/GfxDeviceTestSeams.h"
#include "Runtime/Utilities/LayerHook.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdio>
#include <cstring>
#include <type_traits>

namespace
{
GLESFunctions MakeDriverCoreFunctions()
{
    GLESFunctions functions = {};
#define HALVO_GLES_CORE_FILL(name) functions.name = &::gl##name;
    HALVO_GLES_CORE_FUNCTIONS(HALVO_GLES_CORE_FILL)
#undef HALVO_GLES_CORE_FILL
    return functions;
}

GLESEntryPoint FindNoEntryPoint(const char*)
{
    return nullptr;
}

const GLESEntryPointHooks kNoLoader = {&FindNoEntryPoint};
LayerHook<GLESEntryPointHooks> gEntryPoints(kNoLoader);

GLESFunctions& DriverFunctions()
{
    static GLESFunctions s_Functions = MakeDriverCoreFunctions();
    static const GLESEntryPointHooks* s_FetchedFrom = nullptr;
    // Fetched again only when another loader came in since.
    if (s_FetchedFrom != &gEntryPoints.Get())
    {
        s_FetchedFrom = &gEntryPoints.Get();
        // Mesa hands out dispatching entry points before any context exists; the driver that
        // lacks an extension answers GL_INVALID_OPERATION through them, as for any call.
#define HALVO_GLES_EXTENSION_FILL(name, type) s_Functions.name = reinterpret_cast<type>(gEntryPoints->find("gl" #name));
        HALVO_GLES_EXTENSION_FUNCTIONS(HALVO_GLES_EXTENSION_FILL)
#undef HALVO_GLES_EXTENSION_FILL
    }
    return s_Functions;
}

// The seam names the handler's error by its width alone, so its users need no GL header.
static_assert(std::is_same<GLenum, unsigned int>::value, "a GL error is handed on as an unsigned int");

#ifdef NDEBUG
TestSeams::GLESErrorHandler* gErrorHandler = nullptr;
#else
TestSeams::GLESErrorHandler* gErrorHandler = &LogGLESError;
#endif
}

GLESFunctions gGL = MakeDriverCoreFunctions();

void SetGLESEntryPointHooks(const GLESEntryPointHooks* hooks)
{
    gEntryPoints.Install(hooks);
}

const GLESFunctions& GetGLESDriverFunctions()
{
    return DriverFunctions();
}

void LoadGLESExtensionFunctions()
{
    if (gGL.GetError == &::glGetError)
        gGL = DriverFunctions();
}

bool HasGLESExtension(const char* name)
{
    return IsGLESExtensionInList(reinterpret_cast<const char*>(gGL.GetString(GL_EXTENSIONS)), name);
}

bool IsGLESExtensionInList(const char* extensions, const char* name)
{
    if (extensions == nullptr || name == nullptr || *name == '\0')
        return false;
    const size_t length = std::strlen(name);
    // Whole words only: one name can be the start of another.
    for (const char* at = std::strstr(extensions, name); at != nullptr; at = std::strstr(at + 1, name))
    {
        const bool starts = at == extensions || at[-1] == ' ';
        const bool ends = at[length] == '\0' || at[length] == ' ';
        if (starts && ends)
            return true;
    }
    return false;
}

void TestSeams::SetGLESErrorHandler(GLESErrorHandler* handler)
{
    gErrorHandler = handler;
}

TestSeams::GLESErrorHandler* TestSeams::GetGLESErrorHandler()
{
    return gErrorHandler;
}

void LogGLESError(GLenum error, const char* after)
{
    char message[128];
    std::snprintf(message, sizeof(message), "OpenGLES error 0x%04X after %s", unsigned(error), after);
    ErrorString(message);
}

void CheckGLESErrors(const char* after)
{
    if (gErrorHandler == nullptr)
        return;
    // GL keeps one flag per kind of error; a broken context could keep answering, so stop early.
    for (int i = 0; i < 8; ++i)
    {
        const GLenum error = gGL.GetError();
        if (error == GL_NO_ERROR)
            break;
        gErrorHandler(error, after);
    }
}
