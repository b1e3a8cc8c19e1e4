/*
 * Lets tests watch what a game object does to its components and feed objects hand-made serialized
 * data. Recording components and RecordMessage append to one shared list, while the message
 * handler tables are built once and can be rebuilt with test handlers on top. The remaining
 * functions pass an object through its own transfer code to and from a byte vector, or assemble
 * such bytes field by field with StreamBuilder, whose calls must follow the order in which the
 * reader expects the fields.
 */
#include "Tests/Support/SceneSupport.h"

#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Tests/Support/EngineClasses.h"

#include <cstring>

void EnsureMessageHandlersBuilt()
{
    static bool done = false;
    if (done)
        return;
    // Set before the work starts, so a call that comes back here during start-up returns at once.
    done = true;
    EnsureEngineClassesRegistered();
    // Messages get their identifiers before the classes run their start-up callbacks, and the
    // handler is built last, from what they registered.
    Halvo::GameObject::InitializeMessageIdentifiers();
    Object::CallInitializeClass();
    Halvo::GameObject::InitializeMessageHandlers();
}

void RebuildMessageHandlers(void (*extra)())
{
    EnsureMessageHandlersBuilt();
    Object::CallInitializeClass();
    // Runs after the classes' registrations so that its handlers win, and before the build so that
    // they are included. With null, just the classes' own handlers are built.
    if (extra != nullptr)
        extra();
    Halvo::GameObject::InitializeMessageHandlers();
}

// Shared by the whole program and not emptied here; a test clears it through the reference.
std::vector<ComponentCall>& RecordedCalls()
{
    static std::vector<ComponentCall> calls;
    return calls;
}

// Matches the whole name, not a prefix.
std::vector<ComponentCall> RecordedCallsOf(const std::string& what)
{
    std::vector<ComponentCall> result;
    for (const ComponentCall& call : RecordedCalls())
    {
        if (call.what == what)
            result.push_back(call);
    }
    return result;
}

void RecordMessage(void* receiver, int messageID, MessageData& data)
{
    const MessageHandler& handler = Halvo::GameObject::GetMessageHandler();
    // The cast from void* adjusts nothing, so the receiver must be the address of the Object
    // itself. The payload is cut down to an int.
    RecordedCalls().push_back({static_cast<Object*>(receiver), handler.MessageIDToName(messageID), int(data.data)});
}

RecordingComponent::RecordingComponent(int classID, int supportedMessages)
    : Halvo::Component(kCreateObjectDefault)
    , m_ClassID(classID)
    , m_SupportedMessages(supportedMessages)
{
}

RecordingComponent::~RecordingComponent()
{
    // The pointer is only good for comparison afterwards, as the object is going away.
    RecordedCalls().push_back({this, "Destroy", 0});
}

int RecordingComponent::CalculateSupportedMessages()
{
    return m_SupportedMessages;
}

void RecordingComponent::SupportedMessagesDidChange(int mask)
{
    RecordedCalls().push_back({this, "SupportedMessagesDidChange", mask});
}

void RecordingComponent::Activate()
{
    RecordedCalls().push_back({this, "Activate", 0});
}

void RecordingComponent::Deactivate(Halvo::DeactivateOperation operation)
{
    RecordedCalls().push_back({this, "Deactivate", int(operation)});
}

void RecordingComponent::SetGameObject(const Halvo::GameObject* gameObject)
{
    // The base class is called first, so the link is in place when the call is recorded. A null
    // game object is recorded as 0.
    Halvo::Component::SetGameObject(gameObject);
    RecordedCalls().push_back({this, "SetGameObject", gameObject != nullptr ? gameObject->GetInstanceID() : 0});
}

void RecordingComponent::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // Only records; the base class's version is not called, and likewise in Activate and
    // Deactivate.
    RecordedCalls().push_back({this, "AwakeFromLoad", int(mode)});
}

