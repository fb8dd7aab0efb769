// Object layout, allocation, strings, arrays, boxing and the exceptions the
// object model raises.

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "Fixtures.h"
#include "zaltro/gc.h"
#include "zaltro/metadata.h"
#include "zaltro/register.h"

using namespace fixtures;
using zaltro::ManagedException;

namespace
{
// Runs the callable and returns the class name of the managed exception it raises. If nothing is
// raised, the returned text matches no class name, so the caller's comparison fails with a
// readable message. Exceptions of other C++ types pass through.
template <class T, class F> std::string RaisedClass(F&& f)
{
    try
    {
        f();
    }
    catch (const ManagedException& e)
    {
        // The As<T> check accepts derived classes too; the name returned below is what pins down
        // the exact class.
        EXPECT_TRUE(e.As<T>()) << e.what();
        return e.Object()->klass->FullName();
    }
    return "nothing raised";
}
} // namespace

namespace
{
// A class with the engine-null hook: alive only while its native side is.
class EngineLike : public System::Object
{
    ZALTRO_DECLARE(EngineLike)
    void* cachedPtr;
    // Called with the bare pointer, which may itself be null, so that is tested before the field
    // is read.
    static bool ZaltroEngineIsNull(const EngineLike* p) { return !p || !p->cachedPtr; }
};
// Declares no hook of its own. It gets EngineLike's through ordinary C++ inheritance, which is
// what the test below needs for a derived static type.
class EngineChild final : public EngineLike
{
    ZALTRO_DECLARE(EngineChild)
};
} // namespace

ZALTRO_CLASS(EngineLike, "Fixtures", "Fixtures.dll", zaltro::TypeAttr::Public)
{
    // Declares the bytes of cachedPtr without making it a field. Without this the registry-wide
    // check would find 8 unregistered bytes in the class.
    c.Unreflected(&EngineLike::cachedPtr);
}
ZALTRO_CLASS(EngineChild, "Fixtures", "Fixtures.dll", zaltro::TypeAttr::Public)
{
    c.Base<EngineLike>();
}

TEST(ObjectModel, EngineNullFollowsTheStaticType)
{
    // Raw allocation zeroes the members, so cachedPtr is null and the object counts as destroyed
    // from the start.
    Ref<EngineChild> destroyed = zaltro::AllocRaw<EngineChild>();
    Ref<EngineLike> alive = zaltro::AllocRaw<EngineLike>();
    // Any non-null address does; the hook only compares it with null.
    alive->cachedPtr = &alive;
    EXPECT_FALSE(destroyed);
    EXPECT_TRUE(destroyed == nullptr);
    EXPECT_TRUE(alive);
    EXPECT_FALSE(alive == nullptr);
    // As a plain object reference the destroyed one is still a reference.
    Ref<System::Object> asObject = destroyed;
    // The null test is chosen by the static type of the reference, and System::Object has no hook,
    // so only the pointer itself is looked at.
    EXPECT_TRUE(asObject);
    EXPECT_TRUE(zaltro::ReferenceEquals(asObject, destroyed));
    EXPECT_EQ(destroyed->klass, EngineChild::StaticClass()); // `->` still reaches it
}

// Reads the raw bytes at fixed distances instead of using the members, so a shift in the layout
// cannot go unnoticed by moving both sides at once.
TEST(ObjectModel, LayoutOffsets)
{
    EXPECT_EQ(sizeof(System::Object), 16u);
    EXPECT_EQ(offsetof(Animal, name), 16u);
    EXPECT_EQ(System::String::kCharsOffset, 20u);
    Ref<System::String> s = System::String::FromUtf8("abc");
    auto* bytes = reinterpret_cast<const char*>(s.get());
    EXPECT_EQ(*reinterpret_cast<const int32_t*>(bytes + 16), 3);
    // Eight bytes are three UTF-16 units and the terminating zero unit.
    EXPECT_EQ(std::memcmp(bytes + 20, u"abc", 8), 0); // NUL-terminated units

    auto a = zaltro::Array<int32_t>::New(3);
    a[2] = 7;
    auto* ab = reinterpret_cast<const char*>(a.get());
    // An array keeps its length as 64 bits at 24 and its elements from 32 on, so a[2] lies at 32 +
    // 2 * 4 = 40.
    EXPECT_EQ(*reinterpret_cast<const int64_t*>(ab + 24), 3);
    EXPECT_EQ(*reinterpret_cast<const int32_t*>(ab + 32 + 8), 7);

    Ref<System::Object> boxed = zaltro::Box(int32_t{42});
    EXPECT_EQ(*reinterpret_cast<const int32_t*>(reinterpret_cast<const char*>(boxed.get()) + 16), 42);
    EXPECT_EQ(boxed->klass, zaltro::ClassOf<int32_t>());
}

