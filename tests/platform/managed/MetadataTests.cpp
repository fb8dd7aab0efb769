// Metadata records, lookups, and the registry-wide checks over every class.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "Fixtures.h"
#include "zaltro/api.h"
#include "zaltro/metadata.h"

using namespace fixtures;
using zaltro::Class;
using zaltro::ElementType;

namespace
{
// Looks only in the Fixtures.dll image and hands back null for a name it does not know, which the
// lookup checks below rely on. A nested class is asked for as "Outer/Inner" together with its
// outer class's namespace.
Class* Find(const char* ns, const char* name)
{
    return zaltro::ClassFromName(zaltro::FindImage("Fixtures.dll"), ns, name);
}
} // namespace

// Compares the built field records of AllKinds with what the C++ compiler says about the same
// struct, so a registration that drifts from the declaration shows up by field name.
TEST(Metadata, FieldKindsOffsetsAndFlags)
{
    struct Case
    {
        const char* name;
        ElementType kind;
        size_t offset;
        uint16_t flags;
    };
    const uint16_t pub = zaltro::FieldAttr::Public;
    // The rows are matched to k->fields by position, not by name, so they have to stay in the
    // order the fields are registered. A new field needs a row at the same place.
    const Case cases[] = {
        {"f_bool", ElementType::Boolean, offsetof(AllKinds, f_bool), pub},
        {"f_char", ElementType::Char, offsetof(AllKinds, f_char), pub},
        {"f_i1", ElementType::I1, offsetof(AllKinds, f_i1), pub},
        {"f_u1", ElementType::U1, offsetof(AllKinds, f_u1), pub},
        {"f_i2", ElementType::I2, offsetof(AllKinds, f_i2), pub},
        {"f_u2", ElementType::U2, offsetof(AllKinds, f_u2), pub},
        {"f_i4", ElementType::I4, offsetof(AllKinds, f_i4), pub},
        {"f_u4", ElementType::U4, offsetof(AllKinds, f_u4), pub},
        {"f_i8", ElementType::I8, offsetof(AllKinds, f_i8), pub},
        {"f_u8", ElementType::U8, offsetof(AllKinds, f_u8), pub},
        {"f_r4", ElementType::R4, offsetof(AllKinds, f_r4), pub},
        {"f_r8", ElementType::R8, offsetof(AllKinds, f_r8), pub},
        {"f_string", ElementType::String, offsetof(AllKinds, f_string), pub},
        {"f_value", ElementType::ValueType, offsetof(AllKinds, f_value), pub},
        {"f_class", ElementType::Class, offsetof(AllKinds, f_class), pub},
        {"f_intptr", ElementType::IntPtr, offsetof(AllKinds, f_intptr), pub},
        {"f_object", ElementType::Object, offsetof(AllKinds, f_object), pub},
        {"f_array", ElementType::SzArray, offsetof(AllKinds, f_array), pub},
        {"f_enum", ElementType::ValueType, offsetof(AllKinds, f_enum), pub},
        {"f_private", ElementType::I4, offsetof(AllKinds, f_private), zaltro::FieldAttr::Private},
        {"f_skipped", ElementType::I4, offsetof(AllKinds, f_skipped), pub | zaltro::FieldAttr::NotSerialized},
    };
    Class* k = zaltro::EnsureClass(AllKinds::StaticClass());
    // An ASSERT, because the loop below indexes k->fields with the table's row numbers and a
    // shorter list would be read past its end.
    ASSERT_EQ(k->fields.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const zaltro::Field* f = k->fields[i]; // declaration order
        EXPECT_EQ(f->name, cases[i].name);
        EXPECT_EQ(f->type->kind, cases[i].kind) << f->name;
        EXPECT_EQ(f->offset, static_cast<int32_t>(cases[i].offset)) << f->name;
        EXPECT_EQ(f->flags, cases[i].flags) << f->name;
        EXPECT_EQ(f->parent, k);
    }
    // Indices 13, 17 and 18 are the rows f_value, f_array and f_enum above. A row inserted before
    // them shifts these numbers.
    EXPECT_EQ(k->fields[13]->type->klass, Point::StaticClass());
    EXPECT_EQ(k->fields[17]->type->klass->elementClass, zaltro::ClassOf<int32_t>());
    // The field's own kind is ValueType for an enum just as for a struct, so the underlying int32
    // is visible only through elementClass, which is read after EnsureClass has built the enum's
    // class.
    EXPECT_EQ(zaltro::EnsureClass(k->fields[18]->type->klass)->elementClass,
              zaltro::ClassOf<int32_t>()); // enum: underlying
    // Value-type fields count from the boxed object.
    EXPECT_EQ(zaltro::ClassGetField(Point::StaticClass(), "y")->offset, 16 + 4);
    // The lookup climbs from Dog to Animal, and the field it returns names the class that declares
    // it, not the class that was asked.
    EXPECT_EQ(zaltro::ClassGetField(Dog::StaticClass(), "legs")->parent, Animal::StaticClass()); // parents included
    // A name that neither the class nor its parents have gives null instead of raising.
    EXPECT_EQ(zaltro::ClassGetField(Dog::StaticClass(), "nothing"), nullptr);
}

