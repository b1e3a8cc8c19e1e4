/*
 * Reads and writes regular files at explicit byte offsets on top of C stdio, and answers questions
 * about paths: length, kind, size and modification time. Paths first go through
 * PathToAbsolutePath, which joins relative ones to a directory string shared by the whole process.
 * The File class and OpenFileWithPath both open through OpenRegularFile. File remembers where its
 * stream stands and which direction it last moved data, so sequential calls need no seek; Read and
 * Write must therefore pass SeekIfNeeded before touching the stream.
 */
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/PlatformBundle.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::string& CurrentDirectory()
{
    // Built on first use, so static constructors in other files can already call this.
    static std::string s_CurrentDirectory;
    return s_CurrentDirectory;
}

const char* ModeOfPermission(File::Permission permission)
{
    switch (permission)
    {
    case File::kReadPermission: return "rb";
    case File::kWritePermission: return "wb";
    case File::kReadWritePermission: return "r+b";
    }
    // Reached only by a value outside the enum; OpenRegularFile then gives up before it touches
    // the disk.
    return nullptr;
}

// Only regular files count as opened: a folder would give a meaningless length, and a FIFO or a
// device could block the opening or the reads for ever. Opening never waits on a FIFO: the flag
// that stops it is cleared only once the file is known to be regular.
FILE* OpenRegularFile(const std::string& absolutePath, File::Permission permission)
{
    const char* mode = ModeOfPermission(permission);
    if (mode == nullptr)
        return nullptr;
    int flags = O_CLOEXEC | O_NONBLOCK;
    if (permission == File::kReadPermission)
        flags |= O_RDONLY;
    else if (permission == File::kWritePermission)
        flags |= O_WRONLY | O_CREAT | O_TRUNC;
    else
        flags |= O_RDWR;
    // The permission bits matter only when O_CREAT makes a new file, and the process's umask still
    // reduces them. Read-write has no O_CREAT, so it fails on a file that does not exist.
    const int fd = open(absolutePath.c_str(), flags, 0666);
    if (fd < 0)
        return nullptr;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
    {
        close(fd);
        return nullptr;
    }
    // On success the stream owns the descriptor and fclose closes both; on failure the descriptor
    // is still ours to close. fdopen does not truncate for "wb", which is why O_TRUNC is among the
    // open flags.
    FILE* file = fdopen(fd, mode);
    if (file == nullptr)
        close(fd);
    return file;
}
}

File::File()
    : m_Position(0)
    , m_File(nullptr)
    , m_LastAccess(kNoAccess)
{
}

File::~File()
{
    Close();
}

bool File::Open(const std::string& path, Permission permission)
{
    // Must come before the path is stored, since Close clears m_Path.
    Close();
    m_Path = path;
    m_File = OpenRegularFile(PathToAbsolutePath(path), permission);
    m_Position = 0;
    m_LastAccess = kNoAccess;
    return m_File != nullptr;
}

bool File::Close()
{
    if (m_File != nullptr)
    {
        // fclose writes out what is still buffered, so an earlier write can first fail here. The
        // stream is gone whatever it returns, hence the pointer is dropped in both cases.
        if (std::fclose(m_File) != 0)
            ErrorString("Closing file " + m_Path);
        m_File = nullptr;
    }
    m_Path.clear();
    m_LastAccess = kNoAccess;
    return true;
}

// Skips the seek when the stream already stands at the position. After Read(0, buffer, 100)
// delivers 100 bytes, Read(100, ...) goes straight on, but Write(100, ...) still seeks: C requires
// a positioning call between reading and writing on one stream.
bool File::SeekIfNeeded(int position, bool writing)
{
    const LastAccess access = writing ? kWriteAccess : kReadAccess;
    const bool switchesDirection = m_LastAccess != kNoAccess && m_LastAccess != access;
    if (position == m_Position && position >= 0 && !switchesDirection)
        return true;

    if (position < 0 || std::fseek(m_File, position, SEEK_SET) != 0)
    {
        // -1 marks the stream's place as unknown. No valid position equals it, so the next call
        // has to seek.
        m_Position = -1;
        ErrorString("Seeking in file " + m_Path);
        return false;
    }
    m_Position = position;
    return true;
}

int File::Read(int position, void* buffer, int size)
{
    if (m_File == nullptr)
    {
        ErrorString("Reading failed because the file was not opened");
        return 0;
    }
    if (!SeekIfNeeded(position, false))
        return 0;
    if (size <= 0 || buffer == nullptr)
        return 0;

    m_LastAccess = kReadAccess;
    // A short count at the end of the file is no error: on a 10-byte file, Read(6, buffer, 8)
    // returns 4 and leaves the position at 10.
    const size_t count = std::fread(buffer, 1, (size_t)size, m_File);
    if (count < (size_t)size && std::ferror(m_File))
    {
        // The indicator would otherwise turn the next short read at the end into an error too.
        std::clearerr(m_File);
        m_Position = -1;
        ErrorString("Reading from file " + m_Path);
        return 0;
    }
    m_Position += (int)count;
    return (int)count;
}