TEST(ObjectModel, RawConstructionZeroesDirtyMemory)
{
    // Allocate and drop many dirty-filled blocks of the same size first, so the
    // collector has recycled memory to hand out.
    for (int round = 0; round < 4; ++round)
    {
        for (int i = 0; i < 2000; ++i)
        {
            // The pointer is dropped at once, so each block is garbage by the time of the
            // collection below. The size equals that of the object allocated afterwards, so that a
            // dirty block can be reused for it.
            auto* junk = static_cast<unsigned char*>(zaltro::AllocScanned(sizeof(AllKinds)));
            std::memset(junk, 0xAB, sizeof(AllKinds));
        }
        zaltro::Collect();
        for (int i = 0; i < 200; ++i)
        {
            AllKinds* obj = zaltro::AllocRaw<AllKinds>();
            const auto* bytes = reinterpret_cast<const unsigned char*>(obj);
            // Starts after the 16-byte header, which holds the class pointer and is therefore not
            // zero. Padding is checked as well.
            for (size_t b = 16; b < sizeof(AllKinds); ++b)
                ASSERT_EQ(bytes[b], 0) << "byte " << b;
            ASSERT_EQ(obj->klass, AllKinds::StaticClass());
        }
    }
}

TEST(ObjectModel, NewRunsTheManagedConstructor)
{
    // AllocRaw leaves legs at zero because no constructor runs; New runs the managed one, which
    // sets it to 4.
    EXPECT_EQ(zaltro::AllocRaw<Animal>()->legs, 0);
    EXPECT_EQ(zaltro::New<Animal>()->legs, 4);
}

TEST(ObjectModel, ObjectModelExceptions)
{
    Ref<Animal> none;
    EXPECT_EQ(RaisedClass<System::NullReferenceException>([&] { (void)none->legs; }), "System.NullReferenceException");
    auto a = zaltro::Array<int32_t>::New(2);
    // The indices are one below the range, the first one past it, and 1 << 40, whose low 32 bits
    // are zero: cut down to 32 bits it would pass as index 0.
    for (int64_t index : {int64_t{-1}, int64_t{2}, int64_t{1} << 40})
        EXPECT_EQ(RaisedClass<System::IndexOutOfRangeException>([&] { (void)a[index]; }),
                  "System.IndexOutOfRangeException");
    Ref<System::Object> animal = zaltro::New<Animal>();
    try
    {
        zaltro::Cast<Dog>(animal);
        FAIL();
    }
    catch (const ManagedException& e)
    {
        ASSERT_TRUE(e.As<System::InvalidCastException>());
        EXPECT_EQ(zaltro::ToUtf8(e.Object()->get_Message()),
                  "Unable to cast object of type 'Fixtures.Animal' to type 'Fixtures.Dog'.");
    }
    // IsInst answers a mismatch with null where Cast raises. A null reference is no mismatch for
    // Cast and comes back as null.
    EXPECT_FALSE(zaltro::IsInst<Dog>(animal));
    EXPECT_TRUE(zaltro::IsInst<Animal>(Ref<System::Object>(zaltro::New<Dog>())));
    EXPECT_FALSE(zaltro::Cast<Dog>(Ref<System::Object>()));
    // References compare by identity whatever the static type, interfaces included.
    Ref<Parrot> parrot = zaltro::New<Parrot>();
    Ref<ISpeaker> speaker = parrot;
    // The interface reference points at a part inside the object, so the raw addresses differ
    // although it is the same parrot. The comparisons below have to undo that shift.
    EXPECT_NE(static_cast<const void*>(speaker.get()), static_cast<const void*>(parrot.get()));
    EXPECT_TRUE(speaker == parrot);
    EXPECT_TRUE(zaltro::ReferenceEquals(speaker, parrot));
    EXPECT_FALSE(speaker == Ref<Parrot>(zaltro::New<Parrot>()));
    EXPECT_EQ(zaltro::Cast<ISpeaker>(Ref<System::Object>(parrot)).get(), speaker.get());
    // Unboxing does not reinterpret the bytes: a boxed int32 is refused as a float although both
    // take 4 bytes.
    EXPECT_EQ(RaisedClass<System::InvalidCastException>([&] { zaltro::Unbox<float>(zaltro::Box(int32_t{1})); }),
              "System.InvalidCastException");
}

