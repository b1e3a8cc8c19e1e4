/*
 * Declares the functions that the script properties and methods of five particle and line
 * components are bound to. A Get_Custom_Prop and Set_Custom_Prop pair serves a property, a CUSTOM_
 * function serves a method, and the component comes first as a Reference. Property vectors go by
 * value, while method vectors and colours go by const reference; arrays and curves cross as
 * managed objects, and modes as plain integers. No state is kept between calls here: what one call
 * writes, another reads back from the component.
 */
#pragma once
// The native side of the scripts' ParticleEmitter, ParticleAnimator, ParticleRenderer,
// LineRenderer and TrailRenderer classes. Most calls read or write one field directly, without
// the component's own setter and without marking the object changed; the exceptions say so.
#include "Runtime/Mono/InternalCallFrame.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Vector3.h"

// Forward declarations are enough because the components appear here just as the argument of
// Reference. A source that reads their fields has to include the full class headers itself.
class ParticleEmitter;
class ParticleAnimator;
class ParticleRenderer;
class LineRenderer;
class TrailRenderer;

// ParticleEmitter.
bool ParticleEmitter_Get_Custom_PropEmit(Reference<ParticleEmitter> self);
// Switching emission on forgets where the emitter was.
void ParticleEmitter_Set_Custom_PropEmit(Reference<ParticleEmitter> self, ScriptingBool value);
// Minimum and maximum are separate properties, and no call sets the pair at once. A script going
// from 1..2 to 3..4 that writes the minimum first has 3 above 2 until its second call.
float ParticleEmitter_Get_Custom_PropMinSize(Reference<ParticleEmitter> self);
void ParticleEmitter_Set_Custom_PropMinSize(Reference<ParticleEmitter> self, float value);
float ParticleEmitter_Get_Custom_PropMaxSize(Reference<ParticleEmitter> self);
void ParticleEmitter_Set_Custom_PropMaxSize(Reference<ParticleEmitter> self, float value);
float ParticleEmitter_Get_Custom_PropMinEnergy(Reference<ParticleEmitter> self);
void ParticleEmitter_Set_Custom_PropMinEnergy(Reference<ParticleEmitter> self, float value);
float ParticleEmitter_Get_Custom_PropMaxEnergy(Reference<ParticleEmitter> self);
void ParticleEmitter_Set_Custom_PropMaxEnergy(Reference<ParticleEmitter> self, float value);
// The emission bounds are floats and may be fractional, unlike the whole number of particles that
// Emit2 takes.
float ParticleEmitter_Get_Custom_PropMinEmission(Reference<ParticleEmitter> self);
void ParticleEmitter_Set_Custom_PropMinEmission(Reference<ParticleEmitter> self, float value);
float ParticleEmitter_Get_Custom_PropMaxEmission(Reference<ParticleEmitter> self);
void ParticleEmitter_Set_Custom_PropMaxEmission(Reference<ParticleEmitter> self, float value);
float ParticleEmitter_Get_Custom_PropEmitterVelocityScale(Reference<ParticleEmitter> self);
void ParticleEmitter_Set_Custom_PropEmitterVelocityScale(Reference<ParticleEmitter> self, float value);
// A vector result is a record. Registered through RecordsByReference, the getter has WritesResult
// set, so that the vector is written through the trailing pointer instead of being returned.
Vector3f ParticleEmitter_Get_Custom_PropWorldVelocity(Reference<ParticleEmitter> self);
// The value is parameter 1, after self at 0, so its bit in the adapter's Records mask is 1 << 1 =
// 2. Adding a parameter before it would move that bit.
void ParticleEmitter_Set_Custom_PropWorldVelocity(Reference<ParticleEmitter> self, Vector3f value);
Vector3f ParticleEmitter_Get_Custom_PropLocalVelocity(Reference<ParticleEmitter> self);
void ParticleEmitter_Set_Custom_PropLocalVelocity(Reference<ParticleEmitter> self, Vector3f value);
Vector3f ParticleEmitter_Get_Custom_PropRndVelocity(Reference<ParticleEmitter> self);
void ParticleEmitter_Set_Custom_PropRndVelocity(Reference<ParticleEmitter> self, Vector3f value);
bool ParticleEmitter_Get_Custom_PropUseWorldSpace(Reference<ParticleEmitter> self);
// A script's boolean comes in as a ScriptingBool and is tested against 0, as
// AssetBundle_CUSTOM_Unload does; getters return a plain bool.
void ParticleEmitter_Set_Custom_PropUseWorldSpace(Reference<ParticleEmitter> self, ScriptingBool value);
// There is no setter for the count: scripts change it through the particle array, the emit calls
// or ClearParticles.
int ParticleEmitter_Get_Custom_PropParticleCount(Reference<ParticleEmitter> self);
// The particles as script particles, an empty array for none.
MonoArray* ParticleEmitter_Get_Custom_PropParticles(Reference<ParticleEmitter> self);
// Replaces every particle; null removes them all.
void ParticleEmitter_Set_Custom_PropParticles(Reference<ParticleEmitter> self, MonoArray* value);
// Setting the particles to null also removes them all; this call does it without an array.
void ParticleEmitter_CUSTOM_ClearParticles(Reference<ParticleEmitter> self);
// Forgets where the emitter was first, so the particles are not spread along its last move.
void ParticleEmitter_CUSTOM_Emit2(Reference<ParticleEmitter> self, int count);
// Takes the particle's values from the caller, where Emit2 takes just a count. Position, velocity
// and colour (parameters 1, 2 and 5) are already references, so an address crosses whoever calls,
// while size and energy go by value.
void ParticleEmitter_CUSTOM_Emit3(Reference<ParticleEmitter> self, const Vector3f& position, const Vector3f& velocity, float size,
    float energy, const ColorRGBAf& color);

