/*
 * Builds the procedural art and materials for the sky, lens flare, halo and projected shadow. The
 * texture makers share one path: they hand a per-texel function to a common painter, which
 * allocates a square RGBA32 texture, calls the function for each texel and clamps the edges.
 * Shaders are parsed from the two texts here, and the materials then bind textures by property
 * names that must match those texts. Inputs come first: a shader and its textures before their
 * material, the grid before the flare. Nothing is kept between calls, so each call makes new
 * objects for the caller to store.
 */
#include "Tools/DataBuilder/ShowcaseSky.h"

#include "Runtime/Camera/Flare.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cmath>
#include <functional>

// The passes are unlit and write no depth, so geometry drawn after the Background queue covers the
// sky whatever its distance. Cull Off lets the faces show whichever way they are wound.
const char* const kShowcaseSkyShaderText =
    "Shader \"Showcase/Sky\" {\n"
    " Properties {\n"
    "  _Face0Tex (\"Front\", 2D) = \"white\" {}\n"
    "  _Face1Tex (\"Back\", 2D) = \"white\" {}\n"
    "  _Face2Tex (\"Left\", 2D) = \"white\" {}\n"
    "  _Face3Tex (\"Right\", 2D) = \"white\" {}\n"
    "  _Face4Tex (\"Up\", 2D) = \"white\" {}\n"
    "  _Face5Tex (\"Down\", 2D) = \"white\" {}\n"
    " }\n"
    " SubShader {\n"
    "  Tags { \"Queue\"=\"Background\" }\n"
    "  Cull Off ZWrite Off Fog { Mode Off } Lighting Off\n"
    "  Pass { SetTexture [_Face0Tex] { combine texture } }\n"
    "  Pass { SetTexture [_Face1Tex] { combine texture } }\n"
    "  Pass { SetTexture [_Face2Tex] { combine texture } }\n"
    "  Pass { SetTexture [_Face3Tex] { combine texture } }\n"
    "  Pass { SetTexture [_Face4Tex] { combine texture } }\n"
    "  Pass { SetTexture [_Face5Tex] { combine texture } }\n"
    " }\n"
    "}\n";

// Blend DstColor Zero gives the colour already on screen times the texture: white changes nothing,
// 0.15 leaves 15 percent. The negative Offset pulls the redrawn surface slightly nearer, so it
// does not fight in depth with the same surface drawn before.
const char* const kShowcaseShadowShaderText =
    "Shader \"Showcase/Round Shadow\" {\n"
    " Properties {\n"
    "  _ShadowTex (\"Shadow\", 2D) = \"white\" { TexGen ObjectLinear }\n"
    " }\n"
    " SubShader {\n"
    "  Tags { \"Queue\"=\"Transparent\" }\n"
    "  Pass {\n"
    "   ZWrite Off Fog { Mode Off } Lighting Off ColorMask RGB Blend DstColor Zero Offset -1, -1\n"
    "   SetTexture [_ShadowTex] { combine texture Matrix [_Projector] }\n"
    "  }\n"
    " }\n"
    "}\n";

namespace
{
const int kSkyFaceSize = 16;
// Gives each of the four cells 32 x 32 texels. The outermost texel centres of a cell then lie at
// 0.96875 from its middle and the next at 0.90625, so the 0.95 rim test blanks exactly one texel
// on each side; another size changes that.
const int kGridSize = 64;
const int kFalloffSize = 32;
const int kShadowSize = 64;

// The function gets texel centres, never 0 or 1 exactly: at size 16, u runs from 0.03125 to
// 0.96875. It must fill all four bytes at the pointer it is given.
Texture2D* NewClampedTexture(const char* name, int size, const std::function<void(float u, float v, UInt8* texel)>& texel)
{
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
    texture->Reset();
    texture->SetName(name);
    if (!texture->InitTexture(size, size, kTexFormatRGBA32, false, 1))
        return texture;
    UInt8* pixels = texture->GetRawImageData();
    // Rows run bottom up: v grows with y.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            texel((float(x) + 0.5f) / float(size), (float(y) + 0.5f) / float(size), pixels + size_t(y * size + x) * 4);
    texture->SetFilterMode(kTexFilterBilinear);
    texture->SetWrapMode(kTexWrapClamp);
    return texture;
}

UInt8 ToByte(float value)
{
    // Clamping comes before the conversion, since a value beyond 0 to 1 would not fit the byte.
    // Halves round up: 0.5 becomes 127.5, stored as 128.
    return UInt8(std::lround(255.0f * std::min(1.0f, std::max(0.0f, value))));
}

void Write(UInt8* texel, float r, float g, float b, float a)
{
    texel[0] = ToByte(r);
    texel[1] = ToByte(g);
    texel[2] = ToByte(b);
    texel[3] = ToByte(a);
}

float Mix(float a, float b, float t)
{
    return a + (b - a) * t;
}
}

