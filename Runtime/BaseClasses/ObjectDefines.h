#pragma once
// Macros that give an engine class its registry identity: its class ID, name, base class,
// factory, keep-alive hook and the static registration of its class callbacks.
#include "Runtime/BaseClasses/ClassIDs.h"

#include <typeinfo>

class Object;
enum ObjectCreationMode : int;

// Inside the class body: the static identity and the GetClassID override.
#define REGISTER_DERIVED_CLASS(TYPE, SUPER)                               \
public:                                                                   \
    typedef SUPER Super;                                                  \
    static int GetClassIDStatic() { return ClassID(TYPE); }               \
    static const char* GetClassStringStatic() { return #TYPE; }           \
    static const char* GetTypeString() { return #TYPE; }                  \
    static void RegisterClass();                                          \
    static Object* PRODUCE(ObjectCreationMode mode);                      \
    int GetClassID() const override { return ClassID(TYPE); }

// Declares the class's one templated Transfer and the seven VirtualRedirectTransfer overrides
// that reach it; IMPLEMENT_OBJECT_SERIALIZE (Runtime/Serialize/ObjectTransfer.h) defines them.
#define DECLARE_OBJECT_SERIALIZE()                                                \
public:                                                                           \
    template <class TransferFunction>                                             \
    void Transfer(TransferFunction& transfer);                                    \
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;               \
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;              \
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;   \
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;  \
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;    \
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;   \
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;

typedef void RegisterClassCallback();
void RegisterInitializeClassCallback(int classID, RegisterClassCallback* registerClass,
    RegisterClassCallback* initializeClass, RegisterClassCallback* cleanupClass);

// Runs RegisterInitializeClassCallback during static initialisation of the class's unit.
struct ClassRegistrationHook
{
    ClassRegistrationHook(int classID, RegisterClassCallback* registerClass,
        RegisterClassCallback* initializeClass = nullptr, RegisterClassCallback* cleanupClass = nullptr)
    {
        RegisterInitializeClassCallback(classID, registerClass, initializeClass, cleanupClass);
    }
};

// Factories of abstract classes yield nothing.
template <class T, bool kAbstract>
struct ObjectFactory
{
    static Object* Produce(ObjectCreationMode mode) { return new T(mode); }
};

template <class T>
struct ObjectFactory<T, true>
{
    static Object* Produce(ObjectCreationMode) { return nullptr; }
};

// In the class's .cpp, at global scope. QUALIFIED is the class with its namespace, NAME the
// registry name; INIT and CLEANUP may be nullptr.
#define IMPLEMENT_OBJECT_CLASS_FULL(QUALIFIED, NAME, ABSTRACT, INIT, CLEANUP)                  \
    void QUALIFIED::RegisterClass()                                                            \
    {                                                                                          \
        if (Object::ClassIDToRTTI(Super::GetClassIDStatic()) == nullptr)                       \
            Super::RegisterClass();                                                            \
        Object::RegisterClass(ClassID(NAME), Super::GetClassIDStatic(), #NAME,                 \
            typeid(QUALIFIED*).name(), int(sizeof(QUALIFIED)), &QUALIFIED::PRODUCE, ABSTRACT); \
    }                                                                                          \
    Object* QUALIFIED::PRODUCE(ObjectCreationMode mode)                                        \
    {                                                                                          \
        return ObjectFactory<QUALIFIED, ABSTRACT>::Produce(mode);                              \
    }                                                                                          \
    void ForceInclude_##NAME() {}                                                              \
    static ClassRegistrationHook s_ClassRegistration_##NAME(ClassID(NAME), &QUALIFIED::RegisterClass, INIT, CLEANUP);

#define IMPLEMENT_CLASS(NAME) IMPLEMENT_OBJECT_CLASS_FULL(NAME, NAME, false, nullptr, nullptr)
#define IMPLEMENT_ABSTRACT_CLASS(NAME) IMPLEMENT_OBJECT_CLASS_FULL(NAME, NAME, true, nullptr, nullptr)
#define IMPLEMENT_CLASS_HAS_INIT(NAME) \
    IMPLEMENT_OBJECT_CLASS_FULL(NAME, NAME, false, &NAME::InitializeClass, &NAME::CleanupClass)
