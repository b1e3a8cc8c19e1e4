/*
 * Passes the pose of one game object to OpenAL's single listener. The audio manager calls Update
 * and FixedUpdate on the listener enabled last, and the velocity mode lets just one of the two
 * reach DoUpdate, which sends position, velocity and orientation.
 */
#include "Runtime/Audio/AudioListener.h"

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/OpenALServices.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Serialize/ObjectTransfer.h"

IMPLEMENT_CLASS(AudioListener)

using OpenAL::ToOpenALSpace;

AudioListener::AudioListener(ObjectCreationMode mode)
    : Behaviour(mode)
    , m_VelocityUpdateMode(AudioManager::kVelocityUpdateAuto)
    , m_Node(this)
    , m_LastPosition(0.0f, 0.0f, 0.0f)
{
}

AudioListener::~AudioListener()
{
    // The node is part of this object, so a list still linking it would point into freed memory.
    m_Node.RemoveFromList();
}

template <class TransferFunction>
void AudioListener::Transfer(TransferFunction& transfer)
{
    // The velocity mode is not stored, so a loaded listener starts from automatic.
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(AudioListener)

void AudioListener::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Just read from a file: the first update reports no motion.
    if ((mode & kDidLoadFromDisk) != 0)
    {
        if (const Transform* transform = QueryComponent<Transform>())
            m_LastPosition = ToOpenALSpace(transform->GetPosition());
    }
}

void AudioListener::AddToManager()
{
    if (AudioManager* manager = GetAudioManager())
        manager->AddAudioListener(this, m_Node);
}

void AudioListener::RemoveFromManager()
{
    if (AudioManager* manager = GetAudioManager())
        manager->RemoveAudioListener(this, m_Node);
}

void AudioListener::Update()
{
    // Automatic mode is overwritten here by the outcome: with a Rigidbody on a parent it becomes
    // fixed, so this step is skipped and FixedUpdate does the work from then on.
    if (AudioManager::IsUpdateStep(m_VelocityUpdateMode, GetGameObjectPtr(), AudioManager::kVelocityUpdateDynamic))
        DoUpdate();
}

void AudioListener::FixedUpdate()
{
    if (AudioManager::IsUpdateStep(m_VelocityUpdateMode, GetGameObjectPtr(), AudioManager::kVelocityUpdateFixed))
        DoUpdate();
}

void AudioListener::DoUpdate()
{
    const Transform* transform = QueryComponent<Transform>();
    // Without a transform, OpenAL keeps the values it was last given.
    if (transform == nullptr)
        return;
    const Vector3f position = ToOpenALSpace(transform->GetPosition());
    const Vector3f velocity = OpenAL::StepVelocity(position, m_LastPosition);
    OpenAL::Listenerfv(AL_POSITION, &position.x);
    OpenAL::Listenerfv(AL_VELOCITY, &velocity.x);

    const Vector3f at = ToOpenALSpace(transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)));
    const Vector3f up = ToOpenALSpace(transform->TransformDirection(Vector3f(0.0f, 1.0f, 0.0f)));
    // AL_ORIENTATION takes six floats, the forward vector first, then up.
    const float orientation[6] = {at.x, at.y, at.z, up.x, up.y, up.z};
    OpenAL::Listenerfv(AL_ORIENTATION, orientation);
}
