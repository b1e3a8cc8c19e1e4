#pragma once
// The bounds of a game object: its renderer's when it has a visible one, else its mesh's.
#include "Runtime/Utilities/AABB.h"

class Renderer;
namespace Halvo
{
class GameObject;
}

// True when the renderer is attached to an active game object and enabled.
bool HasAABB(Renderer& renderer);
// Fill the box in the game object's own space or in world space; false, with a zero box, when
// the game object has neither a usable renderer nor a mesh.
bool CalculateLocalAABB(Halvo::GameObject& gameObject, AABB& box);
bool CalculateWorldAABB(Halvo::GameObject& gameObject, AABB& box);
AABB CalculateWorldAABB(Halvo::GameObject& gameObject);
