/*
 * Turns the serialized scene list and version text into what is asked for at run time: a level's
 * index, bare name and data file, and a version number that can be compared. AwakeFromLoad derives
 * the file names and the number from the loaded fields, so a later change to the public list does
 * not reach GetLevelPathName until it runs again. The other level queries read the list directly.
 */
#include "Runtime/Misc/BuildSettings.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

#include <cstdint>

IMPLEMENT_CLASS(BuildSettings)

namespace
{
std::string BareSceneName(const std::string& path)
{
    return DeletePathNameExtension(GetLastPathNameComponent(path));
}

// Stored names may hold any byte, embedded zeros included, so the whole length is compared.
bool EqualIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (ToLower(a[i]) != ToLower(b[i]))
            return false;
    }
    return true;
}

// Ranks releases so that "d" sorts below "a", "a" below "b" and "b" below "f" or "r"; an unknown
// letter sorts below them all. The highest rank, 4, fits the three bits it gets in the packed
// number.
int ReleaseType(char letter)
{
    switch (letter)
    {
    case 'd': case 'D': return 1;
    case 'a': case 'A': return 2;
    case 'b': case 'B': return 3;
    case 'f': case 'F': case 'r': case 'R': return 4;
    default: return 0;
    }
}

// The last decimal digit of a value as a 4-bit field. Characters that are no digits give
// meaningless but harmless values.
uint32_t LastDigit(int value)
{
    // The remainder keeps the sign of the value: '.' minus '0' is -2. Left negative, it would
    // become a huge unsigned number and spill over the other fields.
    int digit = value % 10;
    if (digit < 0)
        digit = -digit;
    return uint32_t(digit);
}
}

BuildSettings::BuildSettings(ObjectCreationMode mode)
    : GlobalGameManager(mode)
    , m_IntVersion(0)
{
}

template <class TransferFunction>
void BuildSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    TRANSFER(levels);
    TRANSFER(m_Version);
}

IMPLEMENT_OBJECT_SERIALIZE(BuildSettings)

void BuildSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Level 0 always exists: it is the scene stored in "mainData" itself.
    if (levels.empty())
        levels.push_back(std::string());
    // Rebuilt whole, so a second awakening leaves no stale names. Numbering lags by one because
    // level 0 is "mainData": three levels give "mainData", "level0" and "level1".
    m_LevelPathNames.assign(levels.size(), std::string());
    m_LevelPathNames[0] = "mainData";
    for (size_t level = 1; level < levels.size(); ++level)
        m_LevelPathNames[level] = Format("level%d", int(level - 1));
    m_IntVersion = GetNumericVersion(m_Version);
}

int BuildSettings::GetLevelIndex(const std::string& name) const
{
    for (size_t level = 0; level < levels.size(); ++level)
    {
        // Only the stored path is stripped, so the name passed in must already be bare.
        if (EqualIgnoringCase(BareSceneName(levels[level]), name))
            return int(level);
    }
    return -1;
}

std::string BuildSettings::GetLevelName(int index) const
{
    if (index < 0 || size_t(index) >= levels.size())
        return std::string();
    return BareSceneName(levels[size_t(index)]);
}

std::string BuildSettings::GetLevelPathName(int index) const
{
    if (index < 0 || size_t(index) >= m_LevelPathNames.size())
        return std::string();
    return m_LevelPathNames[size_t(index)];
}

BuildSettings* GetBuildSettings()
{
    return static_cast<BuildSettings*>(GetManagerFromContext(ManagerContext::kBuildSettings));
}

// Reads one or two major digits, then one character each for minor and fix, a release letter and
// up to three build digits. "2.1a1" gives units 2, minor 1, fix 0, rank 2 and build 1, packed as
// 0x02104001.
int GetNumericVersion(const std::string& version)
{
    if (version.empty())
        return 0;

    const size_t length = version.size();
    auto digitAt = [&version](size_t i) { return int(version[i]) - '0'; };
    auto isDigitAt = [&version, length](size_t i) { return i < length && version[i] >= '0' && version[i] <= '9'; };

    int majorTens = 0;
    int majorUnits = digitAt(0);
    size_t i = 1;
    if (isDigitAt(i))
    {
        majorTens = majorUnits;
        majorUnits = digitAt(i);
        ++i;
    }

    int minor = 0;
    int fix = 0;
    bool ended = false;
    if (i < length && version[i] == '.')
    {
        ++i;
        if (i >= length)
            ended = true;
        else
        {
            minor = digitAt(i++);
            if (i < length && version[i] == '.')
            {
                ++i;
                if (i >= length)
                    ended = true;
                else
                    fix = digitAt(i++);
            }
        }
    }
    if (i >= length)
        ended = true;

    // A text that ends after its numbers ranks as a final release with build 0: "2.1" packs to
    // 0x02108000, above "2.1a1".
    int releaseType = 4;
    int build = 0;
    if (!ended)
    {
        releaseType = ReleaseType(version[i++]);
        for (int n = 0; n < 3 && i < length; ++n, ++i)
            build = build * 10 + digitAt(i);
    }

    // Each digit fills four bits and the rank bits 13 to 15, so no field overlaps another. The
    // result stays positive while the major version is below 80.
    const uint32_t packed = LastDigit(majorTens) << 28 | LastDigit(majorUnits) << 24 | LastDigit(minor) << 20
        | LastDigit(fix) << 16 | uint32_t(releaseType) << 13 | LastDigit(build / 100) << 8
        | LastDigit(build / 10) << 4 | LastDigit(build);
    return int(int32_t(packed));
}
