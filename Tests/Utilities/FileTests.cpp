/*
 * Tests the File class and the free path functions against real files. FileTest gives each case a
 * temporary folder, Make and Contents write and read files without going through File, and
 * LogCapture collects the reports that failures produce. The fseek defined here stands in front of
 * the C library's, so one test can count how often File really seeks. The ApplicationPath tests
 * work without the fixture and share the bundle path, which outlives a single test and so is set
 * back at the end of each.
 */
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/PlatformBundle.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
// Counts the C library's seeks while it is not negative.
std::atomic<int> gSeeks{-1};
}

// The engine's own libraries are linked into this program, so their calls land here first.
extern "C" int fseek(FILE* stream, long offset, int whence)
{
    using Seek = int (*)(FILE*, long, int);
    // RTLD_NEXT looks for the next fseek after this program's own, which is the C library's.
    // Calling fseek by name here would recurse without end. Being a static local, the pointer is
    // looked up once, on the first call.
    static const Seek real = reinterpret_cast<Seek>(dlsym(RTLD_NEXT, "fseek"));
    // A test stores 0 to start counting and -1 to stop. In between, calls from any thread in the
    // process are counted, and the real seek is made either way.
    if (gSeeks.load() >= 0)
        ++gSeeks;
    return real(stream, offset, whence);
}

