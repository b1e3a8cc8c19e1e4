/*
 * Reads the command line into a HostOptions and tests, before a run, whether the files it will
 * write can be written. Parsing is one pass over the arguments driven by two tables, followed by
 * the checks that need the whole line. It touches no file; CheckOutputFile does that separately,
 * by really opening or making files and undoing what it made. Both report failure as text, the
 * parser through error and the check through its return value, where an empty string means
 * success.
 */
#include "PlatformDependent/LinuxPlayer/HostOptions.h"

#include "Runtime/Utilities/PathNameUtility.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <set>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace
{
// The option names stand here as well as in the tables and comparisons below, so a new option has
// to be added in both places.
const char* const kUsage =
    "Usage: halvo-player [options] BUNDLE_DIR\n"
    "Runs the game whose data lies in BUNDLE_DIR/Data.\n"
    "\n"
    "Options:\n"
    "  --headless       draw into an off-screen framebuffer (EGL on Mesa, no display needed)\n"
    "                   instead of an SDL window\n"
    "  --frames N       quit cleanly after N ticks of the frame timer (N >= 0); without it\n"
    "                   the player runs until it is stopped (SIGINT or SIGTERM, or closing\n"
    "                   the window), headless too\n"
    "  --input FILE     play the scripted touches, keys, text and accelerometer samples of FILE\n"
    "                   (one event a line: \"frame N touch-begin id=I x=X y=Y\", ...; see README)\n"
    "  --prefs FILE     keep the player preferences in FILE instead of\n"
    "                   $XDG_CONFIG_HOME/halvo/player.prefs\n"
    "  --fixed-clock    advance time by exactly 1/60 s a frame and start the scripts' random\n"
    "                   numbers from one seed, for repeatable runs; a headless run then does\n"
    "                   not wait for the next tick\n"
    "  --screenshot FILE  write the last frame drawn to FILE as a PNG before quitting (a run\n"
    "                   that drew no frame writes nothing and ends with status 3)\n"
    "  --record-sound FILE  with --fixed-clock, mix the sound in step with the frames, 1/60 s\n"
    "                   of it a tick, into FILE as a wave file (stereo floats at 44100 Hz)\n"
    "                   instead of playing it; the same run gives the same samples\n"
    "  --timing         print how long start-up took, from the start of the program to the\n"
    "                   first frame presented, in parts that add up to it: reading files,\n"
    "                   awakening objects, making script instances, collecting, uploading\n"
    "                   textures, then the rest of each stage (the managed runtime's start, the\n"
    "                   engine's, the window and GL context, the first level load, the first\n"
    "                   frame) and what none of them counted; then, for each level loaded\n"
    "                   later, the time from the start of the program to its first frame\n"
    "                   presented\n"
    "  --help           print this text\n"
    "\n"
    "Each option may be given once. The files the run writes (--screenshot, --record-sound,\n"
    "--prefs) must be files it can write in folders that exist, checked before it starts.\n"
    "\n"
    "Exit status: 0 after a clean quit, 1 when the player could not start, 2 for a bad\n"
    "command line, input file or file to write, or no display that opens for a window, 3 when\n"
    "the run quit but its screenshot or its sound could not be written. A crash ends the player\n"
    "by its signal, after printing the crashing thread's native stack.\n";

// Options that stand alone, and what they switch on.
struct FlagOption
{
    const char* name;
    // A pointer to member lets one loop serve every row: a new flag needs a field in HostOptions
    // and a row in the table, not another branch in the parser.
    bool HostOptions::*target;
};

const FlagOption kFlagOptions[] = {
    {"--headless", &HostOptions::headless},
    {"--fixed-clock", &HostOptions::fixedClock},
    {"--timing", &HostOptions::timing},
};

// Options that take a value, and where the value goes.
struct ValueOption
{
    const char* name;
    // The fields reached this way are strings, which is why --frames, whose target is a long, is
    // handled apart from this table.
    std::string HostOptions::*target;
};

const ValueOption kValueOptions[] = {
    {"--input", &HostOptions::inputFile},
    {"--prefs", &HostOptions::prefsFile},
    {"--screenshot", &HostOptions::screenshotFile},
    {"--record-sound", &HostOptions::soundFile},
};

// Takes plain decimal digits only and writes out only on success, so a refused value leaves the
// caller's default standing.
bool ParseFrameCount(const std::string& text, long& out)
{
    // strtol by itself would skip leading blanks and take a sign; asking for a digit first refuses
    // " 5", "+5" and "-1".
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return false;
    // strtol sets errno on overflow but does not clear it on success, so an older error would
    // otherwise look like this call's.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // "12x" stops at the x and is refused. 2147483648 fits a 64-bit long but is one more than
    // INT_MAX, so it is refused too.
    if (errno != 0 || end == nullptr || *end != '\0' || value < 0 || value > INT_MAX)
        return false;
    out = value;
    return true;
}
}

