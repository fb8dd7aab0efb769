#pragma once
// A component that counts the rectangle-dimension messages its game object
// receives, registered by the canvas suite's environment.
#include "engine/objects/Component.h"

class DimensionCounter : public Orvex::Component
{
    ORVEX_DECLARE_OBJECT_CLASS(DimensionCounter, Orvex::Component)
public:
    using Orvex::Component::Component;
    int dimensionChanges = 0;
};