TEST(Metadata, ClassQueries)
{
    struct Case
    {
        Class* k;
        const char* fullName;
        // Size of the unboxed value, without the 16-byte object header: 12 for Point, 4 for an
        // enum over int32. Reference types have -1.
        int32_t valueSize;
        bool valueType;
        ElementType kind;
    };
    // The kind does not always follow from the class's nature: a constructed generic reports
    // GenericInst and an array SzArray, although both are reference types with a size of -1. The
    // names show the forms for arrays, generic arguments and nested classes.
    const Case cases[] = {
        {Dog::StaticClass(), "Fixtures.Dog", -1, false, ElementType::Class},
        {Point::StaticClass(), "Fixtures.Point", 12, true, ElementType::ValueType},
        {zaltro::ClassOf<Colour>(), "Fixtures.Colour", 4, true, ElementType::ValueType},
        {zaltro::ClassOf<int64_t>(), "System.Int64", 8, true, ElementType::I8},
        {zaltro::ClassOf<System::String>(), "System.String", -1, false, ElementType::String},
        {zaltro::ClassOf<System::Object>(), "System.Object", -1, false, ElementType::Object},
        {zaltro::Array<Ref<Dog>>::StaticClass(), "Fixtures.Dog[]", -1, false, ElementType::SzArray},
        {Pair<int32_t>::StaticClass(), "Fixtures.Pair`1<System.Int32>", -1, false, ElementType::GenericInst},
        {Outer::Inner::StaticClass(), "Fixtures.Outer/Inner", -1, false, ElementType::Class},
    };
    for (const Case& c : cases)
    {
        zaltro::EnsureClass(c.k);
        EXPECT_EQ(c.k->FullName(), c.fullName);
        EXPECT_EQ(c.k->valueSize, c.valueSize) << c.fullName;
        EXPECT_EQ(c.k->IsValueType(), c.valueType) << c.fullName;
        EXPECT_EQ(c.k->byval.kind, c.kind) << c.fullName;
        // Going from the class to its type object and back must end at the same record.
        EXPECT_EQ(zaltro::ClassFromTypeObject(zaltro::ClassTypeObject(c.k)), c.k);
    }
    // Asking twice gives the same type object, so type objects can be compared by pointer.
    EXPECT_EQ(zaltro::ClassTypeObject(Dog::StaticClass()), zaltro::ClassTypeObject(Dog::StaticClass()));

    EXPECT_EQ(Find("Fixtures", "Dog"), Dog::StaticClass());
    EXPECT_EQ(Find("Fixtures", "Outer/Inner"), Outer::Inner::StaticClass());
    EXPECT_EQ(Find("", "Inner"), nullptr); // nested classes are found only through their outer class
    EXPECT_EQ(Find("Fixtures", "Cat"), nullptr);
    EXPECT_EQ(Outer::Inner::StaticClass()->declaringClass, Outer::StaticClass());
    EXPECT_EQ(zaltro::ClassFromName(zaltro::Corlib(), "System", "NullReferenceException"),
              System::NullReferenceException::StaticClass());

    // The parent is read through EnsureClass because it is part of the built record. Enums hang
    // under System.Enum and structs under System.ValueType, while System.Object ends the chain
    // with null.
    EXPECT_EQ(zaltro::EnsureClass(Dog::StaticClass())->parent, Animal::StaticClass());
    EXPECT_EQ(zaltro::EnsureClass(zaltro::ClassOf<Colour>())->parent, System::Enum::StaticClass());
    EXPECT_EQ(zaltro::EnsureClass(Point::StaticClass())->parent, System::ValueType::StaticClass());
    EXPECT_EQ(zaltro::EnsureClass(System::Object::StaticClass())->parent, nullptr);
    // An interface makes a class assignable but is not one of its parents, so the two queries
    // differ for the same pair.
    EXPECT_TRUE(zaltro::ClassIsAssignableTo(Parrot::StaticClass(), ISpeaker::StaticClass()));
    EXPECT_FALSE(zaltro::ClassHasParent(Parrot::StaticClass(), ISpeaker::StaticClass()));
    EXPECT_FALSE(zaltro::ClassIsAssignableTo(Dog::StaticClass(), ISpeaker::StaticClass()));
    // Arrays of references follow their elements: a Dog is an Animal, so Dog[] is accepted as
    // Animal[].
    EXPECT_TRUE(
        zaltro::ClassIsAssignableTo(zaltro::Array<Ref<Dog>>::StaticClass(), zaltro::Array<Ref<Animal>>::StaticClass()));
    // The same width is not enough for value elements: int32 and uint32 are both 4 bytes, yet
    // their arrays do not convert.
    EXPECT_FALSE(
        zaltro::ClassIsAssignableTo(zaltro::Array<int32_t>::StaticClass(), zaltro::Array<uint32_t>::StaticClass()));
    // Comparing with the mask itself demands both bits; a test for non-zero would pass with just
    // one of them.
    EXPECT_EQ(ISpeaker::StaticClass()->flags & 0xA0u, 0xA0u);

    // The position in the list and the value are separate things: Blue is at index 2 but has the
    // value 4. The size is asserted first because index 2 is read next.
    const auto& values = zaltro::EnumValues(zaltro::ClassOf<Colour>());
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[2].name, "Blue");
    EXPECT_EQ(values[2].value, 4);

    // This only finds instances that exist. The int32 one is the very class the C++ template
    // names, while the arguments {double} give null and no new class is made.
    EXPECT_EQ(zaltro::FindGenericInstance(PairDefinition(), {zaltro::TypeOf<int32_t>()}), Pair<int32_t>::StaticClass());
    EXPECT_EQ(zaltro::FindGenericInstance(PairDefinition(), {zaltro::TypeOf<double>()}), nullptr);
    // The reference in front takes 8 bytes after the 16-byte header, hence 16 + 8 = 24.
    EXPECT_EQ(zaltro::ClassGetField(Pair<Ref<System::String>>::StaticClass(), "second")->offset, 24);
}

