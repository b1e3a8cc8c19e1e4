/*
 * Ties managed curve objects to native AnimationCurve records held in one shared registry. Making,
 * freeing and counting go through that registry, while the managed object only carries a pointer
 * to its record. Reading a stored curve into a script field first makes sure that both exist.
 */
#include "Runtime/Mono/ScriptCurves.h"

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectLink.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptRecordRegistry.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

AnimationCurve* NewScriptCurveRecord()
{
    return ScriptRecordRegistry<AnimationCurve>::Get().Make();
}

void DeleteScriptCurveRecord(AnimationCurve* record)
{
    ScriptRecordRegistry<AnimationCurve>::Get().Delete(record);
}

size_t GetLiveScriptCurveRecordCount()
{
    return ScriptRecordRegistry<AnimationCurve>::Get().Count();
}

void ReleaseScriptCurveRecords()
{
    ScriptRecordRegistry<AnimationCurve>::Get().DeleteAll();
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
    // For a reference field this writes the object reference itself, so null means the script has
    // set no curve.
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
    // Checked only after the constructor has had its chance to make the record, so a new one is
    // made only if the pointer is still null.
    if (record == nullptr)
    {
        record = NewScriptCurveRecord();
        SetValueWrapperPtr(curve, record);
    }
    return record;
}
