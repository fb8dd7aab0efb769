// Script fields through the binary write and read: every field kind round
// trips, the stored layout of a small class is the one derived by hand, and
// damaged data is refused without reaching past the object.
#include <algorithm>
#include <cstring>
#include <functional>

#include "tests/Runtime/Nova/fields/ScriptFieldTestFixture.h"

using namespace game;

namespace
{
// One row of the round-trip table. A new host is made for each row, so a value set by one row
// can't leak into the check of the next.
struct FieldCase
{
    const char* name;
    // Runs on the source object before it is written. The second argument is the running test, and
    // the rows leave it unnamed because they reach their game objects through captures.
    std::function<void(AllFields&, ScriptFieldTest&)> set;
    std::function<void(AllFields&, AllFields&)> check; // (read, written)
};

Ref<System::String> Str(const char* s)
{
    return Ref<System::String>(ScriptingStringNew(s));
}
// A null reference turns into the text "<null>" and not into an empty string, so a comparison with
// "" passes only if the field really holds an empty string object.
std::string Text(const Ref<System::String>& s)
{
    return s.get() ? ScriptingStringToUTF8(s.get()).c_str() : "<null>";
}

// Null and empty arrays both give an empty vector, so this can't tell them apart. Where that
// difference matters the tests check the pointer first; a comparison with a non-empty vector fails
// on null anyway.
template <class T> std::vector<T> Values(zaltro::Array<T>* a)
{
    return a ? std::vector<T>(a->begin(), a->end()) : std::vector<T>{};
}

class BinaryScriptFieldTest : public ScriptFieldTest
{
protected:
    // Writes the source host and reads the bytes into a fresh host of the same script.
    ScriptHost* RoundTrip(ScriptHost& source)
    {
        std::vector<uint8_t> bytes = Write(source);
        ScriptHost* target = MakeHost<AllFields>();
        // The read must consume exactly what was written. A reader that skips a field or misses
        // padding at the end could still produce matching values in the checks, but it would stop
        // at a different offset and fail here.
        EXPECT_EQ(Read(*target, bytes), bytes.size());
        return target;
    }
};
} // namespace