namespace
{
// Interfaces at different places in their classes' layouts: a cast to one
// moves the pointer by a different distance for each class.
class ITag
{
    ZALTRO_DECLARE(ITag)
    virtual int32_t Tag() = 0;
};
class IPad
{
    ZALTRO_DECLARE(IPad)
    virtual int32_t Pad() = 0;
};
class TagFirst final : public System::Object, public ITag
{
    ZALTRO_DECLARE(TagFirst)
    int32_t Tag() override { return 1; }
};
// ITag comes after IPad here, so a cast to it moves the pointer further than in TagFirst, where it
// is the first interface.
class TagSecond final : public System::Object, public IPad, public ITag
{
    ZALTRO_DECLARE(TagSecond)
    int64_t filler;
    int32_t Pad() override { return 20; }
    int32_t Tag() override { return 2; }
};
// Fields of a base class before the interface.
class PaddedBase : public System::Object
{
    ZALTRO_DECLARE(PaddedBase)
    int64_t first, second;
};
// The two int64 fields of PaddedBase push the interface part back by another 16 bytes, a third
// distance for the same cast.
class TagDerived final : public PaddedBase, public ITag
{
    ZALTRO_DECLARE(TagDerived)
    int32_t Tag() override { return 3; }
};
// Implements IPad but not ITag, so casts to ITag have to fail for a class that does have an
// interface.
class Untagged final : public System::Object, public IPad
{
    ZALTRO_DECLARE(Untagged)
    int32_t Pad() override { return 40; }
};

// Asks whether it implements ISpeaker while its own record is being built,
// before the record says so.
bool s_speakerWhileBuilding = true;
class LateSpeaker final : public System::Object, public ISpeaker
{
    ZALTRO_DECLARE(LateSpeaker)
    Ref<System::String> Say() override { return nullptr; }
};
} // namespace

