#pragma once
// The primitive game objects scripts create (GameObject.CreatePrimitive): a mesh filter with a
// built-in mesh, the collider that fits its shape and a renderer with the default material.
#include "Runtime/BaseClasses/GameObject.h"

enum PrimitiveType
{
    kPrimitiveSphere = 0,
    kPrimitiveCapsule = 1,
    kPrimitiveCylinder = 2,
    kPrimitiveCube = 3,
    kPrimitivePlane = 4,
};

// Null for an unknown type; the mesh and material come from the built-in resources.
Halvo::GameObject* CreatePrimitive(int type);