TEST_F(BinaryScriptFieldTest, EveryFieldKindRoundTrips)
{
    ::GameObject* a = MakeGameObject();
    ::GameObject* b = MakeGameObject();
    // The lambdas capture a and b as plain pointers, and references are compared through
    // WrapperOf, so a reference passes only if it resolves to the same wrapper object, not just to
    // an equal one.
    const std::vector<FieldCase> cases = {
        {"int", [](AllFields& s, auto&) { s.i32 = -123456; },
         [](AllFields& r, AllFields& w) { EXPECT_EQ(r.i32, w.i32); }},
        {"bool", [](AllFields& s, auto&) { s.flag = true; }, [](AllFields& r, AllFields&) { EXPECT_TRUE(r.flag); }},
        {"float", [](AllFields& s, auto&) { s.f32 = 2.5f; }, [](AllFields& r, AllFields&) { EXPECT_EQ(r.f32, 2.5f); }},
        {"string", [](AllFields& s, auto&) { s.text = Str("h\xC3\xA9llo"); },
         [](AllFields& r, AllFields&) { EXPECT_EQ(Text(r.text), "h\xC3\xA9llo"); }},
        {"vectors",
         [](AllFields& s, auto&)
         {
             s.v3 = {1, 2, 3};
             s.v3i = {4, 5, 6};
             s.v2 = {7, 8};
             s.v2i = {9, 10};
             s.v4 = {1, 2, 3, 4};
             s.q = {0.5f, 0.5f, 0.5f, 0.5f};
         },
         [](AllFields& r, AllFields& w)
         {
             // Comparing memory against the written object asks for identical bit patterns in each
             // component, which is stricter than float equality: 0.0 and -0.0 would differ here.
             EXPECT_EQ(0, memcmp(&r.v3, &w.v3, sizeof r.v3));
             EXPECT_EQ(0, memcmp(&r.v3i, &w.v3i, sizeof r.v3i));
             EXPECT_EQ(0, memcmp(&r.v2, &w.v2, sizeof r.v2));
             EXPECT_EQ(0, memcmp(&r.v2i, &w.v2i, sizeof r.v2i));
             EXPECT_EQ(0, memcmp(&r.v4, &w.v4, sizeof r.v4));
             EXPECT_EQ(0, memcmp(&r.q, &w.q, sizeof r.q));
         }},
        {"colours, rectangles, bounds, matrix",
         [](AllFields& s, auto&)
         {
             s.color = {0.1f, 0.2f, 0.3f, 0.4f};
             s.color32 = {1, 2, 3, 4};
             s.rect = {1, 2, 30, 40};
             s.rectInt = {-1, -2, 3, 4};
             s.bounds = {{1, 2, 3}, {4, 5, 6}};
             s.boundsInt = {{1, 2, 3}, {4, 5, 6}};
             // Indexing from m00 relies on the sixteen floats lying next to each other in memory.
             // The values run from 0.5 to 15.5 and are all different, so a reordering done on one
             // side only, in the write or in the read, shows up in the comparison.
             float* m = &s.matrix.m00;
             for (int i = 0; i < 16; ++i)
                 m[i] = float(i) + 0.5f;
             // Bits 0, 8 and 31 are set, so a mask that is cut to fewer bytes loses the top bit.
             s.layers.mask = 0x80000101;
             s.property.id = 77;
         },
         [](AllFields& r, AllFields& w)
         {
             EXPECT_EQ(0, memcmp(&r.color, &w.color, sizeof r.color));
             EXPECT_EQ(0, memcmp(&r.color32, &w.color32, sizeof r.color32));
             EXPECT_EQ(0, memcmp(&r.rect, &w.rect, sizeof r.rect));
             EXPECT_EQ(0, memcmp(&r.rectInt, &w.rectInt, sizeof r.rectInt));
             EXPECT_EQ(0, memcmp(&r.bounds, &w.bounds, sizeof r.bounds));
             EXPECT_EQ(0, memcmp(&r.boundsInt, &w.boundsInt, sizeof r.boundsInt));
             EXPECT_EQ(0, memcmp(&r.matrix, &w.matrix, sizeof r.matrix));
             EXPECT_EQ(r.layers.mask, w.layers.mask);
             EXPECT_EQ(r.property.id, 77);
         }},
        {"small and wide integers, characters, double",
         [](AllFields& s, auto&)
         {
             // The values sit where a wrong width or sign would change them: 200 doesn't fit a
             // signed byte, 60000 doesn't fit a signed short, 0xDEADBEEF is above the signed
             // 32-bit maximum, and minus 2 to the 40th needs more than 32 bits.
             s.u8 = 200;
             s.i8 = -100;
             s.i16 = -30000;
             s.u16 = 60000;
             s.ch = u'\u00e9';
             s.u32 = 0xDEADBEEF;
             s.i64 = -(int64_t(1) << 40);
             s.u64 = ~uint64_t(0) - 5;
             s.f64 = 3.25;
         },
         [](AllFields& r, AllFields& w)
         {
             EXPECT_EQ(r.u8, w.u8);
             EXPECT_EQ(r.i8, w.i8);
             EXPECT_EQ(r.i16, w.i16);
             EXPECT_EQ(r.u16, w.u16);
             EXPECT_EQ(r.ch, w.ch);
             EXPECT_EQ(r.u32, w.u32);
             EXPECT_EQ(r.i64, w.i64);
             EXPECT_EQ(r.u64, w.u64);
             EXPECT_EQ(r.f64, w.f64);
         }},
        {"enum", [](AllFields& s, auto&) { s.mood = Mood::Angry; },
         [](AllFields& r, AllFields&) { EXPECT_EQ(r.mood, Mood::Angry); }},
        {"engine-object reference", [a](AllFields& s, auto&) { s.target = Ref<oe::GameObject>(WrapperOf(a)); },
         [a](AllFields& r, AllFields&) { EXPECT_EQ(r.target.get(), WrapperOf(a)); }},
        {"own class as reference", [](AllFields& s, auto&) { s.self = Ref<AllFields>(&s); },
         [](AllFields& r, AllFields& w) { EXPECT_EQ(r.self.get(), &w); }},
        {"arrays and lists of values",
         [](AllFields& s, auto&)
         {
             // Three and five elements leave the int array aligned by itself but the byte array
             // not: five bytes end off a 4-byte boundary, so the fields after it are read
             // correctly only if the padding is skipped.
             s.ints = MakeArray<int32_t>({3, -1, 4});
             s.bytes = MakeArray<uint8_t>({9, 8, 7, 6, 5});
             s.points = MakeArray<oe::Vector3>({{1, 2, 3}, {4, 5, 6}});
             auto list = zaltro::New<List<float>>();
             list->Add(1.5f);
             list->Add(2.5f);
             s.floats = list;
             s.names = MakeArray<Ref<System::String>>({Str("one"), Ref<System::String>(), Str("three")});
         },
         [](AllFields& r, AllFields&)
         {
             EXPECT_EQ(Values(r.ints.get()), (std::vector<int32_t>{3, -1, 4}));
             EXPECT_EQ(Values(r.bytes.get()), (std::vector<uint8_t>{9, 8, 7, 6, 5}));
             // A failed ASSERT returns from this lambda only. The remaining checks of the row are
             // skipped, which keeps a null array from being dereferenced, and the loop goes on
             // with the next row.
             ASSERT_TRUE(r.points.get());
             ASSERT_EQ(r.points->get_Length(), 2);
             EXPECT_EQ((*r.points)[1].z, 6);
             ASSERT_TRUE(r.floats.get());
             ASSERT_EQ(r.floats->Count(), 2);
             EXPECT_EQ((*r.floats)[1], 2.5f);
             ASSERT_TRUE(r.names.get());
             ASSERT_EQ(r.names->get_Length(), 3);
             EXPECT_EQ(Text((*r.names)[0]), "one");
             EXPECT_EQ(Text((*r.names)[1]), ""); // a null string is stored empty
             EXPECT_EQ(Text((*r.names)[2]), "three");
         }},
        {"arrays and lists of references",
         [a, b](AllFields& s, auto&)
         {
             // The second element is a null engine reference. Unlike a null string it has to come
             // back as null, and it must still take its place in the array so that the length
             // stays 2.
             s.targets = MakeArray<Ref<oe::GameObject>>({Ref<oe::GameObject>(WrapperOf(b)), Ref<oe::GameObject>()});
             auto list = zaltro::New<List<Ref<oe::GameObject>>>();
             list->Add(Ref<oe::GameObject>(WrapperOf(a)));
             s.targetList = list;
         },
         [a, b](AllFields& r, AllFields&)
         {
             ASSERT_TRUE(r.targets.get());
             ASSERT_EQ(r.targets->get_Length(), 2);
             EXPECT_EQ((*r.targets)[0].get(), WrapperOf(b));
             EXPECT_EQ((*r.targets)[1].get(), nullptr);
             ASSERT_TRUE(r.targetList.get());
             ASSERT_EQ(r.targetList->Count(), 1);
             EXPECT_EQ((*r.targetList)[0].get(), WrapperOf(a));
         }},
        {"nested classes, arrays and lists of them",
         [a](AllFields& s, auto&)
         {
             auto item = zaltro::New<Item>();
             item->label = Str("sword");
             item->weight = 12;
             item->holder = Ref<oe::GameObject>(WrapperOf(a));
             s.item = item;
             auto second = zaltro::New<Item>();
             second->weight = 5;
             // The same item is stored in the field and in element 0, and second is shared by the
             // array and the list. This sharing is what lets the check show that reading creates
             // separate instances for the separate places.
             s.items = MakeArray<Ref<Item>>({item, second});
             auto list = zaltro::New<List<Ref<Item>>>();
             list->Add(second);
             s.itemList = list;
         },
         [a](AllFields& r, AllFields&)
         {
             ASSERT_TRUE(r.item.get());
             EXPECT_EQ(Text(r.item->label), "sword");
             EXPECT_EQ(r.item->weight, 12);
             EXPECT_EQ(r.item->holder.get(), WrapperOf(a));
             ASSERT_TRUE(r.items.get());
             ASSERT_EQ(r.items->get_Length(), 2);
             EXPECT_EQ((*r.items)[1]->weight, 5);
             EXPECT_NE((*r.items)[0].get(), r.item.get()); // no identity across fields
             ASSERT_TRUE(r.itemList.get());
             ASSERT_EQ(r.itemList->Count(), 1);
             EXPECT_EQ((*r.itemList)[0]->weight, 5);
         }},
        {"structs, arrays of structs, fixed buffer",
         [b](AllFields& s, auto&)
         {
             s.slot.count = 4;
             s.slot.owner = Ref<oe::GameObject>(WrapperOf(b));
             s.slot.flag = 1;
             Slot x{};
             x.count = 7;
             // Both elements start as copies of x with count 7, then the second is changed in
             // place to 8. Reading back 7 and 8 shows that each struct element has its own stored
             // data.
             s.slots = MakeArray<Slot>({x, x});
             (*s.slots)[1].count = 8;
             s.packed.tag = -3;
             // FixedElementField is element 0 of the buffer and rest holds elements 1 to 3, so 10,
             // 11 and 13 land in elements 0, 1 and 3. Element 2 is left alone and is not checked.
             s.packed.values.FixedElementField = 10;
             s.packed.values.rest[0] = 11;
             s.packed.values.rest[2] = 13;
         },
         [b](AllFields& r, AllFields&)
         {
             EXPECT_EQ(r.slot.count, 4);
             EXPECT_EQ(r.slot.owner.get(), WrapperOf(b));
             EXPECT_EQ(r.slot.flag, 1);
             ASSERT_TRUE(r.slots.get());
             ASSERT_EQ(r.slots->get_Length(), 2);
             EXPECT_EQ((*r.slots)[0].count, 7);
             EXPECT_EQ((*r.slots)[1].count, 8);
             EXPECT_EQ(r.packed.tag, -3);
             EXPECT_EQ(r.packed.values.FixedElementField, 10);
             EXPECT_EQ(r.packed.values.rest[0], 11);
             EXPECT_EQ(r.packed.values.rest[2], 13);
         }},
        {"fields that are not serialized keep their values",
         [](AllFields& s, auto&)
         {
             s.secret = 5;
             s.kept = 6;
             s.frozen = 7;
         },
         [](AllFields& r, AllFields&)
         {
             // The target is a new object, so the 0 in secret and frozen is its own value,
             // untouched by the read, although the source held 5 and 7. The 6 in kept did travel,
             // so that field is part of the stream.
             EXPECT_EQ(r.secret, 0);
             EXPECT_EQ(r.kept, 6);
             EXPECT_EQ(r.frozen, 0);
         }},
    };
    for (const FieldCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptHost* source = MakeHost<AllFields>();
        c.set(*source->As<AllFields>(), *this);
        ScriptHost* target = RoundTrip(*source);
        // The source is passed as well because some rows compare with the written object. It has
        // to stay alive and unchanged until here, which the self reference row uses by expecting
        // the source's own address.
        c.check(*target->As<AllFields>(), *source->As<AllFields>());
    }
}

