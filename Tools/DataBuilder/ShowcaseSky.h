#pragma once
// The showcase's effects around the scene, built in code: a six-sided sky of gradient faces, a lens
// flare over a 2 x 2 grid of flare images, the halo falloff and a round shadow a projector casts.
// The data builder stores them in the showcase; the effects' pixel tests draw the same ones.
class Flare;
class Shader;
class Texture2D;
namespace Halvo
{
class Material;
}

// "Showcase/Sky": six unlit passes, face i (+z, -z, +x, -x, +y, -y) showing "_Face<i>Tex".
extern const char* const kShowcaseSkyShaderText;
// "Showcase/Round Shadow": multiplies what lies under the projector by "_ShadowTex", its
// coordinates made from the object's position through "_Projector".
extern const char* const kShowcaseShadowShaderText;

// The shader parsed from the text under its name, or null (logged) when it does not parse.
Shader* NewShowcaseShader(const char* text, const char* name);

// "Sky Face <i>": 16 x 16 RGBA32, clamped: haze below the horizon, a blue that deepens upwards
// above it on the four sides, the deep blue above and a dim ground below.
Texture2D* NewSkyFaceTexture(int face);
// "Sky": the sky shader with the six faces.
Halvo::Material* NewSkyMaterial(Shader& shader, Texture2D* const faces[6]);

// "Flare Grid": 64 x 64 RGBA32, four flare images in layout 3's cells: a soft glow, a ring, a
// small hot dot and a soft hexagon.
Texture2D* NewFlareGridTexture();
// "Showcase Flare": five elements along the flare line over the grid, without fog.
Flare* NewShowcaseFlare(Texture2D& grid);

// "Halo Falloff": 32 x 32 RGBA32 white, its alpha falling off from the centre.
Texture2D* NewHaloFalloffTexture();

// "Round Shadow": 64 x 64 RGBA32, clamped: white with a dark disc in the middle, soft at its rim.
Texture2D* NewRoundShadowTexture();
// "Round Shadow": the shadow shader with the texture.
Halvo::Material* NewRoundShadowMaterial(Shader& shader, Texture2D& shadow);
