// What every test program does for itself (Tests/Support/TestProgram.cpp, TemporaryFolder.cpp),
// checked in the smallest program that has it: the watchdog that ends a hung case, a death test's
// child that dies with its parent, and temporary folders that all go when the program ends. The
// cases named ProgramUnderTest.DISABLED_* run only in processes these tests start.
#include "Tests/Support/TemporaryFolder.h"
#include "Tests/Support/TestProgram.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <new>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
// Set by a case that plays a thread stuck in the allocator: from then on, any allocation through
// operator new ends the process with this status and says so.
std::atomic<bool> gAllocatorHeld{false};
constexpr int kAllocatedWhileHeld = 86;
// The hung case's own process, which holds the death test's pipe open: it goes too, or the
// waiting parent would wait for it.
std::atomic<pid_t> gHungCaseChild{0};

[[noreturn]] void RefuseAllocation()
{
    const char line[] = "\nALLOCATED while the allocator was held\n";
    ssize_t written = write(STDERR_FILENO, line, sizeof(line) - 1);
    (void)written;
    if (gHungCaseChild.load() > 0)
        kill(gHungCaseChild.load(), SIGKILL);
    _exit(kAllocatedWhileHeld);
}
}

// The program's allocation goes through these; all of them are plain malloc and free, so the
// sanitizers see one kind of block.
void* operator new(std::size_t size)
{
    if (gAllocatorHeld.load())
        RefuseAllocation();
    if (void* block = malloc(size != 0 ? size : 1))
        return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (gAllocatorHeld.load())
        RefuseAllocation();
    return malloc(size != 0 ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept { return operator new(size, nothrow); }
void operator delete(void* block) noexcept { free(block); }
void operator delete[](void* block) noexcept { free(block); }
void operator delete(void* block, std::size_t) noexcept { free(block); }
void operator delete[](void* block, std::size_t) noexcept { free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { free(block); }

namespace
{
std::string SelfPath()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    return length > 0 ? std::string(path, size_t(length)) : std::string();
}

// The environment of this process without the named variables, with the given "NAME=value" ones.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& dropped, const std::vector<std::string>& added)
{
    // The program runs the one case it is given: under ctest's shards it would find it in
    // another shard and run nothing.
    std::vector<std::string> names = {"GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS", "GTEST_SHARD_STATUS_FILE"};
    names.insert(names.end(), dropped.begin(), dropped.end());
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text = *entry;
        bool drop = false;
        for (const std::string& name : names)
            drop = drop || text.compare(0, name.size() + 1, name + "=") == 0;
        for (const std::string& entryAdded : added)
            drop = drop || text.compare(0, entryAdded.find('=') + 1, entryAdded, 0, entryAdded.find('=') + 1) == 0;
        if (!drop)
            result.push_back(text);
    }
    result.insert(result.end(), added.begin(), added.end());
    return result;
}

std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(&text[0]);
    pointers.push_back(nullptr);
    return pointers;
}

// Starts the program again on the one case (disabled ones included) with none of this run's own
// variables, the added ones given, its output and errors both to the file: the child, or -1 with
// the reason in error. The program under test starts a run of its own.
pid_t StartCase(const std::string& self, const std::string& filter, const std::vector<std::string>& added, const std::string& output, int& error)
{
    std::vector<std::string> arguments = {self, "--gtest_filter=" + filter, "--gtest_also_run_disabled_tests"};
    std::vector<std::string> environment = EnvironmentWith({"HALVO_TEST_RUN_FOLDER", "TEST_TMPDIR", "HALVO_DEATH_TEST_PARENT"}, added);
    std::vector<char*> argv = Pointers(arguments);
    std::vector<char*> envp = Pointers(environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t program = -1;
    error = posix_spawn(&program, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? program : -1;
}

std::vector<std::string> FolderEntries(const std::string& path)
{
    std::vector<std::string> names;
    if (DIR* folder = opendir(path.c_str()))
    {
        while (dirent* entry = readdir(folder))
        {
            if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
                names.push_back(entry->d_name);
        }
        closedir(folder);
    }
    return names;
}

class TestProgramDeathTest : public testing::Test
{
protected:
    // The child runs the case from its start again: it takes the file the parent named.
    void SetUp() override
    {
        setenv("HALVO_TEST_CASE_LIMIT", "1", 1);
        const std::string file = GetTestRunFolder() + "/hung-case-child-" + std::to_string(getpid());
        setenv("HUNG_CASE_CHILD_FILE", file.c_str(), 0);
        m_PidFile = getenv("HUNG_CASE_CHILD_FILE");
    }
    void TearDown() override
    {
        unlink(m_PidFile.c_str());
        unsetenv("HUNG_CASE_CHILD_FILE");
        unsetenv("HALVO_TEST_CASE_LIMIT");
    }
    std::string m_PidFile;
};

// The line names the case, and the run ends with the status `timeout` gives, even when the case
// waits on a process of its own: that one is ended too, so it cannot hold the run's output open.
// The case holds the allocator as it hangs, as a thread stuck in malloc would: the way out
// allocates nothing.
TEST_F(TestProgramDeathTest, AHungCaseIsEndedAndNamedWithWhatItStarted)
{
    EXPECT_EXIT(
        {
            const pid_t child = fork();
            if (child == 0)
            {
                for (;;)
                    pause();
            }
            std::ofstream(m_PidFile) << child;
            gHungCaseChild = child;
            gAllocatorHeld = true;
            for (;;)
                pause();
        },
        testing::ExitedWithCode(124), "HUNG TEST: the case TestProgramDeathTest\\.AHungCaseIsEndedAndNamedWithWhatItStarted");

    pid_t child = 0;
    std::ifstream(m_PidFile) >> child;
    ASSERT_GT(child, 0);
    // Killed at once: gone, or left for the init process to reap. It closes its files (the death
    // test's pipe among them) a moment before it becomes a zombie: on a loaded machine, that
    // moment is seen.
    auto gone = [child] {
        std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
        std::string pid, name, state;
        return !(stat >> pid >> name >> state) || state == "Z";
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!gone() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(gone()) << "the hung case's own process " << child << " outlived it";
}

// Played by the programs the watchdog's tests start: it says it moves on every 10 ms for as many
// milliseconds as HALVO_TEST_PROGRESS_MS holds, then ends, or with HALVO_TEST_THEN_STOP set waits
// for ever.
TEST(ProgramUnderTest, DISABLED_MakesProgress)
{
    const char* duration = getenv("HALVO_TEST_PROGRESS_MS");
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(duration != nullptr ? atol(duration) : 0);
    while (std::chrono::steady_clock::now() < until)
    {
        Halvo::NoteTestProgress();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (getenv("HALVO_TEST_THEN_STOP") != nullptr)
    {
        for (;;)
            pause();
    }
}

// A case working through its inputs is slow, not hung: one that keeps saying it moves on outlasts
// the bound of one case, up to twice that; one that stops is ended the bound after its last word,
// and one that never says a word the bound after it began. The programs run at once, the bound
// set to 2 s.
TEST(HungCaseWatchdog, EndsACaseThatMakesNoProgressForTheBound)
{
    const struct
    {
        const char* name;
        int progressMilliseconds;
        bool thenStop;
        int status;
        const char* line;
        // Whatever the machine's load, no sooner than this.
        double endsAfterSeconds;
    } cases[] = {
        {"moves on past the bound", 3000, false, 0, nullptr, 3.0},
        {"moves on, then stops", 1000, true, 124, "has made no progress for 2 s (the last ", 3.0},
        {"moves on without end", 60000, false, 124, "has run for 4 s, the bound of a case that makes progress (2 times", 4.0},
        {"never says a word", 0, true, 124, "has run for 2 s, the bound of one case", 2.0},
    };
    const std::string self = SelfPath();
    ASSERT_FALSE(self.empty());
    TemporaryFolder outputs("outputs");
    std::vector<pid_t> programs;
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        const auto& c = cases[i];
        std::vector<std::string> added = {"HALVO_TEST_CASE_LIMIT=2", "HALVO_TEST_PROGRESS_MS=" + std::to_string(c.progressMilliseconds)};
        if (c.thenStop)
            added.push_back("HALVO_TEST_THEN_STOP=1");
        int error = 0;
        const pid_t program =
            StartCase(self, "ProgramUnderTest.DISABLED_MakesProgress", added, outputs.Join("output-" + std::to_string(i)), error);
        ASSERT_EQ(error, 0) << strerror(error);
        programs.push_back(program);
    }
    for (size_t i = 0; i < programs.size(); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        int status = 0;
        ASSERT_EQ(waitpid(programs[i], &status, 0), programs[i]);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const std::string printed = TemporaryFolder::Contents(outputs.Join("output-" + std::to_string(i)));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << "status " << status << "\n" << printed;
        EXPECT_GE(seconds, c.endsAfterSeconds) << printed;
        if (c.line == nullptr)
        {
            EXPECT_EQ(printed.find("HUNG TEST"), std::string::npos) << printed;
            continue;
        }
        EXPECT_NE(printed.find(std::string("HUNG TEST: the case ProgramUnderTest.DISABLED_MakesProgress ") + c.line), std::string::npos)
            << printed;
    }
}

// Played by a death test's child that its parent leaves: it says when its case has started.
TEST(ProgramUnderTest, DISABLED_WaitsForItsParent)
{
    if (const char* ready = getenv("HALVO_TEST_READY_FD"))
    {
        ssize_t written = write(atoi(ready), "r", 1);
        (void)written;
    }
    for (;;)
        pause();
}

// A death test's child whose parent ends, at any moment of the child's start, ends as well: it is
// not left running on its own. The parent here is a process of the test's own, which starts this
// program as googletest starts a death test's child and then ends; this process takes the orphan
// in (a subreaper) to see how it ended.
TEST(DeathTestChild, EndsWithItsParentWheneverTheParentEnds)
{
    enum class ParentEnds
    {
        BeforeTheChildStarts,
        OnceTheChildsCaseRuns
    };
    const struct
    {
        const char* name;
        ParentEnds when;
    } cases[] = {
        {"before the child starts", ParentEnds::BeforeTheChildStarts},
        {"once the child's case runs", ParentEnds::OnceTheChildsCaseRuns},
    };
    const std::string self = SelfPath();
    ASSERT_FALSE(self.empty());
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        int ready[2], told[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe2(told, O_CLOEXEC), 0);
        fcntl(ready[0], F_SETFD, FD_CLOEXEC);
        // Everything the parent and child need is made before the fork: this process has threads,
        // so only async-signal-safe calls follow it. The parent writes its own id into its slot.
        std::vector<std::string> arguments = {self, "--gtest_filter=ProgramUnderTest.DISABLED_WaitsForItsParent",
            "--gtest_also_run_disabled_tests",
            "--gtest_internal_run_death_test=" __FILE__ "|1|0|" + std::to_string(ready[1])};
        std::vector<std::string> environment = EnvironmentWith({},
            {"HALVO_DEATH_TEST_PARENT=0000000000", "HALVO_TEST_READY_FD=" + std::to_string(ready[1])});
        char* parentSlot = nullptr;
        for (std::string& entry : environment)
        {
            if (entry.rfind("HALVO_DEATH_TEST_PARENT=", 0) == 0)
                parentSlot = &entry[strlen("HALVO_DEATH_TEST_PARENT=")];
        }
        std::vector<char*> argv = Pointers(arguments);
        std::vector<char*> envp = Pointers(environment);

        const pid_t parent = fork();
        ASSERT_GE(parent, 0);
        if (parent == 0)
        {
            const pid_t parentId = getpid();
            pid_t id = parentId;
            for (int digit = 9; digit >= 0; --digit, id /= 10)
                parentSlot[digit] = char('0' + id % 10);
            const pid_t child = fork();
            if (child == 0)
            {
                // The child waits until its parent is gone, so that it starts an orphan.
                const timespec pause = {0, 1000000};
                while (c.when == ParentEnds::BeforeTheChildStarts && getppid() == parentId)
                    nanosleep(&pause, nullptr);
                const int quiet = open("/dev/null", O_WRONLY);
                dup2(quiet, STDOUT_FILENO);
                dup2(quiet, STDERR_FILENO);
                execve(argv[0], argv.data(), envp.data());
                _exit(127);
            }
            ssize_t written = write(told[1], &child, sizeof(child));
            (void)written;
            char byte;
            if (c.when == ParentEnds::OnceTheChildsCaseRuns)
                written = read(ready[0], &byte, 1);
            _exit(0);
        }
        close(ready[1]);
        close(told[1]);
        int status = 0;
        ASSERT_EQ(waitpid(parent, &status, 0), parent);
        pid_t child = -1;
        ASSERT_EQ(read(told[0], &child, sizeof(child)), ssize_t(sizeof(child)));
        close(told[0]);

        // Far beyond a start of this program; only a child left running waits this long.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        pid_t ended = 0;
        while ((ended = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (ended == 0)
        {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ADD_FAILURE() << "the child outlived its parent by a minute";
        }
        else
        {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
        }
        // An orphan ends before its case starts (the other child's word was taken by its parent).
        char byte;
        EXPECT_EQ(read(ready[0], &byte, 1), 0) << "the child's case ran after its parent had ended";
        close(ready[0]);
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// Played by a test program whose cases leave their folders to the run: the folder of a death
// test's child, which ends before its fixture's tear-down, and those of a case that hangs. It
// says where its run folder is.
class FoldersUnderTest : public testing::Test
{
protected:
    FoldersUnderTest() { printf("RUN FOLDER: %s\n", GetTestRunFolder().c_str()); fflush(stdout); }
    TemporaryFolder m_Folder{"fixture"};
};

TEST_F(FoldersUnderTest, DISABLED_ADeathTestsChildEndsBeforeItsTearDown)
{
    TemporaryFolder::Write(m_Folder.Join("parent"), "made before the death test");
    // One child leaves without its exit handlers, the other runs them.
    EXPECT_EXIT(
        {
            TemporaryFolder::Write(MakeTestFolder("lasting") + "/child", "made in the child");
            _exit(1);
        },
        testing::ExitedWithCode(1), "");
    EXPECT_EXIT(
        {
            TemporaryFolder::Write(MakeTestFolder("lasting") + "/child", "made in the child");
            exit(0);
        },
        testing::ExitedWithCode(0), "");
    // The second child's exit handlers took nothing of the parent's away.
    EXPECT_EQ(TemporaryFolder::Contents(m_Folder.Join("parent")), "made before the death test");
}

TEST_F(FoldersUnderTest, DISABLED_HangsWithItsFolders)
{
    TemporaryFolder::Write(MakeTestFolder("lasting") + "/file", "made before hanging");
    for (;;)
        pause();
}

// A test program's run leaves the temporary folder as it found it, however its cases end: the
// program runs here with a temporary folder of its own (TMPDIR), which must be empty afterwards
// and must have held the run folder.
TEST(TestProgramRun, LeavesTheTemporaryFolderAsItFoundIt)
{
    const struct
    {
        const char* name;
        const char* filter;
        std::vector<std::string> environment;
        int status;
    } cases[] = {
        {"a death test's child ends before its tear-down", "FoldersUnderTest.DISABLED_ADeathTestsChildEndsBeforeItsTearDown", {}, 0},
        {"the watchdog ends a hung case", "FoldersUnderTest.DISABLED_HangsWithItsFolders", {"HALVO_TEST_CASE_LIMIT=1"}, 124},
    };
    const std::string self = SelfPath();
    ASSERT_FALSE(self.empty());
    TemporaryFolder outputs("outputs");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TemporaryFolder tmp("tmpdir");
        ASSERT_FALSE(tmp.GetPath().empty());
        std::vector<std::string> added = c.environment;
        added.push_back("TMPDIR=" + tmp.GetPath());
        const std::string output = outputs.Join("output");
        int error = 0;
        const pid_t program = StartCase(self, c.filter, added, output, error);
        ASSERT_EQ(error, 0) << strerror(error);
        int status = 0;
        ASSERT_EQ(waitpid(program, &status, 0), program);
        const std::string printed = TemporaryFolder::Contents(output);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << "status " << status << "\n" << printed;
        EXPECT_NE(printed.find("RUN FOLDER: " + tmp.GetPath() + "/halvo-"), std::string::npos) << printed;
        EXPECT_EQ(FolderEntries(tmp.GetPath()), std::vector<std::string>()) << printed;
    }
}
}
