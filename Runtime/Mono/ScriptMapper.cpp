/*
 * Registers the ScriptMapper class and fetches its single instance from the manager context.
 */
#include "Runtime/Mono/ScriptMapper.h"

#include "Runtime/BaseClasses/ManagerContext.h"

IMPLEMENT_CLASS(ScriptMapper)

ScriptMapper* GetScriptMapper()
{
    return static_cast<ScriptMapper*>(GetManagerFromContext(ManagerContext::kScriptMapper));
}

ScriptMapper* GetScriptMapperPtr()
{
    return GetScriptMapper();
}
