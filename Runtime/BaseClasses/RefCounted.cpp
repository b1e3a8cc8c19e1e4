#include "Runtime/BaseClasses/RefCounted.h"

void RefCounted::Release()
{
    --m_EngineRefCount;
    if (m_EngineRefCount <= 0)
        Cleanup();
    if (m_EngineRefCount <= 0 && m_ScriptRefCount <= 0)
        delete this;
}

void RefCounted::ReleaseScriptReference()
{
    --m_ScriptRefCount;
    if (m_EngineRefCount <= 0 && m_ScriptRefCount <= 0)
        delete this;
}
