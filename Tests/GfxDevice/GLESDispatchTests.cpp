// The GL dispatch table: the driver's entries, the recorder that stands in for it, and the error
// check after draws.
#include "PlatformDependent/LinuxPlayer/HostGLInstalls.h"
#include "Runtime/GfxDevice/GfxDeviceTestSeams.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles/GLESRecorder.h"
#include "Tests/Support/GLTestContext.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

// The tests swap or drive gGL, the table of function pointers through which GL is called, and
// check what comes out. Constructing a GLESRecorder puts its own entries into gGL and destroying
// it brings the driver's back, so the recorder's scope is the span in which calls become text
// instead of reaching GL. Errors queued on the recorder come out of its GetError, and
// CheckGLESErrors passes them to whichever handler is installed at that moment. The last test has
// no recorder, because there the real driver must raise the error.
typedef std::vector<std::string> Calls;

TEST(GLESDispatch, TheDriverTableCallsTheGLESLibraryAndFetchesExtensionsThroughEGL)
{
    // Without the host's loader no extension is found; with it, again as soon as it comes back.
    SetGLESEntryPointHooks(nullptr);
    // The entry has to be looked up again once the hooks are gone; a table kept from an earlier
    // test would still hold the pointer.
    EXPECT_EQ(GetGLESDriverFunctions().GenFramebuffersOES, nullptr);
    InstallHostGLIntoLowerLayers();
    const GLESFunctions& driver = GetGLESDriverFunctions();
    EXPECT_EQ(driver.Enable, &::glEnable);
    EXPECT_EQ(driver.DrawElements, &::glDrawElements);
    // Not exported by the library: fetched by name.
    EXPECT_NE(driver.GenFramebuffersOES, nullptr);
    EXPECT_NE(driver.RenderbufferStorageOES, nullptr);

    // The table in use is the driver's until a recorder takes over, and again after it.
    LoadGLESExtensionFunctions();
    EXPECT_EQ(gGL.BindFramebufferOES, driver.BindFramebufferOES);
    {
        GLESRecorder recorder;
        EXPECT_NE(gGL.Enable, &::glEnable);
        // A recorder in use is not replaced by the driver.
        LoadGLESExtensionFunctions();
        EXPECT_NE(gGL.Enable, &::glEnable);
    }
    EXPECT_EQ(gGL.Enable, &::glEnable);
}

TEST(GLESDispatch, TheRecorderWritesEachCallWithItsArgumentsNamed)
{
    GLESRecorder recorder;
    // One array serves two calls: glFogfv reads four floats for GL_FOG_COLOR, glLightfv only three
    // for GL_SPOT_DIRECTION, so the log must show four numbers and then three.
    const float color[4] = {1.0f, 0.5f, 0.25f, 0.0f};
    uint8_t vertices[64];
    const uint16_t indices[] = {2, 1, 0};
    // Naming the range makes the logged pointer the same on every run: vertices + 24 lies within
    // the 64 bytes and becomes vb+24. The indices stay unnamed, so their expected text is built
    // with FormatPointer.
    recorder.NamePointer(vertices, sizeof(vertices), "vb");

    gGL.Enable(GL_BLEND);
    // The values 1 and 0 are GL_ONE and GL_ZERO here, GL_TRUE and GL_FALSE in glColorMask, and a
    // plain 1 for the anisotropy, so the text depends on which argument of which call a number
    // stands in.
    gGL.BlendFunc(GL_ONE, GL_ZERO);
    gGL.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1);
    gGL.Fogfv(GL_FOG_COLOR, color);
    gGL.Lightfv(GL_LIGHT3, GL_SPOT_DIRECTION, color);
    gGL.VertexPointer(3, GL_FLOAT, 32, vertices + 24);
    gGL.ColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
    gGL.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gGL.DrawElements(GL_TRIANGLE_STRIP, 3, GL_UNSIGNED_SHORT, indices);
    gGL.DrawArrays(GL_TRIANGLES, 0, 3);
    gGL.ActiveTexture(GL_TEXTURE1);

    const Calls expected = {
        "glEnable(GL_BLEND)",
        "glBlendFunc(GL_ONE, GL_ZERO)",
        "glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)",
        "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR)",
        "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1)",
        "glFogfv(GL_FOG_COLOR, {1, 0.5, 0.25, 0})",
        "glLightfv(GL_LIGHT3, GL_SPOT_DIRECTION, {1, 0.5, 0.25})",
        "glVertexPointer(3, GL_FLOAT, 32, vb+24)",
        "glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE)",
        "glClear(GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT)",
        "glDrawElements(GL_TRIANGLE_STRIP, 3, GL_UNSIGNED_SHORT, " + recorder.FormatPointer(indices) + ")",
        "glDrawArrays(GL_TRIANGLES, 0, 3)",
        "glActiveTexture(GL_TEXTURE1)",
    };
    EXPECT_EQ(recorder.Calls(), expected);
    // The glDrawArrays that came later has no indices and leaves those of the glDrawElements in
    // place.
    EXPECT_EQ(recorder.LastDrawnIndices(), std::vector<uint16_t>({2, 1, 0}));
    EXPECT_EQ(recorder.CountOf("glBlendFunc"), 2);
    EXPECT_EQ(recorder.CallsOf({"glEnable", "glActiveTexture"}), Calls({"glEnable(GL_BLEND)", "glActiveTexture(GL_TEXTURE1)"}));

    // Counting alone keeps no text but the same figures.
    recorder.Clear();
    recorder.SetCountOnly(true);
    gGL.Enable(GL_BLEND);
    gGL.Disable(GL_BLEND);
    // Clear took the 13 earlier calls out of the figures, so only the two made since are counted.
    EXPECT_EQ(recorder.Count(), 2u);
    EXPECT_EQ(recorder.CountOf("glDisable"), 1);
    EXPECT_TRUE(recorder.Calls().empty());
}

