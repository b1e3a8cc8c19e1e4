/*
 * Keeps two sets of values for a material: the saved sheet, which is serialized, and a runtime
 * sheet, owned through m_Properties, that is installed for drawing. The runtime sheet takes the
 * shader's defaults overlaid with the saved values and is rebuilt on demand after loading or
 * clearing. SetPass installs it in the shader, then applies the pass and records it in the
 * s_Current variables. BuiltinMaterial recreates a material from shader text when needed, and
 * MaterialPropertyBlock packs values into a buffer and replays them onto a runtime sheet.
 */
#include "Runtime/Shaders/Material.h"

#include "External/varnix/Library/intshader.h"
#include "External/varnix/Library/properties.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LayerHook.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

IMPLEMENT_OBJECT_CLASS_FULL(Halvo::Material, Material, false, nullptr, nullptr)

namespace
{
const int kDefaultMaterialQueue = 2000;

// Checked by instance ID as the default shader is: tearing the world down destroys it.
Halvo::Material* gDefaultMaterial = nullptr;
int gDefaultMaterialID = 0;

// Head of each record in a MaterialPropertyBlock: eight bytes, followed directly by the value's
// floats.
struct BlockRecordHeader
{
    SInt32 name;
    SInt32 kind;
};

// A setter writes the stored value only where the material saves one (a name its shader declares
// or it was saved with); the runtime sheet takes every value.
template <class Map, class Write>
void WriteSavedMaterialValue(Halvo::Material& material, Map& saved, Varnix::FastPropertyName name, Write write)
{
    typename Map::iterator stored = saved.find(name);
    if (stored == saved.end())
        return;
    write(stored->second);
    material.SetDirty();
}
}

namespace Halvo
{
Material* s_CurrentMaterial = nullptr;
Shader* s_CurrentShader = nullptr;
int s_CurrentSubshaderIndex = 0;
int s_CurrentPassIndex = 0;

Material::Material(ObjectCreationMode mode)
    : NamedObject(mode)
    , m_Properties(nullptr)
    , m_CustomRenderQueue(kDefaultMaterialQueue)
    , m_Owner(0)
    , m_WantsVisibilityEvents(false)
    , m_ShaderUserNode(this)
{
}

namespace
{
void NothingToFlush(Material&)
{
}

void NothingToFilter()
{
}

const MaterialRenderingHooks kNoRendering = {&NothingToFlush, &NothingToFilter};
LayerHook<MaterialRenderingHooks> gRenderingHooks(kNoRendering);
}

void SetMaterialRenderingHooks(const MaterialRenderingHooks* hooks)
{
    gRenderingHooks.Install(hooks);
}

Material::~Material()
{
    // Called first, while the sheet and the link to the shader still exist, so the hook is handed
    // a complete material.
    gRenderingHooks->materialDestroyed(*this);
    if (s_CurrentMaterial == this)
        s_CurrentMaterial = nullptr;
    delete m_Properties;
    m_Properties = nullptr;
    LeaveShaderUsers();
}

template <class TransferFunction>
void Material::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Shader, "m_Shader", 2);
    // Older layouts stored their values differently: they start from the shader's defaults.
    if (transfer.IsCurrentVersion())
        TRANSFER(m_SavedProperties);
}

IMPLEMENT_OBJECT_SERIALIZE(Material)

Shader* Material::GetShaderOrNull() const
{
    return dynamic_instanceID_cast<Shader*>(m_Shader.GetInstanceID());
}

std::string Material::DescribeMissingReference(const std::string& field) const
{
    return field == "m_Shader" ? std::string("it draws with the default shader") : Super::DescribeMissingReference(field);
}

Shader* Material::GetShader() const
{
    Shader* shader = GetShaderOrNull();
    return shader != nullptr ? shader : Shader::GetDefault();
}

// Takes over the shader's queue only while the current one is zero or more; a negative queue is
// kept. A shader without a runtime form changes nothing.
void Material::RefreshRenderQueue(Shader& shader)
{
    if (m_CustomRenderQueue >= 0 && shader.GetRuntimeShader() != nullptr)
        m_CustomRenderQueue = shader.GetRuntimeShader()->GetQueue();
}