TEST_F(BinaryScriptFieldTest, SmallClassHasTheLayoutDerivedByHand)
{
    ScriptHost* host = MakeHost<Golden>();
    Golden& g = *host->As<Golden>();
    g.on = true;
    g.count = 0x01020304;
    g.small = -2;
    g.word = Ref<System::String>(ScriptingStringNew("hi"));
    g.raw = MakeArray<uint8_t>({7, 8, 9});
    g.ratio = 1.5;
    // Offsets within the script part are bool 0, int 4, short 8, string 12, byte array 20 and
    // double 28, for 36 bytes in all. The double starts at 28, which is not a multiple of 8, so
    // values are aligned to 4 bytes at most. Bytes are little-endian: 0x01020304 is stored as 04
    // 03 02 01.
    const std::vector<uint8_t> expected = {
        0x01, 0,    0,    0,                          // bool, then padding to 4
        0x04, 0x03, 0x02, 0x01,                       // int
        0xFE, 0xFF, 0,    0,                          // short, then padding
        0x02, 0,    0,    0,    'h', 'i', 0,    0,    // string: length, bytes, padding
        0x03, 0,    0,    0,    7,   8,   9,    0,    // byte array: count, elements, padding
        0,    0,    0,    0,    0,   0,   0xF8, 0x3F, // double 1.5
    };
    std::vector<uint8_t> bytes = Write(*host);
    EXPECT_EQ(ScriptBytes(bytes), expected);

    // A null string and a null array are stored as empty ones and stay null in memory.
    g.word = Ref<System::String>();
    g.raw = Ref<zaltro::Array<uint8_t>>();
    // With both fields empty the string's length is at 12 to 15 and the array's count directly
    // after it at 16 to 19, with no content or padding between. The eight zero bytes compared here
    // are these two counts.
    std::vector<uint8_t> empty = ScriptBytes(Write(*host));
    EXPECT_EQ(std::vector<uint8_t>(empty.begin() + 12, empty.begin() + 20), std::vector<uint8_t>(8, 0));
    EXPECT_EQ(g.word.get(), nullptr);
    EXPECT_EQ(g.raw.get(), nullptr);
}

