// The reflection API over the compiled-in metadata.

#include <gtest/gtest.h>

#include "ClassLibraryCheck.h"
#include "Fixtures.h"
#include "System/Collections/Generic/List.h"
#include "System/GC.h"
#include "System/Reflection/MethodInfo.h"
#include "zaltro/gc.h"
#include "zaltro/metadata.h"

using namespace fixtures;
using corlibtest::RaisedClass;
using corlibtest::S;
using corlibtest::U;
using System::Type;
using TypeArray = zaltro::Array<Ref<Type>>;

namespace
{
// Gives the reflection object for a class. The tests compare these objects by pointer, so they
// rely on the same class giving the same Type object on each call.
Ref<Type> T(zaltro::Class* k)
{
    return Type::GetTypeFromClass(k);
}
// Builds a parameter type list for a lookup. An empty list is not the same as null: Types({})
// picks the overload without parameters, while null leaves the parameters open, so that looking up
// "Describe" becomes ambiguous.
Ref<TypeArray> Types(std::initializer_list<zaltro::Class*> ks)
{
    auto a = TypeArray::New(static_cast<int64_t>(ks.size()));
    int i = 0;
    for (zaltro::Class* k : ks)
        a->Data()[i++] = T(k);
    return a;
}
zaltro::Class* Int()
{
    return zaltro::ClassOf<int32_t>();
}
} // namespace

TEST(Reflection, GetMethodByFlagsAndParameters)
{
    Ref<Type> dog = T(Dog::StaticClass());
    struct Case
    {
        const char* name;
        // The bits add up: 52 finds instance methods but not the static Count, which 8 | 16 | 64
        // reaches through Dog although Animal declares it.
        int32_t flags;
        Ref<TypeArray> types;
        const char* declaring; // "" when not found
        // Compared only when a method is expected, so rows with an empty declaring name can leave
        // it at 0.
        size_t params;
    };
    const Case cases[] = {
        {"Describe", 52, Types({Int()}), "Fixtures.Animal", 1},
        {"Describe", 52, Types({}), "Fixtures.Animal", 0},
        {"Describe", 52, Types({zaltro::ClassOf<float>()}), "", 0},
        {"Speak", 52, Types({}), "Fixtures.Dog", 0},     // the override hides the base
        {"Speak", 52 | 2, Types({}), "Fixtures.Dog", 0}, // declared only
        {"Describe", 52 | 2, Types({}), "", 0},          // not declared on Dog
        {"Count", 52, Types({Int(), Int()}), "", 0},     // static, not asked for
        {"Count", 8 | 16 | 64, Types({Int(), Int()}), "Fixtures.Animal", 2},
        {"speak", 52 | 1, Types({}), "Fixtures.Dog", 0}, // ignoring case
        {"Missing", 52, nullptr, "", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " flags " + std::to_string(c.flags));
        auto m = dog->GetMethod(S(c.name), c.flags, nullptr, c.types, nullptr);
        // Tests the first character: an empty name marks a row where the lookup must give null.
        // The loop then moves on, since there is no method to inspect.
        if (!*c.declaring)
        {
            EXPECT_EQ(m.get(), nullptr);
            continue;
        }
        // A failed ASSERT leaves the whole test, which keeps the null method from being used below
        // but also skips the remaining rows.
        ASSERT_NE(m.get(), nullptr);
        EXPECT_EQ(U(m->get_DeclaringType()->get_FullName()), c.declaring);
        auto ps = m->GetParameters();
        ASSERT_EQ(ps->get_Length(), static_cast<int32_t>(c.params));
        for (int32_t i = 0; i < ps->get_Length(); ++i)
        {
            // This holds because the rows that find a method with parameters take only int32_t. A
            // new row with a class-typed parameter would need its own expectation.
            EXPECT_TRUE((*ps.get())[i]->get_ParameterType()->get_IsPrimitive());
            EXPECT_EQ((*ps.get())[i]->get_Position(), i);
        }
    }
    // Without parameter types two overloads are ambiguous.
    EXPECT_EQ(RaisedClass([&] { dog->GetMethod(S("Describe"), 52, nullptr, nullptr, nullptr); }),
              "System.Reflection.AmbiguousMatchException");
}

