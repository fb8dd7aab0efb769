/*
 * Checks two hash maps, HashMap and StoredHashMap, for bucket counts, slot reuse after erasing,
 * and agreement with std::map. Growth tests insert keys in steps and compare exact bucket counts.
 * Tests of probing use a hash that sends every key to one bucket and compare bucket addresses,
 * which stay valid only while the table is not reallocated. A long run of random operations drives
 * both maps and a std::map side by side.
 */
#include "engine/core/containers/HashMap.h"
#include "engine/core/containers/StoredHashMap.h"

#include <map>
#include <random>

#include <gtest/gtest.h>

namespace
{
// Every key hashes to bucket 0, so lookups must walk the probe sequence.
struct CollidingHash
{
    uint32_t operator()(int) const { return 0; }
};
} // namespace

TEST(HashMap, GrowsAboveHalfAndShrinksBelowAFifth)
{
    // The two reserved keys mark empty and deleted buckets. Test keys start at 0, so they never
    // equal either mark.
    HashMap<int, int> map(-1, -2);
    EXPECT_EQ(map.bucket_count(), 32u);
    struct Step
    {
        int insertUpTo;
        int eraseDownTo;
        size_t buckets;
    };
    // Inserting keys 0..n-1, then erasing from the top down to m keys.
    const Step steps[] = {
        {16, 16, 32},                 // 16 of 32: exactly half, no growth
        {17, 17, 64},                 // the 17th passes half
        {33, 33, 128}, {33, 26, 128}, // 26 * 5 >= 128
        {33, 25, 64},                 // 25 * 5 < 128: shrink until a fifth is reached
        {33, 3, 32},                  // never below 32
    };
    // Carried over between steps, so each row starts from the number of keys the previous row
    // left.
    int present = 0;
    for (const Step& s : steps)
    {
        for (; present < s.insertUpTo; ++present)
            EXPECT_TRUE(map.Insert(present, present * 10).second);
        // Erasing the highest key first leaves exactly the keys 0 to present - 1, which the lookup
        // loop below relies on.
        while (present > s.eraseDownTo)
            EXPECT_TRUE(map.Erase(--present));
        EXPECT_EQ(map.size(), static_cast<size_t>(present));
        EXPECT_EQ(map.bucket_count(), s.buckets) << s.insertUpTo << "/" << s.eraseDownTo;
        for (int k = 0; k < 40; ++k)
        {
            auto it = map.Find(k);
            EXPECT_EQ(it != map.end(), k < present) << k;
            if (k < present)
            {
                EXPECT_EQ(it->second, k * 10);
            }
        }
    }
}

TEST(HashMap, InsertNeverReplacesAndDeletedSlotsAreReused)
{
    HashMap<int, int, CollidingHash> map(-1, -2, kMemRenderer);
    for (int k = 0; k < 10; ++k)
        map.Insert(k, k);
    // The returned pair points at the bucket already there and reports false; the value 999 is
    // dropped.
    auto again = map.Insert(3, 999);
    EXPECT_FALSE(again.second);
    EXPECT_EQ(again.first->first, 3);
    EXPECT_EQ(again.first->second, 3);

    // Triangular probing from bucket 0: keys sit at 0, 1, 3, 6, 10, ...
    auto* third = &*map.Find(2);
    EXPECT_EQ(third - &*map.Find(0), 3);
    EXPECT_TRUE(map.Erase(2));
    EXPECT_EQ(map.Find(2), map.end());
    EXPECT_EQ(map.Find(9)->second, 9); // probing continues past the deleted bucket
    auto fresh = map.Insert(42, 42);
    EXPECT_TRUE(fresh.second);
    EXPECT_EQ(&*fresh.first, third); // the first deleted bucket on the path
    EXPECT_FALSE(map.Erase(2));

    int sum = 0;
    size_t visited = 0;
    // Iteration has to skip empty and deleted buckets, otherwise both the count and the sum would
    // be off.
    for (auto& b : map)
    {
        sum += b.second;
        ++visited;
    }
    EXPECT_EQ(visited, map.size());
    EXPECT_EQ(sum, 45 - 2 + 42);
}