TEST_F(BinaryScriptFieldTest, ReadKeepsArraysOfTheStoredLengthAndFillsNullFields)
{
    ScriptHost* source = MakeHost<AllFields>();
    source->As<AllFields>()->ints = MakeArray<int32_t>({1, 2, 3});
    source->As<AllFields>()->item = zaltro::New<Item>();
    source->As<AllFields>()->item->weight = 9;
    std::vector<uint8_t> bytes = Write(*source);

    struct Case
    {
        // The stored array has 3 elements. An array that already has that length is filled in
        // place and keeps its identity; one of length 5, or none at all, is replaced by another
        // array.
        int32_t existingLength; // -1: null field
        bool keepsArray;
    };
    for (Case c : {Case{3, true}, Case{5, false}, Case{-1, false}})
    {
        SCOPED_TRACE(c.existingLength);
        ScriptHost* target = MakeHost<AllFields>();
        AllFields& t = *target->As<AllFields>();
        zaltro::Array<int32_t>* before = nullptr;
        if (c.existingLength >= 0)
        {
            t.ints = zaltro::Array<int32_t>::New(c.existingLength);
            // Kept only to compare addresses after the read; it is never dereferenced. In the null
            // row it stays nullptr, and as the field is asserted to be non-null first, the
            // comparison there gives false as expected.
            before = t.ints.get();
        }
        Read(*target, bytes);
        ASSERT_TRUE(t.ints.get());
        EXPECT_EQ(t.ints.get() == before, c.keepsArray);
        EXPECT_EQ(Values(t.ints.get()), (std::vector<int32_t>{1, 2, 3}));
        // A null list field receives a new empty list, a null class field a new instance.
        ASSERT_TRUE(t.floats.get());
        EXPECT_EQ(t.floats->Count(), 0);
        ASSERT_TRUE(t.item.get());
        EXPECT_EQ(t.item->weight, 9);
    }
}