Shader* NewShowcaseShader(const char* text, const char* name)
{
    Shader* shader = static_cast<Shader*>(Object::Produce(ClassID(Shader)));
    shader->Reset();
    shader->SetName(name);
    if (!shader->SetScript(text))
    {
        ErrorString(Format("The shader '%s' does not parse", name));
        // The null result leaves the caller nothing to free, so the rejected shader is destroyed
        // here.
        DestroyObject(shader);
        return nullptr;
    }
    return shader;
}

Texture2D* NewSkyFaceTexture(int face)
{
    const std::string name = Format("Sky Face %d", face);
    // The horizontal coordinate is ignored and the four sides share one gradient, so they meet
    // without a seam at the vertical edges.
    return NewClampedTexture(name.c_str(), kSkyFaceSize, [face](float, float v, UInt8* texel) {
        if (face == 4)
            Write(texel, 0.16f, 0.30f, 0.62f, 1.0f);
        else if (face == 5)
            Write(texel, 0.22f, 0.24f, 0.20f, 1.0f);
        else if (v < 0.5f)
            Write(texel, Mix(0.30f, 0.78f, v * 2.0f), Mix(0.32f, 0.82f, v * 2.0f), Mix(0.30f, 0.86f, v * 2.0f), 1.0f);
        else
        {
            // Runs from 0 at the horizon to 1 at the top, where the gradient reaches face 4's flat
            // colour. The top row has v = 0.96875, so t = 0.9375 and red is about 0.19 against
            // 0.16 above.
            const float t = (v - 0.5f) * 2.0f;
            Write(texel, Mix(0.70f, 0.16f, t), Mix(0.82f, 0.30f, t), Mix(0.95f, 0.62f, t), 1.0f);
        }
    });
}

Halvo::Material* NewSkyMaterial(Shader& shader, Texture2D* const faces[6])
{
    Halvo::Material* material = Halvo::Material::CreateMaterial(shader, 0);
    material->SetName("Sky");
    for (int face = 0; face < 6; ++face)
        material->SetTexture(Varnix::FastPropertyName(Format("_Face%dTex", face).c_str()), faces[face]);
    return material;
}

Texture2D* NewFlareGridTexture()
{
    return NewClampedTexture("Flare Grid", kGridSize, [](float u, float v, UInt8* texel) {
        // Layout coordinates run top down: image 0 is the upper left cell.
        const float y = 1.0f - v;
        const int column = u < 0.5f ? 0 : 1;
        const int row = y < 0.5f ? 0 : 1;
        // Maps the cell to -1 to 1 about its own middle: in column 1, u = 0.5 gives -1 and u =
        // 0.75 gives 0.
        const float dx = (u - 0.25f - 0.5f * float(column)) * 4.0f;
        const float dy = (y - 0.25f - 0.5f * float(row)) * 4.0f;
        const float r = std::sqrt(dx * dx + dy * dy);
        float value = 0.0f;
        switch (row * 2 + column)
        {
        case 0:
            value = std::pow(std::max(0.0f, 1.0f - r), 2.0f);
            break;
        case 1:
            // Brightest at radius 0.7 and gone 0.125 to either side, so the ring spans 0.575 to
            // 0.825.
            value = std::max(0.0f, 1.0f - std::fabs(r - 0.7f) * 8.0f);
            break;
        case 2:
            // Zero from radius 0.4 outwards. The clamp must stay inside the power, as a negative
            // base with exponent 1.5 gives NaN.
            value = std::pow(std::max(0.0f, 1.0f - r * 2.5f), 1.5f);
            break;
        default:
        {
            // A hexagon: the largest of three projections against its inner radius.
            const float a = std::fabs(dx), b = std::fabs(0.5f * dx + 0.866f * dy), c = std::fabs(0.5f * dx - 0.866f * dy);
            // Peaks at 0.8 in the middle and reaches zero where the largest projection is 0.8;
            // halfway, at 0.4, it is 0.4.
            value = std::max(0.0f, 1.0f - std::max(a, std::max(b, c)) / 0.8f) * 0.8f;
            break;
        }
        }
        // Each cell keeps a transparent rim, so neighbours never bleed into one another.
        if (std::fabs(dx) > 0.95f || std::fabs(dy) > 0.95f)
            value = 0.0f;
        Write(texel, value, value, value, value);
    });
}