ZALTRO_INTERFACE(ITag, "Fixtures", "ITag", "Fixtures.dll")
{
    c.Method<&ITag::Tag>("Tag");
}
ZALTRO_INTERFACE(IPad, "Fixtures", "IPad", "Fixtures.dll")
{
    c.Method<&IPad::Pad>("Pad");
}
// The method is registered as a private virtual under the interface's full name, the form of an
// explicit interface implementation.
ZALTRO_CLASS(TagFirst, "Fixtures", "Fixtures.dll", zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    c.Implements<ITag>();
    c.Method<&TagFirst::Tag>("Fixtures.ITag.Tag").Private().Virtual();
}
ZALTRO_CLASS(TagSecond, "Fixtures", "Fixtures.dll", zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    c.Implements<IPad>();
    c.Implements<ITag>();
    c.Field("filler", &TagSecond::filler);
    c.Method<&TagSecond::Pad>("Fixtures.IPad.Pad").Private().Virtual();
    c.Method<&TagSecond::Tag>("Fixtures.ITag.Tag").Private().Virtual();
}
ZALTRO_CLASS(PaddedBase, "Fixtures", "Fixtures.dll", zaltro::TypeAttr::Public)
{
    c.Field("first", &PaddedBase::first);
    c.Field("second", &PaddedBase::second);
}
// The base has to be declared as PaddedBase, or its two fields would be missing from what the
// record knows about the parent.
ZALTRO_CLASS(TagDerived, "Fixtures", "Fixtures.dll", zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    c.Base<PaddedBase>();
    c.Implements<ITag>();
    c.Method<&TagDerived::Tag>("Fixtures.ITag.Tag").Private().Virtual();
}
ZALTRO_CLASS(Untagged, "Fixtures", "Fixtures.dll", zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    c.Implements<IPad>();
    c.Method<&Untagged::Pad>("Fixtures.IPad.Pad").Private().Virtual();
}
ZALTRO_CLASS(LateSpeaker, "Fixtures", "Fixtures.dll", zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    // The question must come before Implements, while the record does not list the interface yet.
    // The flag starts as true, so a false afterwards also proves that this body ran.
    s_speakerWhileBuilding = zaltro::ClassIsAssignableTo(LateSpeaker::StaticClass(), ISpeaker::StaticClass());
    c.Implements<ISpeaker>();
    c.Method<&LateSpeaker::Say>("Fixtures.ISpeaker.Say").Private().Virtual();
}

namespace
{
// Mixes five classes so that neighbouring casts need different pointer shifts or must fail. An
// answer remembered for one class and applied to the next would give a wrong address here.
TEST(ObjectModel, InterfaceCastsOfMixedClassesInTurnOnTwoThreads)
{
    // What each object is as an ITag and as an IPad, from the compiler's own
    // conversions of the concrete pointers (null where it is not one).
    struct Case
    {
        Ref<System::Object> object;
        ITag* tag;
        IPad* pad;
        int32_t tagValue, padValue;
    };
    // These references and the ones in the table keep the objects alive while the raw interface
    // pointers beside them are in use.
    Ref<TagFirst> first = zaltro::New<TagFirst>();
    Ref<TagSecond> second = zaltro::New<TagSecond>();
    Ref<TagDerived> derived = zaltro::New<TagDerived>();
    Ref<Untagged> untagged = zaltro::New<Untagged>();
    Ref<Animal> animal = zaltro::New<Animal>();
    const Case cases[] = {
        {first, static_cast<ITag*>(first.get()), nullptr, 1, 0},
        {second, static_cast<ITag*>(second.get()), static_cast<IPad*>(second.get()), 2, 20},
        {derived, static_cast<ITag*>(derived.get()), nullptr, 3, 0},
        {untagged, nullptr, static_cast<IPad*>(untagged.get()), 0, 40},
        {animal, nullptr, nullptr, 0, 0},
    };
    // Makes sure the case is worth testing: if the two addresses were equal, a cast that forgot to
    // move the pointer would pass.
    ASSERT_NE(static_cast<void*>(cases[1].tag), static_cast<void*>(cases[1].object.get()));
    auto castAll = [&](const char* where)
    {
        // Several rounds: the first casts search, the later ones are repeats.
        for (int round = 0; round < 3; ++round)
            for (const Case& c : cases)
            {
                EXPECT_EQ(zaltro::IsInst<ITag>(c.object).get(), c.tag) << where << " " << round;
                EXPECT_EQ(zaltro::IsInst<IPad>(c.object).get(), c.pad) << where << " " << round;
                if (c.tag)
                {
                    EXPECT_EQ(zaltro::Cast<ITag>(c.object)->Tag(), c.tagValue) << where;
                    // The way back has to arrive at the start of the object again, whatever
                    // distance the cast had moved.
                    EXPECT_EQ(zaltro::ToObject(zaltro::Cast<ITag>(c.object)), c.object.get()) << where;
                }
                else
                {
                    // Where IsInst gives null, Cast has to raise, in the repeated rounds as well
                    // as in the first.
                    EXPECT_THROW(zaltro::Cast<ITag>(c.object), ManagedException) << where;
                }
                if (c.pad)
                {
                    EXPECT_EQ(zaltro::Cast<IPad>(c.object)->Pad(), c.padValue) << where;
                }
            }
    };
    castAll("main thread");
    // The second thread attaches itself when its failed casts raise.
    std::thread([&] { castAll("second thread"); }).join();
}

// The record's builder asked about ISpeaker too early and got a "no". Once the record is complete
// the same question must be answered with "yes", so the early answer must not be kept.
TEST(ObjectModel, AnAnswerGivenWhileTheClassIsBuiltDoesNotOutliveTheBuild)
{
    // Builds the class if nothing has done so yet, so the flag has its final value before it is
    // read.
    zaltro::EnsureClass(LateSpeaker::StaticClass());
    EXPECT_FALSE(s_speakerWhileBuilding);
    // The second round repeats each question, so both a first and a repeated answer are covered,
    // for results of either kind.
    for (int round = 0; round < 2; ++round)
    {
        EXPECT_TRUE(zaltro::ClassIsAssignableTo(LateSpeaker::StaticClass(), ISpeaker::StaticClass())) << round;
        EXPECT_TRUE(zaltro::IsInst<ISpeaker>(Ref<System::Object>(zaltro::New<LateSpeaker>()))) << round;
        EXPECT_FALSE(zaltro::ClassIsAssignableTo(Untagged::StaticClass(), ITag::StaticClass())) << round;
        EXPECT_TRUE(zaltro::ClassIsAssignableTo(TagDerived::StaticClass(), PaddedBase::StaticClass())) << round;
        // The opposite direction of the line above: a base class is not assignable to its derived
        // class.
        EXPECT_FALSE(zaltro::ClassIsAssignableTo(PaddedBase::StaticClass(), TagDerived::StaticClass())) << round;
        EXPECT_FALSE(zaltro::ClassIsAssignableTo(TagDerived::StaticClass(), IPad::StaticClass())) << round;
    }
}
} // namespace

