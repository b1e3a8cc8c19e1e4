#pragma once
// Keeps the program's lens flares (one entry per flare of a LensFlare component or a light: where
// it shines, which flare asset, how bright, in which colour, on which layer) and, for every camera
// with a flare layer, a fade per entry that rises while the light is on screen and unblocked and
// falls otherwise; after such a camera has drawn its scene the visible flares are drawn on top.
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Ray.h"
#include "Runtime/Utilities/Vector3.h"

#include <map>
#include <string>
#include <vector>

class Camera;
class Flare;
class Shader;
namespace Halvo
{
class Material;
}

// Whether anything on the layers of the mask lies along the ray within the distance. Physics lies
// above the cameras and installs it; by default nothing ever hides a flare.
struct FlareRaycastHooks
{
    bool (*raycast)(const Ray& ray, float distance, int layerMask);
};
// Null puts the default back.
void SetFlareRaycastHooks(const FlareRaycastHooks* hooks);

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
    // Fade units a second.
    static const float s_FadeInSpeed;

    // Made on the first call, kept for the whole run.
    static FlareManager& Get();
    // The built-in flare material ("__Builtin/Flare"), made on first use and kept for the run.
    static Halvo::Material* GetFlareMaterial();

    // A new entry's handle: one more than the last entry's, 1 for the first.
    int AddFlare();
    // A handle without an entry changes nothing.
    void UpdateFlare(int handle, Flare* flare, const Vector3f& position, bool directional, float brightness, UInt32 layers,
        const ColorRGBAf& color);
    void DeleteFlare(int handle);
    const std::vector<FlareEntry>& GetEntries() const { return m_Entries; }

    // The camera's fades start at 0 for every entry (again, for a camera that had some).
    void AddCamera(Camera& camera);
    // By the camera's instance ID: the camera may be gone already.
    void RemoveCamera(int cameraInstanceID);
    // Null for a camera without a flare layer.
    const std::vector<float>* GetFades(const Camera& camera) const;

    // Moves the current camera's fades a frame towards what it sees.
    void Update();
    // Updates the current camera's fades and draws its visible flares.
    void RenderFlares(Shader* replacement, const std::string& tag);

private:
    FlareManager() = default;

    std::vector<FlareEntry> m_Entries;
    // By the camera's instance ID, index for index with the entries.
    std::map<int, std::vector<float>> m_Fades;
};