Halvo::GameObject* NewGameObject(const std::string& name)
{
    Halvo::GameObject* gameObject = new Halvo::GameObject(kCreateObjectDefault);
    gameObject->Reset();
    // Named after Reset, so that nothing Reset does can overwrite the name.
    gameObject->SetName(name);
    return gameObject;
}

std::vector<UInt8> WriteObjectToBytes(Object& object, int flags)
{
    std::vector<UInt8> bytes;
    MemoryCacher cacher(bytes);
    StreamedBinaryWrite<false> writer;
    writer.Init(flags).InitWrite(cacher, 0);
    object.VirtualRedirectTransfer(writer);
    // The write cache is closed before the bytes are returned.
    writer.GetCache().End();
    return bytes;
}

int ReadObjectFromBytes(Object& object, const std::vector<UInt8>& bytes, int flags)
{
    MemoryCacherRead cacher(bytes.data(), int(bytes.size()));
    StreamedBinaryRead<false> reader;
    reader.Init(flags).InitRead(cacher, 0, int(bytes.size()));
    object.VirtualRedirectTransfer(reader);
    // Comparing this count with the size of the input shows whether the object consumed all of it.
    return reader.GetCache().End();
}

void SafeReadObjectFromBytes(Object& object, const TypeTree& stored, const std::vector<UInt8>& bytes, int flags)
{
    MemoryCacherRead cacher(bytes.data(), int(bytes.size()));
    SafeBinaryRead reader;
    reader.Init(stored, 0, int(bytes.size()), flags).InitRead(cacher, 0, int(bytes.size()));
    object.VirtualRedirectTransfer(reader);
    reader.GetCache().End();
}

StreamBuilder& StreamBuilder::Int(SInt32 value)
{
    UInt8 raw[4];
    std::memcpy(raw, &value, 4);
    bytes.insert(bytes.end(), raw, raw + 4);
    return *this;
}

StreamBuilder& StreamBuilder::Float(float value)
{
    // Sends the bit pattern through Int without converting the value: 1.0f becomes 0x3F800000.
    SInt32 raw;
    std::memcpy(&raw, &value, 4);
    return Int(raw);
}

StreamBuilder& StreamBuilder::Short(UInt16 value)
{
    // Low byte first: 0x1234 is stored as 34 12. No padding follows.
    bytes.push_back(UInt8(value & 0xFF));
    bytes.push_back(UInt8(value >> 8));
    return *this;
}

StreamBuilder& StreamBuilder::Byte(UInt8 value)
{
    bytes.push_back(value);
    return *this;
}

StreamBuilder& StreamBuilder::String(const std::string& text)
{
    Int(SInt32(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
    // Padding depends on the length of the whole stream, not of the text. At the start of a
    // stream, "Cube!" takes 4 + 5 = 9 bytes and gets three zeros.
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
    return *this;
}

// Each component takes 12 bytes: a class ID and an 8-byte reference. One component and the name
// "A" give 4 + 12 + 4 + 8 + 2 + 1 = 31 bytes, with no padding at the end.
std::vector<UInt8> GameObjectBytes(const std::vector<std::pair<int, int>>& components, UInt32 layer,
    const std::string& name, UInt16 tag, bool active)
{
    StreamBuilder stream;
    stream.Int(SInt32(components.size()));
    for (const std::pair<int, int>& component : components)
        stream.Int(component.first).Reference(component.second);
    stream.Int(SInt32(layer)).String(name).Short(tag).Byte(active ? 1 : 0);
    return stream.bytes;
}

std::vector<UInt8> TransformBytes(int gameObjectID, const std::vector<int>& children, int fatherID)
{
    StreamBuilder stream;
    stream.Reference(gameObjectID);
    // An identity rotation with w last, then a zero position and a scale of one. With the links,
    // the image is 60 bytes plus 8 for each child.
    stream.Float(0).Float(0).Float(0).Float(1);
    stream.Float(0).Float(0).Float(0);
    stream.Float(1).Float(1).Float(1);
    stream.Int(SInt32(children.size()));
    for (int child : children)
        stream.Reference(child);
    stream.Reference(fatherID);
    return stream.bytes;
}
