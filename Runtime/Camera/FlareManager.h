#pragma once
// Keeps the program's lens flares: one entry per flare of a LensFlare component or a light, with
// where it shines, which flare asset, how bright, in which colour and on which layer. Fading and
// drawing them per camera is not built yet.
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Vector3.h"

#include <vector>

class Flare;

class FlareManager
{
public:
    struct FlareEntry
    {
        // A world position, or the owner's forward direction for a directional flare.
        Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
        PPtr<Flare> flare;
        UInt32 layers = 0xFFFFFFFFu;
        float brightness = 0.0f;
        ColorRGBAf color;
        int handle = 0;
        bool directional = false;
    };

    // Made on the first call, kept for the whole run.
    static FlareManager& Get();

    // A new entry's handle: one more than the last entry's, 1 for the first.
    int AddFlare();
    // A handle without an entry changes nothing.
    void UpdateFlare(int handle, Flare* flare, const Vector3f& position, bool directional, float brightness, UInt32 layers,
        const ColorRGBAf& color);
    void DeleteFlare(int handle);
    const std::vector<FlareEntry>& GetEntries() const { return m_Entries; }

private:
    FlareManager() = default;

    std::vector<FlareEntry> m_Entries;
};
