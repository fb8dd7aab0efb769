#pragma once
// Managed classes the bridge's tests call into, and the environment that
// starts the runtime once for the suite.

#include <cstdint>
#include <string>

#include "System/Exception.h"
#include "core/objects/Object.h"
#include "zaltro/array.h"
#include "zaltro/object.h"
#include "zaltro/register.h"
#include "zaltro/string.h"

namespace novatests
{
struct Vec2
{
    ZALTRO_DECLARE(Vec2)
    float x;
    float y;
};

enum class Mode : int32_t
{
    Off = 0,
    On = 7,
};
ZALTRO_DECLARE_ENUM(Mode)

// What the last call of Probe::Kinds received, as text per argument.
struct KindsSeen
{
    std::string values[10];
};
KindsSeen& LastKinds();

class Probe : public System::Object
{
    ZALTRO_DECLARE(Probe)
public:
    int32_t offset;

    void ctor() { offset = 100; }
    int32_t AddOffset(int32_t v) { return offset + v; }
    static int32_t Kinds(bool b, int32_t i, float f, Ref<System::String> s, Ref<System::Object> o, Vec2 v,
                         Ref<zaltro::Array<int32_t>> a, Mode e, int64_t l, intptr_t p);
    static int32_t Throws();
    static bool ReturnsTrue() { return true; }
    static int32_t Returns42() { return 42; }
    static int32_t Twice(int32_t v) { return v * 2; }
    static int32_t CallsNative(int32_t v);
    static int32_t CallsMissing();
};

// A constructor that throws.
class Faulty : public System::Object
{
    ZALTRO_DECLARE(Faulty)
public:
    int32_t state;
    void ctor();
};

class Parent : public System::Object
{
    ZALTRO_DECLARE(Parent)
public:
    static int32_t Run() { return 1; }
    void Describe() {}
};

class Child : public Parent
{
    ZALTRO_DECLARE(Child)
public:
    int32_t Run() { return 2; }
    void Describe(int32_t) {}
    void Describe() {}
};

class Outer : public System::Object
{
    ZALTRO_DECLARE(Outer)
public:
    class Inner : public System::Object
    {
        ZALTRO_DECLARE(Inner)
    public:
        class Deep : public System::Object
        {
            ZALTRO_DECLARE(Deep)
        };
    };
};

// Lives in a second assembly, found through the first one's name.
class Moved : public System::Object
{
    ZALTRO_DECLARE(Moved)
};

// The managed wrapper class of engine game objects in these tests.
class GameObjectWrapper : public OrvexEngine::Object
{
    ZALTRO_DECLARE(GameObjectWrapper)
};
} // namespace novatests
