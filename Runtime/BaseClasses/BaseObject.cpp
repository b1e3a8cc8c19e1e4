/*
 * Keeps the table that maps instance IDs to live objects and the registry that describes classes
 * by class ID. Registration callbacks gather in a list during static initialisation;
 * InitializeAllClasses runs them to fill the RTTI map, then derives a matrix that answers ancestry
 * questions with one bit lookup. Produce goes through a class's RTTI to its factory, and the
 * Object constructor enters the result in the table, from which the destructor removes it. Class
 * tests and searches by type find nothing until InitializeAllClasses has run, since the class
 * count is still 0.
 */
#include "Runtime/BaseClasses/BaseObject.h"

#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Utilities/LayerHook.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdio>

namespace
{
struct RegisterClassCallbackStruct
{
    RegisterClassCallback* registerClass = nullptr;
    RegisterClassCallback* initializeClass = nullptr;
    RegisterClassCallback* cleanupClass = nullptr;
};

// Ordered by class ID, which InitializeAllClasses uses to read the highest ID from the last entry.
// Map nodes do not move when others are added, so the base pointers between entries stay valid.
typedef std::map<int, Object::RTTI> RTTIMap;
typedef std::map<std::string, int> StringToClassIDMap;

// Static initialisers of other units register their callbacks before this unit's own statics
// may exist, so the vector is created on first use.
std::vector<RegisterClassCallbackStruct>* gRegisterClassCallbacks = nullptr;
RTTIMap gRTTI;
StringToClassIDMap gStringToClassID;
StringToClassIDMap gTypeIDToClassID;
dynamic_bitset gRegisteredClassIDs;

// Fresh identifiers count down from here in steps of two: the first is -2, the next -4. That keeps
// them even and nonzero.
int gLowestInstanceID = 0;
// Passes an identifier from Produce to the Object constructor, as factories take only a mode. 0
// means none is pending.
int gPregeneratedInstanceID = 0;
bool gDisableImmediateDestruction = false;

// A class table far beyond any real class ID would only come from a mistake; refusing it keeps
// the derivation matrix (count squared bits) bounded.
const int kMaxClassID = 4096;

// Gives the functions that return a reference a string that outlives the call. Being local to the
// function, it also exists for callers that run during static initialisation.
const std::string& EmptyString()
{
    static const std::string empty;
    return empty;
}
}

Object::IDToPointerMap Object::ms_IDToPointer(100);
unsigned Object::ms_DestroyedObjectCount = 0;
dynamic_bitset Object::ms_IsDerivedFromBitMap;
int Object::ms_ClassIDCount = 0;

// In the default mode the object enters the identifier table at once. In any other mode the
// constructor touches no shared state, and the object keeps ID 0 until Produce sets one.
Object::Object(ObjectCreationMode mode)
    : m_InstanceID(0)
    , m_DirtyBits(0)
    , m_IsPersistent(0)
    , m_HideFlags(0)
    , m_MonoReference(0)
    , m_MonoObject(nullptr)
{
    if (mode == kCreateObjectDefault)
    {
        if (gPregeneratedInstanceID != 0)
        {
            // Taken and cleared in one go, so that a further object made during the same factory
            // call gets a fresh identifier instead of this one.
            m_InstanceID = gPregeneratedInstanceID;
            gPregeneratedInstanceID = 0;
        }
        else
        {
            // An identifier forced through Produce may lie ahead of the counter; skip it rather
            // than let two live objects share one.
            do
                gLowestInstanceID -= 2;
            while (ms_IDToPointer.count(gLowestInstanceID) != 0);
            m_InstanceID = gLowestInstanceID;
        }
        ms_IDToPointer[m_InstanceID] = this;
        m_DirtyBits = 3;
    }
    // A newly registered object therefore starts with 2 (3 without its low bit), an unregistered
    // one with 0.
    m_DirtyBits &= ~1u;
}

