/*
 * Hands out bits for keyword names and records which bits are on, in one table made at first use
 * and shared by all callers. Create turns a name into a bit, Enable and Disable switch it, and
 * GetCurrentKeywords exposes the resulting set. Cleanup ends the life of that set, so references
 * to it must not outlast it; a later call starts a new table, where names may get other bits.
 */
#include "External/varnix/Library/keywords.h"

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <map>

namespace keywords
{
namespace
{
struct KeywordTable
{
    std::map<std::string, int> bits;
    ShaderKeywordSet enabled;
    bool reportedFull = false;
};

KeywordTable* s_Keywords = nullptr;

KeywordTable& KeywordTableOfProcess()
{
    if (s_Keywords == nullptr)
    {
        s_Keywords = new KeywordTable();
        // The index becomes the bit, so the order must match BuiltinKeyword.
        static const char* const kBuiltin[kBuiltinKeywordCount] = {"SPOT", "DIRECTIONAL", "DIRECTIONAL_COOKIE", "POINT", "POINT_COOKIE",
            "POINT_NOATT", "SHADOWS_OFF", "SHADOWS_NATIVE", "SHADOWS_SCREEN", "SHADOWS_CUBE", "SHADOWS_PCF4"};
        for (int i = 0; i < kBuiltinKeywordCount; ++i)
            s_Keywords->bits[kBuiltin[i]] = i;
    }
    return *s_Keywords;
}
}

int Create(const std::string& name)
{
    KeywordTable& table = KeywordTableOfProcess();
    std::map<std::string, int>::const_iterator found = table.bits.find(name);
    if (found != table.bits.end())
        return found->second;
    if (table.bits.size() < size_t(kSharedKeyword))
    {
        // Stored names each own a bit, so their count is the next free one: the built-in names
        // take 0 to 10, the first new name gets 11, the last 62.
        const int bit = int(table.bits.size());
        table.bits[name] = bit;
        return bit;
    }
    // Later names still work, but they all switch one bit together: say so once.
    if (!table.reportedFull)
    {
        table.reportedFull = true;
        ErrorString(Format("Too many shader keywords: '%s' and every later new keyword share one keyword bit", EscapeForLog(name).c_str()));
    }
    return kSharedKeyword;
}

void Enable(int bit)
{
    if (bit >= 0 && bit < kKeywordCount)
        KeywordTableOfProcess().enabled.words[bit / 32] |= 1u << (bit % 32);
}

void Disable(int bit)
{
    if (bit >= 0 && bit < kKeywordCount)
        KeywordTableOfProcess().enabled.words[bit / 32] &= ~(1u << (bit % 32));
}

const ShaderKeywordSet& GetCurrentKeywords()
{
    return KeywordTableOfProcess().enabled;
}

void Cleanup()
{
    delete s_Keywords;
    s_Keywords = nullptr;
}
}
