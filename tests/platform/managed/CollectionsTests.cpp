// Generic and non-generic collections.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "ClassLibraryCheck.h"
#include "System/Collections/ArrayList.h"
#include "System/Collections/Generic/StackQueue.h"
#include "zaltro/metadata.h"

using namespace System::Collections::Generic;
using corlibtest::RaisedClass;
using corlibtest::S;
using corlibtest::U;
using zaltro::New;

TEST(Collections, ListLayoutIsWhatTheEngineWrites)
{
    zaltro::Class* k = zaltro::EnsureClass(List<int32_t>::StaticClass());
    ASSERT_TRUE(zaltro::IsCorlibList(k));
    zaltro::Field* items = zaltro::ListItemsField(k);
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->name, "_items");
    // Offsets are in bytes. The _items reference fills 16 to 23 and _size follows at 24, so a
    // member added before or between them would fail here.
    EXPECT_EQ(items->offset, 16);
    EXPECT_EQ(zaltro::ClassGetField(k, "_size")->offset, 24);
    EXPECT_EQ(k->genericDefinition->FullName(), "System.Collections.Generic.List`1");
    // The name with its arity suffix finds the generic definition itself, not an instance such as
    // List<int32_t>, and the comparison is by pointer.
    EXPECT_EQ(zaltro::ClassFromName(zaltro::Corlib(), "System.Collections.Generic", "List`1"), k->genericDefinition);
}

TEST(Collections, ListEditsBoundsAndModificationCheck)
{
    auto list = New<List<int32_t>>();
    for (int32_t i = 0; i < 10; ++i)
        list->Add(i);
    list->Insert(0, 100);
    list->RemoveAt(5); // removes 4
    list->Remove(9);   // by value
    // An index equal to Count is accepted and appends, while Count + 1 is one of the raising cases
    // below.
    list->Insert(list->Count(), 7);
    std::vector<int32_t> seen;
    for (int32_t v : *list.get())
        seen.push_back(v);
    EXPECT_EQ(seen, (std::vector<int32_t>{100, 0, 1, 2, 3, 5, 6, 7, 8, 7}));
    // The value 7 now sits at indexes 7 and 9, and IndexOf answers with the first.
    EXPECT_EQ(list->IndexOf(7), 7);
    EXPECT_TRUE(list->Contains(8));
    EXPECT_FALSE(list->Remove(42));
    auto arr = list->ToArray();
    EXPECT_EQ(arr->get_Length(), 10);

    struct Case
    {
        const char* what;
        std::function<void()> f;
        const char* raised;
    };
    // The cases run in order on the same ten-element list. The range 8 + 3 ends at 11, one past
    // the end, though its start is valid. The element 3 is not the last one, so the loop still has
    // a step to take after the Add.
    const Case cases[] = {
        {"index -1", [&] { (*list.get())[-1]; }, "System.ArgumentOutOfRangeException"},
        {"index Count", [&] { (*list.get())[list->Count()]; }, "System.ArgumentOutOfRangeException"},
        {"insert past end", [&] { list->Insert(list->Count() + 1, 0); }, "System.ArgumentOutOfRangeException"},
        {"remove range", [&] { list->RemoveRange(8, 3); }, "System.ArgumentOutOfRangeException"},
        {"add while enumerating",
         [&]
         {
             for (int32_t v : *list.get())
                 if (v == 3)
                     list->Add(1);
         },
         "System.InvalidOperationException"},
        {"capacity below count", [&] { list->set_Capacity(2); }, "System.ArgumentOutOfRangeException"},
    };
    // RaisedClass gives "" when nothing is raised, so a missing exception shows up as a mismatch
    // too.
    for (const Case& c : cases)
        EXPECT_EQ(RaisedClass(c.f), c.raised) << c.what;
}