TEST(ObjectModel, NewArrayOverflow)
{
    // 2147483648 is one more than the largest int32, -1 is negative, and 1 << 40 would become 0 if
    // cut to 32 bits. Each must raise before an array is made.
    for (int64_t n : {int64_t{2147483648}, int64_t{-1}, int64_t{1} << 40})
    {
        try
        {
            zaltro::NewArray(zaltro::Array<int32_t>::StaticClass(), n);
            FAIL() << n;
        }
        catch (const ManagedException& e)
        {
            ASSERT_TRUE(e.As<System::OverflowException>());
            EXPECT_EQ(zaltro::ToUtf8(e.Object()->get_Message()), "Arithmetic operation resulted in an overflow.");
        }
    }
    // Zero is a valid length and gives an empty array, not null.
    EXPECT_EQ(zaltro::Array<uint8_t>::New(0)->length, 0);
}

TEST(ObjectModel, Utf8Utf16Conversions)
{
    struct Case
    {
        const char* utf8;
        std::u16string utf16;
        const char* back; // UTF-8 after the round trip
    };
    // Malformed input gives one U+FFFD for each byte that cannot be used, not one per sequence:
    // the truncated E2 82 becomes two, the encoded surrogate ED A0 80 three. The text that comes
    // back then differs from the input, hence the third column.
    const Case cases[] = {
        {"", u"", ""},
        {"plain", u"plain", "plain"},
        {"caf\xc3\xa9", u"caf\u00e9", "caf\xc3\xa9"},
        {"\xe2\x82\xac", u"\u20ac", "\xe2\x82\xac"},
        {"\xf0\x9f\x98\x80", u"\xd83d\xde00", "\xf0\x9f\x98\x80"}, // a surrogate pair
        {"a\xff"
         "b",
         u"a\ufffdb",
         "a\xef\xbf\xbd"
         "b"},                                                                           // invalid byte
        {"\xc0\xaf", u"\ufffd\ufffd", "\xef\xbf\xbd\xef\xbf\xbd"},                       // overlong form
        {"\xed\xa0\x80", u"\ufffd\ufffd\ufffd", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"}, // encoded surrogate
        {"\xe2\x82", u"\ufffd\ufffd", "\xef\xbf\xbd\xef\xbf\xbd"},                       // truncated
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(zaltro::Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
        Ref<System::String> s = System::String::FromUtf8(c.utf8);
        // Creating a managed string must follow the same rules as the plain conversion two lines
        // above.
        EXPECT_EQ(s->View(), c.utf16);
        EXPECT_EQ(zaltro::ToUtf8(s), c.back);
    }
    // Lone surrogates have no UTF-8 form.
    EXPECT_EQ(zaltro::Utf16ToUtf8(std::u16string(u"x\xd800y")), "x\xef\xbf\xbdy");
    // A low surrogate without a high one before it is replaced as well, here as the only unit of
    // the text.
    EXPECT_EQ(zaltro::Utf16ToUtf8(std::u16string(u"\xdc00")), "\xef\xbf\xbd");
    // A null reference converts to an empty text instead of raising.
    EXPECT_EQ(zaltro::ToUtf8(Ref<System::String>()), "");
    for (int n : {499, 500})
    {
        std::u16string units(static_cast<size_t>(n), u'\u00e9');
        Ref<System::String> s = System::String::FromUtf16(units);
        // The length counts UTF-16 units, not bytes. Each unit here needs two bytes in UTF-8, so
        // 499 units give 998 bytes and 500 give 1000.
        EXPECT_EQ(s->length, n);
        EXPECT_EQ(zaltro::ToUtf8(s).size(), static_cast<size_t>(2 * n));
    }
}

TEST(ObjectModel, LiteralsAreInternedPerCallSite)
{
    // The lambda keeps ZSTR at a single place in the source, so both calls below go through the
    // same call site and must return the same object.
    auto get = [] { return ZSTR(u"literal"); };
    EXPECT_EQ(get().get(), get().get());
    EXPECT_EQ(zaltro::ToUtf8(get()), "literal");
}

TEST(ObjectModel, BoxingValuesEnumsAndNullables)
{
    Point p{1.5f, -2.0f, 9};
    Ref<System::Object> boxed = zaltro::Box(p);
    // The box carries the struct's own class, which is what Unbox can check against.
    EXPECT_EQ(boxed->klass, Point::StaticClass());
    Point back = zaltro::Unbox<Point>(boxed);
    EXPECT_EQ(back.tag, 9);
    EXPECT_EQ(back.y, -2.0f);

    Ref<System::Object> e = zaltro::Box(Colour::Blue);
    EXPECT_EQ(zaltro::Unbox<int32_t>(e), 4); // an enum unboxes as its underlying type
    // It works the other way round too: a boxed int32 can be read as an enum over int32, and 1 is
    // Green.
    EXPECT_EQ(zaltro::Unbox<Colour>(zaltro::Box(int32_t{1})), Colour::Green);

    // A nullable without a value boxes to null; with one, to the value itself.
    EXPECT_EQ(zaltro::Box(System::Nullable<int32_t>{false, 7}).get(), nullptr);
    Ref<System::Object> n = zaltro::Box(System::Nullable<int32_t>{true, 7});
    // The box is a plain Int32 with no trace of the nullable, so it unboxes directly as int32.
    EXPECT_EQ(n->klass, zaltro::ClassOf<int32_t>());
    EXPECT_EQ(zaltro::Unbox<int32_t>(n), 7);
    EXPECT_EQ(zaltro::Unbox<Point>(zaltro::Box(System::Nullable<Point>{true, {0, 0, 3}})).tag, 3);
    EXPECT_EQ(System::Nullable<double>::StaticClass()->FullName(), "System.Nullable`1<System.Double>");

    Ref<Animal> a = zaltro::New<Animal>();
    System::Object* raw = a.get();
    // BoxValue takes the address of the storage, which for a reference type holds a pointer, hence
    // &raw. The result is the object itself, not a copy or a wrapper.
    EXPECT_EQ(zaltro::BoxValue(Animal::StaticClass(), &raw), raw); // references box as themselves
}
