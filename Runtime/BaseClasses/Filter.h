#pragma once
// A registered component class kept only for its class ID; nothing derives from it.
#include "Runtime/BaseClasses/GameObject.h"

class Filter : public Halvo::Component
{
    REGISTER_DERIVED_CLASS(Filter, Halvo::Component)
public:
    explicit Filter(ObjectCreationMode mode) : Halvo::Component(mode) {}
};
