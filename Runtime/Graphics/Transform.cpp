/*
 * Registers the Transform component with the class system.
 */
#include "Runtime/Graphics/Transform.h"

IMPLEMENT_CLASS(Transform)
