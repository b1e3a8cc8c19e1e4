#pragma once
// The stored form of the player's preferences on this platform:
//
//   "HalvoPrf"                      8 bytes
//   format version                  uint32, little endian (1)
//   entry count                     uint32
//   per entry, in key order:
//     type                          uint8: 1 integer, 2 float, 3 text
//     key length, key bytes         uint32 and that many bytes
//     value                         integer: int32; float: the 32 bits of the IEEE float;
//                                   text: uint32 length and that many bytes
//   checksum                        uint32: FNV-1a of every byte before it
//
// Keys and texts are kept as the bytes they were given. The checksum and the exact end catch
// truncated and damaged files, which are refused whole.
#include <cstdint>
#include <map>
#include <string>

// One stored value with its kind.
struct PreferenceValue
{
    enum Type : uint8_t
    {
        kInt = 1,
        kFloat = 2,
        kString = 3,
    };

    Type type = kInt;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    std::string stringValue;

    static PreferenceValue Int(int32_t value);
    static PreferenceValue Float(float value);
    static PreferenceValue String(const std::string& value);

    // The value as text: integers and floats as their shortest decimal form that reads back
    // to the same number ("3", "2.5", "0.1"), texts as they are.
    std::string ToText() const;

    bool operator==(const PreferenceValue& other) const;
    bool operator!=(const PreferenceValue& other) const { return !(*this == other); }
};

typedef std::map<std::string, PreferenceValue> PreferenceMap;

enum
{
    kPreferencesFormatVersion = 1,
    // Larger files are refused on reading, so none is ever written.
    kMaxPreferencesFileSize = 64 * 1024 * 1024,
};

std::string EncodePreferences(const PreferenceMap& values);

// Fills values from a whole file's bytes. A file that is not complete and intact gives false
// with the reason in error, and values empty.
bool DecodePreferences(const std::string& bytes, PreferenceMap& values, std::string* error);
