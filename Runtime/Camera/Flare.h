#pragma once
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeTypes.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Vector3.h"

#include <vector>

class Texture;

// A lens flare asset: a texture of several images in a fixed layout, and the elements (textured
// quads) laid along the line from the light's place on screen through the screen centre.
class Flare : public NamedObject
{
    REGISTER_DERIVED_CLASS(Flare, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    struct FlareElement
    {
        UInt32 m_ImageIndex = 0;
        // 0 on the light, 1 at the screen centre, beyond 1 past it.
        float m_Position = 0.0f;
        float m_Size = 0.5f;
        ColorRGBAf m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 0.0f);
        bool m_UseLightColor = true;
        bool m_Rotate = false;
        bool m_Zoom = true;
        bool m_Fade = true;

        DECLARE_SERIALIZE(FlareElement)
    };
    // More elements than this would not fit one chunk of 16-bit vertex counts.
    enum
    {
        kMaxElements = 16383,
        kMaxTextureLayout = 4097,
    };

    explicit Flare(ObjectCreationMode mode);

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // An element that is no finite number refuses the whole flare.
    bool ChecksStoredArrayWhenAwoken(const std::string& array) const override { return array == "m_Elements"; }
    void CheckConsistency() override {}

    // The rectangle of an image in layout coordinates (u, 1 - v), first corner the smaller; an
    // index past the layout's images takes its last image.
    void GetUVCoords(UInt32 imageIndex, Vector2f& first, Vector2f& second) const;
    // Draws every element in one chunk for a light at the view-space position; the caller has
    // loaded the identity view, the camera's projection, the flare pass and the texture.
    void Render(const Vector3f& position, float intensity, const ColorRGBAf& lightColor);

    // False for stored data it cannot draw (a bad layout or element); such a flare draws nothing.
    bool IsDrawable() const { return m_Drawable; }
    Texture* GetTexture() const;
    void SetTexture(Texture* texture);
    int GetTextureLayout() const { return m_TextureLayout; }
    void SetTextureLayout(int layout);
    const std::vector<FlareElement>& GetElements() const { return m_Elements; }
    void SetElements(const std::vector<FlareElement>& elements);
    bool GetUseFog() const { return m_UseFog; }
    void SetUseFog(bool useFog) { m_UseFog = useFog; }

    // How many images a layout holds; 0 for a layout that is not one.
    static UInt32 GetImageCount(int layout);

private:
    // Empty when the flare is fit to draw, else why it is not.
    std::string FindFault() const;

    std::vector<FlareElement> m_Elements;
    PPtr<Texture> m_FlareTexture;
    int m_TextureLayout;
    bool m_UseFog;
    bool m_Drawable;
    // Half a texel of the texture, (-1, -1) until the next use works it out.
    mutable Vector2f m_HalfTexel;
};
