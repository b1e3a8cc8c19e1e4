#include "Runtime/BaseClasses/GameObject.h"

IMPLEMENT_OBJECT_CLASS_FULL(Halvo::GameObject, GameObject, false, nullptr, nullptr)
IMPLEMENT_OBJECT_CLASS_FULL(Halvo::Component, Component, false, nullptr, nullptr)