// Stops at the first mistake, so error describes the leftmost one; options may then be partly
// filled and should not be used.
bool ParseHostOptions(const std::vector<std::string>& arguments, HostOptions& options, std::string& error)
{
    // Starts from the defaults, so nothing from an earlier parse into the same object survives.
    options = HostOptions();
    bool haveBundle = false;
    bool optionsEnded = false;
    // Which of two values was meant cannot be known: neither is taken.
    std::set<std::string> given;
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const std::string& argument = arguments[i];
        // A lone "-" and an empty argument count as folder names, not options. The empty one still
        // fails at the end, where an empty folder is treated as none.
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-")
        {
            if (haveBundle)
            {
                error = "only one bundle folder may be given (\"" + options.bundleFolder + "\" and \"" + argument + "\")";
                return false;
            }
            options.bundleFolder = argument;
            haveBundle = true;
            continue;
        }
        if (argument == "--")
        {
            // From here on a leading dash means nothing, so "-- -game" names the folder "-game".
            optionsEnded = true;
            continue;
        }
        // Returns before the checks at the end, so help needs no bundle. Mistakes to its left
        // still win: "--bogus --help" fails, while "--help --bogus" succeeds.
        if (argument == "--help" || argument == "-h")
        {
            options.help = true;
            return true;
        }
        // Runs before the name is known to be valid, so an unknown option is refused further down
        // at its first appearance. Values never enter the set, because the index steps over them.
        if (!given.insert(argument).second)
        {
            error = argument + " is given twice";
            return false;
        }
        const FlagOption* flag = std::find_if(std::begin(kFlagOptions), std::end(kFlagOptions),
            [&](const FlagOption& o) { return argument == o.name; });
        if (flag != std::end(kFlagOptions))
        {
            options.*flag->target = true;
            continue;
        }

        const bool takesValue = argument == "--frames"
            || std::any_of(std::begin(kValueOptions), std::end(kValueOptions), [&](const ValueOption& o) { return argument == o.name; });
        if (!takesValue)
        {
            error = "unknown option " + argument;
            return false;
        }
        if (i + 1 >= arguments.size())
        {
            error = argument + " needs a value";
            return false;
        }
        // The next argument is the value whatever it looks like: "--prefs --timing" keeps the
        // preferences in a file called "--timing" and does not switch timing on.
        const std::string& value = arguments[++i];
        if (argument == "--frames")
        {
            if (!ParseFrameCount(value, options.frameLimit))
            {
                error = "--frames needs a whole number from 0 to " + std::to_string(INT_MAX) + ", not \"" + value + "\"";
                return false;
            }
            continue;
        }
        // An empty string in these fields stands for an option that was not given, so accepting
        // one here would silently drop the request.
        if (value.empty())
        {
            error = argument + " needs a file name";
            return false;
        }
        for (const ValueOption& option : kValueOptions)
            if (argument == option.name)
                options.*option.target = value;
    }
    if (!haveBundle || options.bundleFolder.empty())
    {
        error = "no bundle folder given";
        return false;
    }
    // A run on the wall's clock is heard as it plays; OpenAL Soft's wave-file backend records it.
    if (!options.soundFile.empty() && !options.fixedClock)
    {
        error = "--record-sound needs --fixed-clock";
        return false;
    }
    return true;
}