Object::~Object()
{
    // An unregistered object may carry the identifier of a live one; only our own entry goes.
    IDToPointerMap::iterator it = ms_IDToPointer.find(m_InstanceID);
    if (it != ms_IDToPointer.end() && it->second == this)
    {
        ms_IDToPointer.erase(it);
        // Counted only for registered objects, as only those can be reached through the table.
        // Behaviour managers compare this count to decide whether their cached pointers still
        // hold.
        ++ms_DestroyedObjectCount;
    }
    if (m_MonoReference != 0)
        SetCachedMonoObject(nullptr);
    m_InstanceID = 0;
}

const std::string& Object::GetName() const
{
    return EmptyString();
}

std::string Object::DescribeMissingReference(const std::string&) const
{
    return std::string();
}

const std::string& Object::GetClassName() const
{
    return ClassIDToString(GetClassID());
}

namespace
{
// Returning 0 tells SetCachedMonoObject that the twin could not be kept, so under the default
// hooks an object stays without one.
uint32_t KeepNoTwin(MonoObject*)
{
    return 0;
}

void ReleaseNoTwin(uint32_t)
{
}

void DetachNoTwin(MonoObject*)
{
}

const ScriptTwinHooks kNoTwins = {&KeepNoTwin, &ReleaseNoTwin, &DetachNoTwin};
LayerHook<ScriptTwinHooks> gScriptTwinHooks(kNoTwins);
}

// Release goes through whichever hooks are installed at that moment. Change them only while no
// object holds a twin, or a handle reaches hooks that did not issue it.
void SetScriptTwinHooks(const ScriptTwinHooks* hooks)
{
    gScriptTwinHooks.Install(hooks);
}

// The handle and the twin pointer are set and cleared together, so a nonzero handle means there is
// a twin. Passing the twin already held changes nothing.
void Object::SetCachedMonoObject(MonoObject* twin)
{
    if (twin != nullptr && twin == m_MonoObject && m_MonoReference != 0)
        return;
    // A twin replaced by another lets go of this object, as a destroyed object's twin does:
    // otherwise its handle leaks and the old twin still reaches a live object.
    if (m_MonoReference != 0)
    {
        // Detach comes before unpin because the handle is what keeps the twin alive while it is
        // being cut loose.
        gScriptTwinHooks->detach(m_MonoObject);
        gScriptTwinHooks->unpin(m_MonoReference);
        m_MonoReference = 0;
        m_MonoObject = nullptr;
    }
    if (twin != nullptr)
    {
        const uint32_t handle = gScriptTwinHooks->pin(twin);
        if (handle != 0)
        {
            m_MonoReference = handle;
            m_MonoObject = twin;
        }
    }
}

Object* Object::IDToPointer(int instanceID)
{
    IDToPointerMap::const_iterator it = ms_IDToPointer.find(instanceID);
    return it != ms_IDToPointer.end() ? it->second : nullptr;
}

namespace
{
// Walks the identifier table in table order, counting the objects derived from the class and
// handing each to the collector.
template <class Collect>
int ForEachDerivedObject(const Object::IDToPointerMap& table, int classID, Collect collect)
{
    if (!Object::IsClassRegistered(classID))
        return 0;
    int count = 0;
    for (Object::IDToPointerMap::const_iterator it = table.begin(); it != table.end(); ++it)
    {
        if (it->second->IsDerivedFrom(classID))
        {
            ++count;
            collect(*it);
        }
    }
    return count;
}
}

// Results are appended to whatever the vector already holds; with a null vector the call only
// counts.
int Object::FindObjectsOfType(int classID, std::vector<Object*>* out)
{
    return ForEachDerivedObject(ms_IDToPointer, classID, [out](const IDToPointerMap::value_type& entry) {
        if (out)
            out->push_back(entry.second);
    });
}

int Object::FindAllDerivedObjects(int classID, std::vector<int>* out)
{
    return ForEachDerivedObject(ms_IDToPointer, classID, [out](const IDToPointerMap::value_type& entry) {
        if (out)
            out->push_back(entry.first);
    });
}

