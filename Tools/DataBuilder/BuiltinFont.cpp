/*
 * Bakes a font file into an atlas and builds the texture, font, shader and material that draw it,
 * then adds the four to the data folder's built-in resources. The objects are linked first: the
 * font holds the texture and the material, and the material holds the shader and the texture. Both
 * failure paths return before the first resource is added, so the builder gets all four or none.
 */
#include "Tools/DataBuilder/BuiltinFont.h"

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/AssetWriter/DataFolderBuilder.h"
#include "Tools/DataBuilder/FontBaker.h"

#include <cstring>

// The atlas has alpha only, so the colour comes from the primary alone and just the alphas are
// multiplied: a text alpha of 0.5 over a coverage of 0.5 blends at 0.25.
const char* const kFontShaderSource =
    "Shader \"Font\" {\n"
    " Properties {\n"
    "  _MainTex (\"Glyphs\", 2D) = \"white\" {}\n"
    "  _Color (\"Text Colour\", Color) = (1,1,1,1)\n"
    " }\n"
    " SubShader {\n"
    "  Tags { \"Queue\"=\"Transparent\" \"IgnoreProjector\"=\"True\" \"RenderType\"=\"Transparent\" }\n"
    "  Lighting Off Cull Off ZWrite Off Fog { Mode Off }\n"
    "  Blend SrcAlpha OneMinusSrcAlpha\n"
    "  Pass {\n"
    "   Color [_Color]\n"
    "   SetTexture [_MainTex] { combine primary, primary * texture }\n"
    "  }\n"
    " }\n"
    "}\n";

namespace
{
const char* const kResourceName = "Arial Rounded Bold.ttf";

Texture2D* NewGlyphTexture(const BakedFont& baked)
{
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
    texture->Reset();
    texture->SetName(kResourceName);
    // Glyphs are drawn at their pixel size: no mip maps, and no wrapping into the next glyph.
    texture->GetSettings().m_WrapMode = kTexWrapClamp;
    // One byte per pixel and a single level let the atlas be copied in one block: 256 by 128
    // pixels take 32768 bytes.
    if (texture->InitTexture(baked.atlasWidth, baked.atlasHeight, kTexFormatAlpha8, false, 1))
        std::memcpy(texture->GetRawImageData(), baked.atlas.data(), baked.atlas.size());
    return texture;
}
}

bool AddBuiltinFont(DataFolderBuilder& builder, const std::string& fontFile, std::string& error, Font** made)
{
    BakedFont baked;
    if (!BakeFont(fontFile, kBuiltinFontPixelSize, baked, error))
        return false;

    Texture2D* texture = NewGlyphTexture(baked);
    Font* font = NewBakedFont(baked, kResourceName);
    font->SetTexture(texture);

    Shader* shader = static_cast<Shader*>(Object::Produce(ClassID(Shader)));
    shader->Reset();
    shader->SetName("Font.shader");
    // Parsed here so that the material gets the declared slots its values are stored in.
    if (!shader->SetScript(kFontShaderSource))
    {
        error = "the built-in font shader does not parse";
        return false;
    }

    // The material draws the glyphs through the font shader with the atlas as its "_MainTex".
    Halvo::Material* material = Halvo::Material::CreateMaterial(*shader, 0);
    material->SetName(kResourceName);
    material->SetTexture(Varnix::FastPropertyName("_MainTex"), texture);
    font->SetMaterial(material);

    builder.AddBuiltinResource(*material, kBuiltinFontMaterialFileID);
    builder.AddBuiltinResource(*shader, kBuiltinFontShaderFileID);
    builder.AddBuiltinResource(*font, kBuiltinFontFileID);
    builder.AddBuiltinResource(*texture, kBuiltinFontTextureFileID);
    // Written only on success, and it is the registered font itself, not a copy.
    if (made != nullptr)
        *made = font;
    return true;
}
