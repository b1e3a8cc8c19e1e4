#pragma once
// References between objects by instance identifier: PPtr resolves its target on every
// dereference and loads it from its asset file when it is not in memory; ImmediatePtr resolves
// once and then keeps the pointer.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/PersistentManager.h"

#include <cstdint>
#include <string>
#include <type_traits>

// The live object of an identifier, else the one its asset file yields, else null.
inline Object* InstanceIDToObjectLoading(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    if (Object* object = Object::IDToPointer(instanceID))
        return object;
    return ReadObjectFromPersistentManager(instanceID);
}

// A typed reference by instance identifier; T only documents the expected class.
template <class T>
class PPtr
{
public:
    PPtr() : m_InstanceID(0) {}
    PPtr(const T* object) : m_InstanceID(object ? object->GetInstanceID() : 0) {}
    template <class U>
    PPtr(const PPtr<U>& other) : m_InstanceID(other.GetInstanceID()) {}

    static PPtr FromInstanceID(int instanceID)
    {
        PPtr result;
        result.m_InstanceID = instanceID;
        return result;
    }

    int GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int instanceID) { m_InstanceID = instanceID; }

    // No class check: a reference of the wrong class yields the object as it is. Engine classes
    // derive singly from Object, so the object's address is the T address.
    operator T*() const { return reinterpret_cast<T*>(InstanceIDToObjectLoading(m_InstanceID)); }
    T* operator->() const { return *this; }
    T& operator*() const { return *static_cast<T*>(*this); }

    // Ordered maps and sets of references sort by identifier, as signed integers.
    bool operator<(const PPtr& other) const { return m_InstanceID < other.m_InstanceID; }
    bool operator==(const PPtr& other) const { return m_InstanceID == other.m_InstanceID; }
    bool operator!=(const PPtr& other) const { return m_InstanceID != other.m_InstanceID; }

    static const std::string& GetTypeString()
    {
        static const std::string typeString = std::string("PPtr<") + T::GetClassStringStatic() + ">";
        return typeString;
    }

private:
    int32_t m_InstanceID;
};

// The object of an identifier when it derives from the target class, else null; loads on demand.
template <class TPointer>
TPointer dynamic_instanceID_cast(int instanceID)
{
    typedef typename std::remove_cv<typename std::remove_pointer<TPointer>::type>::type Target;
    Object* object = InstanceIDToObjectLoading(instanceID);
    if (object != nullptr && object->IsDerivedFrom(Target::GetClassIDStatic()))
        return static_cast<TPointer>(object);
    return nullptr;
}

// One word: a resolved pointer (low bit 0), or an unresolved instance identifier with its low
// bit set. Identifiers are even, so the bit is free for the mark.
template <class T>
class ImmediatePtr
{
public:
    ImmediatePtr() : m_Target(0) {}
    ImmediatePtr(T* object) : m_Target(reinterpret_cast<intptr_t>(object)) {}

    ImmediatePtr& operator=(T* object)
    {
        m_Target = reinterpret_cast<intptr_t>(object);
        return *this;
    }

    // Stores the identifier unresolved; nothing is loaded until first use. No object has an odd
    // identifier, and masking its low bit would name a different one, so it becomes null.
    void SetInstanceID(int instanceID) { m_Target = (instanceID & 1) != 0 ? 0 : (intptr_t(instanceID) | 1); }

    int GetInstanceID() const
    {
        if ((m_Target & 1) != 0 || m_Target == 0)
            return int(m_Target & ~intptr_t(1));
        return reinterpret_cast<T*>(m_Target)->GetInstanceID();
    }

    bool IsResolved() const { return (m_Target & 1) == 0; }

    operator T*() const { return Resolve(); }
    T* operator->() const { return Resolve(); }
    T& operator*() const { return *Resolve(); }

    // Stored and described exactly like the PPtr of the same class.
    static const std::string& GetTypeString() { return PPtr<T>::GetTypeString(); }

private:
    T* Resolve() const
    {
        if ((m_Target & 1) != 0)
        {
            const int instanceID = int(m_Target & ~intptr_t(1));
            m_Target = reinterpret_cast<intptr_t>(InstanceIDToObjectLoading(instanceID));
        }
        return reinterpret_cast<T*>(m_Target);
    }

    mutable intptr_t m_Target;
};
