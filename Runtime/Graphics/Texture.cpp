/*
 * Holds a texture's sampling settings and applies them to the device under the texture's own name,
 * then pushes the mip bias to the environments linked in its user list. The two settings shared by
 * textures are changed here too: a new anisotropic mode makes live textures apply their settings
 * again, a new master limit makes them reload. Pushes go through an installable hook table, so
 * this code needs no knowledge of the environments themselves.
 */
#include "Runtime/Graphics/Texture.h"

#include "Runtime/Utilities/LayerHook.h"

#include <vector>

IMPLEMENT_ABSTRACT_CLASS(Texture)

int gAnisoSetting = 1;
int gTextureBaseLevel = 0;

namespace
{
void PushNothing(Varnix::TexEnv&, const Texture&)
{
}

const TexEnvNotifyHooks kPushNothing = {&PushNothing, &PushNothing};
LayerHook<TexEnvNotifyHooks> gTexEnvNotify(kPushNothing);

void NotifyUsers(List<Varnix::TexEnv>& users, void (*notify)(Varnix::TexEnv&, const Texture&), const Texture& texture)
{
    for (List<Varnix::TexEnv>::iterator i = users.begin(); i != users.end(); ++i)
    {
        if (i->GetData() != nullptr)
            notify(*i->GetData(), texture);
    }
}
}

Texture::Texture(ObjectCreationMode mode)
    : NamedObject(mode)
    , m_UVScaleX(1.0f)
    , m_UVScaleY(1.0f)
    , m_TexelSizeX(1.0f)
    , m_TexelSizeY(1.0f)
{
    m_TextureSettings.Reset();
}

Texture::~Texture()
{
    m_TexEnvUsers.clear();
}

void Texture::ApplySettings()
{
    m_TextureSettings.Apply(GetGLTextureName(), GetDimension(), HasMipMap(), false);
    NotifyMipBiasChanged();
}

void Texture::SetFilterMode(int mode)
{
    if (m_TextureSettings.m_FilterMode == mode)
        return;
    // The value is stored before ApplySettings runs, because that call reads it from
    // m_TextureSettings.
    m_TextureSettings.m_FilterMode = mode;
    ApplySettings();
    SetDirty();
}

void Texture::SetWrapMode(int mode)
{
    if (m_TextureSettings.m_WrapMode == mode)
        return;
    m_TextureSettings.m_WrapMode = mode;
    ApplySettings();
    SetDirty();
}

void Texture::SetAnisoLevel(int level)
{
    if (m_TextureSettings.m_Aniso == level)
        return;
    m_TextureSettings.m_Aniso = level;
    ApplySettings();
    SetDirty();
}

void Texture::SetMipMapBias(float bias)
{
    m_TextureSettings.m_MipBias = bias;
    ApplySettings();
    SetDirty();
}

void Texture::NotifyMipBiasChanged()
{
    NotifyUsers(m_TexEnvUsers, gTexEnvNotify->mipBiasChanged, *this);
}

void Texture::NotifyUVScaleChanged()
{
    NotifyUsers(m_TexEnvUsers, gTexEnvNotify->uvScaleChanged, *this);
}

void SetTexEnvNotifyHooks(const TexEnvNotifyHooks* hooks)
{
    gTexEnvNotify.Install(hooks);
}

void Texture::SetAnisoLimit(int mode)
{
    // The mode starts at 1, so a first call with 1 changes nothing. A value such as 5 is stored as
    // given but sets the same limits as 1.
    if (mode == gAnisoSetting)
        return;
    gAnisoSetting = mode;
    if (mode == 0)
        TextureSettings::SetAnisoLimits(1, 1);
    else if (mode == 2)
        TextureSettings::SetAnisoLimits(9, 16);
    else
        TextureSettings::SetAnisoLimits(1, 16);
    std::vector<Object*> textures;
    Object::FindObjectsOfType(ClassID(Texture), &textures);
    for (Object* texture : textures)
        static_cast<Texture*>(texture)->ApplySettings();
}

void Texture::SetMasterTextureLimit(int limit)
{
    if (limit < 0)
        limit = 0;
    // Compared after clamping, so -3 with a current limit of 0 reloads nothing.
    if (limit == gTextureBaseLevel)
        return;
    // Stored before the reloads, since Texture2D reads it while uploading.
    gTextureBaseLevel = limit;
    std::vector<int> ids;
    Object::FindAllDerivedObjects(ClassID(Texture), &ids);
    // Reloading a texture creates no objects, but look each one up again in case one went.
    for (int id : ids)
    {
        if (Object* texture = Object::IDToPointer(id))
            static_cast<Texture*>(texture)->Reload();
    }
}