void Object::RegisterClass()
{
    // No class has the ID -1, so the base lookup yields null and Object becomes the root where
    // every walk up the bases ends. Without a factory, Produce returns null for it.
    RegisterClass(ClassID(Object), -1, "Object", typeid(Object*).name(), int(sizeof(Object)), nullptr, true);
}

void Object::RegisterClass(int classID, int baseClassID, const std::string& name, const char* typeName,
    int size, FactoryFunction* factory, bool isAbstract)
{
    if (classID < 0 || classID > kMaxClassID)
    {
        ErrorString("Class " + name + " has an invalid class ID " + std::to_string(classID));
        return;
    }
    // The first registration wins. Several derived classes can thus each register a shared base
    // without disturbing its entry.
    if (gRTTI.count(classID) != 0)
        return;

    RTTI& rtti = gRTTI[classID];
    // The base has to be registered before the derived class: an unknown ID gives a null base, and
    // the class would then count as a root.
    rtti.base = ClassIDToRTTI(baseClassID);
    rtti.factory = factory;
    rtti.classID = classID;
    rtti.className = name;
    rtti.typeName = typeName ? typeName : "";
    rtti.size = size;
    rtti.isAbstract = isAbstract;

    gStringToClassID[name] = classID;
    gTypeIDToClassID[rtti.typeName] = classID;
}

Object::RTTI* Object::ClassIDToRTTI(int classID)
{
    RTTIMap::iterator it = gRTTI.find(classID);
    return it != gRTTI.end() ? &it->second : nullptr;
}

const std::string& Object::ClassIDToString(int classID)
{
    RTTI* rtti = ClassIDToRTTI(classID);
    return rtti ? rtti->className : EmptyString();
}

int Object::StringToClassID(const std::string& name)
{
    StringToClassIDMap::const_iterator it = gStringToClassID.find(name);
    return it != gStringToClassID.end() ? it->second : -1;
}

int Object::StringToClassID(const char* name)
{
    if (name == nullptr)
        return -1;
    return StringToClassID(std::string(name));
}

int Object::TypeIDToClassID(const char* typeName)
{
    if (typeName == nullptr)
        return -1;
    StringToClassIDMap::const_iterator it = gTypeIDToClassID.find(typeName);
    return it != gTypeIDToClassID.end() ? it->second : -1;
}

// A class without a base also yields 0, so the result alone does not tell it from an unregistered
// ID; only the latter logs an error.
int Object::GetSuperCassID(int classID)
{
    RTTI* rtti = ClassIDToRTTI(classID);
    if (rtti == nullptr)
    {
        ErrorString("GetSuperClassID called with unregistered class ID " + std::to_string(classID));
        return 0;
    }
    return rtti->base ? rtti->base->classID : 0;
}

// The class itself is among the results, since the matrix counts each registered class as derived
// from itself. IDs are appended in ascending order.
void Object::FindAllDerivedClasses(int classID, std::vector<int>* out, bool onlyNonAbstract)
{
    if (out == nullptr || !IsClassRegistered(classID))
        return;
    for (RTTIMap::const_iterator it = gRTTI.begin(); it != gRTTI.end(); ++it)
    {
        if (!IsDerivedFromClassID(it->first, classID))
            continue;
        if (onlyNonAbstract && it->second.isAbstract)
            continue;
        out->push_back(it->first);
    }
}

bool Object::IsClassRegistered(int classID)
{
    // The range tests must come first, as they guard the bit index.
    return classID >= 0 && classID < ms_ClassIDCount && gRegisteredClassIDs[uint32_t(classID)];
}

