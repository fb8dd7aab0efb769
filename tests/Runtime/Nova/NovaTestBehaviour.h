#pragma once
// A plain engine behaviour for the bridge's tests.

#include "engine/objects/Behaviour.h"

class NovaTestBehaviour : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(NovaTestBehaviour, Behaviour)
public:
    using Behaviour::Behaviour;

protected:
    void AddToManager() override {}
    void RemoveFromManager() override {}
};