// Three keys, equal rows keep their order: the deterministic order the game's
// rankings rely on.
TEST(Collections, StableSortByThreeKeys)
{
    struct Row
    {
        // The id equals the row's index in the table, so the list can hold plain ids and the
        // comparison can look the rows up.
        int32_t a, b, c, id;
    };
    const Row rows[] = {{1, 2, 3, 0}, {0, 9, 9, 1}, {1, 2, 3, 2}, {1, 1, 5, 3}, {0, 9, 8, 4}, {1, 2, 2, 5}};
    auto list = New<List<int32_t>>();
    for (const Row& r : rows)
        list->Add(r.id);
    // The order is a ascending, b descending, c ascending. Equal rows compare false both ways,
    // which leaves their order to the stability of SortBy.
    list->SortBy(
        [&](int32_t x, int32_t y)
        {
            const Row &p = rows[x], &q = rows[y];
            if (p.a != q.a)
                return p.a < q.a;
            if (p.b != q.b)
                return p.b > q.b;
            return p.c < q.c;
        });
    std::vector<int32_t> order(list->Data(), list->Data() + list->Count());
    // Rows 4 and 1 have a = 0 and are split by c (8 before 9). Among the rest b = 2 comes before b
    // = 1, so 5 (c = 2) leads, 0 and 2 tie and keep their order, and 3 is last.
    EXPECT_EQ(order, (std::vector<int32_t>{4, 1, 5, 0, 2, 3}));

    auto names = New<List<Ref<System::String>>>();
    for (const char* n : {"banana", "Apple", "apple", "cherry", "Banana"})
        names->Add(S(n));
    names->Sort();
    std::string joined;
    for (auto n : *names.get())
        joined += U(n) + ",";
    // Plain code-unit order would put "Banana" before "apple". Here letters decide first and case
    // breaks the tie: "Banana" was added after "banana" and still comes out ahead.
    EXPECT_EQ(joined, "Apple,apple,Banana,banana,cherry,");
}

TEST(Collections, DictionaryOrderReuseAndErrors)
{
    auto d = New<Dictionary<Ref<System::String>, int32_t>>();
    for (const char* k : {"one", "two", "three", "four"})
        d->Add(S(k), static_cast<int32_t>(std::strlen(k)));
    EXPECT_TRUE(d->Remove(S("two")));
    d->set_Item(S("five"), 5); // takes the freed entry
    d->set_Item(S("one"), 1);  // replaces in place
    std::string order;
    // ForEach goes by entry position, not by time of insertion, so "five" appears in the place
    // "two" had.
    d->ForEach([&](const Ref<System::String>& k, int32_t v) { order += U(k) + "=" + std::to_string(v) + ";"; });
    EXPECT_EQ(order, "one=1;five=5;three=5;four=4;");
    EXPECT_EQ(d->Count(), 4);
    // Starting from -1 shows that a failed TryGetValue overwrites the output with the default
    // value.
    int32_t v = -1;
    EXPECT_FALSE(d->TryGetValue(S("two"), v));
    EXPECT_EQ(v, 0);
    EXPECT_EQ(d->get_Item(S("four")), 4);
    EXPECT_EQ(RaisedClass([&] { d->get_Item(S("two")); }), "System.Collections.Generic.KeyNotFoundException");
    EXPECT_EQ(RaisedClass([&] { d->Add(S("one"), 0); }), "System.ArgumentException");
    EXPECT_EQ(RaisedClass([&] { d->ContainsKey(nullptr); }), "System.ArgumentNullException");
    // The callback inserts a new key while the walk still has entries to visit, which the
    // dictionary must detect.
    EXPECT_EQ(RaisedClass([&] { d->ForEach([&](auto&, auto) { d->set_Item(S("six"), 6); }); }),
              "System.InvalidOperationException");

    // Growth through many keys keeps every entry reachable.
    auto big = New<Dictionary<int32_t, int32_t>>();
    for (int32_t i = 0; i < 5000; ++i)
        big->Add(i * 7919, i);
    // This removes i = 0, 3, ..., 4998, which is 1667 keys, and leaves 3333.
    for (int32_t i = 0; i < 5000; i += 3)
        big->Remove(i * 7919);
    int32_t found = 0;
    for (int32_t i = 0; i < 5000; ++i)
    {
        int32_t x = 0;
        if (big->TryGetValue(i * 7919, x))
        {
            EXPECT_EQ(x, i);
            ++found;
        }
    }
    EXPECT_EQ(found, big->Count());
    EXPECT_EQ(found, 5000 - 1667);
}

