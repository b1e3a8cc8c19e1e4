/*
 * Keeps named preference values in memory and mirrors them to one file on disk. The first access
 * to a value reads the file through LoadIfNeeded; Set and Remove change the map and mark the store
 * dirty, and Synchronize encodes the whole map and has ReplaceFileAtomically swap it in.
 * GetStandardUserDefaults makes the process's store on demand and registers an exit hook that
 * saves what is still unsaved. SetUserDefaultsFilePath deletes that store, so a reference to it
 * must not be kept across the call.
 */
#include "Runtime/Misc/UserDefaults.h"

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char* const kPreferencesFolder = "halvo";
const char* const kPreferencesFileName = "player.prefs";

std::string ErrnoText(int error)
{
    return std::strerror(error);
}

// The whole file into out. A missing file is no error: it is the first run. Anything else that
// keeps the file from being read is reported and gives false.
bool ReadWholeFile(const std::string& path, std::string& out, bool& missing)
{
    out.clear();
    missing = false;
    // Not waiting on a FIFO: whatever is at the path is looked at before anything is read.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
    {
        if (errno == ENOENT)
        {
            missing = true;
            return false;
        }
        ErrorString(Format("Player preferences: could not open '%s': %s", path.c_str(), ErrnoText(errno).c_str()));
        return false;
    }
    // The open descriptor is inspected, not the path, so the checks hold for the very file that is
    // read even if the path is replaced meanwhile.
    struct stat info;
    bool ok = fstat(fd, &info) == 0;
    if (!ok)
        ErrorString(Format("Player preferences: could not inspect '%s': %s", path.c_str(), ErrnoText(errno).c_str()));
    else if (!S_ISREG(info.st_mode))
    {
        ErrorString(Format("Player preferences: '%s' is not a regular file", path.c_str()));
        ok = false;
    }
    else if (info.st_size > off_t(kMaxPreferencesFileSize))
    {
        ErrorString(Format("Player preferences file '%s' is larger than %d bytes; its preferences are ignored",
            path.c_str(), int(kMaxPreferencesFileSize)));
        ok = false;
    }
    else
    {
        // Read to the end rather than trusting the size: the file may change while it is read.
        char buffer[16384];
        for (;;)
        {
            ssize_t got = read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
            {
                ErrorString(Format("Player preferences: could not read '%s': %s", path.c_str(), ErrnoText(errno).c_str()));
                ok = false;
                break;
            }
            if (got == 0)
                break;
            out.append(buffer, size_t(got));
            // Catches a file that grew after its size was checked. A file of exactly the limit is
            // accepted, and out passes the limit by at most one buffer before the loop stops.
            if (out.size() > size_t(kMaxPreferencesFileSize))
            {
                ErrorString(Format("Player preferences file '%s' is larger than %d bytes; its preferences are ignored",
                    path.c_str(), int(kMaxPreferencesFileSize)));
                ok = false;
                break;
            }
        }
    }
    // Every path after a successful open comes through here. Whatever was read before a failure is
    // dropped, so the caller gets the whole file or an empty string.
    close(fd);
    if (!ok)
        out.clear();
    return ok;
}

// write may take fewer bytes than it was offered, so the loop goes on from where it stopped: if
// 4096 of 10000 bytes are taken, the next call offers the remaining 5904. An interrupted call is
// repeated; a result of zero counts as failure, since the loop would otherwise never end.
bool WriteAll(int fd, const std::string& bytes)
{
    size_t written = 0;
    while (written < bytes.size())
    {
        ssize_t put = write(fd, bytes.data() + written, bytes.size() - written);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        written += size_t(put);
    }
    return true;
}