void Material::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Loaded values make the old sheet stale. It is only dropped here; GetProperties or
    // InstallSheet builds the next one on demand, which also registers the material with its
    // shader again.
    delete m_Properties;
    m_Properties = nullptr;
    LeaveShaderUsers();
    Shader* shader = GetShader();
    RefreshRenderQueue(*shader);
    m_WantsVisibilityEvents = shader->GetRuntimeShader() != nullptr && shader->GetRuntimeShader()->WantsVisibilityEvents();
}

void Material::Reset()
{
    Super::Reset();
    delete m_Properties;
    m_Properties = nullptr;
    LeaveShaderUsers();
    // The saved sheet is emptied first because AddProperties only fills in missing names and would
    // keep the old values.
    m_SavedProperties = HalvoPropertySheet();
    m_SavedProperties.AddProperties(GetShader()->GetDefaultProperties());
    BuildProperties();
}

void Material::BuildProperties()
{
    delete m_Properties;
    m_Properties = nullptr;
    Shader* shader = GetShader();
    RefreshRenderQueue(*shader);
    m_Properties = shader->MakeProperties();
    HalvoPropertySheet& defaults = shader->GetDefaultProperties();
    // Two separate calls, since joining them with || would skip the second once the first had
    // cleared something. Both run before values are assigned, so a texture of the wrong dimension
    // is not copied into the runtime sheet.
    const bool clearedDefaults = defaults.Validate(*m_Properties);
    const bool clearedOwn = m_SavedProperties.Validate(*m_Properties);
    if (clearedDefaults || clearedOwn)
    {
        DebugStringToFile("The material had textures of the wrong type assigned. Texture bindings cleared", 0,
            "Runtime/Shaders/Material", 156, kLogError, this);
    }
    defaults.AssignDefinedPropertiesTo(*m_Properties);
    m_SavedProperties.AssignDefinedPropertiesTo(*m_Properties);
    // Only the material's own shader lists it as a user; a material that falls back to the default
    // shader is not registered here.
    if (Shader* own = GetShaderOrNull())
        own->AddMaterialUser(*this, m_ShaderUserNode);
}

void Material::ClearProperties()
{
    delete m_Properties;
    m_Properties = nullptr;
    LeaveShaderUsers();
}

Varnix::PropertySheet& Material::GetProperties()
{
    if (m_Properties == nullptr)
        BuildProperties();
    return *m_Properties;
}

void Material::CopyRuntimeSheetFrom(Material& other)
{
    // Copying before deleting lets a material be passed to itself. Saved values are untouched, so
    // the copied sheet lasts only until the next rebuild or clearing.
    Varnix::PropertySheet* copy = new Varnix::PropertySheet(other.GetProperties());
    delete m_Properties;
    m_Properties = copy;
}

void Material::SetShader(Shader* shader)
{
    LeaveShaderUsers();
    if (shader != nullptr)
    {
        m_Shader = shader;
        // Adds defaults only for names not saved yet, so values kept from the previous shader are
        // applied again where the new one declares the same name.
        m_SavedProperties.AddProperties(shader->GetDefaultProperties());
        BuildProperties();
        // A material given a shader at run time follows that shader's wish, as a loaded one does.
        m_WantsVisibilityEvents = shader->GetRuntimeShader() != nullptr && shader->GetRuntimeShader()->WantsVisibilityEvents();
        if (GetRequiresRenderToTexture())
            gRenderingHooks->renderToTextureRequired();
    }
    else
    {
        m_Shader = PPtr<Shader>();
        if (m_CustomRenderQueue >= 0)
            RefreshRenderQueue(*Shader::GetDefault());
    }
    SetDirty();
}

// Counts the passes of subshader 0, the one SetPass uses, and gives 0 when there is no runtime
// shader or no subshader.
int Material::GetPassCount() const
{
    Varnix::IntShader* runtime = GetShader()->GetRuntimeShader();
    return runtime != nullptr && runtime->GetSubShaderCount() > 0 ? runtime->GetSubShader(0).GetPassCount() : 0;
}

