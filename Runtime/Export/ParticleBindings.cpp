/*
 * Gives scripts access to the settings and data of particle emitters, particle animators, particle
 * renderers, line renderers and trail renderers. Plain properties are generated in getter and
 * setter pairs by macros, which are undefined again after their list; a missing receiver yields a
 * default value or leaves the setter without effect. Arrays and curves are copied on the way out,
 * so a script edits its own copy and has to assign it back to change the component. On the way in,
 * arrays are handed to the component as a pointer to their first element, with a count or after a
 * check of their length.
 */
#include "Runtime/Export/ParticleBindings.h"

#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Filters/Misc/TrailRenderer.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectLink.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptCurves.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <vector>

namespace
{
// Source of the script classes for the arrays and curves built below. They are fetched from the
// manager at each use, so no class pointer is kept here.
const CommonMonoClasses& ParticleClasses()
{
    return GetMonoManager()->GetCommonClasses();
}

// A new script curve that owns a copy of the component's curve.
MonoObject* CreateCurve(const AnimationCurve& source)
{
    // mono_object_new allocates the object without running its constructor, so the native record
    // has to be attached by hand below.
    MonoObject* curve = mono_object_new(mono_domain_get(), ParticleClasses().animationCurve);
    // Leaving before the record is created means that a failed allocation leaves no record without
    // an owner.
    if (curve == nullptr)
        return nullptr;
    AnimationCurve* copy = NewScriptCurveRecord();
    *copy = source;
    // From here on the script object holds the record. Until this line the new curve has no native
    // data, so it must not be returned earlier.
    SetValueWrapperPtr(curve, copy);
    return curve;
}

// The script curve's keys, or none for null (or a curve whose record is gone).
AnimationCurve CurveOrEmpty(MonoObject* curve)
{
    // The keys are returned by value, so the renderer does not keep a pointer into a record that
    // belongs to a script object.
    const AnimationCurve* record = GetScriptCurveRecord(curve);
    return record != nullptr ? *record : AnimationCurve();
}
}

// ParticleEmitter

bool ParticleEmitter_Get_Custom_PropEmit(Reference<ParticleEmitter> self)
{
    // A missing emitter reads as not emitting.
    ParticleEmitter* emitter = GetReference(self);
    return emitter != nullptr && emitter->IsEmitting();
}

void ParticleEmitter_Set_Custom_PropEmit(Reference<ParticleEmitter> self, ScriptingBool value)
{
    if (ParticleEmitter* emitter = GetReference(self))
        emitter->SetEmit(value != 0);
}

// Builds both accessors of one property: MinSize becomes ParticleEmitter_Get_Custom_PropMinSize
// and its Set partner. Type and SetType are separate because a flag leaves as bool but arrives as
// ScriptingBool. The Write text is pasted into the setter, so it must call its argument value, the
// setter's parameter name. Without an emitter the getter returns Type().
#define HALVO_EMITTER_PROPERTY(Name, Type, SetType, Read, Write) \
    Type ParticleEmitter_Get_Custom_Prop##Name(Reference<ParticleEmitter> self) \
    { \
        ParticleEmitter* emitter = GetReference(self); \
        return emitter != nullptr ? Type(emitter->Read) : Type(); \
    } \
    void ParticleEmitter_Set_Custom_Prop##Name(Reference<ParticleEmitter> self, SetType value) \
    { \
        if (ParticleEmitter* emitter = GetReference(self)) \
            emitter->Write; \
    }