// ParticleAnimator.
bool ParticleAnimator_Get_Custom_PropDoesAnimateColor(Reference<ParticleAnimator> self);
void ParticleAnimator_Set_Custom_PropDoesAnimateColor(Reference<ParticleAnimator> self, ScriptingBool value);
Vector3f ParticleAnimator_Get_Custom_PropWorldRotationAxis(Reference<ParticleAnimator> self);
// The world and local axes are two properties, so writing one is no way to clear the other.
void ParticleAnimator_Set_Custom_PropWorldRotationAxis(Reference<ParticleAnimator> self, Vector3f value);
Vector3f ParticleAnimator_Get_Custom_PropLocalRotationAxis(Reference<ParticleAnimator> self);
void ParticleAnimator_Set_Custom_PropLocalRotationAxis(Reference<ParticleAnimator> self, Vector3f value);
Vector3f ParticleAnimator_Get_Custom_PropRndForce(Reference<ParticleAnimator> self);
void ParticleAnimator_Set_Custom_PropRndForce(Reference<ParticleAnimator> self, Vector3f value);
Vector3f ParticleAnimator_Get_Custom_PropForce(Reference<ParticleAnimator> self);
// Force and random force are likewise separate: to remove both, a script writes zero to each.
void ParticleAnimator_Set_Custom_PropForce(Reference<ParticleAnimator> self, Vector3f value);
float ParticleAnimator_Get_Custom_PropDamping(Reference<ParticleAnimator> self);
void ParticleAnimator_Set_Custom_PropDamping(Reference<ParticleAnimator> self, float value);
float ParticleAnimator_Get_Custom_PropSizeGrow(Reference<ParticleAnimator> self);
void ParticleAnimator_Set_Custom_PropSizeGrow(Reference<ParticleAnimator> self, float value);
bool ParticleAnimator_Get_Custom_PropAutodestruct(Reference<ParticleAnimator> self);
// True arms it again, also after particles have existed.
void ParticleAnimator_Set_Custom_PropAutodestruct(Reference<ParticleAnimator> self, ScriptingBool value);
// The setter accepts exactly 5 elements and there is no call for a single key, so a script that
// wants to change one key has to hand over all five.
MonoArray* ParticleAnimator_Get_Custom_PropColorAnimation(Reference<ParticleAnimator> self);
// Null raises the null-reference exception and any length but 5 a HalvoException; the keys are
// then kept.
void ParticleAnimator_Set_Custom_PropColorAnimation(Reference<ParticleAnimator> self, MonoArray* value);

