#pragma once
// Helpers of the property tests: matrices whose elements tell where they came from, and sheets
// installed in both global slots for one test.
#include "External/varnix/Library/globalproperties.h"

#include <gtest/gtest.h>

// Elements start, start + 1, ..., start + 15 in storage order.
inline Matrix4x4f CountingMatrix(float start)
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m[i] = start + float(i);
    return m;
}

// Installs the test's own sheets in both global slots and puts back what was there.
class GlobalSlots : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Saved[0] = Varnix::GetGlobalProperties(Varnix::kGlobalSheetShared);
        m_Saved[1] = Varnix::GetGlobalProperties(Varnix::kGlobalSheetLight);
        Varnix::SetGlobalProperties(Varnix::kGlobalSheetShared, &m_Shared);
        Varnix::SetGlobalProperties(Varnix::kGlobalSheetLight, &m_Light);
    }
    void TearDown() override
    {
        Varnix::SetGlobalProperties(Varnix::kGlobalSheetShared, m_Saved[0]);
        Varnix::SetGlobalProperties(Varnix::kGlobalSheetLight, m_Saved[1]);
    }

    Varnix::GlobalPropertySheet m_Shared;
    Varnix::GlobalPropertySheet m_Light;
    Varnix::GlobalPropertySheet* m_Saved[2];
};