std::string Material::GetTag(const std::string& tag, bool currentSubShaderOnly, const std::string& defaultValue) const
{
    Shader* shader = GetShaderOrNull();
    return shader != nullptr ? shader->GetTag(tag, currentSubShaderOnly, defaultValue) : defaultValue;
}

bool Material::GetRequiresRenderToTexture() const
{
    Shader* shader = GetShaderOrNull();
    return shader != nullptr && shader->GetRuntimeShader() != nullptr && shader->GetRuntimeShader()->HasGrabPass();
}

void Material::BecameVisible()
{
    GetShader()->BecameVisible();
}

void Material::BecameInvisible()
{
    GetShader()->BecameInvisible();
}

// Hands the runtime shader this material's sheet, building it if needed. It has to run before
// Shader::SetPass so that the pass finds these values in effect.
void Material::InstallSheet(Shader& shader)
{
    Varnix::IntShader* runtime = shader.GetRuntimeShader();
    if (runtime == nullptr)
        return;
    if (m_Properties == nullptr)
        BuildProperties();
    runtime->SetInEffectSheet(m_Properties != nullptr ? m_Properties : runtime->GetDeclaredSheet());
}

bool Material::SetPass(int pass)
{
    s_CurrentMaterial = this;
    s_CurrentSubshaderIndex = 0;
    s_CurrentPassIndex = pass;
    // Without a shader of its own the material applies the default shader and leaves its sheet
    // out, whereas SetPassWithShader also offers the sheet to the default shader.
    Shader* shader = GetShaderOrNull();
    if (shader != nullptr)
        InstallSheet(*shader);
    else
        shader = Shader::GetDefault();
    const bool applied = shader->SetPass(0, pass);
    s_CurrentShader = shader;
    return applied;
}

bool Material::SetPassWithShader(int pass, Shader* shader, int subshader)
{
    if (shader == nullptr)
        shader = Shader::GetDefault();
    s_CurrentMaterial = this;
    s_CurrentShader = shader;
    s_CurrentSubshaderIndex = subshader;
    s_CurrentPassIndex = pass;
    InstallSheet(*shader);
    return shader->SetPass(subshader, pass);
}

void Material::GetCurrentState(Material*& material, Shader*& shader, int& subshader, int& pass)
{
    material = s_CurrentMaterial;
    shader = s_CurrentShader;
    subshader = s_CurrentSubshaderIndex;
    pass = s_CurrentPassIndex;
}

float Material::GetFloat(Varnix::FastPropertyName name)
{
    return GetProperties().GetFloat(name);
}

ColorRGBAf Material::GetColor(Varnix::FastPropertyName name)
{
    const Vector4f* color = GetProperties().FindColor(name);
    return color != nullptr ? ColorRGBAf(color->x, color->y, color->z, color->w) : ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
}

Matrix4x4f Material::GetMatrix(Varnix::FastPropertyName name)
{
    const Matrix4x4f* matrix = GetProperties().GetMatrix(name);
    if (matrix != nullptr)
        return *matrix;
    Matrix4x4f identity;
    identity.SetIdentity();
    return identity;
}

bool Material::HasProperty(Varnix::FastPropertyName name)
{
    return GetProperties().HasProperty(name);
}

// Answers from the saved slots, as the scale and offset getters do, so it needs no runtime sheet
// but does not see a texture set under a name that has no saved slot.
Texture* Material::GetTexture(Varnix::FastPropertyName name) const
{
    HalvoPropertySheet::TexEnvMap::const_iterator slot = m_SavedProperties.m_TexEnvs.find(name);
    return slot != m_SavedProperties.m_TexEnvs.end() ? dynamic_instanceID_cast<Texture*>(slot->second.m_Texture.GetInstanceID()) : nullptr;
}

Vector2f Material::GetTextureScale(Varnix::FastPropertyName name) const
{
    HalvoPropertySheet::TexEnvMap::const_iterator slot = m_SavedProperties.m_TexEnvs.find(name);
    return slot != m_SavedProperties.m_TexEnvs.end() ? slot->second.m_Scale : Vector2f(1.0f, 1.0f);
}

