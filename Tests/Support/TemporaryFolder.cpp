#include "Tests/Support/TemporaryFolder.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char* const kRunFolderVariable = "HALVO_TEST_RUN_FOLDER";

// The run folder this process made, in a fixed buffer so that removing it needs no allocation,
// and who made it: a forked child that calls exit() must not take its parent's folder away.
char s_OwnRunFolder[PATH_MAX];
pid_t s_Owner = -1;

// Entries are taken away while the listing is read; a folder that still holds something after a
// pass is listed again from its start, a few times at most.
void RemoveTree(int parent, const char* name)
{
    const int folder = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
    {
        unlinkat(parent, name, 0);
        return;
    }
    alignas(dirent64) char listing[2048];
    for (int pass = 0; pass < 4; ++pass)
    {
        lseek(folder, 0, SEEK_SET);
        ssize_t size;
        while ((size = getdents64(folder, listing, sizeof(listing))) > 0)
        {
            for (ssize_t at = 0; at < size;)
            {
                const dirent64* entry = reinterpret_cast<const dirent64*>(listing + at);
                at += entry->d_reclen;
                const char* entryName = entry->d_name;
                if (strcmp(entryName, ".") == 0 || strcmp(entryName, "..") == 0)
                    continue;
                if (entry->d_type == DT_DIR || (unlinkat(folder, entryName, 0) != 0 && errno == EISDIR))
                    RemoveTree(folder, entryName);
            }
        }
        if (unlinkat(parent, name, AT_REMOVEDIR) == 0 || errno != ENOTEMPTY)
            break;
    }
    close(folder);
}

bool IsFolder(const char* path)
{
    struct stat status;
    return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

std::string OpenRunFolder()
{
    const char* inherited = getenv(kRunFolderVariable);
    if (inherited != nullptr && *inherited != '\0' && IsFolder(inherited))
        return inherited;

    // Absolute, as tests change the working folder.
    const char* tmp = getenv("TMPDIR");
    std::string base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    char working[PATH_MAX];
    if (base[0] != '/' && getcwd(working, sizeof(working)) != nullptr)
        base = std::string(working) + "/" + base;
    std::string pattern = base + "/halvo-" + program_invocation_short_name + "-XXXXXX";
    if (pattern.size() >= sizeof(s_OwnRunFolder) || mkdtemp(&pattern[0]) == nullptr)
    {
        fprintf(stderr, "The test run's temporary folder could not be made in '%s': %s\n", base.c_str(),
            pattern.size() >= sizeof(s_OwnRunFolder) ? "the path is too long" : strerror(errno));
        return std::string();
    }
    memcpy(s_OwnRunFolder, pattern.c_str(), pattern.size() + 1);
    s_Owner = getpid();
    atexit(RemoveOwnTestRunFolder);
    setenv(kRunFolderVariable, pattern.c_str(), 1);
    setenv("TEST_TMPDIR", pattern.c_str(), 1);
    // Without a session's runtime folder, PulseAudio's client library, which OpenAL Soft loads as
    // it starts (even for the loopback device), makes a folder of its own in TMPDIR and leaves it.
    if (getenv("XDG_RUNTIME_DIR") == nullptr && getenv("PULSE_RUNTIME_PATH") == nullptr)
        setenv("PULSE_RUNTIME_PATH", (pattern + "/pulse").c_str(), 1);
    return pattern;
}
}

const std::string& GetTestRunFolder()
{
    static const std::string folder = OpenRunFolder();
    return folder;
}

std::string MakeTestFolder(const std::string& name)
{
    const std::string& run = GetTestRunFolder();
    if (run.empty())
        return std::string();
    std::string pattern = run + "/" + name + "-XXXXXX";
    if (mkdtemp(&pattern[0]) == nullptr)
    {
        fprintf(stderr, "The temporary folder '%s' could not be made: %s\n", pattern.c_str(), strerror(errno));
        return std::string();
    }
    return pattern;
}

void RemoveOwnTestRunFolder()
{
    if (s_OwnRunFolder[0] == '\0' || getpid() != s_Owner)
        return;
    RemoveTree(AT_FDCWD, s_OwnRunFolder);
    s_OwnRunFolder[0] = '\0';
}

TemporaryFolder::TemporaryFolder(const std::string& name) : m_Path(MakeTestFolder(name)) {}

TemporaryFolder::~TemporaryFolder()
{
    if (!m_Path.empty())
        RemoveTree(AT_FDCWD, m_Path.c_str());
}

std::string TemporaryFolder::Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void TemporaryFolder::Write(const std::string& path, const std::string& contents)
{
    std::ofstream(path, std::ios::binary) << contents;
}
