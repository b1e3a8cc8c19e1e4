#pragma once
// The root of every engine object: its instance identifier, the identifier table of live
// objects, the link to its script twin, and the class registry that creates objects by class ID.
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Serialize/SerializeFwd.h"
#include "Runtime/Utilities/dynamic_bitset.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

typedef struct _MonoObject MonoObject;

// 0 registers the object under a fresh (or the pending) instance identifier; any other mode
// builds an unregistered object whose identifier the caller sets.
enum ObjectCreationMode : int
{
    kCreateObjectDefault = 0,
    kCreateObjectFromNonMainThread = 1,
};

// Bits telling AwakeFromLoad how the object came to be.
enum AwakeFromLoadMode
{
    kDefaultAwakeFromLoad = 0,
    kDidLoadFromDisk = 1,
    kDidLoadThreaded = 2,
};

// The hide-flag bit that keeps an object alive across level loads.
const int kDontDestroyOnLevelLoad = 4;

// How an object holds on to its script twin: a handle that keeps the twin alive (0 when it cannot
// be kept, and the object then holds no twin), its release, and cutting the twin's way back to the
// object. The script host installs them; by default no twin is ever held.
struct ScriptTwinHooks
{
    uint32_t (*pin)(MonoObject* twin);
    void (*unpin)(uint32_t handle);
    void (*detach)(MonoObject* twin);
};
// Null puts the default back.
void SetScriptTwinHooks(const ScriptTwinHooks* hooks);

class Object
{
public:
    typedef Object* FactoryFunction(ObjectCreationMode mode);

    // One registered class.
    struct RTTI
    {
        RTTI* base;
        FactoryFunction* factory;
        int classID;
        std::string className;
        std::string typeName;
        int size;
        bool isAbstract;
    };

    // Identifiers are even, so halving spreads them over the buckets without gaps.
    struct InstanceIDHash
    {
        size_t operator()(int id) const { return size_t(unsigned(id / 2)); }
    };
    typedef std::unordered_map<int, Object*, InstanceIDHash> IDToPointerMap;

    explicit Object(ObjectCreationMode mode);
    virtual ~Object();

    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    virtual void AwakeFromLoad(AwakeFromLoadMode) {}
    virtual void AwakeFromLoadThreaded() {}
    virtual void CheckConsistency() {}
    virtual void Reset() {}
    virtual const std::string& GetName() const;
    virtual void SetName(const std::string&) {}
    virtual void ClearPropertiesForCloning() { m_HideFlags = 0; }
    virtual int GetClassID() const { return ClassID(Object); }
    virtual void SetHideFlags(int flags) { m_HideFlags = unsigned(flags) & 0xF; }
    virtual bool GetNeedsPerObjectTypeTree() const { return false; }
    // What the object does without the object a stored reference of the field named, when that
    // names nothing that could load: the end of the line that names the damage ("the script
    // cannot be attached"). Empty when going without is no more than the field reading as none.
    virtual std::string DescribeMissingReference(const std::string& field) const;
    // True for a class whose awakening checks its stored numbers itself (and names what it puts
    // right): a stored value that is no finite number reaches it as stored. Every other class's
    // such value reads as the field's default, with a line naming it.
    virtual bool ChecksStoredNumbersWhenAwoken() const { return false; }
    // True for a stored array field (named by its path, "m_Vertices") whose numbers the class
    // checks itself on waking: they reach it as stored.
    virtual bool ChecksStoredArrayWhenAwoken(const std::string&) const { return false; }
    // Object has no serialized fields; serializable classes override all seven. A class without
    // fields of its own still describes itself as the root "Base" of its class name, so that
    // its empty record matches the code's tree and loads through the streamed reader.
    virtual void VirtualRedirectTransfer(ProxyTransfer& transfer);
    virtual void VirtualRedirectTransfer(SafeBinaryRead& transfer);
    virtual void VirtualRedirectTransfer(StreamedBinaryWrite<true>&) {}
    virtual void VirtualRedirectTransfer(StreamedBinaryWrite<false>&) {}
    virtual void VirtualRedirectTransfer(StreamedBinaryRead<true>&) {}
    virtual void VirtualRedirectTransfer(StreamedBinaryRead<false>&) {}
    virtual void VirtualRedirectTransfer(RemapPPtrTransfer&) {}
    // The end of every class's Super::Transfer chain.
    template <class TransferFunction>
    void Transfer(TransferFunction&) {}

