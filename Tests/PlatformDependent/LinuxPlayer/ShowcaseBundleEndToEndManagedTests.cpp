// The showcase's web data file through the real player: the bundle loader's copy of the bundle's
// crate on the pitch beside the crate, and a probe fetching the same file from a local server.
#include "Tests/Misc/Support/LocalWebServer.h"
#include "Tests/PlatformDependent/LinuxPlayer/Support/ChildProcess.h"
#include "Tests/PlatformDependent/LinuxPlayer/Support/SampleProbes.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/PNGFile.h"
#include "Tools/DataBuilder/SampleBundle.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The loader reads its file through a "file://" address, as it comes: a named pipe in the file's
// place once stopped the first frame for good, waiting on the download, and the first quit signal
// with it; an 8 GB file was read whole, or never ended. The request fails at once naming the
// file, the frames go on, and a signal quits. The address climbs out of the Data folder with
// "Data/..", which libcurl takes away before it opens the file: with Data a link to a folder
// elsewhere, the system would have found another file.
TEST(ShowcaseBundle, AWebDataFileThatCannotBeReadFailsItsRequestAndTheFramesGoOn)
{
    enum Damage
    {
        kPipe,
        kPipeBesideLinkedData,
        kHuge,
    };
    for (Damage damage : {kPipe, kPipeBesideLinkedData, kHuge})
    {
        SCOPED_TRACE(damage == kPipe ? "a named pipe" : damage == kHuge ? "8 GB" : "a named pipe, Data a link to a folder elsewhere");
        TemporaryFolder folder;
        const std::string bundle = folder.Join("bundle");
        std::string output, errors;
        ASSERT_EQ(RunProgram(HALVO_DATABUILDER_PATH, {"--showcase", bundle}, &output, &errors), 0) << output << errors;
        const std::string web = bundle + "/Web/Showcase.halvoweb";
        if (damage == kPipeBesideLinkedData)
        {
            // Beside the linked folder, a readable copy of the file under the address's name.
            const std::string real = folder.Join("real");
            ASSERT_EQ(mkdir(real.c_str(), 0700), 0);
            ASSERT_EQ(mkdir((real + "/Web").c_str(), 0700), 0);
            TemporaryFolder::Write(real + "/Web/Showcase.halvoweb", TemporaryFolder::Contents(web));
            ASSERT_EQ(std::rename((bundle + "/Data").c_str(), (real + "/Data").c_str()), 0);
            ASSERT_EQ(symlink((real + "/Data").c_str(), (bundle + "/Data").c_str()), 0);
        }
        ASSERT_EQ(std::remove(web.c_str()), 0);
        if (damage == kHuge)
        {
            // Its blocks never written: it reads as zeros, as far as anyone reads.
            const int file = open(web.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ASSERT_GE(file, 0);
            ASSERT_EQ(ftruncate(file, off_t(8) << 30), 0);
            close(file);
        }
        else
            ASSERT_EQ(mkfifo(web.c_str(), 0600), 0);

        ChildProcess player;
        ASSERT_TRUE(player.Start(HALVO_PLAYER_PATH, {"--headless", bundle}));
        // On the wall's clock: a frame a tick, up to the quit.
        const std::string address = "file://" + bundle + "/Data/../Web/Showcase.halvoweb";
        const std::string named = damage == kHuge
            ? "The body is larger than 256 MiB, the most a request takes, and is not kept. URL: " + address
            : "The file '" + web + "' is a named pipe (FIFO), not a regular file";
        for (int wait = 0; wait < 60 && player.GetStdout().find("BundleLoader: ") == std::string::npos && !player.Exited(); ++wait)
            player.ReadFor(0.5);
        player.ReadFor(1.0);
        player.Signal(SIGTERM);
        const bool ended = player.WaitAtMost(30.0);
        EXPECT_TRUE(ended) << "the first quit signal did not end the player\n" << player.GetStdout();
        if (!ended)
        {
            // A request stuck in the pipe waits for a writer: one comes and goes, and the player can end.
            const int writer = open(web.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                close(writer);
            if (!player.WaitAtMost(10.0))
                player.Signal(SIGKILL);
            continue;
        }
        EXPECT_EQ(player.GetExitStatus(), 0) << player.GetStdout() << player.GetStderr();
        EXPECT_EQ(LogLinesAfter(player.GetStdout(), "BundleLoader: "), std::vector<std::string>({"no bundle in " + address + ": " + named}))
            << player.GetStdout();
        EXPECT_NE(player.GetStdout().find("-> applicationWillTerminate()"), std::string::npos) << player.GetStdout();
    }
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