int File::Write(int position, const void* buffer, int size)
{
    if (m_File == nullptr)
    {
        ErrorString("Writing failed because the file was not opened");
        return 0;
    }
    if (!SeekIfNeeded(position, true))
        return 0;
    if (size <= 0 || buffer == nullptr)
        return 0;

    m_LastAccess = kWriteAccess;
    const size_t count = std::fwrite(buffer, 1, (size_t)size, m_File);
    // Unlike a read, any short write is a failure and returns 0, even though some of the bytes may
    // have been taken.
    if (count < (size_t)size)
    {
        std::clearerr(m_File);
        m_Position = -1;
        ErrorString("Writing to file " + m_Path);
        return 0;
    }
    m_Position += (int)count;
    return (int)count;
}

// Measures by seeking to the end and back, which also flushes buffered writes, so they count. The
// stream returns to where it was, so m_Position stays valid.
int File::GetFileLength()
{
    if (m_File == nullptr)
        return -1;
    const long current = std::ftell(m_File);
    if (current < 0 || std::fseek(m_File, 0, SEEK_END) != 0)
        return -1;
    const long length = std::ftell(m_File);
    std::fseek(m_File, current, SEEK_SET);
    // The seek above satisfies the C library's rule between reads and writes.
    m_LastAccess = kNoAccess;
    // Positions and lengths are int here: a file of 2147483648 bytes, one past INT_MAX, gives -1.
    if (length < 0 || length > INT_MAX)
        return -1;
    return (int)length;
}

void File::SetCurrentDirectory(const std::string& path)
{
    // Changes only the string that relative paths are joined to, not the working directory the
    // system keeps for the process.
    CurrentDirectory() = path;
}

const std::string& File::GetCurrentDirectory()
{
    return CurrentDirectory();
}

// The caller owns the returned stream and closes it with fclose; null means it could not be opened
// or is not a regular file.
FILE* OpenFileWithPath(const std::string& path, File::Permission permission)
{
    return OpenRegularFile(PathToAbsolutePath(path), permission);
}

FileStamp GetFileStamp(const std::string& path)
{
    FileStamp stamp;
    struct stat info;
    // Any path stat can reach gets a stamp, folders included; otherwise the stamp keeps its
    // default values.
    if (stat(PathToAbsolutePath(path).c_str(), &info) != 0)
        return stamp;
    stamp.size = (long long)info.st_size;
    stamp.changedSeconds = (long long)info.st_mtim.tv_sec;
    stamp.changedNanoseconds = long(info.st_mtim.tv_nsec);
    return stamp;
}

int GetFileLength(const std::string& path)
{
    File file;
    // A file that cannot be opened gives 0, the same as an empty one.
    if (!file.Open(path, File::kReadPermission))
        return 0;
    return file.GetFileLength();
}

bool ReadStringFromFile(std::string* out, const std::string& path)
{
    if (out == nullptr)
        return false;
    // Cleared before the file is opened, so every later failure leaves an empty string. An empty
    // file also leaves one, but returns true.
    out->clear();

    File file;
    if (!file.Open(path, File::kReadPermission))
        return false;
    const int length = file.GetFileLength();
    if (length < 0)
        return false;
    out->resize((size_t)length);
    // A file that shrank after it was measured reads short and counts as a failure.
    if (length > 0 && file.Read(0, &(*out)[0], length) != length)
    {
        out->clear();
        return false;
    }
    return true;
}

bool IsFileCreated(const std::string& path)
{
    struct stat info;
    if (stat(PathToAbsolutePath(path).c_str(), &info) != 0)
        return false;
    return S_ISREG(info.st_mode);
}

// Returns the reason as the end of a sentence about the path, or an empty string when the file can
// be opened for reading. `missing` may be null; it becomes true only for ENOENT, so a folder or a
// denied path leaves it false.
std::string DescribeUnreadableFile(const std::string& path, bool* missing)
{
    const std::string absolute = PathToAbsolutePath(path);
    if (missing != nullptr)
        *missing = false;
    // Looked at before anything is opened: opening a FIFO or a device can block or act on it.
    struct stat info;
    if (stat(absolute.c_str(), &info) != 0)
    {
        if (errno != ENOENT)
            return std::string("cannot be opened: ") + std::strerror(errno);
        if (missing != nullptr)
            *missing = true;
        return "does not exist";
    }
    if (S_ISDIR(info.st_mode))
        return "is a folder, not a file";
    if (S_ISFIFO(info.st_mode))
        return "is a named pipe (FIFO), not a regular file";
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return "is a device, not a regular file";
    if (!S_ISREG(info.st_mode))
        return "is not a regular file";
    // stat succeeds without read permission on the file itself, so only a trial open shows whether
    // it can be read.
    const int fd = open(absolute.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::string("cannot be opened: ") + std::strerror(errno);
    close(fd);
    return std::string();
}

std::string PathToAbsolutePath(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    return AppendPathName(File::GetCurrentDirectory(), path);
}

const std::string& GetApplicationPath()
{
    static std::string s_ApplicationPath;
    // The bundle path is asked for until it is non-empty, then kept for the rest of the process.
    if (s_ApplicationPath.empty())
        s_ApplicationPath = GetPlatformBundlePath();
    return s_ApplicationPath;
}

std::string GetApplicationFolder()
{
    return DeleteLastPathNameComponent(GetApplicationPath());
}
