#pragma once
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Serialize/SerializeTypes.h"
#include "Runtime/Utilities/Color.h"

class Flare;

// Shows a flare where its transform appears on screen, through an entry in the flare manager
// while enabled; a directional one stands for a light infinitely far against its forward axis.
class LensFlare : public Behaviour
{
    REGISTER_DERIVED_CLASS(LensFlare, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit LensFlare(ObjectCreationMode mode);

    // Registers the class's message handlers.
    static void InitializeClass();

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // A flare whose stored brightness or colour is no finite number is not drawn, with one line.
    bool ChecksStoredNumbersWhenAwoken() const override { return true; }
    void AddToManager() override;
    void RemoveFromManager() override;
    // Message handler of kTransformChanged: the entry follows the transform.
    void TransformChanged(int);

    Flare* GetFlare() const;
    void SetFlare(Flare* flare);
    float GetBrightness() const { return m_Brightness; }
    void SetBrightness(float brightness);
    const ColorRGBAf& GetColor() const { return m_Color; }
    // Shows at once, as a brightness change does.
    void SetColor(const ColorRGBAf& color);
    bool GetDirectional() const { return m_Directional; }
    void SetDirectional(bool directional);
    // 0 while not registered.
    int GetHandle() const { return m_Handle; }

private:
    void UpdateFlare();
    // A brightness or colour that is not a finite number would light the whole screen.
    bool IsDrawable() const;

    PPtr<Flare> m_Flare;
    float m_Brightness;
    ColorRGBAf m_Color;
    bool m_Directional;
    int m_Handle;
};