// The last two arguments are method calls on the emitter, written as they should appear after the
// arrow. UseWorldSpace needs the extra != 0 because its setter receives a ScriptingBool.
HALVO_EMITTER_PROPERTY(MinSize, float, float, GetMinSize(), SetMinSize(value))
HALVO_EMITTER_PROPERTY(MaxSize, float, float, GetMaxSize(), SetMaxSize(value))
HALVO_EMITTER_PROPERTY(MinEnergy, float, float, GetMinEnergy(), SetMinEnergy(value))
HALVO_EMITTER_PROPERTY(MaxEnergy, float, float, GetMaxEnergy(), SetMaxEnergy(value))
HALVO_EMITTER_PROPERTY(MinEmission, float, float, GetMinEmission(), SetMinEmission(value))
HALVO_EMITTER_PROPERTY(MaxEmission, float, float, GetMaxEmission(), SetMaxEmission(value))
HALVO_EMITTER_PROPERTY(EmitterVelocityScale, float, float, GetEmitterVelocityScale(), SetEmitterVelocityScale(value))
HALVO_EMITTER_PROPERTY(WorldVelocity, Vector3f, Vector3f, GetWorldVelocity(), SetWorldVelocity(value))
HALVO_EMITTER_PROPERTY(LocalVelocity, Vector3f, Vector3f, GetLocalVelocity(), SetLocalVelocity(value))
HALVO_EMITTER_PROPERTY(RndVelocity, Vector3f, Vector3f, GetRndVelocity(), SetRndVelocity(value))
HALVO_EMITTER_PROPERTY(UseWorldSpace, bool, ScriptingBool, GetUseWorldSpace(), SetUseWorldSpace(value != 0))
#undef HALVO_EMITTER_PROPERTY

int ParticleEmitter_Get_Custom_PropParticleCount(Reference<ParticleEmitter> self)
{
    ParticleEmitter* emitter = GetReference(self);
    return emitter != nullptr ? emitter->GetParticleCount() : 0;
}

MonoArray* ParticleEmitter_Get_Custom_PropParticles(Reference<ParticleEmitter> self)
{
    ParticleEmitter* emitter = GetReference(self);
    if (emitter == nullptr)
        return nullptr;
    // The buffer is sized from the current count before reading, because ReadParticles fills
    // memory that the caller provides. With 30 particles it holds 30 elements, and all 30 are
    // copied into the script array.
    std::vector<SimpleParticle> particles(size_t(emitter->GetParticleCount()));
    emitter->ReadParticles(particles.data(), 0, int(particles.size()));
    // The array is a snapshot: changing its elements has no effect on the emitter until the array
    // is assigned back. The native elements must have the layout of the script's particle struct.
    return CreateStructArray(particles.data(), int(particles.size()), ParticleClasses().particle);
}

void ParticleEmitter_Set_Custom_PropParticles(Reference<ParticleEmitter> self, MonoArray* value)
{
    ParticleEmitter* emitter = GetReference(self);
    if (emitter == nullptr)
        return;
    // A null array counts as length 0 here, so assigning null means writing no particles. The
    // colour and tile setters below raise for null instead.
    const int count = MonoArrayLengthOrZero(value);
    // The element address is taken just when there is an element: for a null array mono_array_addr
    // would compute an address from a null pointer.
    emitter->WriteParticles(count > 0 ? mono_array_addr(value, SimpleParticle, 0) : nullptr, count);
}

void ParticleEmitter_CUSTOM_ClearParticles(Reference<ParticleEmitter> self)
{
    if (ParticleEmitter* emitter = GetReference(self))
        emitter->ClearParticles();
}

void ParticleEmitter_CUSTOM_Emit2(Reference<ParticleEmitter> self, int count)
{
    ParticleEmitter* emitter = GetReference(self);
    if (emitter == nullptr)
        return;
    // The reset has to precede Emit, since the particles of this call should start from the
    // emitter's reset position and not from an older one.
    emitter->ResetEmitterPos();
    // A negative count is no particle, not four billion.
    emitter->Emit(count > 0 ? unsigned(count) : 0u);
}

// Emits one particle with everything given by the caller. The position comes from the argument, so
// the emitter position is not reset as in Emit2.
void ParticleEmitter_CUSTOM_Emit3(Reference<ParticleEmitter> self, const Vector3f& position, const Vector3f& velocity, float size,
    float energy, const ColorRGBAf& color)
{
    // Scripts use colours with float channels while the emitter takes ColorRGBA32, so the colour
    // is converted on the way.
    if (ParticleEmitter* emitter = GetReference(self))
        emitter->Emit(position, velocity, size, energy, ColorRGBA32(color));
}

// ParticleAnimator

#define HALVO_ANIMATOR_PROPERTY(Name, Type, SetType, Read, Write) \
    Type ParticleAnimator_Get_Custom_Prop##Name(Reference<ParticleAnimator> self) \
    { \
        ParticleAnimator* animator = GetReference(self); \
        return animator != nullptr ? Type(animator->Read) : Type(); \
    } \
    void ParticleAnimator_Set_Custom_Prop##Name(Reference<ParticleAnimator> self, SetType value) \
    { \
        if (ParticleAnimator* animator = GetReference(self)) \
            animator->Write; \
    }
