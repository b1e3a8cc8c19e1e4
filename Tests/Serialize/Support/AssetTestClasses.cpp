/*
 * Implements the layouts of the test classes and the static records through which tests observe
 * them. A Transfer body sets the stored order and names of a class's fields. The constructors and
 * destructors of the classes keep LiveObjects current, and awakening and consistency checks leave
 * their traces in the other records. RegisterClasses has to run before an object of these classes
 * is produced by its class ID.
 */
#include "Tests/Serialize/Support/AssetTestClasses.h"

#include <memory>
#include <typeinfo>

#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"

namespace AssetTest
{
void Item::AwakeFromLoad(AwakeFromLoadMode mode)
{
    m_AwakeMode = mode;
    // Logged before the link is followed: if that loads and awakens another object, this one still
    // comes first in the log.
    AwakeLog().push_back(GetInstanceID());
    if (!FollowLinksOnAwake())
        return;
    Object* linked = m_Link;
    // The class ID is checked before the cast, since the link may point to any Object. Such an
    // object is recorded as "object", an Item by its label.
    Item* item = linked != nullptr && linked->GetClassID() == kItemClassID ? static_cast<Item*>(linked) : nullptr;
    m_LinkSeenOnAwake = item != nullptr ? item->m_Label : linked != nullptr ? "object" : "null";
}

void Item::CheckConsistency()
{
    ++ConsistencyChecks();
}

void Item::Reset()
{
    m_ResetCalled = true;
    m_Value = -1;
}

template <class TransferFunction>
void Item::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Value);
    TRANSFER(m_Small);
    TRANSFER(m_Flag);
    // The short and the bool take three bytes after the four of m_Value, so one byte of padding
    // brings the label to a multiple of four.
    transfer.Align();
    TRANSFER(m_Label);
    TRANSFER(m_Floats);
    TRANSFER(m_Color);
    TRANSFER(m_Position);
    TRANSFER(m_Precise);
    TRANSFER(m_Link);
    TRANSFER(m_Immediate);
    transfer.Transfer(m_Owned, "m_Owned", kStrongReference);
}

IMPLEMENT_OBJECT_SERIALIZE(Item)

template <class TransferFunction>
void OldItem::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Label);
    // Stored under the name that Item uses for its 32-bit value, so a reader that matches fields
    // by name has to widen 16 bits to 32.
    transfer.Transfer(m_Count, "m_Value");
    transfer.Align();
    TRANSFER(m_Floats);
    TRANSFER(m_Link);
    transfer.Transfer(m_Owned, "m_Owned", kStrongReference);
}

IMPLEMENT_OBJECT_SERIALIZE(OldItem)

template <class TransferFunction>
void Blob::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Bytes);
}

IMPLEMENT_OBJECT_SERIALIZE(Blob)

template <class TransferFunction>
void Scripted::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Kind);
    // When reading, m_Kind has just been filled from the stream and selects the field that
    // follows, so it must be transferred first.
    if (m_Kind == 1)
        TRANSFER(m_Number);
    else
        TRANSFER(m_Text);
}

IMPLEMENT_OBJECT_SERIALIZE(Scripted)

void RegisterClasses()
{
    if (Object::ClassIDToRTTI(0) == nullptr)
        Object::RegisterClass();
    if (Object::ClassIDToRTTI(ClassID(NamedObject)) == nullptr)
        NamedObject::RegisterClass();
    // The item class stands for all five, which are registered together below. The base classes
    // above come first, as the test classes name them as parents.
    if (Object::ClassIDToRTTI(kItemClassID) != nullptr)
        return;
    Object::RegisterClass(kItemClassID, ClassID(NamedObject), "AssetTestItem", typeid(Item*).name(),
        (int)sizeof(Item), &Item::Produce, false);
    Object::RegisterClass(kOldItemClassID, ClassID(NamedObject), "AssetTestOldItem", typeid(OldItem*).name(),
        (int)sizeof(OldItem), &OldItem::Produce, false);
    Object::RegisterClass(kAbstractClassID, ClassID(NamedObject), "AssetTestAbstract", "AssetTestAbstract",
        (int)sizeof(NamedObject), nullptr, true);
    Object::RegisterClass(kBlobClassID, ClassID(NamedObject), "AssetTestBlob", typeid(Blob*).name(),
        (int)sizeof(Blob), &Blob::Produce, false);
    Object::RegisterClass(kScriptedClassID, ClassID(NamedObject), "AssetTestScripted", typeid(Scripted*).name(),
        (int)sizeof(Scripted), &Scripted::Produce, false);
}

std::set<Object*>& LiveObjects()
{
    static std::set<Object*> live;
    return live;
}

void DestroyLiveObjects()
{
    // Starts again from the first element each time, because destroying an object erases it from
    // the set and would invalidate an iterator. The loop ends only if every class here erases
    // itself in its destructor.
    while (!LiveObjects().empty())
        DestroyObject(*LiveObjects().begin());
}

std::vector<int>& AwakeLog()
{
    static std::vector<int> log;
    return log;
}

bool& FollowLinksOnAwake()
{
    static bool follow = true;
    return follow;
}

int& ConsistencyChecks()
{
    static int count = 0;
    return count;
}

Item* MakeItem(int value, const std::string& label)
{
    // Produce looks the class up by its ID, so registration comes first; repeating it is harmless.
    RegisterClasses();
    Item* item = static_cast<Item*>(Object::Produce(kItemClassID));
    item->m_Value = value;
    item->m_Label = label;
    item->SetName(label);
    return item;
}
}
