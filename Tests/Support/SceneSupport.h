#pragma once
// Helpers for tests of game objects, components, messages and transforms.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Serialize/TypeTree.h"

#include <string>
#include <vector>

// Numbers the messages and builds the message handler from every class's handlers, once per
// test program, the way engine start-up does.
void EnsureMessageHandlersBuilt();

// Rebuilds the handler from the classes' own registrations plus whatever `extra` registers
// (test handlers replace the classes' own for the same class and message).
void RebuildMessageHandlers(void (*extra)());

// While it lives, the handler holds the test handlers that `extra` registers; the engine's own
// handler comes back when it goes.
class ScopedTestMessageHandlers
{
public:
    explicit ScopedTestMessageHandlers(void (*extra)()) { RebuildMessageHandlers(extra); }
    ~ScopedTestMessageHandlers() { RebuildMessageHandlers(nullptr); }
    ScopedTestMessageHandlers(const ScopedTestMessageHandlers&) = delete;
    ScopedTestMessageHandlers& operator=(const ScopedTestMessageHandlers&) = delete;
};

// One call made on a recording component.
struct ComponentCall
{
    Object* component;
    std::string what;
    int value;

    bool operator==(const ComponentCall& other) const
    {
        return component == other.component && what == other.what && value == other.value;
    }
};

// Every call recorded by RecordingComponents and by RecordMessage, in order.
std::vector<ComponentCall>& RecordedCalls();
// The recorded calls of one kind, as "what" values paired with their components.
std::vector<ComponentCall> RecordedCallsOf(const std::string& what);

// A message handler that records the receiver, the message's name and the data as an int.
void RecordMessage(void* receiver, int messageID, MessageData& data);

// A component that records what the game object does to it. It claims an existing component
// class ID so that the registry and the message handler treat it as that class; tests give
// that class their own handlers (the ID's own handlers would expect the real class).
class RecordingComponent : public Halvo::Component
{
public:
    RecordingComponent(int classID, int supportedMessages = 0);
    ~RecordingComponent() override;

    int GetClassID() const override { return m_ClassID; }
    int CalculateSupportedMessages() override;
    void SupportedMessagesDidChange(int mask) override;
    void Activate() override;
    void Deactivate(Halvo::DeactivateOperation operation) override;
    void SetGameObject(const Halvo::GameObject* gameObject) override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    int m_ClassID;
    int m_SupportedMessages;
};

// Class IDs of component classes that handle no message of their own.
enum
{
    kRecordingClassA = 12, // ParticleAnimator
    kRecordingClassB = 17, // Pipeline
    kRecordingClassC = 76, // WorldParticleCollider
};

// A live game object with the given name, reset as the engine would.
Halvo::GameObject* NewGameObject(const std::string& name);

// An object's streamed image, written and read through its transfer redirects.
std::vector<UInt8> WriteObjectToBytes(Object& object, int flags = 0);
// Returns the number of bytes read.
int ReadObjectFromBytes(Object& object, const std::vector<UInt8>& bytes, int flags = 0);
// Reads under a stored tree with the converting reader.
void SafeReadObjectFromBytes(Object& object, const TypeTree& stored, const std::vector<UInt8>& bytes, int flags = 0);

// Builds streamed images by hand, in this machine's byte order, for data no live object would
// write (damaged scenes, references of the wrong kind).
class StreamBuilder
{
public:
    StreamBuilder& Int(SInt32 value);
    StreamBuilder& Float(float value);
    StreamBuilder& Short(UInt16 value);
    StreamBuilder& Byte(UInt8 value);
    // Length, characters, then padding to 4 bytes.
    StreamBuilder& String(const std::string& text);
    // A reference by instance ID, as written without file-relative references.
    StreamBuilder& Reference(SInt32 instanceID) { return Int(instanceID).Int(0); }

    std::vector<UInt8> bytes;
};

// The streamed image of a game object: components as (class ID, instance ID) pairs.
std::vector<UInt8> GameObjectBytes(const std::vector<std::pair<int, int>>& components, UInt32 layer,
    const std::string& name, UInt16 tag, bool active);
// The streamed image of a transform at the origin with the given links.
std::vector<UInt8> TransformBytes(int gameObjectID, const std::vector<int>& children, int fatherID);
