// Script fields read from data stored with another layout: fields found by
// name (old names too), basic types converted, missing fields left alone,
// big-endian data swapped.
#include "Runtime/Nova/fields/ScriptFieldFormerNames.h"
#include "tests/Runtime/Nova/fields/ScriptFieldTestFixture.h"
#include "tests/support/LogCapture.h"

using namespace game;

namespace
{
class ConvertingScriptFieldTest : public ScriptFieldTest
{
protected:
    // Stores `source` (its tree and bytes) and reads it into `target`.
    static void Convert(ScriptHost& source, ScriptHost& target, bool bigEndian = false)
    {
        TypeTree tree = BuildTree(source);
        std::vector<uint8_t> bytes = Write(source);
        if (bigEndian)
            SwapLeaves(tree.Root(), bytes, 0);
        EXPECT_LE(ConvertRead(target, tree, bytes, bigEndian ? kTransferSwapEndianness : 0), bytes.size());
    }
};

template <class T> std::vector<T> Values(zaltro::Array<T>* a)
{
    return a ? std::vector<T>(a->begin(), a->end()) : std::vector<T>{};
}
} // namespace

TEST_F(ConvertingScriptFieldTest, ChangedFieldsAreConvertedOrKeepTheirValues)
{
    RegisterFieldRename("Reshaped", "oldName", "renamed");
    ScriptHost* source = MakeHost<Stored>();
    Stored& s = *source->As<Stored>();
    s.count = 7;
    s.ratio = 2.5f;
    s.values = MakeArray<int32_t>({1, 2, 3});
    s.list = MakeArray<int32_t>({4, 5});
    s.point = {1, 2, 3};
    s.oldName = 11;
    s.otherOld = 12;
    s.tail = 5;

    ScriptHost* target = MakeHost<Reshaped>();
    Reshaped& r = *target->As<Reshaped>();
    r.ratio = 99;
    r.unrenamed = 77;
    r.values = zaltro::Array<float>::New(3);
    zaltro::Array<float>* sameLength = r.values.get();
    Convert(*source, *target);

    EXPECT_EQ(r.count, 7.0f); // int to float through the converter
    EXPECT_EQ(r.ratio, 99);   // float to int: no converter, the value stays
    EXPECT_EQ(Values(r.values.get()), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(r.values.get(), sameLength); // same length: filled in place
    ASSERT_TRUE(r.list.get());
    ASSERT_EQ(r.list->Count(), 2);
    EXPECT_EQ((*r.list)[1], 5);
    EXPECT_EQ(r.point.x, 1);
    EXPECT_EQ(r.point.y, 2);
    EXPECT_EQ(r.renamed, 11);   // registered old name
    EXPECT_EQ(r.unrenamed, 77); // unregistered rename reads as absent
    ASSERT_TRUE(r.item.get());  // absent class field: made before the lookup
    EXPECT_EQ(r.item->weight, -1);
    EXPECT_EQ(r.tail, 5); // fields after an absent group are still read

    // And back: a list is read into an array, an array of another length is replaced.
    r.list->Add(6);
    ScriptHost* back = MakeHost<Stored>();
    back->As<Stored>()->list = MakeArray<int32_t>({0});
    zaltro::Array<int32_t>* old = back->As<Stored>()->list.get();
    Convert(*target, *back);
    EXPECT_EQ(Values(back->As<Stored>()->list.get()), (std::vector<int32_t>{4, 5, 6}));
    EXPECT_NE(back->As<Stored>()->list.get(), old);
    EXPECT_EQ(back->As<Stored>()->count, 0); // float to int stays
    ClearFieldRenames();
}

TEST_F(ConvertingScriptFieldTest, FieldsDeclaredWithTheirFormerNamesReadDataStoredUnderThem)
{
    RegisterFormerScriptFieldNames();
    ScriptHost* old = MakeHost<OldNames>();
    OldNames& o = *old->As<OldNames>();
    o.legacyBase = 31;
    o.second = 32;
    o.item = zaltro::New<OldItem>();
    o.item->oldWeight = 33;

    ScriptHost* renamed = MakeHost<Renamed>();
    Renamed& r = *renamed->As<Renamed>();
    r.untouched = 70;
    Convert(*old, *renamed);
    EXPECT_EQ(r.baseValue, 31); // inherited field, looked up under the derived class's node
    EXPECT_EQ(r.value, 32);     // the second of two former names
    EXPECT_EQ(r.untouched, 70); // its former name is not stored: the value stays
    ASSERT_TRUE(r.item.get());
    EXPECT_EQ(r.item->weight, 33); // inside a nested class

    // Data written under the current names still reads as before.
    ScriptHost* again = MakeHost<Renamed>();
    Convert(*renamed, *again);
    Renamed& a = *again->As<Renamed>();
    EXPECT_EQ(a.baseValue, 31);
    EXPECT_EQ(a.value, 32);
    EXPECT_EQ(a.untouched, 70);
    ASSERT_TRUE(a.item.get());
    EXPECT_EQ(a.item->weight, 33);
    ClearFieldRenames();
}

TEST_F(ConvertingScriptFieldTest, BigEndianDataIsSwappedExceptSingleBytes)
{
    LogCapture log;
    ::GameObject* go = MakeGameObject();
    ScriptHost* source = MakeHost<AllFields>();
    AllFields& s = *source->As<AllFields>();
    s.i32 = 0x01020304;
    s.flag = true;
    s.u8 = 0xAB;
    s.i16 = -2;
    s.ch = u'Z';
    s.i64 = 0x0102030405060708;
    s.f64 = -1.25;
    s.v3 = {1, 2, 3};
    s.text = Ref<System::String>(ScriptingStringNew("big"));
    s.ints = MakeArray<int32_t>({1, 256});
    s.bytes = MakeArray<uint8_t>({1, 2});
    s.target = Ref<oe::GameObject>(WrapperOf(go));
    s.item = zaltro::New<Item>();
    s.item->weight = 300;
    s.slot.count = 9;

    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian);
        ScriptHost* target = MakeHost<AllFields>();
        Convert(*source, *target, bigEndian);
        AllFields& r = *target->As<AllFields>();
        EXPECT_EQ(r.i32, s.i32);
        EXPECT_TRUE(r.flag);
        EXPECT_EQ(r.u8, 0xAB);
        EXPECT_EQ(r.i16, -2);
        EXPECT_EQ(r.ch, u'Z');
        EXPECT_EQ(r.i64, s.i64);
        EXPECT_EQ(r.f64, -1.25);
        EXPECT_EQ(r.v3.z, 3);
        EXPECT_EQ(ScriptingStringToUTF8(r.text.get()), "big");
        EXPECT_EQ(Values(r.ints.get()), (std::vector<int32_t>{1, 256}));
        EXPECT_EQ(Values(r.bytes.get()), (std::vector<uint8_t>{1, 2}));
        EXPECT_EQ(r.target.get(), WrapperOf(go));
        ASSERT_TRUE(r.item.get());
        EXPECT_EQ(r.item->weight, 300);
        EXPECT_EQ(r.item->afterCalls, 1);
        EXPECT_EQ(r.slot.count, 9);
    }
}
