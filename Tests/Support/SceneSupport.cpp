#include "Tests/Support/SceneSupport.h"

#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Tests/Support/EngineClasses.h"

void EnsureMessageHandlersBuilt()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    EnsureEngineClassesRegistered();
    Halvo::GameObject::InitializeMessageIdentifiers();
    Object::CallInitializeClass();
    Halvo::GameObject::InitializeMessageHandlers();
}

void RebuildMessageHandlers(void (*extra)())
{
    EnsureMessageHandlersBuilt();
    Object::CallInitializeClass();
    if (extra != nullptr)
        extra();
    Halvo::GameObject::InitializeMessageHandlers();
}

std::vector<ComponentCall>& RecordedCalls()
{
    static std::vector<ComponentCall> calls;
    return calls;
}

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
    Halvo::Component::SetGameObject(gameObject);
    RecordedCalls().push_back({this, "SetGameObject", gameObject != nullptr ? gameObject->GetInstanceID() : 0});
}

void RecordingComponent::AwakeFromLoad(AwakeFromLoadMode mode)
{
    RecordedCalls().push_back({this, "AwakeFromLoad", int(mode)});
}

Halvo::GameObject* NewGameObject(const std::string& name)
{
    Halvo::GameObject* gameObject = new Halvo::GameObject(kCreateObjectDefault);
    gameObject->Reset();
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
    writer.GetCache().End();
    return bytes;
}

int ReadObjectFromBytes(Object& object, const std::vector<UInt8>& bytes, int flags)
{
    MemoryCacherRead cacher(bytes.data(), int(bytes.size()));
    StreamedBinaryRead<false> reader;
    reader.Init(flags).InitRead(cacher, 0, int(bytes.size()));
    object.VirtualRedirectTransfer(reader);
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