// The pairs follow the emitter's pattern. Autodestruct, the last one, maps a state to a flag: any
// state other than kAutodestructOff reads as true, while writing true stores kAutodestructArmed.
// Assigning a value just read can therefore put another active state back to armed.
HALVO_ANIMATOR_PROPERTY(DoesAnimateColor, bool, ScriptingBool, GetDoesAnimateColor(), SetDoesAnimateColor(value != 0))
HALVO_ANIMATOR_PROPERTY(WorldRotationAxis, Vector3f, Vector3f, GetWorldRotationAxis(), SetWorldRotationAxis(value))
HALVO_ANIMATOR_PROPERTY(LocalRotationAxis, Vector3f, Vector3f, GetLocalRotationAxis(), SetLocalRotationAxis(value))
HALVO_ANIMATOR_PROPERTY(RndForce, Vector3f, Vector3f, GetRndForce(), SetRndForce(value))
HALVO_ANIMATOR_PROPERTY(Force, Vector3f, Vector3f, GetForce(), SetForce(value))
HALVO_ANIMATOR_PROPERTY(Damping, float, float, GetDamping(), SetDamping(value))
HALVO_ANIMATOR_PROPERTY(SizeGrow, float, float, GetSizeGrow(), SetSizeGrow(value))
HALVO_ANIMATOR_PROPERTY(Autodestruct, bool, ScriptingBool, GetAutodestructState() != ParticleAnimator::kAutodestructOff,
    SetAutodestructState(value != 0 ? ParticleAnimator::kAutodestructArmed : ParticleAnimator::kAutodestructOff))
#undef HALVO_ANIMATOR_PROPERTY

MonoArray* ParticleAnimator_Get_Custom_PropColorAnimation(Reference<ParticleAnimator> self)
{
    ParticleAnimator* animator = GetReference(self);
    if (animator == nullptr)
        return nullptr;
    // The size matches the five colours that the setter below insists on; GetColorAnimation gets
    // no length, so the buffer has to be large enough beforehand.
    ColorRGBAf colors[5];
    animator->GetColorAnimation(colors);
    return CreateStructArray(colors, 5, ParticleClasses().color);
}

void ParticleAnimator_Set_Custom_PropColorAnimation(Reference<ParticleAnimator> self, MonoArray* value)
{
    ParticleAnimator* animator = GetReference(self);
    if (animator == nullptr)
        return;
    // Null must be ruled out before the length is read, because mono_array_length reads from the
    // array object itself.
    if (value == nullptr)
    {
        RaiseNullException("");
        return;
    }
    // SetColorAnimation receives a bare pointer without a count, so the length has to be exact.
    // With 4 colours the fifth would be read from beyond the array; with 6 the last would be
    // dropped silently.
    if (mono_array_length(value) != 5)
    {
        RaiseMonoException(" Array needs to contain exactly 5 Colors for colorAnimation.");
        return;
    }
    // The pointer leads into the script array itself and no intermediate copy is made here.
    animator->SetColorAnimation(mono_array_addr(value, ColorRGBAf, 0));
}

// ParticleRenderer

#define HALVO_PARTICLE_RENDERER_PROPERTY(Name, Type, Read, Write) \
    Type ParticleRenderer_Get_Custom_Prop##Name(Reference<ParticleRenderer> self) \
    { \
        ParticleRenderer* renderer = GetReference(self); \
        return renderer != nullptr ? Type(renderer->Read) : Type(); \
    } \
    void ParticleRenderer_Set_Custom_Prop##Name(Reference<ParticleRenderer> self, Type value) \
    { \
        if (ParticleRenderer* renderer = GetReference(self)) \
            renderer->Write; \
    }
