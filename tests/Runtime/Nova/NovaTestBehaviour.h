#pragma once
// A plain engine behaviour for the bridge's tests.

#include <functional>

#include "engine/objects/Behaviour.h"

class NovaTestBehaviour : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(NovaTestBehaviour, Behaviour)
public:
    using Behaviour::Behaviour;

    // Runs inside each awakening, after the behaviour's own.
    std::function<void()> onAwake;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override
    {
        Behaviour::AwakeAfterLoad(mode);
        if (onAwake)
            onAwake();
    }

protected:
    void AddToManager() override {}
    void RemoveFromManager() override {}
};