TEST(Reflection, InvokeMemberAndMethodInfoInvoke)
{
    Ref<Dog> dog = zaltro::New<Dog>();
    Ref<Type> type = T(Dog::StaticClass());
    // 308 is 256 + 52: the lookup flags of the test above with one more bit for InvokeMember.
    const int32_t flags = 308;
    // A null argument list calls the parameterless overload, one argument the other.
    auto none = type->InvokeMember(S("Describe"), flags, nullptr, dog, nullptr);
    EXPECT_EQ(zaltro::Unbox<int32_t>(none), -1);
    // This one-element array is used three times: with a boxed 5, then with a string that fits no
    // Describe overload, and last as a list too short for Count.
    auto args = zaltro::Array<Ref<System::Object>>::New(1);
    args->Data()[0] = zaltro::Box<int32_t>(5);
    EXPECT_EQ(zaltro::Unbox<int32_t>(type->InvokeMember(S("Describe"), flags, nullptr, dog, args)), 5);
    // Virtual dispatch through the base declaration.
    auto speak = T(Animal::StaticClass())->InvokeMember(S("Speak"), flags, nullptr, dog, nullptr);
    EXPECT_EQ(U(zaltro::Cast<System::String>(speak)), "Woof");

    args->Data()[0] = S("text");
    EXPECT_EQ(RaisedClass([&] { type->InvokeMember(S("Describe"), flags, nullptr, dog, args); }),
              "System.MissingMethodException");
    // The null argument list still selects the parameterless overload, so it is the missing target
    // that raises here, not the binding.
    EXPECT_EQ(RaisedClass([&] { type->InvokeMember(S("Describe"), flags, nullptr, nullptr, nullptr); }),
              "System.NullReferenceException");

    // Looking up by name alone finds the static method that flags 52 passed over, and needs no
    // parameter types because the name is not ambiguous.
    auto statics = T(Animal::StaticClass())->GetMethod(S("Count"));
    auto two = zaltro::Array<Ref<System::Object>>::New(2);
    two->Data()[0] = zaltro::Box<int32_t>(2);
    two->Data()[1] = zaltro::Box<int32_t>(3);
    // A static method takes no target, so null is valid here; 2 + 3 gives 5.
    EXPECT_EQ(zaltro::Unbox<int32_t>(statics->Invoke(nullptr, two)), 5);
    // The array still holds the single string, so both its length and its element type are wrong
    // for Count. The length is what gets reported.
    EXPECT_EQ(RaisedClass([&] { statics->Invoke(nullptr, args); }), "System.Reflection.TargetParameterCountException");

    // The method's own exception arrives wrapped, the original inside.
    auto thrower = T(System::Exception::StaticClass())->GetMethod(S("get_Message"), 52, nullptr, Types({}), nullptr);
    ASSERT_NE(thrower.get(), nullptr);
    try
    {
        // get_Message is an instance method. Without a target, Invoke raises TargetException,
        // where InvokeMember above raised NullReferenceException.
        thrower->Invoke(nullptr, zaltro::Array<Ref<System::Object>>::New(0));
        ADD_FAILURE() << "no exception";
    }
    catch (const zaltro::ManagedException& e)
    {
        EXPECT_TRUE(e.As<System::Reflection::TargetException>().get()) << e.what();
    }
}

