#pragma once
// The reference-remapping kind: visits every object reference an object holds and lets a
// functor replace its instance ID; every other field is ignored. The references' own visit is
// in TransferPPtr.h.
#include <map>
#include <set>
#include <vector>

#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

// Decides the instance ID a visited reference holds from now on, given the meta flags of the
// reference and of every field around it.
class GenerateIDFunctor
{
public:
    virtual ~GenerateIDFunctor() {}
    virtual SInt32 GenerateInstanceID(SInt32 instanceID, int metaFlags) = 0;
};

// Remap flags of RemapFunctor.
enum
{
    // Keep only references to objects that come from a file (unless they are in the map).
    kRemapOnlyPersistentReferences = 1 << 0,
    // Clear the references whose meta flags carry kClearableReference.
    kRemapClearClearableReferences = 1 << 2,
};

// Rewrites references through a map from old to new instance IDs, as cloning does.
class RemapFunctor : public GenerateIDFunctor
{
public:
    typedef std::map<SInt32, SInt32> InstanceIDMap;

    RemapFunctor(const InstanceIDMap& remap, int remapFlags) : m_Remap(&remap), m_RemapFlags(remapFlags) {}
    SInt32 GenerateInstanceID(SInt32 instanceID, int metaFlags) override;

private:
    const InstanceIDMap* m_Remap;
    int m_RemapFlags;
};

// Collects the objects reachable through strong references, depth first; changes nothing.
class IDCollectorFunctor : public GenerateIDFunctor
{
public:
    explicit IDCollectorFunctor(std::set<SInt32>& collected) : m_Collected(&collected) {}
    ~IDCollectorFunctor() override {}
    SInt32 GenerateInstanceID(SInt32 instanceID, int metaFlags) override;

private:
    std::set<SInt32>* m_Collected;
};

class RemapPPtrTransfer : public TransferBase
{
public:
    explicit RemapPPtrTransfer(int flags)
        : m_GenerateIDFunctor(nullptr)
        , m_MetaFlags(1, 0)
        , m_CurrentMetaFlags(0)
    {
        m_Flags = flags;
    }

    void SetGenerateIDFunctor(GenerateIDFunctor* functor) { m_GenerateIDFunctor = functor; }
    GenerateIDFunctor* GetGenerateIDFunctor() const { return m_GenerateIDFunctor; }

    void PushMetaFlag(int flags)
    {
        m_CurrentMetaFlags |= flags;
        m_MetaFlags.push_back(m_CurrentMetaFlags);
    }
    // A pop without a push leaves the bottom 0 in place.
    void PopMetaFlag()
    {
        if (m_MetaFlags.size() > 1)
            m_MetaFlags.pop_back();
        m_CurrentMetaFlags = m_MetaFlags.back();
    }
    int GetCurrentMetaFlags() const { return m_CurrentMetaFlags; }

    template <class T>
    void Transfer(T& data, const char*, int metaFlags = 0)
    {
        if (!SerializeTraits<T>::MightContainPPtr())
            return;
        if (metaFlags != 0)
            PushMetaFlag(metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        if (metaFlags != 0)
            PopMetaFlag();
    }

    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char*, int metaFlags = 0)
    {
        Transfer(data, name, metaFlags);
    }

    template <class T>
    void TransferBasicData(T&) {}

    template <class Container>
    void TransferSTLStyleArray(Container& data, int = 0)
    {
        typedef typename ArrayElement<Container>::type Element;
        if (!SerializeTraits<Element>::MightContainPPtr())
            return;
        for (typename Container::iterator i = data.begin(); i != data.end(); ++i)
            Transfer(*i, "data");
    }

    template <class Container>
    void TransferSTLStyleMap(Container& data, int = 0)
    {
        typedef typename SerializeTraits<Container>::NonConstValue Element;
        if (!SerializeTraits<Element>::MightContainPPtr())
            return;
        for (typename Container::iterator i = data.begin(); i != data.end(); ++i)
            RemapElement(*i);
    }

    void TransferTypeless(UInt32*, SInt32*, const char*, int = 0) {}
    void TransferTypelessData(SInt32, SInt32, UInt32, const void*, int = 0) {}

private:
    // A map entry goes through a temporary pair and comes back; a set element is changed in
    // place, and keeping the set's order after a change is the caller's business.
    template <class First, class Second>
    void RemapElement(std::pair<const First, Second>& entry)
    {
        std::pair<First, Second> element(entry.first, entry.second);
        Transfer(element, "data");
        const_cast<First&>(entry.first) = element.first;
        entry.second = element.second;
    }

    template <class Key>
    void RemapElement(const Key& element)
    {
        Transfer(const_cast<Key&>(element), "data");
    }

    GenerateIDFunctor* m_GenerateIDFunctor;
    std::vector<int> m_MetaFlags;
    int m_CurrentMetaFlags;
};
