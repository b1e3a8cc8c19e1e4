// The stored form of a script behaviour: the engine's fields, then the fields of the script
// instance found by reflection over its class.
#include "Runtime/Mono/MonoBehaviour.h"

#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
// The script reference of the stored form.
const int kScriptReferenceMetaFlags = 0x22;
const int kBehaviourNameMetaFlags = 1;

template <class TransferFunction>
struct IsReadingKind
{
    static const bool value = false;
};
template <>
struct IsReadingKind<SafeBinaryRead>
{
    static const bool value = true;
};
template <bool kSwap>
struct IsReadingKind<StreamedBinaryRead<kSwap>>
{
    static const bool value = true;
};
template <>
struct IsReadingKind<RemapPPtrTransfer>
{
    static const bool value = true;
};
}

template <class TransferFunction>
PPtr<MonoScript> MonoBehaviour::TransferEngineData(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    PPtr<MonoScript> script = m_Script;
    transfer.Transfer(script, "m_Script", kScriptReferenceMetaFlags);
    transfer.Transfer(m_Name, "m_Name", kBehaviourNameMetaFlags);
    return script;
}

template <class TransferFunction>
void MonoBehaviour::TransferEngineAndInstance(TransferFunction& transfer)
{
    PPtr<MonoScript> script = TransferEngineData(transfer);
    if (IsReadingKind<TransferFunction>::value)
        SetScript(script, nullptr);
    if (m_Instance != nullptr)
        TransferWithInstance(transfer);
}

template <class TransferFunction>
void MonoBehaviour::TransferWithInstance(TransferFunction&)
{
}

template <class TransferFunction>
void MonoBehaviour::Transfer(TransferFunction& transfer)
{
    TransferEngineAndInstance(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(MonoBehaviour)