// One type serves both directions since the list has no flags. The render mode crosses as a plain
// int, and the getter's Type(...) conversion turns the native value into that number.
HALVO_PARTICLE_RENDERER_PROPERTY(ParticleRenderMode, int, GetRenderMode(), SetRenderMode(value))
HALVO_PARTICLE_RENDERER_PROPERTY(LengthScale, float, GetLengthScale(), SetLengthScale(value))
HALVO_PARTICLE_RENDERER_PROPERTY(VelocityScale, float, GetVelocityScale(), SetVelocityScale(value))
HALVO_PARTICLE_RENDERER_PROPERTY(CameraVelocityScale, float, GetCameraVelocityScale(), SetCameraVelocityScale(value))
HALVO_PARTICLE_RENDERER_PROPERTY(MaxParticleSize, float, GetMaxParticleSize(), SetMaxParticleSize(value))
#undef HALVO_PARTICLE_RENDERER_PROPERTY

namespace
{
// The sheet's tiles and cycles change alone: the frame table is rebuilt at the next activation
// or load.
template <class Change>
void ChangeSheet(Reference<ParticleRenderer> self, Change change)
{
    if (ParticleRenderer* renderer = GetReference(self))
    {
        // The whole sheet is copied, changed in one field and written back, so the other fields
        // survive. Setting xTile to 8 on a sheet of 4 by 2 tiles with 1 cycle writes back 8, 2 and
        // 1.
        UVAnimation sheet = renderer->GetUVAnimation();
        change(sheet);
        renderer->SetUVAnimation(sheet);
    }
}

// T is named by the caller because it cannot be deduced from the arguments; it also supplies the
// result for a missing renderer, which is 0 for the int and float uses below.
template <class T, class Read>
T ReadSheet(Reference<ParticleRenderer> self, Read read)
{
    ParticleRenderer* renderer = GetReference(self);
    return renderer != nullptr ? read(renderer->GetUVAnimation()) : T();
}
}

int ParticleRenderer_Get_Custom_PropUvAnimationXTile(Reference<ParticleRenderer> self)
{
    return ReadSheet<int>(self, [](const UVAnimation& sheet) { return sheet.xTile; });
}

void ParticleRenderer_Set_Custom_PropUvAnimationXTile(Reference<ParticleRenderer> self, int value)
{
    // The lambda captures the number by value and runs before ChangeSheet returns; without a
    // renderer it is not run at all.
    ChangeSheet(self, [value](UVAnimation& sheet) { sheet.xTile = value; });
}

int ParticleRenderer_Get_Custom_PropUvAnimationYTile(Reference<ParticleRenderer> self)
{
    return ReadSheet<int>(self, [](const UVAnimation& sheet) { return sheet.yTile; });
}

void ParticleRenderer_Set_Custom_PropUvAnimationYTile(Reference<ParticleRenderer> self, int value)
{
    ChangeSheet(self, [value](UVAnimation& sheet) { sheet.yTile = value; });
}

float ParticleRenderer_Get_Custom_PropUvAnimationCycles(Reference<ParticleRenderer> self)
{
    return ReadSheet<float>(self, [](const UVAnimation& sheet) { return sheet.cycles; });
}

void ParticleRenderer_Set_Custom_PropUvAnimationCycles(Reference<ParticleRenderer> self, float value)
{
    // Cycles share the sheet with the tile counts, so they use the same copy and write-back and
    // leave both counts alone.
    ChangeSheet(self, [value](UVAnimation& sheet) { sheet.cycles = value; });
}

MonoArray* ParticleRenderer_Get_Custom_PropUvTiles(Reference<ParticleRenderer> self)
{
    ParticleRenderer* renderer = GetReference(self);
    if (renderer == nullptr)
        return nullptr;
    // The frames are copied into a new array of rectangles, so editing an element does not alter
    // the renderer's table.
    return CreateStructArray(renderer->GetUVFrames(), renderer->GetNumUVFrames(), ParticleClasses().rect);
}

void ParticleRenderer_Set_Custom_PropUvTiles(Reference<ParticleRenderer> self, MonoArray* value)
{
    ParticleRenderer* renderer = GetReference(self);
    if (renderer == nullptr)
        return;
    // Null is refused, but an empty array is accepted and reaches SetUVFrames as a null pointer
    // with count 0.
    if (value == nullptr)
    {
        RaiseNullException("");
        return;
    }
    const int count = MonoArrayLengthOrZero(value);
    // The count travels with the pointer, so any length will do, unlike the five colours of the
    // animator.
    renderer->SetUVFrames(count > 0 ? mono_array_addr(value, Rectf, 0) : nullptr, count);
}

