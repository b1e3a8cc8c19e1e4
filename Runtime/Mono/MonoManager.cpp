#include "Runtime/Mono/MonoManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"

IMPLEMENT_CLASS(MonoManager)

namespace
{
// Filled during static initialisation, so created on first use.
std::vector<MonoManager::RegisterInternalCallsFunction*>& RegisterInternalCallsList()
{
    static std::vector<MonoManager::RegisterInternalCallsFunction*> functions;
    return functions;
}
}

MonoClass* MonoManager::ClassIDToMonoClass(int)
{
    return nullptr;
}

MonoScript* MonoManager::FindRuntimeScript(const std::string&)
{
    return nullptr;
}

MonoScript* MonoManager::FindRuntimeScript(MonoClass*)
{
    return nullptr;
}

void MonoManager::SetRegisterInternalCalls(RegisterInternalCallsFunction* function)
{
    RegisterInternalCallsList().push_back(function);
}

const std::vector<MonoManager::RegisterInternalCallsFunction*>& MonoManager::GetRegisterInternalCalls()
{
    return RegisterInternalCallsList();
}

MonoManager* GetMonoManager()
{
    return static_cast<MonoManager*>(GetManagerFromContext(ManagerContext::kMonoManager));
}

MonoManager* GetMonoManagerPtr()
{
    return GetMonoManager();
}
