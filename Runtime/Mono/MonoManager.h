#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Mono/MonoScript.h"

#include <string>
#include <vector>

// Keeps the script assemblies and finds script classes.
class MonoManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(MonoManager, GlobalGameManager)
public:
    explicit MonoManager(ObjectCreationMode mode) : GlobalGameManager(mode) {}

    typedef void RegisterInternalCallsFunction();

    // The managed class named like a native class, or null.
    MonoClass* ClassIDToMonoClass(int classID);
    MonoScript* FindRuntimeScript(const std::string& className);
    MonoScript* FindRuntimeScript(MonoClass* klass);
    // True when the scripts failed to compile.
    bool HasCompileErrors() const { return m_HasCompileErrors; }

    // Called from static initialisers; the script host runs the list once at start-up.
    static void SetRegisterInternalCalls(RegisterInternalCallsFunction* function);
    static const std::vector<RegisterInternalCallsFunction*>& GetRegisterInternalCalls();

private:
    bool m_HasCompileErrors = false;
};

MonoManager* GetMonoManager();

MonoManager* GetMonoManagerPtr();