bool Object::IsDerivedFromClassID(int classID, int baseClassID)
{
    // Class IDs can come from files: anything outside the matrix is simply not derived.
    if (classID < 0 || baseClassID < 0 || classID >= ms_ClassIDCount || baseClassID >= ms_ClassIDCount)
        return false;
    // Rows are classes and columns their possible bases. With a count of 5, class 3 against base 1
    // reads bit 3 * 5 + 1 = 16.
    return ms_IsDerivedFromBitMap[uint32_t(classID) * uint32_t(ms_ClassIDCount) + uint32_t(baseClassID)];
}

// Returns null for an unregistered class or one without a factory. In the default mode an instance
// ID of 0 asks for a fresh one; in other modes the ID is stored without entering the table, so
// IDToPointer will not find the object and no duplicate check is made.
Object* Object::Produce(int classID, int instanceID, ObjectCreationMode mode)
{
    RTTI* rtti = ClassIDToRTTI(classID);
    if (rtti == nullptr || rtti->factory == nullptr)
        return nullptr;

    // Identifiers are even (the low bit marks unresolved references) and unique among live objects.
    if ((instanceID & 1) != 0)
    {
        ErrorString("Cannot produce an object of class " + rtti->className + " with the odd instance ID " + std::to_string(instanceID));
        return nullptr;
    }
    if (mode == kCreateObjectDefault && instanceID != 0 && IDToPointer(instanceID) != nullptr)
    {
        ErrorString("Cannot produce an object of class " + rtti->className + ": instance ID " + std::to_string(instanceID) + " is already in use");
        return nullptr;
    }

    if (mode == kCreateObjectDefault)
    {
        gPregeneratedInstanceID = instanceID;
        Object* object = rtti->factory(mode);
        // Clears an identifier the factory left unused, which the next unrelated object would
        // otherwise take.
        gPregeneratedInstanceID = 0;
        return object;
    }

    Object* object = rtti->factory(mode);
    if (object)
        object->SetInstanceID(instanceID);
    return object;
}

void RegisterInitializeClassCallback(int classID, RegisterClassCallback* registerClass,
    RegisterClassCallback* initializeClass, RegisterClassCallback* cleanupClass)
{
    if (classID < 0 || classID > kMaxClassID)
    {
        char message[128];
        std::snprintf(message, sizeof(message), "ClassID: %d is outside the range of class IDs", classID);
        DebugStringToFile(message, 0, __FILE__, __LINE__, kLogFatalError);
        return;
    }
    if (gRegisterClassCallbacks == nullptr)
        gRegisterClassCallbacks = new std::vector<RegisterClassCallbackStruct>();
    std::vector<RegisterClassCallbackStruct>& callbacks = *gRegisterClassCallbacks;
    // The class ID is the index, so gaps are filled with entries whose callbacks are all null, and
    // the passes skip those. Registering ID 5 first makes six entries, of which 0 to 4 are empty.
    // Growing may move the entries, so no reference may be held across a registration.
    if (callbacks.size() <= size_t(classID))
        callbacks.resize(size_t(classID) + 1);

    RegisterClassCallbackStruct& entry = callbacks[size_t(classID)];
    if (entry.registerClass || entry.initializeClass || entry.cleanupClass)
    {
        char message[128];
        std::snprintf(message, sizeof(message), "ClassID: %d is already registered. ClassID's have to be unique", classID);
        DebugStringToFile(message, 0, __FILE__, __LINE__, kLogFatalError);
    }
    entry.registerClass = registerClass;
    entry.initializeClass = initializeClass;
    entry.cleanupClass = cleanupClass;
}