// Creates the folder and the folders above it, private to the user as the configuration
// folders are.
bool MakeFolders(const std::string& folder)
{
    // A path without a folder part lies in the current folder, which needs no creating.
    if (folder.empty())
        return true;
    std::string path;
    size_t start = 0;
    // Each pass creates one more level: "/home/u/.config" gives an empty prefix, which is skipped,
    // then "/home", "/home/u" and "/home/u/.config". After the last one start is size + 1, which
    // ends the loop.
    while (start <= folder.size())
    {
        size_t slash = folder.find('/', start);
        if (slash == std::string::npos)
            slash = folder.size();
        path = folder.substr(0, slash);
        if (!path.empty() && mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        start = slash + 1;
    }
    // EEXIST is also what mkdir reports when a plain file has the name, so the result is checked
    // to be a folder.
    struct stat info;
    return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Writes the bytes beside the file, flushes them to the disk and only then renames them over
// the file, so that a crash at any point leaves either the old file or the new one.
bool ReplaceFileAtomically(const std::string& path, const std::string& bytes)
{
    const std::string folder = DeleteLastPathNameComponent(path);
    if (!MakeFolders(folder))
    {
        ErrorString(Format("Player preferences: could not create the folder of '%s': %s", path.c_str(), ErrnoText(errno).c_str()));
        return false;
    }
    // The temporary file sits in the same folder because rename cannot move a file across file
    // systems. mkstemp fills in the six X's in place, so the string afterwards holds the real name
    // for rename and unlink.
    std::string temporary = path + ".XXXXXX";
    int fd = mkstemp(&temporary[0]);
    if (fd < 0)
    {
        ErrorString(Format("Player preferences: could not create a file beside '%s': %s", path.c_str(), ErrnoText(errno).c_str()));
        return false;
    }
    bool ok = WriteAll(fd, bytes) && fsync(fd) == 0;
    // Saved at once, because the close and unlink below may overwrite errno before the message is
    // made.
    int error = errno;
    // close can be the first to report a failed write. Its error is taken only if nothing failed
    // earlier, so the message names the first cause.
    if (close(fd) != 0 && ok)
    {
        ok = false;
        error = errno;
    }
    if (ok && rename(temporary.c_str(), path.c_str()) != 0)
    {
        ok = false;
        error = errno;
    }
    if (!ok)
    {
        unlink(temporary.c_str());
        ErrorString(Format("Player preferences: could not write '%s': %s", path.c_str(), ErrnoText(error).c_str()));
        return false;
    }
    // Make the rename itself durable; a failure here loses nothing that was already there.
    int folderFd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0)
    {
        fsync(folderFd);
        close(folderFd);
    }
    return true;
}

// HOME wins over the password database. The empty result, when neither names a folder, travels
// through GetDefaultUserDefaultsFilePath and makes a store that lasts for this run only.
std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0')
        return home;
    struct passwd entry;
    struct passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr
        && found->pw_dir != nullptr && found->pw_dir[0] != '\0')
        return found->pw_dir;
    return std::string();
}

UserDefaults* gStandardUserDefaults = nullptr;
std::string gUserDefaultsFilePath;

// Looks the store up at exit rather than when registered, so it also serves a store made after
// SetUserDefaultsFilePath dropped an earlier one.
void SynchronizeAtExit()
{
    if (gStandardUserDefaults != nullptr && gStandardUserDefaults->HasUnsavedChanges())
        gStandardUserDefaults->Synchronize();
}
}

UserDefaults::UserDefaults(const std::string& path)
    : m_Path(path)
    , m_Loaded(false)
    , m_Dirty(false)
{
}

void UserDefaults::LoadIfNeeded()
{
    if (m_Loaded)
        return;
    // Set before reading, so a file that cannot be read is tried and reported once, not at each
    // access.
    m_Loaded = true;
    m_Values.clear();
    if (m_Path.empty())
        return;
    std::string bytes;
    bool missing = false;
    if (!ReadWholeFile(m_Path, bytes, missing))
        return;
    std::string error;
    if (!DecodePreferences(bytes, m_Values, &error))
        ErrorString(Format("Player preferences file '%s' is damaged (%s); its preferences are ignored",
            m_Path.c_str(), error.c_str()));
}

