#pragma once
// The showcase's fountain: an ellipsoid emitter shooting drops upward in world space with some
// random velocity, an animator that pulls them down, damps them, grows them and fades their colour
// out, and a billboard renderer that draws them through an additive particle shader on a 2 x 2
// sheet of soft dots. The data builder stores it beside the crate; the particle tests and the
// particle fuzz program's seeds start from the same settings.
#include "Runtime/Utilities/Vector3.h"

class EllipsoidParticleEmitter;
class ParticleAnimator;
class ParticleRenderer;
class Shader;
class Texture2D;
namespace Halvo
{
class Material;
}

// "Particles/Additive": the texture times the vertex colour, added to what is drawn by its alpha,
// unlit, culling nothing and writing no depth, in the transparent queue; null (logged) when its
// text does not parse.
Shader* NewAdditiveParticleShader();
// "Particles/Alpha Blended": the same, laid over what is drawn by its alpha instead, which keeps
// the colours of the showcase's streaks (ShowcaseEffects.h) over light ground.
Shader* NewAlphaBlendedParticleShader();

// "Soft Dot Sheet": 64 x 64 RGBA32 without mip maps, four 32 x 32 frames of a white dot whose
// alpha falls off from its centre, smaller frame by frame (frame 0, the largest, at the top left).
Texture2D* NewSoftDotSheetTexture();

// "Fountain": the shader showing the sheet; the caller stores it.
Halvo::Material* NewFountainMaterial(Shader& shader, Texture2D& sheet);

// Billboards that play the 2 x 2 sheet of dots once over a particle's life.
void SetUpDotSheetBillboards(ParticleRenderer& renderer);

// The fountain's settings on components that already exist.
void SetUpFountain(EllipsoidParticleEmitter& emitter, ParticleAnimator& animator, ParticleRenderer& renderer);
