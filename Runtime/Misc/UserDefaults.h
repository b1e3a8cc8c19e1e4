#pragma once
// The platform's user-defaults store: named integers, floats and texts that outlive the run,
// read back as text. On this platform it is a preferences file of our own (PreferencesFile.h),
// read on first use and written whole, atomically, when synchronised. A damaged file is
// reported and read as empty.
#include "Runtime/Misc/PreferencesFile.h"

#include <string>
#include <vector>

// One store over one preferences file; an empty path keeps the values for this run only.
class UserDefaults
{
public:
    explicit UserDefaults(const std::string& path);
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    const std::string& GetPath() const { return m_Path; }

    void SetInt(const std::string& key, int value);
    void SetFloat(const std::string& key, float value);
    void SetString(const std::string& key, const std::string& value);
    // The key's value rendered as text; false when the key has no value.
    bool GetStringValue(const std::string& key, std::string* out);
    void Remove(const std::string& key);
    // Every key that has a value.
    std::vector<std::string> GetAllKeys();

    // Writes the values out if they changed since the file was read or last written. The old
    // file stays whole until the new one has replaced it. False (reported) when writing failed.
    bool Synchronize();
    bool HasUnsavedChanges() const { return m_Dirty; }

private:
    void LoadIfNeeded();
    void Set(const std::string& key, const PreferenceValue& value);

    std::string m_Path;
    PreferenceMap m_Values;
    bool m_Loaded;
    bool m_Dirty;
};

// The process's store. Its file is the one named by SetUserDefaultsFilePath, else
// GetDefaultUserDefaultsFilePath(). Unsaved changes are written when the process exits.
UserDefaults& GetStandardUserDefaults();

// Names the preferences file; the empty path goes back to the default location. Unsaved
// changes are first written to the file named before, and the new file is read on next use.
void SetUserDefaultsFilePath(const std::string& path);

// "$XDG_CONFIG_HOME/halvo/player.prefs", or "~/.config/halvo/player.prefs" when that variable
// does not name an absolute folder; empty when the user has no home folder.
std::string GetDefaultUserDefaultsFilePath();