Vector2f Material::GetTextureOffset(Varnix::FastPropertyName name) const
{
    HalvoPropertySheet::TexEnvMap::const_iterator slot = m_SavedProperties.m_TexEnvs.find(name);
    return slot != m_SavedProperties.m_TexEnvs.end() ? slot->second.m_Offset : Vector2f(0.0f, 0.0f);
}

void Material::SetFloat(Varnix::FastPropertyName name, float value)
{
    WriteSavedMaterialValue(*this, m_SavedProperties.m_Floats, name, [&](float& stored) { stored = value; });
    // If no sheet exists yet, GetProperties builds one from the saved values, including the one
    // just stored; this write also covers names that are not saved.
    GetProperties().SetFloat(name, value);
}

void Material::SetColor(Varnix::FastPropertyName name, const ColorRGBAf& color)
{
    WriteSavedMaterialValue(*this, m_SavedProperties.m_Colors, name, [&](ColorRGBAf& stored) { stored = color; });
    GetProperties().SetVector(name, color.r, color.g, color.b, color.a);
}

void Material::SetColorIndexed(Varnix::FastPropertyName name, int index, float value)
{
    // Indices 0 to 3 pick r, g, b and a, so index 2 changes only b. Any other index is dropped
    // before either sheet is touched.
    if (index < 0 || index > 3)
        return;
    WriteSavedMaterialValue(*this, m_SavedProperties.m_Colors, name, [&](ColorRGBAf& stored) {
        float* components[4] = {&stored.r, &stored.g, &stored.b, &stored.a};
        *components[index] = value;
    });
    GetProperties().SetVectorIndexed(name, index, value);
}

void Material::SetTexture(Varnix::FastPropertyName name, Texture* texture)
{
    WriteSavedMaterialValue(*this, m_SavedProperties.m_TexEnvs, name, [&](HalvoTexEnv& stored) { stored.m_Texture = texture; });
    GetProperties().SetTexture(name, texture);
}

void Material::SetTextureOffset(Varnix::FastPropertyName name, const Vector2f& offset)
{
    WriteSavedMaterialValue(*this, m_SavedProperties.m_TexEnvs, name, [&](HalvoTexEnv& stored) { stored.m_Offset = offset; });
    GetProperties().SetTextureOffset(name, offset.x, offset.y);
}

void Material::SetTextureScale(Varnix::FastPropertyName name, const Vector2f& scale)
{
    WriteSavedMaterialValue(*this, m_SavedProperties.m_TexEnvs, name, [&](HalvoTexEnv& stored) { stored.m_Scale = scale; });
    GetProperties().SetTextureScale(name, scale.x, scale.y);
}

void Material::SetTextureScaleAndOffsetIndexed(Varnix::FastPropertyName name, int index, float value)
{
    if (index < 0 || index > 3)
        return;
    WriteSavedMaterialValue(*this, m_SavedProperties.m_TexEnvs, name, [&](HalvoTexEnv& stored) {
        // Indices 0 and 1 are the scale's x and y, 2 and 3 the offset's, so index 3 sets
        // m_Offset.y.
        float* components[4] = {&stored.m_Scale.x, &stored.m_Scale.y, &stored.m_Offset.x, &stored.m_Offset.y};
        *components[index] = value;
    });
    GetProperties().SetTextureScaleAndOffsetIndexed(name, index, value);
}

// Matrices have no saved form: the value lives only in the runtime sheet, is gone after a rebuild,
// and does not mark the material dirty here. The same holds for the rotation below.
void Material::SetMatrix(Varnix::FastPropertyName name, const Matrix4x4f& matrix)
{
    GetProperties().SetMatrix(name, matrix);
}

void Material::SetTextureRotation(Varnix::FastPropertyName name, float degrees)
{
    GetProperties().SetTextureRotation(name, degrees);
}

