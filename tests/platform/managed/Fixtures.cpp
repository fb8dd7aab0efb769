/*
 * Defines the out-of-line methods of the test classes and describes each type to the zaltro
 * runtime, so tests can find classes, fields and methods by name. Each registration block fills a
 * builder `c`, which ties a metadata name to a C++ member; the two names may differ, and lookups
 * see the metadata one. Attributes, base classes and interfaces are declared here as well,
 * separately from the C++ inheritance in the header, so a change to one has to be repeated in the
 * other. `Pair` gets just its open definition here, and its fields are added per instance by the
 * template in the header.
 */
#include "Fixtures.h"

#include "zaltro/register.h"

namespace fixtures
{
Ref<System::String> Animal::Speak()
{
    return ZSTR(u"...");
}
Ref<System::String> Dog::Speak()
{
    return ZSTR(u"Woof");
}
Ref<System::String> Parrot::Say()
{
    return ZSTR(u"Hello");
}

// The function-local static builds the definition once, so `Pair<T>::StaticClass` hands the same
// record to `MakeGenericInstance` for every `T`.
zaltro::Class* PairDefinition()
{
    static zaltro::Class* const k =
        zaltro::MakeGenericDefinition("Fixtures", "Pair`1", "Fixtures.dll", zaltro::TypeAttr::Public, 1);
    return k;
}

ZALTRO_ENUM(Colour, "Fixtures", "Colour", "Fixtures.dll")
{
    c.Value("Red", 0);
    c.Value("Green", 1);
    // The values repeat the C++ enumerators by hand; Blue is 4, not the next number in sequence.
    c.Value("Blue", 4);
}
} // namespace fixtures

using namespace fixtures;

ZALTRO_VALUE(Point, "Fixtures", "Point", "Fixtures.dll", zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable)
{
    c.Field("x", &Point::x);
    c.Field("y", &Point::y);
    c.Field("tag", &Point::tag);
    c.Method<&Point::Sum>("Sum");
}

ZALTRO_CLASS(MarkerAttribute, "Fixtures", "Fixtures.dll", zaltro::TypeAttr::Public)
{
    c.Base<System::Attribute>();
    c.Field("level", &MarkerAttribute::level);
    c.Ctor<&MarkerAttribute::ctor>();
}

ZALTRO_CLASS(Animal, "Fixtures", "Fixtures.dll", zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable)
{
    c.Field("name", &Animal::name);
    c.Field("legs", &Animal::legs);
    // The casts here and on `Describe` pick one overload, since the bare member name would be
    // ambiguous as a template argument.
    c.Ctor<static_cast<void (Animal::*)()>(&Animal::ctor)>();
    c.Ctor<static_cast<void (Animal::*)(Ref<System::String>, int32_t)>(&Animal::ctor)>();
    c.Method<&Animal::Speak>("Speak").Virtual().Attr<MarkerAttribute>(2);
    c.StaticMethod<&Animal::Count>("Count");
    c.Method<static_cast<int32_t (Animal::*)(int32_t)>(&Animal::Describe)>("Describe");
    c.Method<static_cast<int32_t (Animal::*)()>(&Animal::Describe)>("Describe");
    c.Attr<MarkerAttribute>(1);
}

ZALTRO_CLASS(Dog, "Fixtures", "Fixtures.dll", zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    c.Base<Animal>();
    c.Field("weight", &Dog::weight);
    c.Field("friendRef", &Dog::friendRef);
    c.Method<&Dog::Speak>("Speak").Virtual();
    // Found by name as "Count", although the C++ method is `CountLegs`. It is an instance method
    // without parameters, unlike Animal's static `Count`.
    c.Method<&Dog::CountLegs>("Count");
}

ZALTRO_INTERFACE(ISpeaker, "Fixtures", "ISpeaker", "Fixtures.dll")
{
    c.Method<&ISpeaker::Say>("Say");
}

ZALTRO_CLASS(Parrot, "Fixtures", "Fixtures.dll", zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    c.Base<Animal>();
    c.Implements<ISpeaker>();
    c.Field("words", &Parrot::words);
    // Carries the interface's full name, so a search for plain "Say" has no such entry on Parrot.
    c.Method<&Parrot::Say>("Fixtures.ISpeaker.Say").Private().Virtual();
}

ZALTRO_CLASS(AllKinds, "Fixtures", "Fixtures.dll", zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable)
{
    c.Field("f_bool", &AllKinds::f_bool);
    c.Field("f_char", &AllKinds::f_char);
    c.Field("f_i1", &AllKinds::f_i1);
    c.Field("f_u1", &AllKinds::f_u1);
    c.Field("f_i2", &AllKinds::f_i2);
    c.Field("f_u2", &AllKinds::f_u2);
    c.Field("f_i4", &AllKinds::f_i4);
    c.Field("f_u4", &AllKinds::f_u4);
    c.Field("f_i8", &AllKinds::f_i8);
    c.Field("f_u8", &AllKinds::f_u8);
    c.Field("f_r4", &AllKinds::f_r4);
    c.Field("f_r8", &AllKinds::f_r8);
    c.Field("f_string", &AllKinds::f_string);
    c.Field("f_value", &AllKinds::f_value);
    c.Field("f_class", &AllKinds::f_class);
    c.Field("f_intptr", &AllKinds::f_intptr);
    c.Field("f_object", &AllKinds::f_object);
    c.Field("f_array", &AllKinds::f_array);
    c.Field("f_enum", &AllKinds::f_enum);
    c.Field("f_private", &AllKinds::f_private).Private();
    c.Field("f_skipped", &AllKinds::f_skipped).NotSerialized();
}

ZALTRO_CLASS(Outer, "Fixtures", "Fixtures.dll", zaltro::TypeAttr::Public) {}

ZALTRO_CLASS_NAMED(Outer::Inner, "", "Inner", "Fixtures.dll", zaltro::TypeAttr::NestedPublic)
{
    c.DeclaredIn<Outer>();
    c.Field("value", &Outer::Inner::value);
}
