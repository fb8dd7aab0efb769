#pragma once
// Managed classes shared by the runtime's tests.

#include "System/Exception.h"
#include "System/Type.h"
#include "zaltro/array.h"
#include "zaltro/box.h"
#include "zaltro/object.h"
#include "zaltro/register.h"
#include "zaltro/string.h"

namespace fixtures
{
struct Point
{
    ZALTRO_DECLARE(Point)
    float x;
    float y;
    int32_t tag;
    float Sum() const { return x + y; }
};

enum class Colour : int32_t
{
    Red = 0,
    Green = 1,
    Blue = 4,
};
ZALTRO_DECLARE_ENUM(Colour)

class MarkerAttribute : public System::Attribute
{
    ZALTRO_DECLARE(MarkerAttribute)
    int32_t level;
    void ctor(int32_t l) { level = l; }
};

class Animal : public System::Object
{
    ZALTRO_DECLARE(Animal)
    Ref<System::String> name;
    int32_t legs;

    void ctor() { legs = 4; }
    void ctor(Ref<System::String> n, int32_t l)
    {
        name = n;
        legs = l;
    }
    virtual Ref<System::String> Speak();
    static int32_t Count(int32_t a, int32_t b) { return a + b; }
    int32_t Describe(int32_t level) { return level; }
    int32_t Describe() { return -1; }
};

class ISpeaker
{
    ZALTRO_DECLARE(ISpeaker)
    virtual Ref<System::String> Say() = 0;
};

class Dog final : public Animal
{
    ZALTRO_DECLARE(Dog)
    double weight;
    Ref<Animal> friendRef;

    Ref<System::String> Speak() override;
    int32_t CountLegs() { return legs; }
};

class Parrot final : public Animal, public ISpeaker
{
    ZALTRO_DECLARE(Parrot)
    int32_t words;
    Ref<System::String> Say() override;
};

// A generic class: its instances are created from the C++ template on use.
zaltro::Class* PairDefinition();
template <class T> class Pair final : public System::Object
{
    ZALTRO_DECLARE(Pair)
    T first;
    T second;
};

// One field of every metadata kind the engine reads.
class AllKinds : public System::Object
{
    ZALTRO_DECLARE(AllKinds)
    bool f_bool;
    char16_t f_char;
    int8_t f_i1;
    uint8_t f_u1;
    int16_t f_i2;
    uint16_t f_u2;
    int32_t f_i4;
    uint32_t f_u4;
    int64_t f_i8;
    uint64_t f_u8;
    float f_r4;
    double f_r8;
    Ref<System::String> f_string;
    Point f_value;
    Ref<Animal> f_class;
    void* f_intptr;
    Ref<System::Object> f_object;
    Ref<zaltro::Array<int32_t>> f_array;
    Colour f_enum;
    int32_t f_private;
    int32_t f_skipped;
};

class Outer : public System::Object
{
    ZALTRO_DECLARE(Outer)
    class Inner : public System::Object
    {
        ZALTRO_DECLARE(Inner)
        int32_t value;
    };
};
} // namespace fixtures

template <class T> zaltro::Class* fixtures::Pair<T>::StaticClass()
{
    static zaltro::Class* const k = zaltro::MakeGenericInstance<Pair<T>>(PairDefinition(), {zaltro::TypeOf<T>()},
                                                                         [](zaltro::Class* record)
                                                                         {
                                                                             zaltro::ClassBuilder<Pair<T>> c(record);
                                                                             c.Field("first", &Pair<T>::first);
                                                                             c.Field("second", &Pair<T>::second);
                                                                         });
    return k;
}

// The collector stops threads with signals. The thread checker holds a signal
// back while its thread waits inside a call it intercepts (thread creation,
// joins, condition waits), so a collection that overlaps such a wait on
// another attached thread can never complete under it. Tests that collect
// while other attached threads wait run in every other build.
#if defined(__SANITIZE_THREAD__)
#define SKIP_WHEN_COLLECTOR_CANNOT_STOP_WAITING_THREADS()                                                              \
    GTEST_SKIP() << "collections across waiting threads cannot run under the thread checker"
#else
#define SKIP_WHEN_COLLECTOR_CANNOT_STOP_WAITING_THREADS() (void)0
#endif