// Storing a value equal to the present one leaves the store clean, which spares a rewrite of the
// file. The load has to come first: a later one would clear the map and lose the new value.
void UserDefaults::Set(const std::string& key, const PreferenceValue& value)
{
    LoadIfNeeded();
    PreferenceMap::iterator found = m_Values.find(key);
    if (found != m_Values.end() && found->second == value)
        return;
    m_Values[key] = value;
    m_Dirty = true;
}

void UserDefaults::SetInt(const std::string& key, int value)
{
    Set(key, PreferenceValue::Int(value));
}

void UserDefaults::SetFloat(const std::string& key, float value)
{
    Set(key, PreferenceValue::Float(value));
}

void UserDefaults::SetString(const std::string& key, const std::string& value)
{
    Set(key, PreferenceValue::String(value));
}

// When the key is missing, out is left untouched. A null out makes this a plain test for the key.
bool UserDefaults::GetStringValue(const std::string& key, std::string* out)
{
    LoadIfNeeded();
    PreferenceMap::const_iterator found = m_Values.find(key);
    if (found == m_Values.end())
        return false;
    if (out != nullptr)
        *out = found->second.ToText();
    return true;
}

void UserDefaults::Remove(const std::string& key)
{
    LoadIfNeeded();
    if (m_Values.erase(key) != 0)
        m_Dirty = true;
}

// The keys are copied, so the caller may remove entries while walking the list.
std::vector<std::string> UserDefaults::GetAllKeys()
{
    LoadIfNeeded();
    std::vector<std::string> keys;
    keys.reserve(m_Values.size());
    for (const auto& entry : m_Values)
        keys.push_back(entry.first);
    return keys;
}

bool UserDefaults::Synchronize()
{
    // A store that was never loaded is not dirty either, so this returns without reading or
    // creating a file.
    if (!m_Dirty)
        return true;
    if (m_Path.empty())
    {
        ErrorString("Player preferences: there is no home folder to keep them in; they last for this run only");
        // Cleared although nothing was saved, so the message comes again only after another
        // change.
        m_Dirty = false;
        return false;
    }
    const std::string bytes = EncodePreferences(m_Values);
    // The limit is the one ReadWholeFile applies, so a file that the next run would ignore is
    // never written. The store stays dirty, and a later call tries again, perhaps after some keys
    // were removed.
    if (bytes.size() > size_t(kMaxPreferencesFileSize))
    {
        ErrorString(Format("Player preferences: '%s' would be larger than %d bytes; the file keeps its last saved preferences",
            m_Path.c_str(), int(kMaxPreferencesFileSize)));
        return false;
    }
    if (!ReplaceFileAtomically(m_Path, bytes))
        return false;
    m_Dirty = false;
    return true;
}

UserDefaults& GetStandardUserDefaults()
{
    if (gStandardUserDefaults == nullptr)
    {
        // The store can be deleted and made again, but the exit hook must be registered only once.
        static bool s_ExitHookInstalled = false;
        if (!s_ExitHookInstalled)
        {
            s_ExitHookInstalled = true;
            std::atexit(SynchronizeAtExit);
        }
        gStandardUserDefaults = new UserDefaults(gUserDefaultsFilePath.empty() ? GetDefaultUserDefaultsFilePath() : gUserDefaultsFilePath);
    }
    return *gStandardUserDefaults;
}

// The current store carries its own copy of the old path, so it still saves there although the
// global has already changed. With no store yet, only the path is noted.
void SetUserDefaultsFilePath(const std::string& path)
{
    gUserDefaultsFilePath = path;
    if (gStandardUserDefaults == nullptr)
        return;
    gStandardUserDefaults->Synchronize();
    delete gStandardUserDefaults;
    gStandardUserDefaults = nullptr;
}

std::string GetDefaultUserDefaultsFilePath()
{
    std::string configFolder;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // Relative values are invalid and ignored, as the base directory rules say.
    if (xdg != nullptr && xdg[0] == '/')
        configFolder = xdg;
    else
    {
        const std::string home = HomeFolder();
        if (home.empty())
            return std::string();
        configFolder = AppendPathName(home, ".config");
    }
    return AppendPathName(AppendPathName(configFolder, kPreferencesFolder), kPreferencesFileName);
}