// Animal carries the marker and Dog, derived from it, does not: attribute queries look at the
// class or method itself and do not inherit from a parent or from an overridden method.
TEST(Metadata, AttributesAreOwnAndBuiltOnce)
{
    Class* marker = MarkerAttribute::StaticClass();
    EXPECT_TRUE(zaltro::ClassHasAttribute(Animal::StaticClass(), marker));
    EXPECT_FALSE(zaltro::ClassHasAttribute(Dog::StaticClass(), marker));
    // Asking for a base class of the attribute matches too, so System.Attribute finds the marker.
    EXPECT_TRUE(zaltro::ClassHasAttribute(Animal::StaticClass(), System::Attribute::StaticClass()));
    zaltro::Attribute* a = zaltro::EnsureClass(Animal::StaticClass())->attributes[0];
    System::Object* first = zaltro::AttributeInstance(a);
    EXPECT_EQ(static_cast<MarkerAttribute*>(first)->level, 1);
    // The second request returns the object made by the first, so a change to that object would be
    // seen by every later caller.
    EXPECT_EQ(zaltro::AttributeInstance(a), first);
    zaltro::Method* speak = zaltro::ClassFindMethod(Animal::StaticClass(), "Speak", 0, 0);
    EXPECT_TRUE(zaltro::MethodHasAttribute(speak, marker));
    // Flag 8 keeps the search in Dog. Without a Speak of its own the lookup would give null
    // instead of quietly testing Animal's marked method.
    EXPECT_FALSE(zaltro::MethodHasAttribute(zaltro::ClassFindMethod(Dog::StaticClass(), "Speak", 0, 8), marker));
}