TEST_F(BinaryScriptFieldTest, FixedBufferTakesAtMostItsCapacity)
{
    // The fixed buffer's stored form is an int array: count, elements.
    ScriptHost* source = MakeHost<AllFields>();
    std::vector<uint8_t> bytes = Write(*source);
    // Find the buffer's count by writing a recognisable buffer.
    source->As<AllFields>()->packed.values = {0x5151, {0x5252, 0x5353, 0x5454}};
    bytes = Write(*source);
    size_t at = 0;
    for (; at + 4 <= bytes.size(); ++at)
        if (bytes[at] == 0x51 && bytes[at + 1] == 0x51)
            break;
    ASSERT_LT(at, bytes.size());
    at -= 4; // the count before the first element
    int32_t count;
    memcpy(&count, &bytes[at], 4);
    // Confirms that the search hit the buffer: the four bytes before the marker have to be the
    // element count of 4. The patching below cuts the stream at this offset and depends on it.
    ASSERT_EQ(count, 4);

    struct Case
    {
        int32_t storedCount;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {6, {1, 2, 3, 4}},   // longer: cut to the buffer
        {2, {1, 2, 99, 99}}, // shorter: the tail keeps its values
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.storedCount);
        // The patched stream is the original up to the count, then the new count and elements 1,
        // 2, 3 and so on, then the original from behind the old count (4 bytes) and its four ints
        // (16 bytes). Six elements make it 8 bytes longer, two make it 8 bytes shorter.
        std::vector<uint8_t> patched(bytes.begin(), bytes.begin() + at);
        std::vector<int32_t> elements;
        for (int32_t i = 0; i < c.storedCount; ++i)
            elements.push_back(i + 1);
        const uint8_t* countBytes = reinterpret_cast<const uint8_t*>(&c.storedCount);
        patched.insert(patched.end(), countBytes, countBytes + 4);
        patched.insert(patched.end(), reinterpret_cast<uint8_t*>(elements.data()),
                       reinterpret_cast<uint8_t*>(elements.data() + elements.size()));
        patched.insert(patched.end(), bytes.begin() + at + 4 + 16, bytes.end());
        ScriptHost* target = MakeHost<AllFields>();
        // The 99s mark elements that the read leaves alone. With a stored count of 2 the buffer
        // has to end as 1, 2, 99, 99.
        target->As<AllFields>()->packed.values = {99, {99, 99, 99}};
        // With 6 stored elements the two surplus ones must still be consumed, although they are
        // not kept. Otherwise the fields behind the buffer would be read from 8 bytes too early.
        EXPECT_EQ(Read(*target, patched), patched.size());
        const FourInts& v = target->As<AllFields>()->packed.values;
        EXPECT_EQ((std::vector<int32_t>{v.FixedElementField, v.rest[0], v.rest[1], v.rest[2]}), c.expected);
    }
}

