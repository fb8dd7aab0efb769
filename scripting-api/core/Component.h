#pragma once
// The managed bases of components and script classes: Component, Behaviour,
// NovaBehaviour (the base of every script behaviour) and ScriptableObject (the
// base of script assets without a game object). The engine tells a script
// class's kind by which of the last two it derives from.

#include "core/Object.h"

namespace OrvexEngine
{
class Component : public Object
{
    ZALTRO_DECLARE(Component)
};

class Behaviour : public Component
{
    ZALTRO_DECLARE(Behaviour)
};

class NovaBehaviour : public Behaviour
{
    ZALTRO_DECLARE(NovaBehaviour)
public:
    void ctor() {}
};

class ScriptableObject : public Object
{
    ZALTRO_DECLARE(ScriptableObject)
public:
    void ctor() {}
};
} // namespace OrvexEngine
