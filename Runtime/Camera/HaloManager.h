#pragma once
// Keeps the scene's halos (one entry per halo of a Halo component or a light: where it glows, in
// which colour, how large, on which layer) and draws them for every camera at queue 3000, all in
// one triangle strip: each halo a flat cone facing the camera, its centre raised towards it.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/Renderable.h"
#include "Runtime/Serialize/SerializeTypes.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Vector3.h"

#include <set>
#include <vector>

namespace Halvo
{
class Material;
}

class HaloManager : public LevelGameManager, public Renderable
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
    // One chunk holds at most this many halos (21 vertices each, within 16-bit vertex counts).
    enum
    {
        kMaxHalos = 3120,
        kVerticesPerHalo = 21,
        kRenderQueue = 3000,
    };

    explicit HaloManager(ObjectCreationMode mode);
    ~HaloManager() override;

    // A new entry's handle: one more than the last entry's, 1 for the first.
    int AddHalo();
    // A handle without an entry changes nothing.
    void UpdateHalo(int handle, const Vector3f& position, const ColorRGBA32& color, float size, UInt32 layers);
    void DeleteHalo(int handle);
    const std::vector<Halo>& GetHalos() const { return m_Halos; }

    // Draws the halos the current camera sees.
    void RenderRenderable(int queue, Shader* replacement, const std::string& tag) override;

    // The built-in halo material ("__Builtin/Halo"), made on first use and kept for the run.
    static Halvo::Material* GetHaloMaterial();

private:
    std::vector<Halo> m_Halos;
    // Cameras already told that they see more halos than one draw holds.
    std::set<int> m_ToldAboutTooMany;
};

// Null when the scene has none.
HaloManager* GetHaloManager();