Material* Material::CreateMaterial(Shader& shader, int hideFlags)
{
    Material* material = static_cast<Material*>(Object::Produce(ClassID(Material)));
    material->SetHideFlags(hideFlags);
    material->SetName(shader.GetName());
    material->m_Shader = &shader;
    material->m_SavedProperties.AddProperties(shader.GetDefaultProperties());
    material->BuildProperties();
    return material;
}

// Makes a shader object just for this material. Only the material is returned, so whoever discards
// the pair has to fetch the shader from it first, as BuiltinMaterial::Destroy does.
Material* Material::CreateMaterial(const char* shaderSource, int hideFlags)
{
    Shader* shader = static_cast<Shader*>(Object::Produce(ClassID(Shader)));
    shader->SetHideFlags(hideFlags);
    shader->SetScript(shaderSource != nullptr ? shaderSource : "");
    return CreateMaterial(*shader, hideFlags);
}

// Takes over the saved values only; those that live just in the other material's runtime sheet do
// not come along, unlike in GetInstantiatedMaterial.
Material* Material::CreateMaterial(const Material& other, int hideFlags)
{
    Material* material = static_cast<Material*>(Object::Produce(ClassID(Material)));
    material->SetHideFlags(hideFlags);
    material->SetName(other.GetName());
    material->m_Shader = other.m_Shader;
    material->m_SavedProperties.AddProperties(other.m_SavedProperties);
    material->BuildProperties();
    return material;
}

Material* Material::GetDefault()
{
    if (gDefaultMaterial == nullptr || Object::IDToPointer(gDefaultMaterialID) != gDefaultMaterial)
    {
        gDefaultMaterial = static_cast<Material*>(Object::Produce(ClassID(Material)));
        gDefaultMaterial->SetHideFlags(13);
        gDefaultMaterialID = gDefaultMaterial->GetInstanceID();
    }
    return gDefaultMaterial;
}

// The stored pointer is only compared, not followed, until the ID lookup returns that same object.
// A material destroyed elsewhere thus counts as absent, and Get makes a new one.
bool BuiltinMaterial::IsAlive() const
{
    return m_Material != nullptr && Object::IDToPointer(m_InstanceID) == m_Material;
}

Material* BuiltinMaterial::Get()
{
    if (IsAlive())
        return m_Material;
    m_Material = Material::CreateMaterial(m_ShaderText, 13);
    m_InstanceID = m_Material != nullptr ? m_Material->GetInstanceID() : 0;
    return m_Material;
}

void BuiltinMaterial::Destroy()
{
    if (IsAlive())
    {
        Shader* shader = m_Material->GetShader();
        DestroyObject(m_Material);
        DestroyObject(shader);
    }
    m_Material = nullptr;
    m_InstanceID = 0;
}

// Returns a material that belongs to the owner. With owner ID 40, the first call on a shared
// material makes a copy marked 40; passing that copy again returns it unchanged, while owner 41
// gets a further copy. A null material is replaced by a built-in one, and null comes back only if
// that is unavailable.
Material* Material::GetInstantiatedMaterial(Material* material, Object& owner)
{
    if (material == nullptr)
        material = GetBuiltinResourceManager().GetResource<Material>("Default-Diffuse.mat", 15);
    if (material == nullptr)
        return nullptr;
    if (material->m_Owner == owner.GetInstanceID())
        return material;
    Material* instance = static_cast<Material*>(Object::Produce(ClassID(Material)));
    instance->SetName(material->GetName() + " (Instance)");
    instance->m_Shader = material->m_Shader;
    instance->m_Owner = owner.GetInstanceID();
    // Cloning the sheet keeps values that exist only there; if none was built, the instance builds
    // its own on first use.
    if (material->m_Properties != nullptr)
        instance->m_Properties = new Varnix::PropertySheet(*material->m_Properties);
    instance->m_SavedProperties = material->m_SavedProperties;
    // BuildProperties, which otherwise registers the user, is not called on this path, so
    // registration is done by hand.
    if (Shader* shader = instance->GetShaderOrNull())
        shader->AddMaterialUser(*instance, instance->m_ShaderUserNode);
    instance->m_CustomRenderQueue = material->m_CustomRenderQueue;
    instance->m_WantsVisibilityEvents = material->m_WantsVisibilityEvents;
    return instance;
}
}

