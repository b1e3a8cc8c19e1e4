#include "PlatformDependent/LinuxPlayer/HostGLInstalls.h"

#include "Runtime/GfxDevice/opengles/GLESFunctions.h"

#include <EGL/egl.h>

namespace
{
// Both contexts of the host, the headless one and the SDL window's, are EGL's.
GLESEntryPoint FindWithEGL(const char* name)
{
    return reinterpret_cast<GLESEntryPoint>(eglGetProcAddress(name));
}

const GLESEntryPointHooks kEGLLoader = {&FindWithEGL};
}

void InstallHostGLIntoLowerLayers()
{
    SetGLESEntryPointHooks(&kEGLLoader);
}
