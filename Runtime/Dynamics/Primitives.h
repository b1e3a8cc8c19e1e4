#pragma once
// The primitive game objects scripts create: a mesh filter with a built-in mesh, the collider that
// fits its shape and a renderer with the default material. They are made here, the lowest layer
// that knows all three; the colliders install the maker into the component operations.
#include "Runtime/BaseClasses/GameObject.h"

Halvo::GameObject* MakePrimitive(int type);