namespace
{
// Each test gets a folder of its own; the current directory is restored afterwards.
class FileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = MakeTestFolder("file");
        ASSERT_FALSE(m_Folder.empty());
        m_SavedCurrentDirectory = File::GetCurrentDirectory();
    }

    void TearDown() override
    {
        // Restored before the folder is removed, so that the current directory does not go on
        // naming a folder that is gone.
        File::SetCurrentDirectory(m_SavedCurrentDirectory);
        // With an error code passed in, remove_all reports failure through it instead of throwing,
        // so a failed clean-up does not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }

    std::string PathOf(const std::string& name) const { return AppendPathName(m_Folder, name); }

    std::string Make(const std::string& name, const std::string& contents) const
    {
        std::string path = PathOf(name);
        // The stream is a temporary, destroyed at the end of this statement. The contents are
        // therefore flushed and the file closed before the path is returned and a test opens it.
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }

    static std::string Contents(const std::string& path)
    {
        // Reads through a plain stream, so that what File wrote is checked without relying on
        // File's own reading. A file that cannot be opened gives an empty string.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The directory iterator has a descriptor of its own open while it counts, and that one is
    // included. The number is therefore useful only when compared with another count taken the
    // same way.
    static int OpenDescriptorCount()
    {
        int count = 0;
        for (auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        {
            (void)entry;
            ++count;
        }
        return count;
    }

    std::string m_Folder;
    std::string m_SavedCurrentDirectory;
};

TEST_F(FileTest, ReadsInSequenceAndShortAtTheEnd)
{
    // The explicit length keeps the zero byte and what follows it. Built from the literal alone,
    // the string would end after "hello".
    const std::string path = Make("data.bin", std::string("hello\0world", 11));
    LogCapture capture;
    File file;
    ASSERT_TRUE(file.Open(path, File::kReadPermission));
    EXPECT_EQ(0, file.GetPosition());
    EXPECT_EQ(path, file.GetPath());
    EXPECT_EQ(11, file.GetFileLength());

    char buffer[32] = {};
    EXPECT_EQ(5, file.Read(0, buffer, 5));
    EXPECT_EQ(std::string("hello"), std::string(buffer, 5));
    EXPECT_EQ(5, file.GetPosition());

    // Asking for more than is left gives what there is, without a report.
    EXPECT_EQ(6, file.Read(5, buffer, sizeof buffer));
    EXPECT_EQ(std::string("\0world", 6), std::string(buffer, 6));
    EXPECT_EQ(11, file.GetPosition());
    // Reading exactly at the end gives 0 bytes and, as the count of reports below confirms, is not
    // an error.
    EXPECT_EQ(0, file.Read(11, buffer, 4));

    // Reading backwards seeks.
    EXPECT_EQ(3, file.Read(2, buffer, 3));
    EXPECT_EQ("llo", std::string(buffer, 3));
    EXPECT_EQ(0u, capture.Count());
}

TEST_F(FileTest, LengthQueryKeepsTheReadPosition)
{
    const std::string path = Make("data.bin", "abcdefgh");
    File file;
    ASSERT_TRUE(file.Open(path, File::kReadPermission));
    char buffer[8];
    ASSERT_EQ(3, file.Read(0, buffer, 3));
    // Finding the length must leave the handle where it was. The next read continues at 3, where
    // File believes it already is, so it would not seek, and a moved handle would give the wrong
    // bytes instead of "def".
    EXPECT_EQ(8, file.GetFileLength());
    ASSERT_EQ(3, file.Read(3, buffer, 3));
    EXPECT_EQ("def", std::string(buffer, 3));
    file.Close();
    // A closed File answers -1, whereas the free GetFileLength answers 0 for a missing path.
    EXPECT_EQ(-1, file.GetFileLength());
}

TEST_F(FileTest, WritesAndReadsBack)
{
    const std::string path = PathOf("out.bin");
    File file;
    ASSERT_TRUE(file.Open(path, File::kWritePermission));
    EXPECT_EQ(11, file.Write(0, "hello world", 11));
    EXPECT_EQ(11, file.GetPosition());
    EXPECT_EQ(2, file.Write(11, "!!", 2));
    EXPECT_TRUE(file.Close());
    EXPECT_EQ("", file.GetPath());
    EXPECT_EQ("hello world!!", Contents(path));

    // Read and write permission: a write in the middle, then reads on both sides of it.
    ASSERT_TRUE(file.Open(path, File::kReadWritePermission));
    char buffer[16] = {};
    EXPECT_EQ(5, file.Read(0, buffer, 5));
    // The read ended at 5 and this write starts at 6, so the change of position calls for a seek
    // anyway.
    EXPECT_EQ(5, file.Write(6, "WORLD", 5));
    // The write ended at 11, exactly where this read starts. The position has not changed, but a C
    // stream open for both directions still needs a seek or flush between writing and reading. The
    // same holds for the write at 13 after this read, the other way round.
    EXPECT_EQ(2, file.Read(11, buffer, 2));
    EXPECT_EQ("!!", std::string(buffer, 2));
    EXPECT_EQ(3, file.Write(13, "???", 3));
    EXPECT_EQ(16, file.Read(0, buffer, 16));
    EXPECT_EQ("hello WORLD!!???", std::string(buffer, 16));
    file.Close();
    EXPECT_EQ("hello WORLD!!???", Contents(path));
}

TEST_F(FileTest, OperationsOnAClosedFileAreReported)
{
    LogCapture capture;
    File file;
    char buffer[4];
    EXPECT_EQ(0, file.Read(0, buffer, 4));
    EXPECT_EQ(0, file.Write(0, "abcd", 4));
    // Closing a File that is not open counts as success and adds no report, so just the two
    // messages below are expected.
    EXPECT_TRUE(file.Close());
    EXPECT_EQ((std::vector<std::string>{"Reading failed because the file was not opened",
                  "Writing failed because the file was not opened"}),
        capture.Messages());
}

TEST_F(FileTest, FailedSeekSetsThePositionAndTheNextReadSeeksAgain)
{
    const std::string path = Make("data.bin", "0123456789");
    File file;
    ASSERT_TRUE(file.Open(path, File::kReadPermission));
    char buffer[4];
    LogCapture capture;
    EXPECT_EQ(0, file.Read(-1, buffer, 4));
    EXPECT_EQ(-1, file.GetPosition());
    ASSERT_EQ(1u, capture.Count());
    EXPECT_EQ("Seeking in file " + path, capture.Reports()[0].message);
    EXPECT_EQ(1, capture.Reports()[0].mode);

    // Asking for -1 again must not read from wherever the handle happens to be.
    EXPECT_EQ(0, file.Read(-1, buffer, 4));
    // The stored position is now -1, equal to the one asked for. The second report shows that the
    // seek was tried again all the same, rather than skipped because the positions match.
    EXPECT_EQ(2u, capture.Count());

    EXPECT_EQ(4, file.Read(6, buffer, 4));
    EXPECT_EQ("6789", std::string(buffer, 4));
    EXPECT_EQ(10, file.GetPosition());
}

TEST_F(FileTest, FailedReadOrWriteSetsThePositionAndIsReported)
{
    const std::string path = PathOf("out.bin");
    File file;
    ASSERT_TRUE(file.Open(path, File::kWritePermission));
    char buffer[4];
    LogCapture capture;
    // The file is open for writing only, so the read itself fails. The position becomes -1 because
    // the handle's place is no longer known.
    EXPECT_EQ(0, file.Read(0, buffer, 4));
    EXPECT_EQ(-1, file.GetPosition());
    EXPECT_EQ((std::vector<std::string>{"Reading from file " + path}), capture.Messages());

    // The next operation seeks back into place and works.
    EXPECT_EQ(2, file.Write(0, "ok", 2));
    EXPECT_EQ(2, file.GetPosition());
    file.Close();
    EXPECT_EQ("ok", Contents(path));

    capture.Clear();
    ASSERT_TRUE(file.Open(path, File::kReadPermission));
    // The mirror case: a handle open for reading refuses the write, and the read after it has to
    // recover the position.
    EXPECT_EQ(0, file.Write(0, "no", 2));
    EXPECT_EQ(-1, file.GetPosition());
    EXPECT_EQ((std::vector<std::string>{"Writing to file " + path}), capture.Messages());
    EXPECT_EQ(2, file.Read(0, buffer, 2));
    EXPECT_EQ("ok", std::string(buffer, 2));
}

// Data files are read in sequence: the file seeks only when the position changes.
TEST_F(FileTest, SeeksOnlyWhenThePositionChanges)
{
    const std::string path = Make("data.bin", "abcdefgh");
    File file;
    ASSERT_TRUE(file.Open(path, File::kReadPermission));
    char buffer[8];
    LogCapture capture;
    // Counting starts after Open, so just the reads below are measured. The checks up to the reset
    // are EXPECTs, which do not leave the test early, so the counter is switched off again even
    // when one fails.
    gSeeks = 0;
    EXPECT_EQ(4, file.Read(0, buffer, 4));
    EXPECT_EQ(2, file.Read(4, buffer, 2));
    EXPECT_EQ("ef", std::string(buffer, 2));
    EXPECT_EQ(0, gSeeks.load());
    // The last read ended at 6, so going back to 1 costs exactly one seek.
    EXPECT_EQ(2, file.Read(1, buffer, 2));
    EXPECT_EQ("bc", std::string(buffer, 2));
    EXPECT_EQ(1, gSeeks.load());
    gSeeks = -1;
    EXPECT_EQ(0u, capture.Count());
}

// Special files are never data: opening one is refused at once, without waiting for a writer
// of a FIFO or touching a device.
TEST_F(FileTest, OpenRefusesSpecialFilesAtOnce)
{
    const std::string pipe = PathOf("pipe");
    ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600));
    const std::string loop = PathOf("loop");
    // The link points to itself, so following it never reaches a file and the system gives up with
    // an error.
    ASSERT_EQ(0, symlink(loop.c_str(), loop.c_str()));
    struct Case
    {
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {pipe, "is a named pipe (FIFO), not a regular file"},
        {"/dev/zero", "is a device, not a regular file"},
        {m_Folder, "is a folder, not a file"},
        {loop, "cannot be opened: Too many levels of symbolic links"},
        {PathOf("missing"), "does not exist"},
        {Make("a", "x"), ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        // Starts as true so that the cases expecting false prove that the function writes its
        // answer. Left unset by the function, it would fail them.
        bool missing = true;
        EXPECT_EQ(DescribeUnreadableFile(c.path, &missing), c.reason);
        EXPECT_EQ(missing, c.reason == "does not exist");
        File file;
        EXPECT_EQ(file.Open(c.path, File::kReadPermission), c.reason.empty());
        std::string contents;
        EXPECT_EQ(ReadStringFromFile(&contents, c.path), c.reason.empty());
        // Writing makes a missing file; the device is left alone.
        if (!missing && c.path != "/dev/zero")
        {
            // The pipe, the folder and the looping link must be refused for writing as well, while
            // the regular file opens. A missing path is left out because opening it for writing
            // would create it.
            EXPECT_EQ(file.Open(c.path, File::kWritePermission), c.reason.empty());
        }
    }
}

TEST_F(FileTest, OpenFailsForMissingFilesAndFolders)
{
    File file;
    EXPECT_FALSE(file.Open(PathOf("missing"), File::kReadPermission));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.Open(m_Folder, File::kReadPermission));
    EXPECT_FALSE(file.IsOpen());
    // Opening for writing may create a file but not the folder it belongs in.
    EXPECT_FALSE(file.Open(PathOf("missing/x"), File::kWritePermission));
    // The file exists, so it must be the permission value that gets the call refused. The file
    // made here is also the one opened further down.
    EXPECT_FALSE(file.Open(Make("a", "x"), (File::Permission)7));
    EXPECT_EQ(nullptr, OpenFileWithPath(m_Folder, File::kReadPermission));
    EXPECT_EQ(nullptr, OpenFileWithPath(PathOf("missing"), File::kReadPermission));

    // The caller owns the returned handle and has to close it.
    FILE* handle = OpenFileWithPath(PathOf("a"), File::kReadPermission);
    ASSERT_NE(nullptr, handle);
    EXPECT_EQ('x', std::fgetc(handle));
    std::fclose(handle);
}