namespace
{
// The kernel's own file systems take a write to one of their files as a command or a setting
// (/proc/self/comm keeps 15 bytes of it) and report it done: nothing written there is kept.
bool IsKernelFileSystem(const std::string& path)
{
    struct statfs system;
    // When the file system cannot be asked, the answer is no, and the caller goes on to try
    // opening the file.
    if (statfs(path.c_str(), &system) != 0)
        return false;
    // The type of f_type differs between architectures; the cast gives one unsigned type to
    // compare with the constants.
    switch (static_cast<unsigned long>(system.f_type))
    {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case BPF_FS_MAGIC:
    case PSTOREFS_MAGIC:
    case EFIVARFS_MAGIC:
        return true;
    default:
        return false;
    }
}
}

// Goes from the folder to the file to its neighbour, so the reason returned is the outermost
// obstacle. The result describes the moment of the call; the run can still fail to write later.
std::string CheckOutputFile(const std::string& path, OutputFileWriting writing)
{
    const std::string folder = DeleteLastPathNameComponent(path);
    struct stat info;
    if (!folder.empty() && stat(folder.c_str(), &info) != 0)
        return errno == ENOENT ? "the folder '" + folder + "' does not exist" : "the folder '" + folder + "' cannot be reached: " + std::strerror(errno);
    if (!folder.empty() && !S_ISDIR(info.st_mode))
        return "'" + folder + "' is not a folder";
    // stat follows symbolic links, so a link is judged by what it points to. A link to nothing
    // lands in the else branch, where O_EXCL refuses it.
    if (stat(path.c_str(), &info) == 0)
    {
        if (S_ISDIR(info.st_mode))
            return "it is a folder";
        // Only a file that is there can be written in such a system: none can be made in it.
        if (IsKernelFileSystem(path))
            return "it is a file of the kernel's own (as those under /proc and /sys are), which keeps nothing written to it as a file does";
        // A device such as /dev/null passes only for kWrittenInPlace; with the other two writings
        // the device node itself would be removed or replaced.
        if (writing != kWrittenInPlace && !S_ISREG(info.st_mode))
        {
            const char* kind = S_ISFIFO(info.st_mode) ? "a named pipe (FIFO)" : S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ? "a device" : "no file";
            return std::string("it is ") + kind + ", not a regular file, and the run would "
                + (writing == kRemovedOnFailure ? "remove it if its writing failed" : "put a file in its place");
        }
        // Opened without truncating: what is there stays until the run writes it.
        const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        // O_NONBLOCK makes opening a pipe without a reader fail at once with ENXIO, where a plain
        // open for writing would wait for one.
        if (fd < 0)
            return S_ISFIFO(info.st_mode) && errno == ENXIO ? std::string("it is a named pipe (FIFO) that nothing reads")
                                                             : std::string("it cannot be written: ") + std::strerror(errno);
        close(fd);
    }
    else
    {
        // O_EXCL fails if something has appeared at the path since the stat, so the unlink below
        // removes only a file made here.
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            return std::string("it cannot be made: ") + std::strerror(errno);
        close(fd);
        unlink(path.c_str());
    }
    // Being able to write the file does not prove that its folder takes new ones, and renaming
    // over it needs that, so a neighbour is made and removed.
    if (writing == kReplacedFromBeside)
    {
        std::string beside = path + ".XXXXXX";
        // mkstemp overwrites the six X's with the name it chose, so beside is the real file's name
        // when it is unlinked.
        const int fd = mkstemp(&beside[0]);
        if (fd < 0)
            return std::string("no file can be made beside it to take its place: ") + std::strerror(errno);
        close(fd);
        unlink(beside.c_str());
    }
    return std::string();
}

const char* GetHostUsage()
{
    return kUsage;
}
