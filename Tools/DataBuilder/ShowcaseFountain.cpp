/*
 * Makes what a particle fountain is drawn with and sets up its components. Both shaders come from
 * one shared text that differs in name, blending and fog; either can be joined with the dot sheet
 * in a material. SetUpFountain only changes settings on components that already exist, and putting
 * the material on the renderer is left to the caller. The sheet's layout of two by two frames is
 * known both to the code that paints it and to SetUpDotSheetBillboards, so the two must change
 * together.
 */
#include "Tools/DataBuilder/ShowcaseFountain.h"

#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
const int kSheetSize = 64;
// Two frames fit each way in the 64-pixel sheet, which makes the four that kDotRadius has radii
// for.
const int kFrameSize = 32;
// Radii of the four dots in pixels, as the drops shrink with age.
const float kDotRadius[4] = {15.0f, 12.0f, 9.0f, 6.0f};

// The texture times the vertex colour, unlit, culling nothing and writing no depth, in the
// transparent queue, blended and fogged as given.
Shader* NewParticleShader(const char* name, const char* blend, const char* fog)
{
    // The three arguments fill the placeholders in order. The fog text follows "ZWrite Off"
    // directly, so a non-empty one must begin with its own space.
    const std::string text = Format("Shader \"%s\" {\n"
                                    "Properties {\n"
                                    "  _MainTex (\"Particle Texture\", 2D) = \"white\" {}\n"
                                    "}\n"
                                    "SubShader {\n"
                                    "  Tags { \"Queue\" = \"Transparent\" }\n"
                                    "  Pass {\n"
                                    "    %s\n"
                                    "    Cull Off Lighting Off ZWrite Off%s\n"
                                    "    BindChannels { Bind \"Vertex\", vertex Bind \"Color\", color Bind \"TexCoord\", texcoord }\n"
                                    "    SetTexture [_MainTex] { combine texture * primary }\n"
                                    "  }\n"
                                    "}\n"
                                    "}\n",
        name, blend, fog);
    Shader* shader = static_cast<Shader*>(Object::Produce(ClassID(Shader)));
    shader->Reset();
    shader->SetName(name);
    // A text that does not parse is logged and its shader destroyed. The null passes through both
    // public functions, so a caller must test for it before making a material, which takes a
    // reference.
    if (!shader->SetScript(text))
    {
        ErrorString(Format("The particle shader '%s' does not parse", name));
        DestroyObject(shader);
        return nullptr;
    }
    return shader;
}
}

// The source times its alpha is added to the picture, so overlapping particles brighten: a value
// of 0.5 at alpha 0.5 adds 0.25.
Shader* NewAdditiveParticleShader()
{
    // Fog would add its colour too.
    return NewParticleShader("Particles/Additive", "Blend SrcAlpha One", " Fog { Mode Off }");
}

Shader* NewAlphaBlendedParticleShader()
{
    // The two weights sum to one, so a particle covers instead of adding: white at alpha 0.25 over
    // 0.4 gives 0.25 + 0.75 * 0.4 = 0.55. The empty fog text leaves the pass with its default fog.
    return NewParticleShader("Particles/Alpha Blended", "Blend SrcAlpha OneMinusSrcAlpha", "");
}