TEST_F(FileTest, DestroyingAnOpenFileClosesIt)
{
    const std::string path = PathOf("out.bin");
    const int before = OpenDescriptorCount();
    {
        File file;
        ASSERT_TRUE(file.Open(path, File::kWritePermission));
        ASSERT_EQ(5, file.Write(0, "saved", 5));
        EXPECT_EQ(before + 1, OpenDescriptorCount());
    }
    EXPECT_EQ(before, OpenDescriptorCount());
    // Buffered output reached the disk.
    EXPECT_EQ("saved", Contents(path));
}

TEST_F(FileTest, OpeningAgainClosesThePreviousFile)
{
    const int before = OpenDescriptorCount();
    File file;
    // Make has closed its own stream before Open runs, so it does not disturb the descriptor
    // count.
    ASSERT_TRUE(file.Open(Make("a", "A"), File::kReadPermission));
    ASSERT_TRUE(file.Open(Make("b", "B"), File::kReadPermission));
    EXPECT_EQ(before + 1, OpenDescriptorCount());
    char c;
    EXPECT_EQ(1, file.Read(0, &c, 1));
    EXPECT_EQ('B', c);
}

TEST_F(FileTest, RelativePathsResolveAgainstTheCurrentDirectory)
{
    Make("level0", "scene");
    File::SetCurrentDirectory(m_Folder);
    EXPECT_EQ(m_Folder, File::GetCurrentDirectory());
    EXPECT_EQ(m_Folder + "/level0", PathToAbsolutePath("level0"));
    EXPECT_EQ("/tmp/a", PathToAbsolutePath("/tmp/a"));

    File file;
    ASSERT_TRUE(file.Open("level0", File::kReadPermission));
    // The path is kept as it was given, not in its resolved form.
    EXPECT_EQ("level0", file.GetPath());
    EXPECT_TRUE(IsFileCreated("level0"));
    EXPECT_EQ(5, GetFileLength("level0"));

    // An empty current directory leaves relative paths relative.
    File::SetCurrentDirectory("");
    EXPECT_EQ("level0", PathToAbsolutePath("level0"));
    EXPECT_EQ("/tmp/a", PathToAbsolutePath("/tmp/a"));
}