// The expected methods are taken from the records by position, so the lookup is checked against
// entries it did not find itself. Both overloads named Count and both named Describe depend on the
// registration order in the fixtures.
TEST(Metadata, FindMethodFlags)
{
    Class* animal = Animal::StaticClass();
    Class* dog = Dog::StaticClass();
    zaltro::Method* staticCount = zaltro::EnsureClass(animal)->methods[3];
    // The methods list can be read directly here because the EnsureClass call on the line before
    // has already built Animal.
    zaltro::Method* describe1 = animal->methods[4];
    zaltro::Method* describe0 = animal->methods[5];
    zaltro::Method* dogCount = zaltro::EnsureClass(dog)->methods[1];
    ASSERT_EQ(staticCount->name, "Count");
    ASSERT_TRUE(staticCount->IsStatic());
    ASSERT_EQ(dogCount->name, "Count");
    struct Case
    {
        Class* k;
        const char* name;
        int params;
        // Bits that can be combined: 1 wants an instance method, 2 a static one, 4 one without
        // parameters, and 8 stays in the given class. A parameter count of -1 accepts any number.
        int flags;
        zaltro::Method* expected;
    };
    // The filters apply to each candidate before the search moves to the parent. For {dog,
    // "Count", 2, 0} Dog's own Count has no parameters and is passed over, so Animal's
    // Count(int32, int32) is the answer.
    const Case cases[] = {
        {dog, "Count", -1, 0, dogCount},
        {dog, "Count", -1, 2, staticCount},     // static only: skips the instance
                                                // one, finds the parent's
        {dog, "Count", -1, 2 | 8, nullptr},     // ... but not with "this class only"
        {dog, "Count", 2, 0, staticCount},      // by parameter count
        {dog, "Count", -1, 1 | 4, dogCount},    // instance, no parameters
        {animal, "Describe", -1, 4, describe0}, // rejects the overload with parameters
        {animal, "Describe", -1, 0, describe1}, // declaration order
        {animal, "Describe", 1, 1, describe1},
        {dog, "Describe", -1, 8, nullptr},
        {dog, "Speak", -1, 2, nullptr},
        {dog, "speak", -1, 0, nullptr}, // exact comparison
    };
    for (const Case& c : cases)
        EXPECT_EQ(zaltro::ClassFindMethod(c.k, c.name, c.params, c.flags), c.expected)
            << c.k->name << "." << c.name << " " << c.params << " " << c.flags;
    // The full name lists the parameter types but not the return type. The duplicate check in the
    // registry-wide test depends on this form.
    EXPECT_EQ(staticCount->FullName(), "Fixtures.Animal::Count(System.Int32,System.Int32)");
}