Flare* NewShowcaseFlare(Texture2D& grid)
{
    Flare* flare = static_cast<Flare*>(Object::Produce(ClassID(Flare)));
    flare->Reset();
    flare->SetName("Showcase Flare");
    flare->SetTexture(&grid);
    flare->SetTextureLayout(3);
    flare->SetUseFog(false);
    // Image numbers follow the grid's cells, row * 2 + column, so 1 is the ring, used twice in
    // different sizes and colours.
    const struct
    {
        UInt32 image;
        float position, size;
        ColorRGBAf color;
    } elements[] = {
        {0, 0.0f, 14.0f, ColorRGBAf(1.0f, 0.95f, 0.8f, 1.0f)},
        {1, 0.35f, 6.0f, ColorRGBAf(0.3f, 0.5f, 0.9f, 1.0f)},
        {2, 0.7f, 3.0f, ColorRGBAf(0.9f, 0.5f, 0.3f, 1.0f)},
        {3, 1.3f, 5.0f, ColorRGBAf(0.4f, 0.8f, 0.4f, 1.0f)},
        {1, 1.8f, 9.0f, ColorRGBAf(0.5f, 0.35f, 0.8f, 1.0f)},
    };
    std::vector<Flare::FlareElement> list;
    for (const auto& e : elements)
    {
        Flare::FlareElement element;
        element.m_ImageIndex = e.image;
        element.m_Position = e.position;
        element.m_Size = e.size;
        element.m_Color = e.color;
        element.m_UseLightColor = false;
        element.m_Zoom = true;
        list.push_back(element);
    }
    flare->SetElements(list);
    return flare;
}

Texture2D* NewHaloFalloffTexture()
{
    return NewClampedTexture("Halo Falloff", kFalloffSize, [](float u, float v, UInt8* texel) {
        const float dx = (u - 0.5f) * 2.0f, dy = (v - 0.5f) * 2.0f;
        const float falloff = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
        // Squaring softens the outer part: halfway out, alpha is 0.25 rather than 0.5. The corners
        // lie beyond radius 1 and are clamped to zero.
        Write(texel, 1.0f, 1.0f, 1.0f, falloff * falloff);
    });
}

Texture2D* NewRoundShadowTexture()
{
    return NewClampedTexture("Round Shadow", kShadowSize, [](float u, float v, UInt8* texel) {
        const float dx = (u - 0.5f) * 2.0f, dy = (v - 0.5f) * 2.0f;
        const float r = std::sqrt(dx * dx + dy * dy);
        // Dark out to 0.7 of the radius: the ball hides the middle from the camera, which sees the
        // ground at a slant, so only a wide disc shows on the lit pitch. White from 0.95 out, so
        // the clamped border is white.
        const float shade = std::min(1.0f, 0.15f + 0.85f * std::max(0.0f, r - 0.7f) / 0.25f);
        // Halfway up the slope, at radius 0.825, shade is 0.575. The border texels' centres lie at
        // least 0.984 out, so all of them are white.
        Write(texel, shade, shade, shade, 1.0f);
    });
}

Halvo::Material* NewRoundShadowMaterial(Shader& shader, Texture2D& shadow)
{
    Halvo::Material* material = Halvo::Material::CreateMaterial(shader, 0);
    material->SetName("Round Shadow");
    // The name must match the property in the shadow shader's text, whose default is white and
    // would darken nothing.
    material->SetTexture(Varnix::FastPropertyName("_ShadowTex"), &shadow);
    return material;
}
