#pragma once
// Reading the player's data files through the C library, and the process-wide current
// directory that relative data paths resolve against.
#include <cstdio>
#include <string>

// One open data file with a remembered position, so that reads in sequence never seek.
class File
{
public:
    enum Permission
    {
        kReadPermission = 0,      // "rb"
        kWritePermission = 1,     // "wb"
        kReadWritePermission = 2, // "r+b"
    };

    File();
    // Closes a file still open, so no handle or buffered output is lost.
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool Open(const std::string& path, Permission permission);
    bool Close();
    bool IsOpen() const { return m_File != nullptr; }

    // Bytes read from position on; 0 after a reported failure.
    int Read(int position, void* buffer, int size);
    // Bytes written from position on; 0 after a reported failure.
    int Write(int position, const void* buffer, int size);
    // The open file's length, or -1 when closed.
    int GetFileLength();

    // Where the next read starts; -1 after a failed seek, read or write.
    int GetPosition() const { return m_Position; }
    const std::string& GetPath() const { return m_Path; }

    static void SetCurrentDirectory(const std::string& path);
    static const std::string& GetCurrentDirectory();

private:
    bool SeekIfNeeded(int position, bool writing);

    int m_Position;
    std::string m_Path;
    FILE* m_File;
    // The C library needs a seek between a write and a following read (and the reverse).
    enum LastAccess { kNoAccess, kReadAccess, kWriteAccess } m_LastAccess;
};

// The C library handle of the file at PathToAbsolutePath(path), or null.
FILE* OpenFileWithPath(const std::string& path, File::Permission permission);
// The file's length; 0 when it cannot be opened.
int GetFileLength(const std::string& path);
// The whole file, or false (with out empty) when it cannot be read whole.
bool ReadStringFromFile(std::string* out, const std::string& path);
// True for an existing regular file; folders and missing paths give false.
bool IsFileCreated(const std::string& path);
// Why the file at PathToAbsolutePath(path) cannot be read ("does not exist", "is a folder, not a
// file", "is a named pipe (FIFO), not a regular file", "cannot be opened: ..."), or empty when it
// can; missing, when given, tells whether nothing is there at all. Never blocks: special files
// are not opened.
std::string DescribeUnreadableFile(const std::string& path, bool* missing = nullptr);
std::string PathToAbsolutePath(const std::string& path);

// What tells one version of a file from another without reading it: its size and the time of
// its last change. Equal stamps are taken to mean the same contents.
struct FileStamp
{
    long long size = -1;
    long long changedSeconds = 0;
    long changedNanoseconds = 0;
    bool operator==(const FileStamp& other) const
    {
        return size == other.size && changedSeconds == other.changedSeconds && changedNanoseconds == other.changedNanoseconds;
    }
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
};
// The stamp of the file at PathToAbsolutePath(path); a size of -1 when nothing is there.
FileStamp GetFileStamp(const std::string& path);

// The application bundle's path, fixed by the first non-empty answer of the platform.
const std::string& GetApplicationPath();
// The folder that holds the bundle.
std::string GetApplicationFolder();