void Object::InitializeAllClasses()
{
    if (gRegisterClassCallbacks == nullptr)
        return;

    // Register functions may register further classes (their bases), so the vector is
    // indexed afresh every step.
    for (size_t i = 0; i < gRegisterClassCallbacks->size(); ++i)
    {
        RegisterClassCallback* registerClass = (*gRegisterClassCallbacks)[i].registerClass;
        if (registerClass)
            registerClass();
    }

    // With IDs 0, 1 and 4 registered the count is 5 and the matrix has 25 bits.
    ms_ClassIDCount = gRTTI.empty() ? 0 : gRTTI.rbegin()->first + 1;
    const uint32_t count = uint32_t(ms_ClassIDCount);
    // Emptying first makes every bit a new one, filled with false. The loop below skips
    // unregistered rows and columns and relies on that fill.
    ms_IsDerivedFromBitMap.resize(0);
    ms_IsDerivedFromBitMap.resize(count * count, false);
    gRegisteredClassIDs.resize(0);
    gRegisteredClassIDs.resize(count, false);

    for (uint32_t i = 0; i < count; ++i)
    {
        RTTI* derived = ClassIDToRTTI(int(i));
        gRegisteredClassIDs.set_(i, derived != nullptr);
        if (derived == nullptr)
            continue;
        for (uint32_t j = 0; j < count; ++j)
        {
            RTTI* base = ClassIDToRTTI(int(j));
            if (base == nullptr)
                continue;
            bool derives = false;
            // Starts at the class itself and climbs to the root. If class 4 derives from 1 and 1
            // from 0, a count of 5 sets bits 20, 21 and 24 in row 4.
            for (RTTI* walk = derived; walk != nullptr; walk = walk->base)
            {
                if (walk == base)
                {
                    derives = true;
                    break;
                }
            }
            ms_IsDerivedFromBitMap.set_(i * count + j, derives);
        }
    }
}

// Meant to follow InitializeAllClasses, so that these callbacks find the registry and matrix
// complete. They run in ascending class ID, which need not put a base before its derived classes.
void Object::CallInitializeClass()
{
    if (gRegisterClassCallbacks == nullptr)
        return;
    for (size_t i = 0; i < gRegisterClassCallbacks->size(); ++i)
    {
        RegisterClassCallback* initializeClass = (*gRegisterClassCallbacks)[i].initializeClass;
        if (initializeClass)
            initializeClass();
    }
}

void Object::CleanupAllClasses()
{
    if (gRegisterClassCallbacks == nullptr)
        return;
    for (size_t i = 0; i < gRegisterClassCallbacks->size(); ++i)
    {
        RegisterClassCallback* cleanupClass = (*gRegisterClassCallbacks)[i].cleanupClass;
        if (cleanupClass)
            cleanupClass();
    }
    // With the list gone, a later InitializeAllClasses or CallInitializeClass returns at once. The
    // RTTI map and the matrix are not cleared here.
    delete gRegisterClassCallbacks;
    gRegisterClassCallbacks = nullptr;
}

void DestroyObject(Object* object)
{
    if (object == nullptr)
        return;
    // Must happen before the delete, while the object still has its identifier and its place in
    // the table. Without a manager there is no file to detach from.
    if (PersistentManager* manager = GetPersistentManagerPtr())
        manager->MakeObjectUnpersistent(object->GetInstanceID(), kDestroyFromFile);
    delete object;
}

bool IsObjectAvailable(int instanceID)
{
    if (Object::IDToPointer(instanceID) != nullptr)
        return true;
    PersistentManager* manager = GetPersistentManagerPtr();
    return manager != nullptr && manager->IsObjectAvailable(instanceID);
}

// Only records the state. DestroyObject does not consult it, so code that must wait has to ask
// GetDisableImmediateDestruction itself.
void SetDisableImmediateDestruction(bool disable)
{
    gDisableImmediateDestruction = disable;
}

bool GetDisableImmediateDestruction()
{
    return gDisableImmediateDestruction;
}

void Object::VirtualRedirectTransfer(ProxyTransfer& transfer)
{
    // GetClassName goes through the virtual GetClassID, so the root carries the name of the actual
    // class even though the transfer sees a plain Object.
    transfer.TransferWithTypeString(*this, "Base", GetClassName().c_str());
}

void Object::VirtualRedirectTransfer(SafeBinaryRead& transfer)
{
    transfer.TransferWithTypeString(*this, "Base", GetClassName().c_str());
}