// Appends all or nothing: a record that does not fit leaves the buffer and the used count as they
// were, and the caller gets false.
bool MaterialPropertyBlock::InternalAddProperty(const void* record, int size)
{
    if (size < 0 || m_Used + size > kBufferSize)
        return false;
    std::memcpy(m_Buffer + m_Used, record, size_t(size));
    m_Used += size;
    return true;
}

bool MaterialPropertyBlock::AddFloat(Varnix::FastPropertyName name, float value)
{
    // Assembled as raw bytes so that the value follows the header without padding: 8 + 4 = 12
    // bytes, the size ApplyToMaterial steps by.
    unsigned char record[sizeof(BlockRecordHeader) + sizeof(float)];
    const BlockRecordHeader header = {name.index, kFloat};
    std::memcpy(record, &header, sizeof(header));
    std::memcpy(record + sizeof(header), &value, sizeof(value));
    return InternalAddProperty(record, int(sizeof(record)));
}

bool MaterialPropertyBlock::AddVector(Varnix::FastPropertyName name, const float value[4])
{
    unsigned char record[sizeof(BlockRecordHeader) + 4 * sizeof(float)];
    const BlockRecordHeader header = {name.index, kVector};
    std::memcpy(record, &header, sizeof(header));
    std::memcpy(record + sizeof(header), value, 4 * sizeof(float));
    return InternalAddProperty(record, int(sizeof(record)));
}

bool MaterialPropertyBlock::AddColor(Varnix::FastPropertyName name, const ColorRGBAf& color)
{
    const float value[4] = {color.r, color.g, color.b, color.a};
    return AddVector(name, value);
}

bool MaterialPropertyBlock::AddMatrix(Varnix::FastPropertyName name, const Matrix4x4f& matrix)
{
    unsigned char record[sizeof(BlockRecordHeader) + 16 * sizeof(float)];
    const BlockRecordHeader header = {name.index, kMatrix};
    std::memcpy(record, &header, sizeof(header));
    std::memcpy(record + sizeof(header), matrix.m_Data, 16 * sizeof(float));
    return InternalAddProperty(record, int(sizeof(record)));
}

// Replays the records in the order they were added, so a later one for the same name wins. They go
// into the runtime sheet only and are not written to the saved values.
void MaterialPropertyBlock::ApplyToMaterial(Halvo::Material* material) const
{
    if (material == nullptr)
        return;
    Varnix::PropertySheet& sheet = material->GetProperties();
    int offset = 0;
    while (offset + int(sizeof(BlockRecordHeader)) <= m_Used)
    {
        BlockRecordHeader header;
        std::memcpy(&header, m_Buffer + offset, sizeof(header));
        Varnix::FastPropertyName name;
        name.index = header.name;
        const unsigned char* values = m_Buffer + offset + sizeof(header);
        // A record cut short by the used count ends the walk as an unknown kind does.
        const int size = header.kind == kFloat ? 12 : header.kind == kVector ? 24 : header.kind == kMatrix ? 72 : 0;
        // Sizes are the 8-byte header plus 4, 16 or 64 bytes of floats. A float, a vector and a
        // matrix added in turn start at 0, 12 and 36, and the walk ends at 108. An unknown kind
        // has no size to step by, so nothing after it can be found.
        if (size == 0 || offset + size > m_Used)
            break;
        if (header.kind == kFloat)
        {
            float value;
            std::memcpy(&value, values, sizeof(value));
            sheet.SetFloat(name, value);
        }
        else if (header.kind == kVector)
        {
            float value[4];
            std::memcpy(value, values, sizeof(value));
            sheet.SetVector(name, value);
        }
        else if (header.kind == kMatrix)
        {
            Matrix4x4f matrix;
            std::memcpy(matrix.m_Data, values, sizeof(matrix.m_Data));
            sheet.SetMatrix(name, matrix);
        }
        offset += size;
    }
}
