#pragma once
// The showcase's moving effects beside the fountain: the ball's trail and the sparks it sheds
// from its own sphere while it falls, the fountain's drops bouncing on the pitch and counted by
// "DropCounter", and a line waved above the pitch by "WavingLine". The data builder stores them;
// the particle tests and the particle fuzz program start from the same settings.
class MeshParticleEmitter;
class ParticleAnimator;
class ParticleRenderer;
class TrailRenderer;
class WorldParticleCollider;
class LineRenderer;
class Shader;
namespace Halvo
{
class Material;
}

// "Streak": the alpha-blended particle shader over its white default texture, so that strips show
// their vertex colours alone, over the light squares of the pitch and the sky as over the dark
// ones.
Halvo::Material* NewStreakMaterial(Shader& blended);

// The settings of the ball's trail, its sparks, the fountain's collider and the waving line, on
// components that already exist.
void SetUpBallTrail(TrailRenderer& trail);
void SetUpBallSparks(MeshParticleEmitter& emitter, ParticleAnimator& animator, ParticleRenderer& renderer);
void SetUpFountainCollider(WorldParticleCollider& collider);
void SetUpWavingLine(LineRenderer& line);
