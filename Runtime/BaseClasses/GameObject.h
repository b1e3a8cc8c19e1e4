#pragma once
// Game objects and the components attached to them. So far only their registry identity, the
// component's link to its game object and the component operations other subsystems override.
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/PPtr.h"

namespace Halvo
{
// Why a component is being deactivated; level replacement lets sounds, animations and scripts
// keep their playing state.
enum DeactivateOperation
{
    kNormalDeactivate = 0,
    kDeactivateForLevelLoad = 1,
};

class GameObject;

// The base of everything attached to a game object.
class Component : public EditorExtension
{
    REGISTER_DERIVED_CLASS(Component, EditorExtension)
public:
    explicit Component(ObjectCreationMode mode) : EditorExtension(mode) {}

    virtual int CalculateSupportedMessages() { return 0; }
    virtual void SupportedMessagesDidChange(int) {}
    virtual void Activate() {}
    virtual void Deactivate(DeactivateOperation) {}
    virtual void SetGameObject(const GameObject* gameObject) { m_GameObject = const_cast<GameObject*>(gameObject); }

    GameObject* GetGameObjectPtr() const { return m_GameObject; }
    int GetGameObjectInstanceID() const { return m_GameObject.GetInstanceID(); }

private:
    ImmediatePtr<GameObject> m_GameObject;
};

// A named entity in a scene that carries an ordered list of components.
class GameObject : public EditorExtension
{
    REGISTER_DERIVED_CLASS(GameObject, EditorExtension)
public:
    explicit GameObject(ObjectCreationMode mode) : EditorExtension(mode) {}
};
}
