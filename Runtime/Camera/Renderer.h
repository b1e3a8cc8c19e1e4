#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/AABB.h"

#include <vector>

// The base of every component that draws.
class Renderer : public Halvo::Component
{
    REGISTER_DERIVED_CLASS(Renderer, Halvo::Component)
public:
    explicit Renderer(ObjectCreationMode mode) : Halvo::Component(mode) {}

    // Registers the class's message handlers.
    static void InitializeClass();

    // Message handlers; the rendering subsystem gives them their work.
    void TransformChanged(int) {}
    void LayerChanged() {}

    void SupportedMessagesDidChange(int mask) override;
    // The renderer's bounds in its own space and in world space.
    virtual void GetLocalAABB(AABB& result);
    virtual void GetWorldAABB(AABB& result);

    // Grows the material list when the index lies beyond it.
    void SetMaterial(PPtr<Halvo::Material> material, int index);
    PPtr<Halvo::Material> GetMaterial(int index) const;
    int GetMaterialCount() const { return int(m_Materials.size()); }
    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled);
    bool GetSendsWillRenderObject() const { return m_SendsWillRenderObject; }

    void RendererBecameVisible();
    void RendererBecameInvisible();

    // Meant to bring every renderer's cached world state up to date; a placeholder that does
    // nothing until renderers keep such state.
    static void UpdateAllRenderers();

private:
    std::vector<PPtr<Halvo::Material>> m_Materials;
    bool m_SendsWillRenderObject = false;
    bool m_Enabled = true;
};