// ParticleRenderer.
int ParticleRenderer_Get_Custom_PropParticleRenderMode(Reference<ParticleRenderer> self);
// The mode is a plain int, so the signature itself keeps no script from passing a number outside
// the known modes.
void ParticleRenderer_Set_Custom_PropParticleRenderMode(Reference<ParticleRenderer> self, int value);
float ParticleRenderer_Get_Custom_PropLengthScale(Reference<ParticleRenderer> self);
void ParticleRenderer_Set_Custom_PropLengthScale(Reference<ParticleRenderer> self, float value);
float ParticleRenderer_Get_Custom_PropVelocityScale(Reference<ParticleRenderer> self);
void ParticleRenderer_Set_Custom_PropVelocityScale(Reference<ParticleRenderer> self, float value);
float ParticleRenderer_Get_Custom_PropCameraVelocityScale(Reference<ParticleRenderer> self);
void ParticleRenderer_Set_Custom_PropCameraVelocityScale(Reference<ParticleRenderer> self, float value);
float ParticleRenderer_Get_Custom_PropMaxParticleSize(Reference<ParticleRenderer> self);
void ParticleRenderer_Set_Custom_PropMaxParticleSize(Reference<ParticleRenderer> self, float value);
// The tiles alone: the frame table follows them at the next activation or load.
int ParticleRenderer_Get_Custom_PropUvAnimationXTile(Reference<ParticleRenderer> self);
// X and Y take two calls. As neither rebuilds the frame table, their order does not matter, and
// the table never sees one new count beside one old one if both are set before the next activation
// or load.
void ParticleRenderer_Set_Custom_PropUvAnimationXTile(Reference<ParticleRenderer> self, int value);
int ParticleRenderer_Get_Custom_PropUvAnimationYTile(Reference<ParticleRenderer> self);
void ParticleRenderer_Set_Custom_PropUvAnimationYTile(Reference<ParticleRenderer> self, int value);
float ParticleRenderer_Get_Custom_PropUvAnimationCycles(Reference<ParticleRenderer> self);
void ParticleRenderer_Set_Custom_PropUvAnimationCycles(Reference<ParticleRenderer> self, float value);
MonoArray* ParticleRenderer_Get_Custom_PropUvTiles(Reference<ParticleRenderer> self);
// Null raises the null-reference exception.
void ParticleRenderer_Set_Custom_PropUvTiles(Reference<ParticleRenderer> self, MonoArray* value);
// A new script curve holding a copy: changing it changes nothing until it is set back.
MonoObject* ParticleRenderer_Get_Custom_PropWidthCurve(Reference<ParticleRenderer> self);
// The copy rule holds for height and rotation too: a script reads the curve, edits its keys and
// assigns the curve back, or the edit is lost.
MonoObject* ParticleRenderer_Get_Custom_PropHeightCurve(Reference<ParticleRenderer> self);
MonoObject* ParticleRenderer_Get_Custom_PropRotationCurve(Reference<ParticleRenderer> self);
// Null clears the keys.
void ParticleRenderer_Set_Custom_PropWidthCurve(Reference<ParticleRenderer> self, MonoObject* value);
// Null is a legal value for the curves, as it is for the emitter's particles; for the colour keys
// and the UV tiles it raises an exception instead.
void ParticleRenderer_Set_Custom_PropHeightCurve(Reference<ParticleRenderer> self, MonoObject* value);
void ParticleRenderer_Set_Custom_PropRotationCurve(Reference<ParticleRenderer> self, MonoObject* value);

// LineRenderer.
void LineRenderer_CUSTOM_SetWidth(Reference<LineRenderer> self, float start, float end);
// Width, colours, vertex count and positions have no getters here, so a script that needs them
// later must remember what it set.
void LineRenderer_CUSTOM_SetColors(Reference<LineRenderer> self, const ColorRGBAf& start, const ColorRGBAf& end);
void LineRenderer_CUSTOM_SetVertexCount(Reference<LineRenderer> self, int count);
// The index picks one of the vertices that SetVertexCount provides, so the count is set first and
// the positions after it.
void LineRenderer_CUSTOM_SetPosition(Reference<LineRenderer> self, int index, const Vector3f& position);
bool LineRenderer_Get_Custom_PropUseWorldSpace(Reference<LineRenderer> self);
void LineRenderer_Set_Custom_PropUseWorldSpace(Reference<LineRenderer> self, ScriptingBool value);

// TrailRenderer. The setters mark the object changed.
float TrailRenderer_Get_Custom_PropTime(Reference<TrailRenderer> self);
void TrailRenderer_Set_Custom_PropTime(Reference<TrailRenderer> self, float value);
float TrailRenderer_Get_Custom_PropStartWidth(Reference<TrailRenderer> self);
// Start and end width are two properties here, where LineRenderer takes both in one call. Each
// setter marks the object changed by itself, so neither relies on the other being called.
void TrailRenderer_Set_Custom_PropStartWidth(Reference<TrailRenderer> self, float value);
float TrailRenderer_Get_Custom_PropEndWidth(Reference<TrailRenderer> self);
void TrailRenderer_Set_Custom_PropEndWidth(Reference<TrailRenderer> self, float value);
bool TrailRenderer_Get_Custom_PropAutodestruct(Reference<TrailRenderer> self);
void TrailRenderer_Set_Custom_PropAutodestruct(Reference<TrailRenderer> self, ScriptingBool value);
