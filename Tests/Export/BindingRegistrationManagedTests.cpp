// The generated registration tables on the real runtime: start-up has registered every call, and the
// engine assembly's test flavour binds each of its declarations to the function of its row.
#include "Runtime/Export/Generated/BindingRegistration.h"
#include "Runtime/Mono/MonoManager.h"
#include "Tests/Support/ManagedRuntime.h"

#include <gtest/gtest.h>

#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>

#include <cstring>
#include <string>

TEST(BindingRegistration, EveryDeclaredCallOfTheTestFlavourBindsToTheFunctionOfItsRow)
{
    MonoManager* manager = EnsureManagedRuntime();
    ASSERT_NE(manager, nullptr);
    MonoImage* engine = manager->GetAssemblyImage(0);
    ASSERT_NE(engine, nullptr);

    size_t unitCount = 0, calls = 0, bound = 0;
    const BindingUnit* units = GetBindingUnits(&unitCount);
    ASSERT_EQ(unitCount, 12u);
    for (size_t u = 0; u < unitCount; ++u)
    {
        for (size_t i = 0; i < units[u].count; ++i, ++calls)
        {
            const ScriptingInternalCall& call = units[u].calls[i];
            SCOPED_TRACE(call.managedName);
            std::string name = call.managedName;
            size_t dot = name.find('.'), colons = name.find("::");
            ASSERT_NE(colons, std::string::npos);
            std::string className = name.substr(dot + 1, colons - dot - 1), member = name.substr(colons + 2);
            MonoClass* klass = mono_class_from_name(engine, "HalvoEngine", className.c_str());
            ASSERT_NE(klass, nullptr);
            MonoMethod* method = mono_class_get_method_from_name(klass, member.c_str(), -1);
            if (method == nullptr)
            {
                // Only constructors that are not built yet stay undeclared.
                EXPECT_EQ(member, ".ctor");
                continue;
            }
            EXPECT_EQ(mono_lookup_internal_call(method), call.function);
            ++bound;
        }
    }
    EXPECT_EQ(calls, 1376u);
    EXPECT_GE(bound, 1376u - 5u);
}
