#pragma once
// Test-only engine classes for asset files and references: a class that touches every kind of
// field, including references of both kinds, and logs its awakening; an older layout of it,
// for files that must go through the converting reader; and an abstract class.
#include <set>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeTypes.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Vector3.h"

namespace AssetTest
{
// Far above every engine class, inside the registry's range.
enum
{
    kItemClassID = 4051,
    kOldItemClassID = 4052,
    kAbstractClassID = 4053,
    kBlobClassID = 4054,
    kScriptedClassID = 4055,
};

std::set<Object*>& LiveObjects();

class Item : public NamedObject
{
public:
    typedef NamedObject Super;
    explicit Item(ObjectCreationMode mode) : NamedObject(mode) { LiveObjects().insert(this); }
    ~Item() override { LiveObjects().erase(this); }

    int GetClassID() const override { return kItemClassID; }
    static int GetClassIDStatic() { return kItemClassID; }
    static const char* GetClassStringStatic() { return "AssetTestItem"; }
    static Object* Produce(ObjectCreationMode mode) { return new Item(mode); }

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;

    DECLARE_OBJECT_SERIALIZE()

    SInt32 m_Value = 0;
    SInt16 m_Small = 0;
    bool m_Flag = false;
    std::string m_Label;
    std::vector<float> m_Floats;
    ColorRGBA32 m_Color;
    Vector3f m_Position;
    double m_Precise = 0;
    PPtr<Object> m_Link;
    ImmediatePtr<Object> m_Immediate;
    // Strong references: the objects this one owns.
    std::vector<PPtr<Object>> m_Owned;

    // What AwakeFromLoad saw of m_Link: its object's label, or "null".
    std::string m_LinkSeenOnAwake;
    int m_AwakeMode = -1;
    bool m_ResetCalled = false;
};

// The same class as an older build of the engine stored it: m_Value was a 16-bit "m_Count",
// m_Label came first, and there was no m_Small, m_Flag nor m_Immediate.
class OldItem : public NamedObject
{
public:
    typedef NamedObject Super;
    explicit OldItem(ObjectCreationMode mode) : NamedObject(mode) { LiveObjects().insert(this); }
    ~OldItem() override { LiveObjects().erase(this); }

    int GetClassID() const override { return kOldItemClassID; }
    static Object* Produce(ObjectCreationMode mode) { return new OldItem(mode); }

    DECLARE_OBJECT_SERIALIZE()

    std::string m_Label;
    SInt16 m_Count = 0;
    std::vector<float> m_Floats;
    PPtr<Object> m_Link;
    std::vector<PPtr<Object>> m_Owned;
};

// A bare array of bytes, for large objects.
class Blob : public NamedObject
{
public:
    typedef NamedObject Super;
    explicit Blob(ObjectCreationMode mode) : NamedObject(mode) { LiveObjects().insert(this); }
    ~Blob() override { LiveObjects().erase(this); }

    int GetClassID() const override { return kBlobClassID; }
    static Object* Produce(ObjectCreationMode mode) { return new Blob(mode); }

    DECLARE_OBJECT_SERIALIZE()

    std::vector<UInt8> m_Bytes;
};

// Like a script behaviour: which fields it has depends on the object, so every object's layout
// is stored with it.
class Scripted : public NamedObject
{
public:
    typedef NamedObject Super;
    explicit Scripted(ObjectCreationMode mode) : NamedObject(mode) { LiveObjects().insert(this); }
    ~Scripted() override { LiveObjects().erase(this); }

    int GetClassID() const override { return kScriptedClassID; }
    bool GetNeedsPerObjectTypeTree() const override { return true; }
    static Object* Produce(ObjectCreationMode mode) { return new Scripted(mode); }

    DECLARE_OBJECT_SERIALIZE()

    // 1: m_Number follows; otherwise m_Text does.
    SInt32 m_Kind = 0;
    SInt32 m_Number = 0;
    std::string m_Text;
};

// Registers the test classes once; the abstract one has no factory.
void RegisterClasses();

// Every live object of the test classes, so that a test can leave none behind.
std::set<Object*>& LiveObjects();
void DestroyLiveObjects();

// Instance IDs in the order AwakeFromLoad ran, and how often CheckConsistency ran.
std::vector<int>& AwakeLog();
int& ConsistencyChecks();
// Whether AwakeFromLoad dereferences m_Link, which may load it; on by default.
bool& FollowLinksOnAwake();

// Makes a live item with the given fields.
Item* MakeItem(int value, const std::string& label);
}
