#pragma once
// Keeps the scene's halos: one entry per halo of a Halo component or a light, with where it
// glows, in which colour, how large and on which layer. Drawing them is not built yet.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Serialize/SerializeTypes.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Vector3.h"

#include <vector>

class HaloManager : public LevelGameManager
{
    REGISTER_DERIVED_CLASS(HaloManager, LevelGameManager)
public:
    struct Halo
    {
        Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
        ColorRGBA32 color = ColorRGBA32(0, 0, 0, 255);
        float size = 1.0f;
        int handle = 0;
        UInt32 layers = 1;
    };

    explicit HaloManager(ObjectCreationMode mode) : LevelGameManager(mode) {}

    // A new entry's handle: one more than the last entry's, 1 for the first.
    int AddHalo();
    // A handle without an entry changes nothing.
    void UpdateHalo(int handle, const Vector3f& position, const ColorRGBA32& color, float size, UInt32 layers);
    void DeleteHalo(int handle);
    const std::vector<Halo>& GetHalos() const { return m_Halos; }

private:
    std::vector<Halo> m_Halos;
};

// Null when the scene has none.
HaloManager* GetHaloManager();