TEST_F(BinaryScriptFieldTest, CallbacksRunAroundEachClassUnlessCloning)
{
    ScriptHost* source = MakeHost<AllFields>();
    source->As<AllFields>()->item = zaltro::New<Item>();
    source->As<AllFields>()->item->weight = 3;
    std::vector<uint8_t> bytes = Write(*source);
    EXPECT_EQ(source->As<AllFields>()->item->beforeCalls, 1);
    EXPECT_EQ(source->As<AllFields>()->item->afterCalls, 0);
    // A clone write has to leave the counter at 1, the value from the ordinary write above, so no
    // callback ran this time.
    Write(*source, kTransferClone);
    EXPECT_EQ(source->As<AllFields>()->item->beforeCalls, 1);

    // Both reads use the bytes of the ordinary write, so the flag is the only difference between
    // the rows. Reading never runs the before callback, and the after callback runs once unless
    // the clone flag is set.
    for (TransferFlags flags : {TransferFlags(0), kTransferClone})
    {
        SCOPED_TRACE(flags);
        ScriptHost* target = MakeHost<AllFields>();
        Read(*target, bytes, flags);
        Item& item = *target->As<AllFields>()->item;
        EXPECT_EQ(item.beforeCalls, 0);
        EXPECT_EQ(item.afterCalls, flags ? 0 : 1);
        // The callback runs after the class's own fields were read.
        EXPECT_EQ(item.fieldsSeenAtAfter, flags ? 0 : 3);
    }
}

TEST_F(BinaryScriptFieldTest, DamagedCountsAndLengthsAreRefused)
{
    ScriptHost* source = MakeHost<Golden>();
    source->As<Golden>()->word = Ref<System::String>(ScriptingStringNew("hi"));
    source->As<Golden>()->raw = MakeArray<uint8_t>({7, 8, 9});
    const std::vector<uint8_t> good = Write(*source);
    // These are the string and array offsets from the hand-derived layout, and they hold only
    // while word has up to four characters. "hi" takes 4 bytes of length, 2 of text and 2 of
    // padding; five characters would move the array count from 20 to 24.
    const size_t stringAt = kHostPrefix + 12, arrayAt = kHostPrefix + 20;

    struct Case
    {
        const char* name;
        size_t at;
        int32_t value;
    };
    // Both kinds of bad number are covered for each field: negative ones, and ones far larger than
    // the stream. 0x7FFFFFF0 is also so close to the signed 32-bit maximum that adding 16 or more
    // to it in that type would overflow, so a bounds check has to avoid such a sum.
    const Case cases[] = {
        {"negative string length", stringAt, -1},
        {"string past the end", stringAt, 0x7FFFFFF0},
        {"negative array count", arrayAt, -5},
        {"array past the end", arrayAt, 1 << 30},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bad = good;
        // Four bytes are overwritten in place, so the stream keeps its size and the fields before
        // the damaged one stay valid.
        memcpy(&bad[c.at], &c.value, 4);
        ScriptHost* target = MakeHost<Golden>();
        FlatCacher cacher(bad);
        BinaryReadTransfer transfer(0, kMemBaseObject);
        transfer.GetReader().InitRead(cacher.Get(), 0, bad.size());
        target->TransferBinaryRead(transfer);
        // The failure is recorded on the reader, and it is queried before EndRead closes the read.
        // The position that EndRead returns must still lie within the data.
        EXPECT_TRUE(transfer.GetReader().HasFailed());
        EXPECT_LE(transfer.GetReader().EndRead(), bad.size());
        Golden& g = *target->As<Golden>();
        // The array may be null or hold up to the 3 good elements. A larger length would mean that
        // an array was allocated from the damaged count before it was checked.
        EXPECT_LE(g.raw.get() ? g.raw->get_Length() : 0, 3);
    }

    // A nested array count that the remaining bytes cannot hold.
    ScriptHost* withItems = MakeHost<AllFields>();
    withItems->As<AllFields>()->items = MakeArray<Ref<Item>>({zaltro::New<Item>()});
    std::vector<uint8_t> bytes = Write(*withItems);
    ScriptHost* probe = MakeHost<AllFields>();
    probe->As<AllFields>()->items = MakeArray<Ref<Item>>({zaltro::New<Item>(), zaltro::New<Item>()});
    std::vector<uint8_t> two = Write(*probe);
    // The two hosts differ only in having one or two items, so the first differing byte is the low
    // byte of the items count, 1 against 2. The stream with two items is the longer one, which
    // keeps two[diff] in range while diff runs over bytes.
    size_t diff = 0;
    while (diff < bytes.size() && bytes[diff] == two[diff])
        ++diff;
    ASSERT_LT(diff, bytes.size());
    int32_t huge = 0x40000000;
    memcpy(&bytes[diff], &huge, 4);
    ScriptHost* target = MakeHost<AllFields>();
    FlatCacher cacher(bytes);
    BinaryReadTransfer transfer(0, kMemBaseObject);
    transfer.GetReader().InitRead(cacher.Get(), 0, bytes.size());
    target->TransferBinaryRead(transfer);
    EXPECT_TRUE(transfer.GetReader().HasFailed());
    ASSERT_TRUE(target->As<AllFields>()->items.get());
    // Even with a refused count the field receives an array, but an empty one, so nothing of the
    // claimed size of 0x40000000 elements was allocated.
    EXPECT_EQ(target->As<AllFields>()->items->get_Length(), 0);
}