// Every registered class, so the checks grow with the code.
TEST(Metadata, RegistryWideChecks)
{
    // The corlib classes the runtime itself raises or needs must be linked in.
    for (const char* name : {"Object", "String", "Array", "Type", "Exception", "NullReferenceException",
                             "IndexOutOfRangeException", "InvalidCastException", "MissingMethodException",
                             "ExecutionEngineException", "OverflowException", "Int32", "Void"})
        EXPECT_NE(zaltro::ClassFromName(zaltro::Corlib(), "System", name), nullptr) << name;

    for (Class* k : zaltro::AllClasses())
    {
        zaltro::EnsureClass(k);
        SCOPED_TRACE(k->FullName());
        // A value type with an element kind of its own, such as Int64 with I8, counts as
        // primitive. Structs and enums report ValueType and generic structs GenericInst, so they
        // do not.
        bool primitive = k->kind == zaltro::ClassKind::ValueType && k->byval.kind != ElementType::ValueType &&
                         k->byval.kind != ElementType::GenericInst;

        // Registered fields strictly increase and, with alignment padding,
        // cover the object after the base part.
        struct Span
        {
            int32_t offset, size;
            bool vtable = false; // an interface subobject's vtable pointer
        };
        std::vector<Span> spans;
        // Classes left out here keep an empty span list. The construction check below then tests
        // them only with the zero fill, because no byte counts as part of a member.
        bool hasLayout = (k->kind == zaltro::ClassKind::Class || k->kind == zaltro::ClassKind::GenericInstance ||
                          (k->kind == zaltro::ClassKind::ValueType && !primitive)) &&
                         k != System::String::StaticClass() && k != System::Object::StaticClass();
        if (hasLayout)
        {
            // Static fields take no room in the object. References and by-ref fields occupy one
            // 8-byte pointer, and a value field the size of its class, which is built first so
            // that the size is known.
            for (const zaltro::Field* f : k->fields)
                if (!(f->flags & zaltro::FieldAttr::Static))
                    spans.push_back({f->offset, f->type->byRef || !f->type->klass->IsValueType()
                                                    ? 8
                                                    : zaltro::EnsureClass(f->type->klass)->valueSize});
            // This has to run before the other ranges are added and sorted, since sorting would
            // hide fields registered in the wrong order.
            for (size_t i = 1; i < spans.size(); ++i)
                EXPECT_GT(spans[i].offset, spans[i - 1].offset) << k->fields[i]->name << " is out of order";
            for (const zaltro::UnreflectedRange& u : k->unreflected)
                spans.push_back({u.offset, u.size});
            // Interface offsets of a value type count from the bare value while field offsets
            // count from the boxed object, so 16 is added to bring both to one scale.
            for (const zaltro::InterfaceEntry& e : k->interfaces)
                spans.push_back({e.offset + (k->IsValueType() ? 16 : 0), 8, true});
            std::sort(spans.begin(), spans.end(), [](Span a, Span b) { return a.offset < b.offset; });
            // Coverage starts where the parent's part ends, or right after the 16-byte header if
            // there is no parent. A value type is measured as if boxed, so both ends move by 16.
            int32_t at = k->IsValueType() ? 16 : (k->parent ? k->parent->cppSize : 16);
            int32_t end = k->IsValueType() ? 16 + k->cppSize : k->cppSize;
            for (const Span& s : spans)
            {
                // A gap under 8 bytes passes as alignment padding. After a 4-byte field at 16, the
                // next one at 24 leaves 24 - 20 = 4 and passes, while one at 28 leaves 8 and
                // fails.
                EXPECT_LT(s.offset - at, 8) << "unregistered bytes before offset " << s.offset;
                // The maximum keeps the furthest end reached, so a span lying inside an earlier
                // one does not move the position back.
                at = std::max(at, s.offset + s.size);
            }
            EXPECT_LT(end - at, 8) << "unregistered bytes at the end (" << at << " of " << end << ")";
        }

        // Raw construction writes nothing but zeroes after the header (no user
        // constructor, no default member initialiser), and on dirty memory it
        // zeroes every registered member.
        if (k->placementConstruct)
        {
            size_t size = static_cast<size_t>(k->cppSize);
            // The first 16 bytes of a class instance are its header, which construction fills with
            // non-zero data. A bare value has no header and is checked from its first byte.
            size_t from = k->IsValueType() ? 0 : 16;
            // Byte 4 of a bare Point, for example, is compared as 4 + 16 = 20, the registered
            // offset of y.
            int32_t shift = k->IsValueType() ? 16 : 0; // value spans count from the boxed object
            for (unsigned char fill : {0x00, 0xAB})
            {
                // One buffer serves all classes, so the size is asserted before the memset writes
                // to it. A fixture larger than 4096 bytes needs a larger buffer.
                alignas(16) static unsigned char buffer[4096];
                ASSERT_LE(size, sizeof(buffer));
                std::memset(buffer, fill, size);
                k->placementConstruct(buffer);
                for (size_t b = from; b < size; ++b)
                {
                    auto covers = [&](Span s)
                    { return int32_t(b) + shift >= s.offset && int32_t(b) + shift < s.offset + s.size; };
                    bool inMember = std::any_of(spans.begin(), spans.end(), covers);
                    bool inVtable =
                        std::any_of(spans.begin(), spans.end(), [&](Span s) { return s.vtable && covers(s); });
                    // With the zero fill each byte is checked, padding included. With 0xAB padding
                    // may keep the fill, so only bytes of registered members count. Interface
                    // vtable pointers are skipped both times because they must not be zero.
                    if ((fill == 0 || inMember) && !inVtable)
                    {
                        ASSERT_EQ(buffer[b], 0) << "byte " << b << " after filling with " << int(fill);
                    }
                }
                // Every declared interface agrees with the C++ cast.
                if (!k->IsValueType())
                    for (const zaltro::InterfaceEntry& e : k->interfaces)
                    {
                        // The cast works on the object just constructed in the buffer, and the
                        // distance it moves the pointer must equal the offset in the record.
                        void* cast = e.iface->interfaceCast(reinterpret_cast<System::Object*>(buffer));
                        ASSERT_NE(cast, nullptr) << e.iface->FullName();
                        EXPECT_EQ(static_cast<unsigned char*>(cast) - buffer, e.offset) << e.iface->FullName();
                    }
            }
        }

        // Methods: types resolve, names are unique per signature.
        std::set<std::string> signatures;
        for (const zaltro::Method* m : k->methods)
        {
            ASSERT_NE(m->returnType, nullptr) << m->name;
            ASSERT_NE(m->returnType->klass, nullptr) << m->name;
            for (const zaltro::Type* t : m->parameters)
                ASSERT_NE(t->klass, nullptr) << m->name;
            // insert().second is false if the name was there already. Overloads pass because their
            // parameter types differ, but two methods that differ only in return type count as
            // duplicates.
            EXPECT_TRUE(signatures.insert(m->FullName()).second) << "duplicate " << m->FullName();
        }
    }
}