TEST(Collections, ClearingAGrownTableLeavesNoEntryBehind)
{
    // A table grown to thousands of buckets, then cleared with few or many
    // entries in it, some removed first (free entries among the live ones),
    // and with colliding keys (multiples of its bucket count share a bucket).
    auto d = New<Dictionary<int32_t, int32_t>>();
    for (int32_t i = 0; i < 3000; ++i)
        d->Add(i, i);
    d->Clear();
    // Clear is expected to keep the grown bucket array, so its length is read once here and reused
    // to build colliding keys.
    const int32_t buckets = d->_buckets->get_Length();
    ASSERT_GT(buckets, 3000);
    struct Case
    {
        int32_t entries, removedEvery;
    };
    for (const Case c : {Case{1, 0}, Case{5, 2}, Case{40, 3}, Case{2000, 7}, Case{3, 0}})
    {
        // Odd i gives multiples of the bucket count, which collide, and even i gives small odd
        // keys. With five entries the keys are 1, buckets, 3, 3 * buckets and 5; removing every
        // second one leaves the two colliding keys.
        for (int32_t i = 0; i < c.entries; ++i)
            d->Add(i % 2 ? i * buckets : i + 1, i);
        // Zero means that nothing is removed; without this test the loop step would be zero and
        // never end.
        if (c.removedEvery > 0)
            for (int32_t i = 0; i < c.entries; i += c.removedEvery)
                d->Remove(i % 2 ? i * buckets : i + 1);
        d->Clear();
        EXPECT_EQ(d->Count(), 0) << c.entries;
        // Zero marks an empty bucket. Any other value left here would still lead to an entry that
        // was cleared.
        for (int32_t b = 0; b < buckets; ++b)
            ASSERT_EQ((*d->_buckets)[b], 0) << c.entries << " bucket " << b;
        // Refilled with other keys: only they are found, each once.
        for (int32_t i = 0; i < 4; ++i)
            d->Add(-1 - i * buckets, i);
        int32_t seen = 0;
        d->ForEach([&](int32_t, int32_t) { ++seen; });
        EXPECT_EQ(seen, 4) << c.entries;
        // Keys from the earlier fill: 1 is added in each case, and buckets in those with at least
        // two entries. Neither is among the negative refill keys.
        EXPECT_FALSE(d->ContainsKey(1)) << c.entries;
        EXPECT_FALSE(d->ContainsKey(buckets)) << c.entries;
        EXPECT_EQ(d->get_Item(-1 - 3 * buckets), 3) << c.entries;
        d->Clear();
    }
}

TEST(Collections, SetsStacksQueuesAndObjectCollections)
{
    auto set = New<HashSet<int32_t>>();
    EXPECT_TRUE(set->Add(3));
    EXPECT_FALSE(set->Add(3));
    EXPECT_TRUE(set->Contains(3));
    EXPECT_TRUE(set->Remove(3));
    EXPECT_EQ(set->Count(), 0);

    auto stack = New<Stack<int32_t>>();
    auto queue = New<Queue<int32_t>>();
    for (int32_t i = 0; i < 20; ++i)
    {
        stack->Push(i);
        queue->Enqueue(i);
        if (i % 3 == 0)
            queue->Dequeue(); // wraps the ring buffer while it grows
    }
    EXPECT_EQ(stack->Pop(), 19);
    EXPECT_EQ(stack->Peek(), 18);
    // Items leave at i = 0, 3, 6, 9, 12, 15 and 18, so 20 - 7 = 13 remain, from 7 to 19. At counts
    // from the front, which makes index 12 the newest.
    EXPECT_EQ(queue->Count(), 13);
    EXPECT_EQ(queue->Peek(), 7);
    EXPECT_EQ(queue->At(12), 19);
    stack->Clear();
    queue->Clear();
    EXPECT_EQ(RaisedClass([&] { stack->Pop(); }), "System.InvalidOperationException");
    EXPECT_EQ(RaisedClass([&] { queue->Dequeue(); }), "System.InvalidOperationException");

    // Boxed keys compare by value, strings by content.
    auto table = New<System::Collections::Hashtable>();
    table->Add(zaltro::Box<int32_t>(7), S("seven"));
    table->set_Item(S("k"), zaltro::Box<double>(1.5));
    EXPECT_EQ(U(zaltro::Cast<System::String>(table->get_Item(zaltro::Box<int32_t>(7)))), "seven");
    EXPECT_EQ(zaltro::Unbox<double>(table->get_Item(S("k"))), 1.5);
    EXPECT_EQ(table->get_Item(zaltro::Box<int64_t>(7)).get(), nullptr); // another type is another key
    auto arrayList = New<System::Collections::ArrayList>();
    EXPECT_EQ(arrayList->Add(S("a")), 0);
    // Null is an ordinary element: it takes index 1 and can be found again.
    EXPECT_EQ(arrayList->Add(nullptr), 1);
    EXPECT_TRUE(arrayList->Contains(S("a")));
    EXPECT_TRUE(arrayList->Contains(nullptr));
}
