#pragma once
#include "Runtime/BaseClasses/GameObject.h"

// Builds a mesh that shows a text.
class TextMesh : public Halvo::Component
{
    REGISTER_DERIVED_CLASS(TextMesh, Halvo::Component)
public:
    explicit TextMesh(ObjectCreationMode mode) : Halvo::Component(mode) {}

    // Registers the class's message handlers.
    static void InitializeClass();

    // Message handler; the text subsystem gives it its work.
    void DidAddComponent(Halvo::Component*) {}

    // Placeholder until text meshes lay their text out: counts the rebuilds asked for (a font
    // changed at run time asks every live text mesh).
    void ApplyToMesh() { ++m_RebuildCount; }
    int GetRebuildCount() const { return m_RebuildCount; }

private:
    int m_RebuildCount = 0;
};