TEST_F(BinaryScriptFieldTest, WrappedNativeValuesRoundTripAndNullsWriteDefaults)
{
    ScriptHost* source = MakeHost<Wrapped>();
    Wrapped& w = *source->As<Wrapped>();
    w.curve = zaltro::New<oe::AnimationCurve>();
    AnimationCurve::Keyframe key{};
    key.time = 0.5f;
    key.value = 2.0f;
    w.curve->Native().AddKey(key);
    w.gradient = zaltro::New<oe::Gradient>();
    w.gradient->Native().m_Mode = 1;
    auto offset = zaltro::New<oe::RectOffset>();
    offset->Native() = {1, 2, 3, 4};
    // The null second element, like the offset field that is never set, tests what is stored when
    // there is no native value to take. Both must still write a full value, or the data behind
    // them would shift.
    w.offsets = MakeArray<Ref<oe::RectOffset>>({offset, Ref<oe::RectOffset>()});
    std::vector<uint8_t> bytes = Write(*source);
    // Null fields and elements stay null after the write.
    EXPECT_EQ(w.offset.get(), nullptr);
    EXPECT_EQ((*w.offsets)[1].get(), nullptr);

    ScriptHost* target = MakeHost<Wrapped>();
    EXPECT_EQ(Read(*target, bytes), bytes.size());
    Wrapped& r = *target->As<Wrapped>();
    ASSERT_TRUE(r.curve.get());
    ASSERT_EQ(r.curve->Native().GetKeyCount(), 1);
    EXPECT_EQ(r.curve->Native().GetKey(0).value, 2.0f);
    ASSERT_TRUE(r.gradient.get());
    EXPECT_EQ(r.gradient->Native().m_Mode, 1);
    ASSERT_TRUE(r.offset.get()); // written as a default offset, read into a new instance
    EXPECT_EQ(r.offset->Native().left, 0);
    ASSERT_TRUE(r.offsets.get());
    ASSERT_EQ(r.offsets->get_Length(), 2);
    // The native value was set to 1, 2, 3, 4 and bottom is the 4, so this also shows that the
    // order of the sides survived.
    EXPECT_EQ((*r.offsets)[0]->Native().bottom, 4);
    ASSERT_TRUE((*r.offsets)[1].get()); // every element gets an instance
    EXPECT_EQ((*r.offsets)[1]->Native().top, 0);
}