TEST(HashMap, StringKeysAndRandomOperationsAgreeWithStdMap)
{
    // The marks start with byte 0x01 so that ordinary names do not match them. Each literal is
    // split because a hex escape takes in all hex digits that follow, and "e" and "de" would
    // become part of it.
    HashMap<CoreString, int> names(CoreString("\x01"
                                              "empty"),
                                   CoreString("\x01"
                                              "deleted"));
    EXPECT_TRUE(names.Insert(CoreString("m_Name"), 1).second);
    EXPECT_FALSE(names.Insert(CoreString("m_Name"), 2).second);
    EXPECT_EQ(names.Find(CoreString("m_Name"))->second, 1);
    EXPECT_EQ(names.Find(CoreString("m_name")), names.end());

    // The fixed seed repeats the same sequence on each run. With only 500 possible keys, inserts
    // often meet a present key and erases often hit.
    std::mt19937 rng(7);
    HashMap<int, int> map(-1, -2);
    StoredHashMap<int, int> stored;
    std::map<int, int> reference;
    for (int i = 0; i < 20000; ++i)
    {
        int key = static_cast<int>(rng() % 500);
        if (rng() % 3 == 0)
        {
            bool erased = reference.erase(key) != 0;
            EXPECT_EQ(map.Erase(key), erased);
            EXPECT_EQ(stored.Erase(key), erased);
        }
        else
        {
            // std::map's emplace also leaves an existing key's value alone, so it models Insert
            // exactly.
            bool inserted = reference.emplace(key, i).second;
            EXPECT_EQ(map.Insert(key, i).second, inserted);
            EXPECT_EQ(stored.Insert(key, i).second, inserted);
        }
    }
    ASSERT_EQ(map.size(), reference.size());
    ASSERT_EQ(stored.size(), reference.size());
    for (const auto& [key, value] : reference)
    {
        EXPECT_EQ(map.Find(key)->second, value);
        EXPECT_EQ(stored.Find(key)->second, value);
    }
    // Collecting into an ordered map makes the comparison independent of bucket order.
    std::map<int, int> iterated;
    for (auto& b : stored)
        iterated.emplace(b.first, b.second);
    EXPECT_EQ(iterated, reference);
}

TEST(StoredHashMap, SharedEmptyTableThenSixtyFourBucketsAndTwoThirdsGrowth)
{
    StoredHashMap<int, CoreString> map(kMemMetal);
    // Before the first insert the map uses a shared table, and lookup, erase and iteration must
    // all work on it.
    EXPECT_TRUE(map.uses_shared_empty_table());
    EXPECT_EQ(map.Find(5), map.end());
    EXPECT_FALSE(map.Erase(5));
    EXPECT_EQ(map.begin(), map.end());

    struct Step
    {
        int keys;
        size_t buckets;
    };
    const Step steps[] = {{1, 64}, {42, 64}, {43, 128}, {85, 128}, {86, 256}}; // 64 * 2/3 = 42, 128 * 2/3 = 85
    int present = 0;
    for (const Step& s : steps)
    {
        for (; present < s.keys; ++present)
            map.Insert(present, CoreString("value long enough to be on the heap"));
        EXPECT_EQ(map.bucket_count(), s.buckets) << s.keys;
    }
    // Deleted buckets keep counting as used until the next growth.
    StoredHashMap<int, int> churn;
    // 42 keys reach the limit for 64 buckets. Erasing 40 leaves 2 live and 40 deleted, still 42
    // used, so the next insert grows the table to 128 with only 3 live keys.
    for (int k = 0; k < 42; ++k)
        churn.Insert(k, k);
    for (int k = 0; k < 40; ++k)
        churn.Erase(k);
    churn.Insert(1000, 1);
    EXPECT_EQ(churn.bucket_count(), 128u);
    EXPECT_EQ(churn.size(), 3u);

    // The stored hash has its two low bits cleared.
    EXPECT_EQ((StoredHashMap<int, int>::StoredHash(12345) & 3u), 0u);
    map.Clear();
    EXPECT_TRUE(map.uses_shared_empty_table());
}

TEST(StoredHashMap, InsertionReusesFirstDeletedBucketOnThePath)
{
    StoredHashMap<int, int, CollidingHash> map;
    for (int k = 0; k < 6; ++k)
        map.Insert(k, k);
    // Six keys are far below the limit of 42, so the table is not reallocated and both addresses
    // stay valid.
    const int* slotOf1 = &map.Find(1)->second;
    const int* slotOf4 = &map.Find(4)->second;
    // Key 4 is erased before key 1, yet 77 must take key 1's slot: position on the probe path
    // decides, not the order of erasing.
    map.Erase(4);
    map.Erase(1);
    EXPECT_EQ(map.Find(5)->second, 5);
    auto r = map.Insert(77, 77);
    EXPECT_TRUE(r.second);
    EXPECT_EQ(&r.first->second, slotOf1);
    EXPECT_EQ(&map.Insert(78, 78).first->second, slotOf4);
    EXPECT_FALSE(map.Insert(77, 0).second);
    EXPECT_EQ(map.Find(77)->second, 77);
}
