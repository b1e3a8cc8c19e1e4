/*
 * Forwards each call to the store that GetStandardUserDefaults returns and keeps no state of its
 * own. The getters fetch text first: a missing key gives the caller's default, while text that is
 * present but holds no number gives 0. Floats are converted here by PlayerPrefsTextToFloat,
 * integers by StringToInt.
 */
#include "Runtime/Misc/PlayerPrefs.h"

#include "Runtime/Misc/UserDefaults.h"
#include "Runtime/Utilities/Word.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

bool PlayerPrefs::SetInt(const std::string& key, int value)
{
    GetStandardUserDefaults().SetInt(key, value);
    return true;
}

bool PlayerPrefs::SetFloat(const std::string& key, float value)
{
    GetStandardUserDefaults().SetFloat(key, value);
    return true;
}

bool PlayerPrefs::SetString(const std::string& key, const std::string& value)
{
    GetStandardUserDefaults().SetString(key, value);
    return true;
}

int PlayerPrefs::GetInt(const std::string& key, int defaultValue)
{
    std::string text;
    if (!GetStandardUserDefaults().GetStringValue(key, &text))
        return defaultValue;
    return StringToInt(text);
}

float PlayerPrefs::GetFloat(const std::string& key, float defaultValue)
{
    std::string text;
    if (!GetStandardUserDefaults().GetStringValue(key, &text))
        return defaultValue;
    return PlayerPrefsTextToFloat(text);
}

std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue)
{
    std::string text;
    if (!GetStandardUserDefaults().GetStringValue(key, &text))
        return defaultValue;
    return text;
}

bool PlayerPrefs::HasKey(const std::string& key)
{
    // No text is wanted, only whether the key has a value.
    return GetStandardUserDefaults().GetStringValue(key, nullptr);
}

void PlayerPrefs::DeleteKey(const std::string& key)
{
    GetStandardUserDefaults().Remove(key);
}

void PlayerPrefs::DeleteAll()
{
    UserDefaults& store = GetStandardUserDefaults();
    // The keys are held in a separate list, so removing entries does not disturb the loop.
    const std::vector<std::string> keys = store.GetAllKeys();
    for (const std::string& key : keys)
        store.Remove(key);
}

void PlayerPrefs::Sync()
{
    GetStandardUserDefaults().Synchronize();
}

float PlayerPrefsTextToFloat(const std::string& text)
{
    size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t' || text[start] == '\n'
        || text[start] == '\r' || text[start] == '\f' || text[start] == '\v'))
        ++start;
    // The parser below takes a minus sign but no plus sign.
    if (start + 1 < text.size() && text[start] == '+' && text[start + 1] != '-')
        ++start;
    // "+5" is parsed from the 5, but "+-5" still starts at its plus sign, which the parser
    // refuses, giving 0.
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();

    // Locale-free parsing: a decimal comma of the user's locale never changes what was stored.
    float value = 0.0f;
    std::from_chars_result result = std::from_chars(first, last, value, std::chars_format::general);
    // Text after the number is ignored: "1.5abc" gives 1.5.
    if (result.ec == std::errc())
        return value;
    if (result.ec != std::errc::result_out_of_range)
        return 0.0f;

    // Beyond float's range: the nearest float (infinity for a huge number, zero for a tiny one).
    double wide = 0.0;
    std::from_chars_result wideResult = std::from_chars(first, last, wide, std::chars_format::general);
    if (wideResult.ec == std::errc())
    {
        // Tested before the cast, because converting a double beyond float's range is undefined.
        // "1e39" fits a double and becomes infinity here.
        if (std::fabs(wide) > double(std::numeric_limits<float>::max()))
            return wide < 0.0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
        return float(wide);
    }
    // Reached only when a number was recognised that double cannot hold either, so there is a
    // first character to read.
    const bool negative = *first == '-';
    // The exponent's sign tells a huge number from a tiny one.
    for (const char* c = first; c < result.ptr; ++c)
    {
        // The scan ends where the number ended, so later text cannot supply an exponent. "-1e-400"
        // gives minus zero; "1e400" finds no minus and gives infinity below.
        if ((*c == 'e' || *c == 'E') && c + 1 < result.ptr && c[1] == '-')
            return negative ? -0.0f : 0.0f;
    }
    return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
}