TEST_F(BinaryScriptFieldTest, ValuesAreStoredInTheirNativeForms)
{
    // Finds the bytes as one unbroken run anywhere in the stream. It proves the stored form of a
    // value and what directly follows it, but not the offset.
    auto contains = [](const std::vector<uint8_t>& haystack, const std::vector<uint8_t>& needle)
    { return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end(); };
    struct Case
    {
        const char* name;
        std::function<void(AllFields&)> set;
        std::vector<uint8_t> expected; // a byte run the stream holds
    };
    const std::vector<Case> cases = {
        // Matrices are stored row by row: e00 then e01, which memory keeps fifth.
        {"matrix",
         [](AllFields& s)
         {
             // 1.0f is stored as 00 00 80 3F and 5.0f as 00 00 A0 40. In memory the two are four
             // floats apart, so the expected eight-byte run appears only if the matrix is written
             // by rows.
             s.matrix.m00 = 1;
             s.matrix.m01 = 5;
         },
         {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0xA0, 0x40}},
        {"8-bit colour as one word in memory order",
         [](AllFields& s) {
             s.color32 = {0x11, 0x22, 0x33, 0x44};
         },
         {0x11, 0x22, 0x33, 0x44}},
        {"character as 16 bits, then padding",
         [](AllFields& s)
         {
             // This row depends on v4 being the field stored right after ch: 42 41 is the
             // character, two zero bytes pad it to 4, and 00 00 80 3F is v4.x as 1.0f. A field
             // placed between them would break the match.
             s.ch = 0x4142;
             s.v4.x = 1;
         },
         {0x42, 0x41, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F}},
        {"layer mask bits", [](AllFields& s) { s.layers.mask = 0x12345678; }, {0x78, 0x56, 0x34, 0x12}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptHost* host = MakeHost<AllFields>();
        c.set(*host->As<AllFields>());
        EXPECT_TRUE(contains(ScriptBytes(Write(*host)), c.expected));
    }
    // A bool and a byte, a char and a ushort are stored alike.
    ScriptHost* x = MakeHost<AllFields>();
    ScriptHost* y = MakeHost<AllFields>();
    x->As<AllFields>()->flag = true;
    y->As<AllFields>()->u8 = 1;
    std::vector<uint8_t> bx = ScriptBytes(Write(*x)), by = ScriptBytes(Write(*y));
    // The two set bytes belong to different fields and so sit at different offsets, which rules
    // out comparing the streams directly. Equal numbers of 1 bytes and equal sizes show that true
    // and 1 are both written as a single byte 1.
    EXPECT_EQ(std::count(bx.begin(), bx.end(), 1), std::count(by.begin(), by.end(), 1));
    EXPECT_EQ(bx.size(), by.size());
}

TEST_F(BinaryScriptFieldTest, WritingFillsNullClassFieldsAndStoresOnlyWhatIsThere)
{
    struct Case
    {
        const char* name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"a null field of a serializable class gets a default instance before its fields are written",
         [this]
         {
             ScriptHost* host = MakeHost<AllFields>();
             AllFields& s = *host->As<AllFields>();
             ASSERT_EQ(s.item.get(), nullptr);
             // Writing changes the source here: the new instance is stored in the field itself, so
             // later reads of the field see it too.
             Write(*host);
             ASSERT_NE(s.item.get(), nullptr) << "the write stored the new instance into the field";
             EXPECT_EQ(s.item->weight, -1) << "made by its constructor";
             EXPECT_EQ(s.item->beforeCalls, 1) << "and written as any other instance";
         }},
        {"a list of 3 elements with capacity 8 writes a count of 3 and 3 elements",
         [this]
         {
             ScriptHost* host = MakeHost<AllFields>();
             AllFields& s = *host->As<AllFields>();
             auto list = zaltro::New<System::Collections::Generic::List<float>>(8);
             for (float v : {1.5f, 2.5f, 3.5f})
                 list->Add(v);
             ASSERT_EQ(list->get_Capacity(), 8);
             s.floats = list;
             const std::vector<uint8_t> bytes = ScriptBytes(Write(*host));
             // count 3, then 1.5f, 2.5f and 3.5f, little-endian
             const std::vector<uint8_t> stored = {3, 0, 0, 0, 0, 0, 0xC0, 0x3F, 0, 0, 0x20, 0x40, 0, 0, 0x60, 0x40};
             EXPECT_NE(std::search(bytes.begin(), bytes.end(), stored.begin(), stored.end()), bytes.end());
             // This pattern would appear if the capacity of 8 were written as the count before
             // 1.5f. It has to be absent, as the unused slots are not part of the list's value.
             const std::vector<uint8_t> capacity = {8, 0, 0, 0, 0, 0, 0xC0, 0x3F};
             EXPECT_EQ(std::search(bytes.begin(), bytes.end(), capacity.begin(), capacity.end()), bytes.end());
             ScriptHost* copy = RoundTrip(*host);
             EXPECT_EQ(copy->As<AllFields>()->floats->Count(), 3);
         }},
        {"a null engine-object reference writes file id 0 and path id 0, with or without file references",
         [this]
         {
             for (TransferFlags flags : {TransferFlags(0), kTransferFileReferences})
             {
                 ScriptHost* host = MakeHost<Linked>();
                 ASSERT_EQ(host->As<Linked>()->other.get(), nullptr);
                 // The two ids together take 12 zero bytes, and they are the whole script part of
                 // this class. The flag must not change the size or the content for a null
                 // reference.
                 EXPECT_EQ(ScriptBytes(Write(*host, flags)), std::vector<uint8_t>(12, 0)) << "flags " << flags;
             }
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.run();
    }
}
