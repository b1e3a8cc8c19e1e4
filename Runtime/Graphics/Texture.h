#pragma once
// The base of every texture: its sampling settings, the scale and texel size of its device form,
// the texture environments that bind it, and the two settings every texture shares (anisotropic
// mode and master texture limit). A texture's device name is its instance identifier.
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/Utilities/LinkedList.h"

class ImageReference;
namespace Varnix
{
class TexEnv;
}

// Anisotropic mode: 0 off, 1 per texture, 2 forced on.
extern int gAnisoSetting;
// The master texture limit: the number of largest mip levels skipped at upload.
extern int gTextureBaseLevel;

class Texture;
// What a texture pushes into an environment that binds it when its mip bias or its UV scale
// changes. The shader language's environments install it; by default nothing is pushed.
struct TexEnvNotifyHooks
{
    void (*mipBiasChanged)(Varnix::TexEnv& environment, const Texture& texture);
    void (*uvScaleChanged)(Varnix::TexEnv& environment, const Texture& texture);
};
// Null puts the default back.
void SetTexEnvNotifyHooks(const TexEnvNotifyHooks* hooks);

class Texture : public NamedObject
{
    REGISTER_DERIVED_CLASS(Texture, NamedObject)
public:
    typedef ListNode_<Varnix::TexEnv> TexEnvUserNode;

    explicit Texture(ObjectCreationMode mode);
    ~Texture() override;

    virtual TextureDimension GetDimension() const = 0;
    // Fills dst with image imageIndex scaled to dst's size.
    virtual bool ExtractImage(ImageReference* dst, int imageIndex = 0) const = 0;
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    virtual unsigned GetUnscaledGLTextureName() const { return GetGLTextureName(); }
    virtual int GetGLWidth() const { return GetDataWidth(); }
    virtual int GetGLHeight() const { return GetDataHeight(); }
    virtual void ApplySettings();
    virtual bool HasMipMap() const { return false; }
    // Deletes the device textures and uploads them again.
    virtual void Reload() = 0;

    unsigned GetGLTextureName() const { return unsigned(GetInstanceID()); }

    const TextureSettings& GetSettings() const { return m_TextureSettings; }
    TextureSettings& GetSettings() { return m_TextureSettings; }
    // Each stores the value, applies the settings and marks the texture dirty when the value
    // changes; a mip bias is applied even when it is the same.
    void SetFilterMode(int mode);
    void SetWrapMode(int mode);
    void SetAnisoLevel(int level);
    void SetMipMapBias(float bias);

    float GetUVScaleX() const { return m_UVScaleX; }
    float GetUVScaleY() const { return m_UVScaleY; }
    float GetTexelSizeX() const { return m_TexelSizeX; }
    float GetTexelSizeY() const { return m_TexelSizeY; }

    // The environments binding this texture link their nodes here and unlink them themselves.
    List<Varnix::TexEnv>& GetTexEnvUsers() { return m_TexEnvUsers; }
    // Pushes the mip bias, or the UV scale, into every environment of the user list.
    void NotifyMipBiasChanged();
    void NotifyUVScaleChanged();

    // 0 turns anisotropic filtering off, 2 forces it on, anything else leaves it to each
    // texture; every live texture applies its settings again.
    static void SetAnisoLimit(int mode);
    static int GetAnisoLimit() { return gAnisoSetting; }
    // Skips that many of the largest mip levels at upload (a negative limit counts as 0); every
    // live texture is uploaded again.
    static void SetMasterTextureLimit(int limit);
    static int GetMasterTextureLimit() { return gTextureBaseLevel; }

protected:
    TextureSettings m_TextureSettings;
    float m_UVScaleX;
    float m_UVScaleY;
    float m_TexelSizeX;
    float m_TexelSizeY;

private:
    List<Varnix::TexEnv> m_TexEnvUsers;
};