// The API's own logic beyond forwarding: member iteration, element types,
// names handed over to the caller.
TEST(Metadata, ApiQueries)
{
    // The cursor starts as null, is advanced through its address, and null is returned when the
    // list is exhausted. It is reset before each new iteration.
    void* iter = nullptr;
    std::vector<std::string> nested;
    while (zaltro::Class* n = ZaltroClassGetNestedTypes(Outer::StaticClass(), &iter))
        nested.push_back(n->name);
    EXPECT_EQ(nested, std::vector<std::string>{"Inner"});
    iter = nullptr;
    EXPECT_EQ(ZaltroClassGetNestedTypes(Pair<int32_t>::StaticClass(), &iter), nullptr);

    iter = nullptr;
    std::vector<std::string> fields;
    while (zaltro::Field* f = ZaltroClassGetFields(Dog::StaticClass(), &iter))
        fields.push_back(f->name);
    // Iteration does not climb to the parent: legs, which ClassGetField finds through Dog, is
    // absent here.
    EXPECT_EQ(fields, (std::vector<std::string>{"weight", "friendRef"})); // own fields only

    EXPECT_EQ(ZaltroClassFromType(ZaltroClassGetElementType(zaltro::ClassOf<Colour>())), zaltro::ClassOf<int32_t>());
    EXPECT_EQ(ZaltroClassFromType(ZaltroClassGetElementType(zaltro::Array<Ref<Dog>>::StaticClass())),
              Dog::StaticClass());
    // An element is stored as the bare 12-byte value, without the header a boxed Point would have.
    EXPECT_EQ(ZaltroClassArrayElementSize(zaltro::Array<Point>::StaticClass()), 12);
    EXPECT_EQ(ZaltroClassValueSize(Dog::StaticClass()), -1);
    // The last argument decides whether interfaces count. With false only the parent chain is
    // searched, and ISpeaker is not on it.
    EXPECT_TRUE(ZaltroClassIsSubclassOf(Parrot::StaticClass(), ISpeaker::StaticClass(), true));
    EXPECT_FALSE(ZaltroClassIsSubclassOf(Parrot::StaticClass(), ISpeaker::StaticClass(), false));
    EXPECT_TRUE(ZaltroClassIsGenericInstance(Pair<int32_t>::StaticClass()));
    EXPECT_TRUE(ZaltroClassIsGenericDefinition(PairDefinition()));

    const zaltro::Method* out = nullptr;
    iter = nullptr;
    // Describe is overloaded, so the name alone is not enough; the parameter count picks the one
    // whose first parameter is read below.
    while (const zaltro::Method* m = ZaltroClassGetMethods(Animal::StaticClass(), &iter))
        if (std::string(ZaltroMethodGetName(m)) == "Describe" && ZaltroMethodGetParamCount(m) == 1)
            out = m;
    ASSERT_NE(out, nullptr);
    // The returned name belongs to the caller and has to be released with std::free.
    char* name = ZaltroTypeGetName(ZaltroMethodGetParam(out, 0));
    EXPECT_STREQ(name, "System.Int32");
    std::free(name);

    System::Array* a = ZaltroArrayNew(zaltro::ClassOf<int32_t>(), 3);
    EXPECT_EQ(ZaltroArrayLength(a), 3u);
    // A null array is accepted here and has length 0.
    EXPECT_EQ(ZaltroArrayLength(nullptr), 0u);
    // The given length decides, not the terminator: only "abc" of the six characters is taken.
    System::String* s = ZaltroStringNewLength("abcdef", 3);
    EXPECT_EQ(ZaltroStringLength(s), 3);
    EXPECT_EQ(ZaltroStringChars(s)[2], u'c');
    // Opening a known assembly gives the same image that FindImage returns, and an unknown name
    // gives null.
    EXPECT_EQ(ZaltroDomainOpenAssembly(ZaltroGetRootDomain(), "Fixtures.dll"), zaltro::FindImage("Fixtures.dll"));
    EXPECT_EQ(ZaltroDomainOpenAssembly(ZaltroGetRootDomain(), "Missing.dll"), nullptr);
}
