#include "Runtime/Mono/ScriptCurves.h"

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectLink.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/Mutex.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <unordered_set>

namespace
{
// Never destroyed: a process ending without shutting the runtime down still owns its curves'
// records to the last.
struct ScriptCurveRecords
{
    Mutex lock;
    std::unordered_set<AnimationCurve*> records;
};

ScriptCurveRecords& GetScriptCurveRecords()
{
    static ScriptCurveRecords* records = new ScriptCurveRecords();
    return *records;
}
} // namespace

AnimationCurve* NewScriptCurveRecord()
{
    AnimationCurve* record = new AnimationCurve();
    ScriptCurveRecords& live = GetScriptCurveRecords();
    ScopedLock lock(live.lock);
    live.records.insert(record);
    return record;
}

void DeleteScriptCurveRecord(AnimationCurve* record)
{
    if (record == nullptr)
        return;
    ScriptCurveRecords& live = GetScriptCurveRecords();
    {
        ScopedLock lock(live.lock);
        if (live.records.erase(record) == 0)
            return;
    }
    delete record;
}

size_t GetLiveScriptCurveRecordCount()
{
    ScriptCurveRecords& live = GetScriptCurveRecords();
    ScopedLock lock(live.lock);
    return live.records.size();
}

void ReleaseScriptCurveRecords()
{
    std::unordered_set<AnimationCurve*> released;
    {
        ScriptCurveRecords& live = GetScriptCurveRecords();
        ScopedLock lock(live.lock);
        released.swap(live.records);
    }
    for (AnimationCurve* record : released)
        delete record;
}

AnimationCurve* GetScriptCurveRecord(MonoObject* curve)
{
    return curve != nullptr ? static_cast<AnimationCurve*>(GetValueWrapperPtr(curve)) : nullptr;
}

AnimationCurve* PrepareAnimationCurveTransfer(MonoClassField* field, MonoObject* owner)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (owner == nullptr || manager == nullptr || manager->GetCommonClasses().animationCurve == nullptr)
        return nullptr;
    MonoObject* curve = nullptr;
    mono_field_get_value(owner, field, &curve);
    if (curve == nullptr)
    {
        curve = mono_object_new(mono_domain_get(), manager->GetCommonClasses().animationCurve);
        if (curve == nullptr)
            return nullptr;
        // A curve that cannot finish its constructor still takes the stored keys.
        MonoObject* exception = nullptr;
        RunOwnConstructor(curve, exception);
        mono_field_set_value(owner, field, curve);
    }
    AnimationCurve* record = GetScriptCurveRecord(curve);
    if (record == nullptr)
    {
        record = NewScriptCurveRecord();
        SetValueWrapperPtr(curve, record);
    }
    return record;
}
