#pragma once
// The property values stored in shader and material files: floats, colours and texture slots by
// name. Values move between this stored form and the runtime sheets the passes read.
#include <map>

#include "External/varnix/Library/properties.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Serialize/TransferFunctions/TransferPPtr.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Vector2.h"

// A stored texture slot: the texture and its placement.
struct HalvoTexEnv
{
    DECLARE_SERIALIZE(HalvoTexEnv)

    Vector2f m_Scale;
    Vector2f m_Offset;
    PPtr<Texture> m_Texture;

    HalvoTexEnv() : m_Scale(1.0f, 1.0f), m_Offset(0.0f, 0.0f) {}
};

template <class TransferFunction>
void HalvoTexEnv::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Texture);
    TRANSFER(m_Scale);
    TRANSFER(m_Offset);
}

class HalvoPropertySheet
{
public:
    DECLARE_SERIALIZE(HalvoPropertySheet)

    typedef std::map<Varnix::FastPropertyName, HalvoTexEnv> TexEnvMap;
    typedef std::map<Varnix::FastPropertyName, float> FloatMap;
    typedef std::map<Varnix::FastPropertyName, ColorRGBAf> ColorMap;

    // Clears stored textures whose dimension differs from what the runtime sheet's environment
    // of that name takes; true when one was cleared (the owner reports it).
    bool Validate(const Varnix::PropertySheet& runtime);
    // Drops stored texture slots the runtime sheet has no environment for.
    void CullUnusedProperties(const Varnix::PropertySheet& runtime);
    // Copies stored values into the runtime sheet for the names it declares; the others stay
    // stored, untouched.
    void AssignDefinedPropertiesTo(Varnix::PropertySheet& runtime) const;
    // Each adds the values this sheet lacks; a stored value is never changed.
    void AddProperties(const HalvoPropertySheet& other);
    void AddProperties(const Varnix::PropertySheet& runtime);

    TexEnvMap m_TexEnvs;
    FloatMap m_Floats;
    ColorMap m_Colors;

private:
    template <class TransferFunction>
    void TransferTexEnvs(TransferFunction& transfer)
    {
        transfer.Transfer(m_TexEnvs, "m_TexEnvs");
    }
    // Reference visits see copies: they collect the textures, they do not rewrite the slots.
    void TransferTexEnvs(RemapPPtrTransfer& transfer)
    {
        for (const auto& slot : m_TexEnvs)
        {
            HalvoTexEnv copy = slot.second;
            transfer.Transfer(copy, "data");
        }
    }
};

template <class TransferFunction>
void HalvoPropertySheet::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    TransferTexEnvs(transfer);
    TRANSFER(m_Floats);
    TRANSFER(m_Colors);
}
