#include "Tools/DataBuilder/ShowcaseEffects.h"

#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Filters/Misc/TrailRenderer.h"
#include "Runtime/Filters/Particles/MeshParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Filters/Particles/WorldParticleCollider.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/DataBuilder/SampleBundle.h"
#include "Tools/DataBuilder/ShowcaseFountain.h"

Halvo::Material* NewStreakMaterial(Shader& blended)
{
    Halvo::Material* material = Halvo::Material::CreateMaterial(blended, 0);
    material->SetName("Streak");
    return material;
}

void SetUpBallTrail(TrailRenderer& trail)
{
    // Half a second of white turning gold and fading out, as wide as the ball at its head. The
    // gold stays nearly opaque, so that it shows against the pale sky; only the tail fades.
    trail.SetTime(0.5f);
    trail.SetStartWidth(kSampleBallRadius * 2.0f);
    trail.SetEndWidth(0.0f);
    trail.SetMinVertexDistance(0.05f);
    const ColorRGBA32 keys[5] = {ColorRGBA32(255, 255, 255, 240), ColorRGBA32(255, 245, 200, 235), ColorRGBA32(255, 195, 45, 220),
        ColorRGBA32(235, 150, 20, 140), ColorRGBA32(210, 120, 10, 0)};
    trail.SetColors(keys);
}

void SetUpBallSparks(MeshParticleEmitter& emitter, ParticleAnimator& animator, ParticleRenderer& renderer)
{
    // From random vertices of the ball's own sphere, pushed out along its normals, in the world.
    emitter.SetUseWorldSpace(true);
    emitter.SetSystematic(false);
    emitter.SetInterpolateTriangles(false);
    emitter.SetMinNormalVelocity(0.8f);
    emitter.SetMaxNormalVelocity(1.4f);
    emitter.SetMinEmission(80.0f);
    emitter.SetMaxEmission(100.0f);
    emitter.SetMinEnergy(0.35f);
    emitter.SetMaxEnergy(0.6f);
    emitter.SetMinSize(0.18f);
    emitter.SetMaxSize(0.28f);
    emitter.SetEmitterVelocityScale(0.0f);

    animator.SetForce(Vector3f(0.0f, -3.0f, 0.0f));
    animator.SetDamping(0.9f);
    animator.SetSizeGrow(-0.5f);
    const ColorRGBAf keys[5] = {
        ColorRGBAf(1.0f, 0.95f, 0.6f, 1.0f),
        ColorRGBAf(1.0f, 0.8f, 0.3f, 0.9f),
        ColorRGBAf(1.0f, 0.55f, 0.15f, 0.7f),
        ColorRGBAf(0.9f, 0.3f, 0.05f, 0.4f),
        ColorRGBAf(0.7f, 0.15f, 0.0f, 0.0f),
    };
    animator.SetColorAnimation(keys);

    SetUpDotSheetBillboards(renderer);
}

void SetUpFountainCollider(WorldParticleCollider& collider)
{
    // Drops keep half their speed off the pitch and a bounce costs them a tenth of a second.
    collider.SetBounceFactor(0.5f);
    collider.SetCollisionEnergyLoss(0.1f);
    collider.SetMinKillVelocity(0.2f);
    collider.SetSendCollisionMessage(true);
}

void SetUpWavingLine(LineRenderer& line)
{
    // Local points, set by its script every frame, thin and from gold to violet.
    line.SetUseWorldSpace(false);
    line.SetWidth(0.04f, 0.04f);
    line.SetColors(ColorRGBA32(255, 210, 60, 255), ColorRGBA32(170, 80, 255, 255));
}

