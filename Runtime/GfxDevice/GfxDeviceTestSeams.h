#pragma once
// Where tests put a device of their own in place of the platform's, and their own handling of the
// GL errors found after draws. Not layer hooks: the player never sets them.
class GfxDevice;

namespace TestSeams
{
// InitializeGfxDevice creates its device through `create` instead of the platform's hooks (a
// function that returns null leaves no device); null puts the platform's back.
void SetGfxDeviceFactory(GfxDevice* (*create)());

// What each GL error (a GLenum) found after a draw is handed to, with the call it followed. The
// build starts with its own (LogGLESError in debug builds, none in release builds); tests install
// one that fails the test and put the one they found back. With null, errors are not even read.
typedef void GLESErrorHandler(unsigned int error, const char* after);
void SetGLESErrorHandler(GLESErrorHandler* handler);
GLESErrorHandler* GetGLESErrorHandler();
}