Texture2D* NewSoftDotSheetTexture()
{
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
    texture->Reset();
    texture->SetName("Soft Dot Sheet");
    // No mip chain is asked for, so one level is painted and no smaller level can average the four
    // frames together.
    if (!texture->InitTexture(kSheetSize, kSheetSize, kTexFormatRGBA32, false, 1))
        return texture;
    UInt8* pixels = texture->GetRawImageData();
    for (int y = 0; y < kSheetSize; ++y)
    {
        for (int x = 0; x < kSheetSize; ++x)
        {
            // Rows run bottom up: frames 0 and 1 fill the top half.
            const int column = x / kFrameSize;
            const int row = 1 - y / kFrameSize;
            // Pixel (40, 10) is in column 1 and row 1, so it belongs to frame 3, the smallest dot.
            const float radius = kDotRadius[row * 2 + column];
            // The half moves to the pixel's centre, which keeps the dot symmetric: columns 15 and
            // 16 lie at -0.5 and +0.5 from the middle.
            const float dx = float(x % kFrameSize) + 0.5f - float(kFrameSize) / 2.0f;
            const float dy = float(y % kFrameSize) + 0.5f - float(kFrameSize) / 2.0f;
            // The clamp matters because the value is squared below: a negative one outside the
            // radius would come out positive and draw a halo. Even the largest radius, 15, stays
            // inside the frame's half-width of 16, so the outermost pixels are transparent and
            // filtering does not bleed between frames.
            const float falloff = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy) / radius);
            UInt8* texel = pixels + size_t(y * kSheetSize + x) * 4;
            // White even where alpha is zero, so filtering brings in no dark fringe and the vertex
            // colour alone tints the dot.
            texel[0] = texel[1] = texel[2] = 255;
            // Squaring softens the edge: halfway out the falloff is 0.5 and the alpha 255 * 0.25,
            // rounded to 64.
            texel[3] = UInt8(std::lround(255.0f * falloff * falloff));
        }
    }
    texture->SetFilterMode(kTexFilterBilinear);
    texture->SetWrapMode(kTexWrapClamp);
    return texture;
}

Halvo::Material* NewFountainMaterial(Shader& shader, Texture2D& sheet)
{
    Halvo::Material* material = Halvo::Material::CreateMaterial(shader, 0);
    material->SetName("Fountain");
    // The name must match the property that the particle shader's text declares.
    material->SetTexture(Varnix::FastPropertyName("_MainTex"), &sheet);
    return material;
}

void SetUpFountain(EllipsoidParticleEmitter& emitter, ParticleAnimator& animator, ParticleRenderer& renderer)
{
    emitter.SetUseWorldSpace(true);
    emitter.SetEllipsoid(Vector3f(0.08f, 0.02f, 0.08f));
    emitter.SetMinEmission(60.0f);
    // Together with the lifetimes below this bounds the steady number of living particles, from
    // about 60 * 1.2 = 72 to 80 * 1.6 = 128.
    emitter.SetMaxEmission(80.0f);
    emitter.SetMinEnergy(1.2f);
    emitter.SetMaxEnergy(1.6f);
    emitter.SetMinSize(0.2f);
    emitter.SetMaxSize(0.35f);
    emitter.SetWorldVelocity(Vector3f(0.0f, 4.2f, 0.0f));
    emitter.SetRndVelocity(Vector3f(0.6f, 0.5f, 0.6f));
    emitter.SetEmitterVelocityScale(0.0f);

    // Pulled down as by gravity, a little damped, growing, from a bright blue-white to nothing.
    animator.SetForce(Vector3f(0.0f, -5.0f, 0.0f));
    animator.SetDamping(0.8f);
    animator.SetSizeGrow(0.5f);
    const ColorRGBAf keys[5] = {
        ColorRGBAf(0.85f, 0.95f, 1.0f, 1.0f),
        ColorRGBAf(0.6f, 0.8f, 1.0f, 0.85f),
        ColorRGBAf(0.4f, 0.65f, 1.0f, 0.6f),
        ColorRGBAf(0.3f, 0.5f, 1.0f, 0.3f),
        ColorRGBAf(0.2f, 0.35f, 1.0f, 0.0f),
    };
    // The keys are spread evenly over a particle's life, and the last has zero alpha, so a drop
    // has faded out by the time it is removed.
    animator.SetColorAnimation(keys);

    SetUpDotSheetBillboards(renderer);
}

// Shared by the fountain and the ball's sparks, so a change here alters both.
void SetUpDotSheetBillboards(ParticleRenderer& renderer)
{
    // The four dots played once over a particle's life.
    renderer.SetRenderMode(ParticleRenderer::kBillboard);
    UVAnimation sheet;
    // The tile counts must equal kSheetSize / kFrameSize, or a frame would show parts of several
    // dots.
    sheet.xTile = 2;
    sheet.yTile = 2;
    sheet.cycles = 1.0f;
    renderer.SetUVAnimation(sheet);
    // Called after SetUVAnimation, because the frames are worked out from the tile counts just
    // set.
    renderer.GenerateUVFrames();
}
