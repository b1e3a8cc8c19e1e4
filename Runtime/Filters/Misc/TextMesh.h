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
};
