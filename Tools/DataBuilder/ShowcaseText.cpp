#include "Tools/DataBuilder/GameScenes.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/GUIText.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Tools/AssetWriter/DataFolderBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// "Showcase Badge": a 32 x 32 round-cornered gold frame whose 4-pixel rim the GUI texture keeps
// unstretched, round a deep blue field with a white ball in it.
Texture2D* NewShowcaseBadgeTexture()
{
    const int size = kShowcaseBadgeSize;
    Texture2D* texture = NewNamed<Texture2D>("Showcase Badge");
    texture->GetSettings().m_WrapMode = kTexWrapClamp;
    texture->InitTexture(size, size, kTexFormatRGBA32, false, 1);
    UInt8* texels = texture->GetRawImageData();
    const float centre = float(size) / 2.0f;
    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            // Distance inside the rounded square's edge: corners are quarter circles of the rim's
            // width, so they fit within the unstretched border.
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            const float r = float(kShowcaseBadgeBorder);
            const float dx = std::max(r - px, px - (float(size) - r)), dy = std::max(r - py, py - (float(size) - r));
            const float outside = dx > 0.0f && dy > 0.0f ? std::sqrt(dx * dx + dy * dy) - r : std::max(dx, dy) - r;
            UInt8* texel = texels + (y * size + x) * 4;
            const bool rim = x < kShowcaseBadgeBorder || x >= size - kShowcaseBadgeBorder || y < kShowcaseBadgeBorder
                || y >= size - kShowcaseBadgeBorder;
            const float ball = std::hypot(px - centre, py - centre);
            UInt8 colour[4] = {30, 50, 140, 255};
            if (rim)
                colour[0] = 235, colour[1] = 185, colour[2] = 40;
            else if (ball < 7.5f)
                colour[0] = colour[1] = colour[2] = 250;
            // The rounded corners fade out over one pixel.
            colour[3] = UInt8(255.0f * std::min(1.0f, std::max(0.0f, 0.5f - outside)));
            std::memcpy(texel, colour, 4);
        }
    }
    return texture;
}
}

void AddShowcaseTextAndGUI(SampleSceneAssets& assets, int level)
{
    DataFolderBuilder& builder = assets.builder;
    // A caption at the top left in the built-in font at its own pixel size: the GUI text falls
    // back to the font and its material by itself.
    Halvo::GameObject& caption = NewObjectAt("Showcase Caption", Vector3f(0.0f, 1.0f, 0.0f), "GUIText");
    GUIText* title = caption.QueryComponent<GUIText>();
    title->SetText(kShowcaseCaption);
    title->SetPixelOffset(Vector2f(8.0f, -8.0f));
    builder.AddSceneObject(level, caption);

    // The badge at the bottom right, its rim kept at 4 pixels as it is drawn larger.
    Texture2D* badgePicture = NewShowcaseBadgeTexture();
    builder.AddSceneObject(level, *badgePicture);
    Halvo::GameObject& badge = NewObjectAt("Showcase Badge", Vector3f(1.0f, 0.0f, 0.0f), "GUITexture");
    badge.QueryComponent<Transform>()->SetLocalScale(Vector3f(0.0f, 0.0f, 1.0f));
    GUITexture* picture = badge.QueryComponent<GUITexture>();
    picture->SetTexture(badgePicture);
    picture->SetPixelInset(kShowcaseBadgeInset);
    picture->SetLeftBorder(kShowcaseBadgeBorder);
    picture->SetRightBorder(kShowcaseBadgeBorder);
    picture->SetTopBorder(kShowcaseBadgeBorder);
    picture->SetBottomBorder(kShowcaseBadgeBorder);
    builder.AddSceneObject(level, badge);

    // "HALVO" standing on the pitch behind the crate, in the built-in font's glyphs through a gold
    // material of the font's own shader.
    Halvo::GameObject& sign = NewObjectAt("Showcase Sign", kShowcaseSignPosition, "MeshRenderer");
    Halvo::Material* gold = nullptr;
    if (assets.builtinFont != nullptr)
    {
        Halvo::Material* fontMaterial = assets.builtinFont->GetMaterial();
        if (fontMaterial != nullptr && fontMaterial->GetShader() != nullptr)
        {
            gold = Halvo::Material::CreateMaterial(*fontMaterial->GetShader(), 0);
            gold->SetName("Showcase Sign");
            gold->SetTexture(Varnix::FastPropertyName("_MainTex"), assets.builtinFont->GetTexture());
            gold->SetColor(Varnix::FastPropertyName("_Color"), ColorRGBAf(1.0f, 0.8f, 0.2f, 1.0f));
            builder.AddSceneObject(level, *gold);
        }
    }
    MeshRenderer* renderer = sign.QueryComponent<MeshRenderer>();
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Halvo::Material>(gold), 0);
    // Given its font before it joins the game object, the text is laid out in the baked glyphs
    // rather than looked for among built-in resources not yet written.
    TextMesh* text = static_cast<TextMesh*>(Object::Produce(ClassID(TextMesh)));
    text->Reset();
    text->SetFont(assets.builtinFont);
    sign.AddComponent(text);
    text->SetAnchor(7);
    text->SetAlignment(1);
    text->SetCharacterSize(kShowcaseSignCharacterSize);
    text->SetText(kShowcaseSign);
    // The mesh is made again when the level loads: the renderer stores no reference to it.
    renderer->SetSharedMesh(PPtr<Mesh>());
    builder.AddSceneObject(level, sign);
}
