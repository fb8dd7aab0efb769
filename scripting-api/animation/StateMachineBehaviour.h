#pragma once
// OrvexEngine.StateMachineBehaviour: the base of scripts that sit on the
// states of an animator controller. The engine calls the message methods a
// script declares itself (OnStateEnter, OnStateUpdate, OnStateExit, ...);
// this base declares none, so a script that only inherits it hears nothing.
#include "System/Attributes.h"
#include "core/objects/Component.h"

namespace OrvexEngine
{
class StateMachineBehaviour : public ScriptableObject
{
    ZALTRO_DECLARE(StateMachineBehaviour)
public:
    // Behaviours are made by the engine with their native object, as their
    // controller loads; the constructor has nothing to create.
    void ctor() {}
};

// Marks a behaviour class whose one object serves every animator that plays
// its controller, instead of a copy per animator.
class SharedBetweenAnimatorsAttribute final : public System::Attribute
{
    ZALTRO_DECLARE(SharedBetweenAnimatorsAttribute)
public:
    void ctor() {}
};
} // namespace OrvexEngine