TEST_F(FileTest, IsFileCreatedAcceptsRegularFilesOnly)
{
    EXPECT_TRUE(IsFileCreated(Make("a", "")));
    EXPECT_FALSE(IsFileCreated(m_Folder));
    EXPECT_FALSE(IsFileCreated(PathOf("missing")));
    EXPECT_FALSE(IsFileCreated(""));
    const std::string pipe = PathOf("pipe");
    ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600));
    EXPECT_FALSE(IsFileCreated(pipe));
}

TEST_F(FileTest, GetFileLengthOfAPath)
{
    EXPECT_EQ(3, GetFileLength(Make("a", "abc")));
    EXPECT_EQ(0, GetFileLength(Make("empty", "")));
    // A missing file and an empty one both give 0, so the length alone cannot tell them apart.
    EXPECT_EQ(0, GetFileLength(PathOf("missing")));
}

TEST_F(FileTest, ReadStringFromFile)
{
    // The length is 4 + 3 + 4 = 11 bytes. The zero byte and 0xFF in the middle must come through
    // unchanged, which reading as text or as a C string could break.
    const std::string bytes("head\0\xFF\x01tail", 11);
    std::string out = "stale";
    EXPECT_TRUE(ReadStringFromFile(&out, Make("a", bytes)));
    EXPECT_EQ(bytes, out);

    EXPECT_TRUE(ReadStringFromFile(&out, Make("empty", "")));
    EXPECT_EQ("", out);

    out = "stale";
    EXPECT_FALSE(ReadStringFromFile(&out, PathOf("missing")));
    // A failed read clears the output, so a caller that ignores the result does not go on with old
    // contents.
    EXPECT_EQ("", out);
    out = "stale";
    EXPECT_FALSE(ReadStringFromFile(&out, m_Folder));
    EXPECT_EQ("", out);
    EXPECT_FALSE(ReadStringFromFile(nullptr, PathOf("a")));
}

TEST(ApplicationPath, PlatformAnswerIsTheHandedOverBundleElseTheExecutableFolder)
{
    SetPlatformBundlePath("");
    // On Linux this link names the running program. Cutting at the last slash leaves its folder,
    // without a trailing slash.
    const std::string executable = std::filesystem::read_symlink("/proc/self/exe").string();
    EXPECT_EQ(executable.substr(0, executable.rfind('/')), GetPlatformBundlePath());

    SetPlatformBundlePath("/opt/game/Player.app");
    EXPECT_EQ("/opt/game/Player.app", GetPlatformBundlePath());
    SetPlatformBundlePath("");
    EXPECT_EQ(executable.substr(0, executable.rfind('/')), GetPlatformBundlePath());
}

TEST(ApplicationPath, FirstAnswerIsKept)
{
    // The first answer lasts for the whole process and an earlier caller may already have fixed
    // it. The test therefore takes whatever it is and checks that handing over another bundle does
    // not change it.
    const std::string first = GetApplicationPath();
    ASSERT_FALSE(first.empty());
    SetPlatformBundlePath(first + "/elsewhere");
    EXPECT_EQ(first, GetApplicationPath());
    SetPlatformBundlePath("");
    EXPECT_EQ(DeleteLastPathNameComponent(first), GetApplicationFolder());
}
} // namespace