    int GetInstanceID() const { return m_InstanceID; }
    int GetHideFlags() const { return m_HideFlags; }
    MonoObject* GetCachedMonoObject() const { return m_MonoObject; }
    uint32_t GetCachedMonoGCHandle() const { return m_MonoReference; }
    const std::string& GetClassName() const;
    bool IsDerivedFrom(int classID) const { return IsDerivedFromClassID(GetClassID(), classID); }

    // Both dirty bits rise together whenever serialized state changes.
    void SetDirty() { m_DirtyBits = 3; }
    int GetDirtyBits() const { return m_DirtyBits; }
    void ClearDirty() { m_DirtyBits = 0; }

    // Set and cleared by the persistent manager while the object belongs to an asset file.
    bool IsPersistent() const { return m_IsPersistent != 0; }
    void SetIsPersistent(bool persistent) { m_IsPersistent = persistent ? 1 : 0; }

    // With a twin: unlinks the one held before, if another, and pins it; with null: unlinks the
    // current twin, if any. Without script twin hooks there is no runtime to pin a twin in, and
    // an object keeps none.
    void SetCachedMonoObject(MonoObject* twin);

    // Identifier table.
    static Object* IDToPointer(int instanceID);
    static int FindObjectsOfType(int classID, std::vector<Object*>* out);
    static int FindAllDerivedObjects(int classID, std::vector<int>* out);
    static size_t GetLiveObjectCount() { return ms_IDToPointer.size(); }
    // Goes up each time a registered object goes away: whoever keeps object pointers between
    // lookups can tell whether one of them may have gone.
    static unsigned GetDestroyedObjectCount() { return ms_DestroyedObjectCount; }

    // Class registry.
    static void RegisterClass();
    static void RegisterClass(int classID, int baseClassID, const std::string& name, const char* typeName,
        int size, FactoryFunction* factory, bool isAbstract);
    static RTTI* ClassIDToRTTI(int classID);
    static const std::string& ClassIDToString(int classID);
    static int StringToClassID(const std::string& name);
    static int StringToClassID(const char* name);
    static int TypeIDToClassID(const char* typeName);
    static int GetSuperCassID(int classID);
    static void FindAllDerivedClasses(int classID, std::vector<int>* out, bool onlyNonAbstract);
    static bool IsDerivedFromClassID(int classID, int baseClassID);
    static bool IsClassRegistered(int classID);
    static int GetClassIDCount() { return ms_ClassIDCount; }
    static Object* Produce(int classID, int instanceID = 0, ObjectCreationMode mode = kCreateObjectDefault);

    static void InitializeAllClasses();
    static void CallInitializeClass();
    static void CleanupAllClasses();

    static int GetClassIDStatic() { return ClassID(Object); }
    static const char* GetClassStringStatic() { return "Object"; }
    typedef Object Super;

    // The highest registered class ID plus one; bounds every table indexed by class ID.
    static int ms_ClassIDCount;

private:
    void SetInstanceID(int instanceID) { m_InstanceID = instanceID; }

    int32_t m_InstanceID;
    uint8_t m_DirtyBits : 2;
    uint8_t : 1;
    uint8_t m_IsPersistent : 1;
    uint8_t m_HideFlags : 4;
    uint32_t m_MonoReference;
    MonoObject* m_MonoObject;

    static IDToPointerMap ms_IDToPointer;
    static unsigned ms_DestroyedObjectCount;
    static dynamic_bitset ms_IsDerivedFromBitMap;
};

// Detaches the object from its asset file and deletes it; null is ignored.
void DestroyObject(Object* object);

// True when the object is live or its asset file can still produce it.
bool IsObjectAvailable(int instanceID);

// Set while the physics step delivers contacts; immediate destruction from scripts waits.
void SetDisableImmediateDestruction(bool disable);
bool GetDisableImmediateDestruction();

// Objects are only made on the main thread, so these brackets have nothing to lock.
inline void LockObjectCreation() {}
inline void UnlockObjectCreation() {}
