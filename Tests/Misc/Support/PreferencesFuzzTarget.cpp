/*
 * Runs arbitrary bytes through the preferences decoder and aborts when a result breaks its rules.
 * Each input is tried twice, as it stands and then with its last four bytes replaced by a matching
 * checksum, so both the refusal of bad sums and the parsing behind them are reached. The seeds
 * come from the encoder itself.
 */
#include "Tests/Misc/Support/PreferencesFuzzTarget.h"

#include "Runtime/Misc/PreferencesFile.h"

#include <cstdlib>
#include <limits>

namespace
{
void DecodeBytes(const std::string& bytes)
{
    PreferenceMap values;
    std::string error;
    if (!DecodePreferences(bytes, values, &error))
    {
        // A refusal has to leave the map empty and give a reason, so a caller never sees half-read
        // entries.
        if (!values.empty() || error.empty())
            std::abort();
        return;
    }
    PreferenceMap again;
    // The NaN seed gets through only if the comparison counts a NaN as equal to its own decoded
    // copy.
    if (!DecodePreferences(EncodePreferences(values), again, &error) || again != values)
        std::abort();
    for (const auto& entry : values)
        entry.second.ToText();
}

// The file's checksum, recomputed over everything before it: without it almost every mutation
// stops at the sum and the entries behind it are never reached.
std::string Resealed(std::string bytes)
{
    // Below four bytes there is no room for a sum, and size() - 4 would wrap round.
    if (bytes.size() < 4)
        return bytes;
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < bytes.size() - 4; ++i)
    {
        hash ^= uint8_t(bytes[i]);
        hash *= 16777619u;
    }
    // Lowest byte first: a hash of 0x11223344 is stored as 44 33 22 11.
    for (int i = 0; i < 4; ++i)
        bytes[bytes.size() - 4 + size_t(i)] = char(hash >> (8 * i));
    return bytes;
}
}

namespace PreferencesFuzz
{
void DecodePreferencesInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    DecodeBytes(bytes);
    DecodeBytes(Resealed(bytes));
}

std::vector<std::string> PreferencesSeeds()
{
    std::vector<std::string> seeds;
    seeds.push_back(EncodePreferences(PreferenceMap()));

    PreferenceMap screen;
    screen["Screenmanager Resolution Width"] = PreferenceValue::Int(320);
    screen["Screenmanager Resolution Height"] = PreferenceValue::Int(480);
    screen["Screenmanager Is Fullscreen mode"] = PreferenceValue::Int(1);
    screen["HalvoGraphicsQuality"] = PreferenceValue::Int(3);
    seeds.push_back(EncodePreferences(screen));

    PreferenceMap mixed;
    mixed[""] = PreferenceValue::String("");
    mixed["volume"] = PreferenceValue::Float(0.75f);
    mixed["nan"] = PreferenceValue::Float(std::numeric_limits<float>::quiet_NaN());
    mixed["name"] = PreferenceValue::String("Player \xe2\x9a\xbd");
    // The length is passed because a bare literal would end at the zero byte.
    mixed[std::string("z\0", 2)] = PreferenceValue::Int(-1);
    seeds.push_back(EncodePreferences(mixed));
    return seeds;
}
}
