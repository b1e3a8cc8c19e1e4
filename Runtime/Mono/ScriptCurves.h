#pragma once
// The float curves scripts own through their AnimationCurve objects: the native record each
// script curve points at, made by its constructor (or by a script field read into a curve that has
// none) and freed by its finalizer. Finalizers run on the runtime's own thread; the records of the
// root domain, which are never finalized, are freed when the runtime shuts down.
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Mono/MonoTypes.h"

#include <cstddef>

typedef struct _MonoClassField MonoClassField;

// A new empty record, known to the registry.
AnimationCurve* NewScriptCurveRecord();
// Frees a record the registry knows; one it no longer knows went with the runtime already.
void DeleteScriptCurveRecord(AnimationCurve* record);
size_t GetLiveScriptCurveRecordCount();
// Frees every record left; the runtime is gone and no script can reach them.
void ReleaseScriptCurveRecords();

// The record of a script curve; null for null and for a curve whose record is gone.
AnimationCurve* GetScriptCurveRecord(MonoObject* curve);
// The record behind a script's curve field, making the script curve (its constructor run, an
// exception ignored) when the field is null and the record when the curve has none. Null when no
// curve can be made.
AnimationCurve* PrepareAnimationCurveTransfer(MonoClassField* field, MonoObject* owner);