TEST(GLESDispatch, TheRecorderAnswersQueriesAsToldAndKeepsErrorQueriesOutOfTheLog)
{
    GLESRecorder recorder;
    float matrix[16];
    gGL.GetFloatv(GL_MODELVIEW_MATRIX, matrix);
    EXPECT_EQ(GLESRecorder::FormatFloats(matrix, 16), "{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}");
    recorder.SetFloats(GL_MODELVIEW_MATRIX, std::vector<float>(16, 2.0f));
    gGL.GetFloatv(GL_MODELVIEW_MATRIX, matrix);
    // Element 7 is 0 in the identity matrix returned before, so a 2 can only come from the values
    // just set.
    EXPECT_EQ(matrix[7], 2.0f);

    EXPECT_TRUE(HasGLESExtension("GL_EXT_texture_lod_bias"));
    // The old name survives only as the start of a longer one, which a plain substring search
    // would accept. The answer was true a moment ago, so it must not be remembered across the
    // change either.
    recorder.SetExtensions("GL_EXT_texture_lod_bias_more GL_X");
    // Whole names only.
    EXPECT_FALSE(HasGLESExtension("GL_EXT_texture_lod_bias"));
    EXPECT_TRUE(HasGLESExtension("GL_X"));
    EXPECT_FALSE(HasGLESExtension(""));

    recorder.QueueError(GL_INVALID_ENUM);
    // Clear empties the log but not the error queue: the error queued before it still comes out,
    // once.
    recorder.Clear();
    EXPECT_EQ(gGL.GetError(), GLenum(GL_INVALID_ENUM));
    EXPECT_EQ(gGL.GetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(recorder.Count(), 0u);

    GLuint names[2] = {};
    gGL.GenTextures(2, names);
    EXPECT_NE(names[0], names[1]);
    // The recorder does not work this out from GenTextures; it gives a fixed answer, false until
    // SetIsTexture changes it for the same name.
    EXPECT_FALSE(gGL.IsTexture(names[0]));
    recorder.SetIsTexture(true);
    EXPECT_TRUE(gGL.IsTexture(names[0]));
}

TEST(GLESDispatch, ErrorsAfterADrawReachTheHandlerEachOnce)
{
    GLESRecorder recorder;
    // The handler is global, so the one found here is put back at the end for the tests that
    // follow.
    TestSeams::GLESErrorHandler* previous = TestSeams::GetGLESErrorHandler();
    // Static because the handler is a plain function pointer: a lambda that captured a local would
    // not convert to one. It outlives the test, hence the clear before use.
    static std::vector<std::string> s_Seen;
    s_Seen.clear();
    TestSeams::SetGLESErrorHandler([](GLenum error, const char* after) { s_Seen.push_back(GLESRecorder::FormatEnum(error) + " " + after); });
    recorder.QueueError(GL_INVALID_VALUE);
    recorder.QueueError(GL_INVALID_OPERATION);
    // The first check drains both queued errors in order; the second finds none and adds nothing
    // to s_Seen.
    CheckGLESErrors("glDrawArrays");
    CheckGLESErrors("glDrawArrays");
    EXPECT_EQ(s_Seen, std::vector<std::string>({"GL_INVALID_VALUE glDrawArrays", "GL_INVALID_OPERATION glDrawArrays"}));

    // Debug builds log them as errors; without a handler nothing is even asked.
    TestSeams::SetGLESErrorHandler(&LogGLESError);
    {
        LogCapture log;
        recorder.QueueError(GL_OUT_OF_MEMORY);
        CheckGLESErrors("glDrawElements");
        // Stops the test here if nothing was logged, since Reports()[0] would then be out of
        // range.
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Reports()[0].message, "OpenGLES error 0x0505 after glDrawElements");
        EXPECT_EQ(log.Reports()[0].mode, 1);
    }
    TestSeams::SetGLESErrorHandler(nullptr);
    recorder.QueueError(GL_OUT_OF_MEMORY);
    CheckGLESErrors("glDrawElements");
    EXPECT_EQ(gGL.GetError(), GLenum(GL_OUT_OF_MEMORY));
    TestSeams::SetGLESErrorHandler(previous);
}

TEST(GLESDispatch, TheSharedContextFailsTheTestOnAGLErrorAfterADraw)
{
    // The draw needs a current context to raise its error in. 0x7FFF is no primitive mode, so GL
    // answers with GL_INVALID_ENUM, which is the 0x0500 in the expected failure text.
    ASSERT_NE(GetSharedGLContext(), nullptr);
    // An invalid draw on the real driver; the check must name it.
    EXPECT_NONFATAL_FAILURE(
        {
            glDrawArrays(GLenum(0x7FFF), 0, 3);
            CheckGLESErrors("glDrawArrays");
        },
        "OpenGLES error 0x0500 after glDrawArrays");
}
