#pragma once
#include "Runtime/BaseClasses/GameObject.h"

// A registered component class without behaviour.
class Pipeline : public Halvo::Component
{
    REGISTER_DERIVED_CLASS(Pipeline, Halvo::Component)
public:
    explicit Pipeline(ObjectCreationMode mode) : Halvo::Component(mode) {}
};
