#include "Runtime/Input/InputManager.h"

#include <gtest/gtest.h>

namespace
{
struct KeyCase
{
    int code;
    const char* name;
};

// Samples of every run of the list, its gaps and both ends.
const KeyCase kKeys[] = {
    {8, "backspace"}, {27, "escape"}, {32, "space"}, {33, "!"}, {34, "\""}, {39, "'"},
    {47, "/"}, {48, "0"}, {57, "9"}, {64, "@"}, {91, "["}, {92, "\\"}, {96, "`"}, {97, "a"},
    {122, "z"}, {127, "delete"}, {160, "world 0"}, {255, "world 95"}, {256, "[0]"}, {265, "[9]"},
    {266, "[.]"}, {270, "[+]"}, {271, "enter"}, {280, "page up"}, {281, "page down"},
    {282, "f1"}, {296, "f15"}, {300, "numlock"}, {306, "left ctrl"}, {313, "alt gr"},
    {322, "undo"}, {323, "mouse 0"}, {329, "mouse 6"}, {330, "joystick button 0"},
    {349, "joystick button 19"}, {350, "joystick 1 button 0"}, {375, "joystick 2 button 5"},
    {529, "joystick 9 button 19"},
};

const int kUnnamedCodes[] = {-1, 0, 1, 7, 10, 37, 65, 90, 128, 159, 297, 299, 530, 100000};
}

TEST(KeyNames, NamesAndCodesMapBothWays)
{
    SetupKeyNameMapping();
    for (const KeyCase& key : kKeys)
    {
        SCOPED_TRACE(key.name);
        EXPECT_EQ(StringToKey(key.name), key.code);
        EXPECT_EQ(KeyToString(key.code), key.name);
    }
}

TEST(KeyNames, CodesWithoutANameAndUnknownNames)
{
    SetupKeyNameMapping();
    for (int code : kUnnamedCodes)
        EXPECT_EQ(KeyToString(code), "") << code;
    for (const char* name : {"", "Left Ctrl", "left  ctrl", "joystick 10 button 0", "joystick 0 button 0", "mouse 7", "f16", "world 96"})
        EXPECT_EQ(StringToKey(name), 0) << name;
}

TEST(KeyNames, EveryNameIsUniqueAndTheListIsComplete)
{
    SetupKeyNameMapping();
    EXPECT_EQ(gKeyToName.size(), 438u);
    EXPECT_EQ(gNameToKey.size(), gKeyToName.size());
    for (const auto& entry : gKeyToName)
    {
        EXPECT_GT(entry.first, 0);
        EXPECT_LT(entry.first, kKeyCount);
        EXPECT_EQ(StringToKey(entry.second), entry.first);
    }
    // A second set-up changes nothing.
    SetupKeyNameMapping();
    EXPECT_EQ(gKeyToName.size(), 438u);
}