// The name is pasted into the binding and into the renderer's methods alike: Width uses
// GetWidthCurve and SetWidthCurve. Each read creates a new script curve, so adding a key to it
// changes nothing on the renderer until the curve is assigned back. Assigning null stores a curve
// without keys and raises nothing for the value.
#define HALVO_PARTICLE_CURVE(Name) \
    MonoObject* ParticleRenderer_Get_Custom_Prop##Name##Curve(Reference<ParticleRenderer> self) \
    { \
        ParticleRenderer* renderer = GetReference(self); \
        return renderer != nullptr ? CreateCurve(renderer->Get##Name##Curve()) : nullptr; \
    } \
    void ParticleRenderer_Set_Custom_Prop##Name##Curve(Reference<ParticleRenderer> self, MonoObject* value) \
    { \
        if (ParticleRenderer* renderer = GetReference(self)) \
            renderer->Set##Name##Curve(CurveOrEmpty(value)); \
    }
HALVO_PARTICLE_CURVE(Width)
HALVO_PARTICLE_CURVE(Height)
HALVO_PARTICLE_CURVE(Rotation)
#undef HALVO_PARTICLE_CURVE

// LineRenderer

void LineRenderer_CUSTOM_SetWidth(Reference<LineRenderer> self, float start, float end)
{
    if (LineRenderer* line = GetReference(self))
        line->SetWidth(start, end);
}

void LineRenderer_CUSTOM_SetColors(Reference<LineRenderer> self, const ColorRGBAf& start, const ColorRGBAf& end)
{
    // Both ends are converted from float colours to ColorRGBA32 before the line stores them.
    if (LineRenderer* line = GetReference(self))
        line->SetColors(ColorRGBA32(start), ColorRGBA32(end));
}

void LineRenderer_CUSTOM_SetVertexCount(Reference<LineRenderer> self, int count)
{
    // The count is handed on unchanged; positions are supplied separately, one index per call,
    // through SetPosition.
    if (LineRenderer* line = GetReference(self))
        line->SetVertexCount(count);
}

void LineRenderer_CUSTOM_SetPosition(Reference<LineRenderer> self, int index, const Vector3f& position)
{
    if (LineRenderer* line = GetReference(self))
        line->SetPosition(index, position);
}

bool LineRenderer_Get_Custom_PropUseWorldSpace(Reference<LineRenderer> self)
{
    LineRenderer* line = GetReference(self);
    // A missing line reads as false, which is also a valid setting.
    return line != nullptr && line->GetUseWorldSpace();
}

void LineRenderer_Set_Custom_PropUseWorldSpace(Reference<LineRenderer> self, ScriptingBool value)
{
    if (LineRenderer* line = GetReference(self))
        line->SetUseWorldSpace(value != 0);
}

// TrailRenderer

#define HALVO_TRAIL_PROPERTY(Name, Type, SetType, Read, Write) \
    Type TrailRenderer_Get_Custom_Prop##Name(Reference<TrailRenderer> self) \
    { \
        TrailRenderer* trail = GetReference(self); \
        return trail != nullptr ? Type(trail->Read) : Type(); \
    } \
    void TrailRenderer_Set_Custom_Prop##Name(Reference<TrailRenderer> self, SetType value) \
    { \
        if (TrailRenderer* trail = GetReference(self)) \
            trail->Write; \
    }
// The trail's pairs work like the emitter's. For Autodestruct the getter reduces a state to a
// flag, as the animator does, but the setter passes a bool and leaves the choice of state to the
// trail.
HALVO_TRAIL_PROPERTY(Time, float, float, GetTime(), SetTime(value))
HALVO_TRAIL_PROPERTY(StartWidth, float, float, GetStartWidth(), SetStartWidth(value))
HALVO_TRAIL_PROPERTY(EndWidth, float, float, GetEndWidth(), SetEndWidth(value))
HALVO_TRAIL_PROPERTY(Autodestruct, bool, ScriptingBool, GetAutodestructState() != TrailRenderer::kAutodestructOff, SetAutodestruct(value != 0))
#undef HALVO_TRAIL_PROPERTY