TEST(Reflection, TypesActivatorGenericsDelegatesWeakReferences)
{
    EXPECT_EQ(Type::GetType(S("System.Int32")).get(), T(Int()).get());
    EXPECT_EQ(Type::GetType(S("Fixtures.Dog, Fixtures, Version=1.0.0.0")).get(), T(Dog::StaticClass()).get());
    EXPECT_EQ(Type::GetType(S("Fixtures.Dog")).get(), nullptr); // not in the core library
    EXPECT_EQ(Type::GetType(S("Nope.Nothing, Fixtures")).get(), nullptr);

    Ref<Type> dog = T(Dog::StaticClass());
    EXPECT_TRUE(dog->IsSubclassOf(T(Animal::StaticClass())));
    // The subclass relation is strict: a type is not a subclass of itself.
    EXPECT_FALSE(dog->IsSubclassOf(dog));
    EXPECT_TRUE(T(Animal::StaticClass())->IsAssignableFrom(dog));
    EXPECT_EQ(U(dog->get_BaseType()->get_Name()), "Animal");
    EXPECT_FALSE(T(System::String::StaticClass())->get_IsPrimitive());
    EXPECT_TRUE(T(zaltro::ClassOf<double>())->get_IsPrimitive());

    auto animal = zaltro::Cast<Animal>(System::Activator::CreateInstance(T(Animal::StaticClass())));
    EXPECT_EQ(animal->legs, 4); // the constructor ran
    EXPECT_EQ(RaisedClass([] { System::Activator::CreateInstance(T(System::Type::StaticClass())->get_BaseType()); }),
              "");
    EXPECT_EQ(RaisedClass([] { System::Activator::CreateInstance(T(System::ValueType::StaticClass())); }),
              "System.MissingMethodException");
    // For a value type the result is a box holding the zero value.
    auto zero = System::Activator::CreateInstance(T(zaltro::ClassOf<int32_t>()));
    EXPECT_EQ(zaltro::Unbox<int32_t>(zero), 0);

    using System::Collections::Generic::List;
    zaltro::Class* listOfInt = List<int32_t>::StaticClass();
    Ref<Type> def = T(listOfInt)->GetGenericTypeDefinition();
    EXPECT_TRUE(def->get_IsGenericTypeDefinition());
    // Making the generic type again from its definition must lead back to the very class that
    // List<int32_t> uses, not to an equal copy.
    EXPECT_EQ(def->MakeGenericType(Types({Int()})).get(), T(listOfInt).get());
    EXPECT_EQ(RaisedClass([&] { def->MakeGenericType(Types({Int(), Int()})); }), "System.ArgumentException");
    // The number of arguments is right this time, so the call gets past the count check and raises
    // a different exception for the Dog element type.
    EXPECT_EQ(RaisedClass([&] { def->MakeGenericType(Types({Dog::StaticClass()})); }),
              "System.ExecutionEngineException");

    auto attrs = T(Animal::StaticClass())->GetMethod(S("Speak"))->GetCustomAttributes(true);
    // Stops the test before element 0 is read if the attribute is missing.
    ASSERT_EQ(attrs->get_Length(), 1);
    EXPECT_EQ(zaltro::Cast<MarkerAttribute>((*attrs.get())[0])->level, 2);

    // A delegate from a method found by name, and one of the wrong shape.
    Ref<Dog> d = zaltro::New<Dog>();
    // The factory is given the delegate type at run time, so its result has to be cast to the Func
    // before it can be called. The Action below fails because Speak returns a string.
    auto speak =
        System::DelegateFactory::CreateDelegate(T(System::Func<Ref<System::String>>::StaticClass()), d, S("Speak"));
    EXPECT_EQ(U(zaltro::Cast<System::Func<Ref<System::String>>>(speak)->Invoke()), "Woof");
    EXPECT_EQ(RaisedClass(
                  [&] { System::DelegateFactory::CreateDelegate(T(System::Action<>::StaticClass()), d, S("Speak")); }),
              "System.ArgumentException");

    // Weak references clear once their targets are collected (many, since the
    // collector is conservative and may keep a stray one).
    constexpr int kCount = 200;
    // The array keeps the WeakReference objects themselves reachable, so only their Animal targets
    // can be collected.
    auto refs = zaltro::Array<Ref<System::WeakReference>>::New(kCount);
    // The allocations run in a frame of their own that is not inlined. Otherwise leftover Animal
    // pointers in the test's own frame could be seen by the conservative collector and keep
    // targets alive.
    [&]() __attribute__((noinline))
    {
        for (int i = 0; i < kCount; ++i)
            refs->Data()[i] = zaltro::New<System::WeakReference>(Ref<System::Object>(zaltro::New<Animal>()));
    }
    ();
    Ref<Animal> kept = zaltro::New<Animal>();
    auto keptRef = zaltro::New<System::WeakReference>(Ref<System::Object>(kept));
    zaltro::Collect();
    int alive = 0;
    for (int i = 0; i < kCount; ++i)
        alive += refs->Data()[i]->get_IsAlive();
    // Up to 99 of the 200 targets may survive, which leaves room for stray pointers while still
    // proving that collection clears references.
    EXPECT_LT(alive, kCount / 2);
    EXPECT_TRUE(keptRef->get_IsAlive());
    // Using kept after the collection also keeps its pointer in use until then, so the live
    // reference has a real owner.
    EXPECT_EQ(keptRef->get_Target().get(), kept.get());
}

TEST(Reflection, GcEntryPointsRunFinalisersOfCollectedOwners)
{
    // WeakReference releases its handle in its finaliser: collecting many
    // unreachable ones and draining must leave the live one working.
    [&]() __attribute__((noinline))
    {
        for (int i = 0; i < 500; ++i)
            zaltro::New<System::WeakReference>(Ref<System::Object>(zaltro::New<Animal>()));
    }
    ();
    Ref<Animal> kept = zaltro::New<Animal>();
    auto ref = zaltro::New<System::WeakReference>(Ref<System::Object>(kept));
    // The order matters: the collection finds the unreachable references, the wait lets their
    // finalisers finish, and only then is the live reference checked.
    System::GC::Collect();
    System::GC::WaitForPendingFinalizers();
    // Holds the target reachable up to this point, past both the collection and the finalisers.
    System::GC::KeepAlive(kept);
    EXPECT_EQ(ref->get_Target().get(), kept.get());
    EXPECT_GT(System::GC::GetTotalMemory(false), 0);
}
