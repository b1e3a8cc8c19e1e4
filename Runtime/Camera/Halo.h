#pragma once
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Serialize/SerializeTypes.h"
#include "Runtime/Utilities/Color.h"

// A glow around its transform: an entry in the scene's halo manager while enabled.
class Halo : public Behaviour
{
    REGISTER_DERIVED_CLASS(Halo, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit Halo(ObjectCreationMode mode);

    // Registers the class's message handlers.
    static void InitializeClass();

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    // Message handler of kTransformChanged: the entry follows the transform.
    void TransformChanged(int);

    const ColorRGBA32& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBA32& color);
    float GetSize() const { return m_Size; }
    void SetSize(float size);
    // 0 while not registered.
    int GetHandle() const { return m_Handle; }

private:
    void UpdateHalo();
    // A size that is not a finite number would spread the glow over the whole view.
    bool IsDrawable() const;

    ColorRGBA32 m_Color;
    float m_Size;
    int m_Handle;
};
