/*
 * Stands in for a material in asset file tests by carrying a saved property sheet through
 * serialization and running it against a fixed set of declared properties when it wakes. The
 * results stay in plain members, so a test can look at them after the temporary runtime sheet is
 * gone.
 */
#include "Tests/Shaders/Support/SheetedTestClass.h"

#include "External/varnix/Library/propertyinfo.h"
#include "Runtime/Serialize/ObjectTransfer.h"

#include <memory>
#include <typeinfo>

namespace AssetTest
{
void Sheeted::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    using namespace Varnix;
    static const FastPropertyName kNames[2] = {FastPropertyName("_MainTex"), FastPropertyName("_AnyTex")};
    PropertyInfoSheet declared;
    const TextureDimension dimensions[2] = {kTexDim2D, kTexDimAny};
    for (int i = 0; i < 2; ++i)
    {
        TexEnvProperty* declaration = new TexEnvProperty();
        declaration->m_DeclaredDim = dimensions[i];
        declaration->m_TexDim = dimensions[i];
        declared.AddTexEnvProperty(kNames[i], "texture", declaration);
    }
    declared.AddColorProperty(FastPropertyName("_Color"), "colour", Vector4f(1, 1, 1, 1));
    declared.AddFloatProperty(FastPropertyName("_Shininess"), "float", 0.5f);
    std::unique_ptr<PropertySheet> runtime(declared.MakeSheet());
    // Order matters: wrong textures are dealt with before saved values are copied into the runtime
    // sheet, and the sheet's values are added back to the saved ones last, so saved values are not
    // replaced by defaults before they are used.
    m_ClearedTexture = m_SavedProperties.Validate(*runtime);
    m_SavedProperties.AssignDefinedPropertiesTo(*runtime);
    m_SavedProperties.AddProperties(*runtime);
    for (int i = 0; i < 2; ++i)
        m_RuntimeTextureIDs[i] = runtime->GetTexEnv(kNames[i])->GetTextureID();
}

template <class TransferFunction>
void Sheeted::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_SavedProperties);
}

IMPLEMENT_OBJECT_SERIALIZE(Sheeted)

void RegisterSheetedClass()
{
    RegisterClasses();
    // A class id that is already in the registry is left alone, which makes repeated calls
    // harmless.
    if (Object::ClassIDToRTTI(kSheetedClassID) != nullptr)
        return;
    Object::RegisterClass(kSheetedClassID, ClassID(NamedObject), "AssetTestSheeted", typeid(Sheeted*).name(),
        (int)sizeof(Sheeted), &Sheeted::Produce, false);
}
}
