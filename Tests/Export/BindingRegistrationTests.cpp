// The generated tables of the binding units as the script host receives them at start-up.
#include "Runtime/Export/ExportInstalls.h"
#include "Runtime/Export/Generated/BindingRegistration.h"
#include "Runtime/Mono/MonoManager.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

// Compares each binding unit with the registration at the same index in the script host's list, so
// a unit out of start-up order fails on its registration pointer. Each call must carry a function,
// and a name that occurs twice, even in two different units, fails.
TEST(MonoManagerBindings, TheGeneratedTablesFollowStartUpOrderAndNameEveryCallOnce)
{
    InstallExportIntoLowerLayers();
    size_t unitCount = 0, registrationCount = 0;
    const BindingUnit* units = GetBindingUnits(&unitCount);
    MonoBindingRegistration* const* registrations = GetMonoBindingsRegistration(&registrationCount);
    ASSERT_EQ(unitCount, registrationCount);
    const size_t sizes[] = {279, 86, 498, 4, 44, 14, 26, 107, 281, 2, 18, 17};
    // Checked before the loop because sizes is indexed by u; the twelve sizes add up to the 1376
    // names expected at the end.
    ASSERT_EQ(unitCount, sizeof(sizes) / sizeof(sizes[0]));
    std::set<std::string> names;
    for (size_t u = 0; u < unitCount; ++u)
    {
        SCOPED_TRACE(units[u].name);
        EXPECT_EQ(units[u].registration, registrations[u]);
        EXPECT_EQ(units[u].count, sizes[u]);
        for (size_t i = 0; i < units[u].count; ++i)
        {
            EXPECT_TRUE(names.insert(units[u].calls[i].managedName).second) << units[u].calls[i].managedName;
            EXPECT_NE(units[u].calls[i].function, nullptr) << units[u].calls[i].managedName;
        }
    }
    EXPECT_EQ(names.size(), 1376u);
}
