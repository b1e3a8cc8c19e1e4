#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/PlatformBundle.h"

#include <climits>
#include <sys/stat.h>

namespace
{
std::string& CurrentDirectory()
{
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
    return nullptr;
}

// The C library opens a folder for reading on this system; reading it as data would give
// a meaningless length, so only files count as opened.
FILE* OpenRegularFile(const std::string& absolutePath, File::Permission permission)
{
    const char* mode = ModeOfPermission(permission);
    if (mode == nullptr)
        return nullptr;
    FILE* file = std::fopen(absolutePath.c_str(), mode);
    if (file == nullptr)
        return nullptr;
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode))
    {
        std::fclose(file);
        return nullptr;
    }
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
        if (std::fclose(m_File) != 0)
            ErrorString("Closing file " + m_Path);
        m_File = nullptr;
    }
    m_Path.clear();
    m_LastAccess = kNoAccess;
    return true;
}

bool File::SeekIfNeeded(int position, bool writing)
{
    const LastAccess access = writing ? kWriteAccess : kReadAccess;
    const bool switchesDirection = m_LastAccess != kNoAccess && m_LastAccess != access;
    if (position == m_Position && position >= 0 && !switchesDirection)
        return true;

    if (position < 0 || std::fseek(m_File, position, SEEK_SET) != 0)
    {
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
    if (length < 0 || length > INT_MAX)
        return -1;
    return (int)length;
}

void File::SetCurrentDirectory(const std::string& path)
{
    CurrentDirectory() = path;
}

const std::string& File::GetCurrentDirectory()
{
    return CurrentDirectory();
}

FILE* OpenFileWithPath(const std::string& path, File::Permission permission)
{
    return OpenRegularFile(PathToAbsolutePath(path), permission);
}

int GetFileLength(const std::string& path)
{
    File file;
    if (!file.Open(path, File::kReadPermission))
        return 0;
    return file.GetFileLength();
}

bool ReadStringFromFile(std::string* out, const std::string& path)
{
    if (out == nullptr)
        return false;
    out->clear();

    File file;
    if (!file.Open(path, File::kReadPermission))
        return false;
    const int length = file.GetFileLength();
    if (length < 0)
        return false;
    out->resize((size_t)length);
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

std::string PathToAbsolutePath(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    return AppendPathName(File::GetCurrentDirectory(), path);
}

const std::string& GetApplicationPath()
{
    static std::string s_ApplicationPath;
    if (s_ApplicationPath.empty())
        s_ApplicationPath = GetPlatformBundlePath();
    return s_ApplicationPath;
}

std::string GetApplicationFolder()
{
    return DeleteLastPathNameComponent(GetApplicationPath());
}
