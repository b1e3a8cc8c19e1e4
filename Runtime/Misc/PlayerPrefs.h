#pragma once
// The player's small named values (integers, floats and texts) that outlive the run. Every
// operation goes straight to the platform's user-defaults store; reads always take the value as
// text and convert it, so a number can be read as any kind.
#include <string>

class PlayerPrefs
{
public:
    static bool SetInt(const std::string& key, int value);
    static bool SetFloat(const std::string& key, float value);
    static bool SetString(const std::string& key, const std::string& value);

    // The leading decimal integer of the value's text (0 when there is none); the default when
    // the key has no value.
    static int GetInt(const std::string& key, int defaultValue = 0);
    // The leading decimal number of the value's text (0 when there is none); the default when
    // the key has no value.
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static std::string GetString(const std::string& key, const std::string& defaultValue = std::string());

    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    // Writes the store out now.
    static void Sync();
};

// The platform's text-to-number conversions that the getters use: blanks are skipped, then
// the longest decimal number is read; text that starts with no number gives 0.
float PlayerPrefsTextToFloat(const std::string& text);
