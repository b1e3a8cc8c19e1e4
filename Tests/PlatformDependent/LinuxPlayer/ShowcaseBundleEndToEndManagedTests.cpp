// The showcase's web data file through the real player: the bundle loader's copy of the bundle's
// crate on the pitch beside the crate, and a probe fetching the same file from a local server.
#include "Tests/Misc/Support/LocalWebServer.h"
#include "Tests/PlatformDependent/LinuxPlayer/Support/ChildProcess.h"
#include "Tests/PlatformDependent/LinuxPlayer/Support/SampleProbes.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/PNGFile.h"
#include "Tools/DataBuilder/SampleBundle.h"

#include <gtest/gtest.h>

TEST(ShowcaseBundle, TheLoaderPutsTheBundlesCrateBesideTheCrate)
{
    TemporaryFolder folder;
    const std::string bundle = folder.Join("bundle");
    std::string output, errors;
    ASSERT_EQ(RunProgram(HALVO_DATABUILDER_PATH, {"--showcase", bundle}, &output, &errors), 0) << output << errors;
    // Ten frames: the file is read before the loader's first frame ends.
    const std::string screenshot = folder.Join("frame.png");
    ASSERT_EQ(RunProgram(HALVO_PLAYER_PATH, {"--headless", "--frames", "10", "--fixed-clock", "--screenshot", screenshot, bundle}, &output,
                  &errors),
        0)
        << output << errors;
    EXPECT_EQ(errors, "");
    EXPECT_EQ(LogLinesAfter(output, "BundleLoader: "), std::vector<std::string>({std::string("loaded ") + kShowcaseBundleCrateName}))
        << output;
    EXPECT_EQ(output.find("(Error: "), std::string::npos) << output;
    PNGFile file;
    ASSERT_TRUE(ReadPNGFile(screenshot, file));
    EXPECT_TRUE(MatchesGolden("PlatformDependent/LinuxPlayer/Goldens/ShowcaseBundleCrate.png", OpaqueRGBAPixels(file), file.width,
        file.height, kScreenshotTolerance));
}

class WebBundleProbeTest : public ProbedSampleTest
{
};

TEST_F(WebBundleProbeTest, AProbeFetchesTheWebDataFileOverHttp)
{
    WriteBundle({"1:WebBundleProbe"});
    LocalWebServer server(LocalWebServer::kHTTP, m_Bundle + "/Web");
    ASSERT_TRUE(server.IsRunning()) << server.GetProblem();
    std::string output;
    const std::string url = server.Url("/files/Showcase.halvoweb?piece=256");
    ASSERT_EQ(RunPlayer(60, "", output, {}, {"HALVO_TEST_WEB_URL=" + url}), 0) << output;
    EXPECT_EQ(LogLinesAfter(output, "WebBundleProbe: "), std::vector<std::string>({std::string(kShowcaseBundleCrateName) + ", progress 1"}))
        << output;
}
