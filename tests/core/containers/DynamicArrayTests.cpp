/*
 * Pins down how dynamic_array grows, borrows, copies and destroys. The capacity tests use plain
 * ints and compare exact capacities, so a change in the growth policy shows up here first. The
 * lifetime test stores elements that keep a static count of live instances, zeroed before the
 * array's scope opens and read again after it closes. Whole contents are compared by first copying
 * them into a std::vector.
 */
#include "engine/core/containers/dynamic_array.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/strings/CoreString.h"

namespace
{
// Counts live instances so that every construction is matched by one destruction.
struct Tracked
{
    // Shared by all instances, so a test sets it to zero before it starts counting.
    static int live;
    int value;
    Tracked(int v = 0) : value(v) { ++live; }
    Tracked(const Tracked& o) : value(o.value) { ++live; }
    // The source stays alive and is destroyed later, so a move adds one to the count just as a
    // copy does. The -1 marks a source whose value was taken.
    Tracked(Tracked&& o) noexcept : value(o.value)
    {
        o.value = -1;
        ++live;
    }
    // Assignment neither creates nor ends an object, so the count must not change here.
    Tracked& operator=(const Tracked&) = default;
    Tracked& operator=(Tracked&&) = default;
    ~Tracked() { --live; }
};
int Tracked::live = 0;

template <typename A> std::vector<int> Values(const A& a)
{
    std::vector<int> out;
    for (const auto& v : a)
        out.push_back(static_cast<int>(v.value));
    return out;
}
} // namespace

TEST(DynamicArray, PushBackDoublesFromOne)
{
    dynamic_array<int> a;
    EXPECT_EQ(a.get_memory_label(), kMemDynamicArray);
    std::vector<size_t> capacities;
    for (int i = 0; i < 9; ++i)
    {
        a.push_back(i);
        capacities.push_back(a.capacity());
    }
    // Pushes 1, 2, 3, 5 and 9 find the array full and allocate; the others use room that is
    // already there.
    EXPECT_EQ(capacities, (std::vector<size_t>{1, 2, 4, 4, 8, 8, 8, 8, 16}));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(a[i], i);

    // Pushing an element of the array itself while it must grow.
    dynamic_array<int> b;
    // After this push size and capacity are both 1, and after the next both are 2. Each of the two
    // following pushes therefore grows while its argument refers into the old block, so the value
    // must survive the reallocation.
    b.push_back(7);
    b.push_back(b[0]);
    b.push_back(b[1]);
    EXPECT_EQ(b.size(), 3u);
    EXPECT_EQ(b[2], 7);
}

TEST(DynamicArray, ResizeCapacityRule)
{
    // The first two numbers describe the array before the resize. Without exact, a request above
    // the capacity gets the larger of the request and twice the capacity.
    struct Case
    {
        size_t capacity, size, request;
        bool exact;
        size_t expectedCapacity;
    };
    const Case cases[] = {
        {0, 0, 5, false, 5}, // n >= 2 x 0
        {4, 4, 5, false, 8}, // twice the capacity
        {4, 4, 5, true, 5},  // exact
        {4, 4, 8, false, 8}, // n = 2 x capacity
        {4, 4, 9, false, 9}, // n > 2 x capacity
        {8, 2, 6, false, 8}, // fits: capacity unchanged
        {8, 8, 3, false, 8}, // shrinking keeps the storage
    };
    for (const Case& c : cases)
    {
        dynamic_array<int> a;
        a.reserve(c.capacity);
        a.resize_initialized(c.size, 1);
        // The expected results depend on this starting capacity, so a mismatch ends the test. No
        // row has a size above its capacity, so the first resize must fit in the reserved block.
        ASSERT_EQ(a.capacity(), c.capacity);
        a.resize_uninitialized(c.request, c.exact);
        EXPECT_EQ(a.size(), c.request);
        EXPECT_EQ(a.capacity(), c.expectedCapacity) << c.capacity << " -> " << c.request;

        dynamic_array<int> b;
        b.reserve(c.capacity);
        b.resize_initialized(c.size, 1);
        // Only elements past the old size take the fill value: going from 4 to 5 keeps 1 at
        // indices 0 to 3 and puts 9 at index 4.
        b.resize_initialized(c.request, 9, c.exact);
        EXPECT_EQ(b.capacity(), c.expectedCapacity);
        for (size_t i = 0; i < c.request; ++i)
            EXPECT_EQ(b[i], i < c.size ? 1 : 9) << i;
    }
}

TEST(DynamicArray, BorrowedStorageIsNeverFreedAndCopiedOnGrowth)
{
    int lender[4] = {10, 20, 30, 40};
    dynamic_array<int> a(kMemPhysics2D);
    // Two elements are in use and two more slots are free in the borrowed block.
    a.assign_external(lender, 2, 4);
    EXPECT_FALSE(a.owns_data());
    EXPECT_EQ(a.capacity(), 4u);
    EXPECT_EQ(a.data(), lender);

    a.push_back(3); // room left: written into the lender's block
    EXPECT_EQ(a.data(), lender);
    EXPECT_EQ(lender[2], 3);
    // Takes the last free slot, lender[3], which leaves size and capacity both at 4.
    a.push_back(4);
    a.push_back(5); // full: elements move to an owned block of twice the capacity
    EXPECT_TRUE(a.owns_data());
    EXPECT_NE(a.data(), lender);
    EXPECT_EQ(a.capacity(), 8u);
    EXPECT_EQ(std::vector<int>(a.begin(), a.end()), (std::vector<int>{10, 20, 3, 4, 5}));
    EXPECT_EQ(lender[0], 10);
    EXPECT_EQ(lender[3], 4);

    // reserve copies too; clear_dealloc of a view only forgets the block (the
    // sanitizer build fails if a stack block were freed).
    dynamic_array<int> b;
    b.assign_external(lender, lender + 4);
    b.reserve(6);
    EXPECT_TRUE(b.owns_data());
    EXPECT_EQ(std::vector<int>(b.begin(), b.end()), (std::vector<int>{10, 20, 3, 4}));
    dynamic_array<int> c;
    c.assign_external(lender, lender + 4);
    c.clear_dealloc();
    EXPECT_EQ(c.capacity(), 0u);
    EXPECT_EQ(c.data(), nullptr);
    dynamic_array<int> d;
    d.assign_external(lender, lender + 4);
    // The borrowed range of 4 counts as capacity 4, and 5 is less than twice that, so the doubling
    // rule gives 8 just as for an owned block.
    d.resize_uninitialized(5);
    EXPECT_TRUE(d.owns_data());
    EXPECT_EQ(d.capacity(), 8u);
}

TEST(DynamicArray, CopiesKeepLabelAndAllocateExactly)
{
    dynamic_array<int> src(kMemAnimation);
    for (int i = 0; i < 5; ++i)
        src.push_back(i);
    ASSERT_EQ(src.capacity(), 8u);

    // The copy takes over the source's label but sizes its block to the 5 elements, not to the
    // source's capacity of 8.
    dynamic_array<int> copy(src);
    EXPECT_EQ(copy.get_memory_label(), kMemAnimation);
    EXPECT_EQ(copy.capacity(), 5u);
    EXPECT_EQ(copy, src);

    dynamic_array<int> assigned(kMemAudio);
    // Assignment replaces the elements only; the destination stays under its own label.
    assigned = src;
    EXPECT_EQ(assigned.get_memory_label(), kMemAudio);
    EXPECT_EQ(assigned.capacity(), 5u);
    EXPECT_EQ(assigned, src);

    assigned.clear();
    EXPECT_EQ(assigned.capacity(), 5u);
    assigned.clear_dealloc();
    EXPECT_EQ(assigned.capacity(), 0u);
    EXPECT_EQ(assigned.data(), nullptr);

    dynamic_array<int> moved(kMemFont);
    // The two labels differ here, yet the source must still end up empty and the destination must
    // keep kMemFont.
    moved = std::move(copy);
    EXPECT_EQ(moved.get_memory_label(), kMemFont);
    EXPECT_EQ(moved, src);
    EXPECT_TRUE(copy.empty());
}

TEST(DynamicArray, NonTrivialElementsAreConstructedAndDestroyedOnce)
{
    Tracked::live = 0;
    {
        dynamic_array<Tracked> a;
        for (int i = 0; i < 5; ++i)
            a.emplace_back(i);
        // Gives 0, 100, 1, 2, 3, 4; the next call then puts two copies of 7 in front.
        a.insert(a.begin() + 1, Tracked(100));
        a.insert(a.begin(), 2, Tracked(7));
        EXPECT_EQ(Values(a), (std::vector<int>{7, 7, 0, 100, 1, 2, 3, 4}));
        // The range is half-open, so indices 2 and 3 go, which hold 0 and 100.
        a.erase(a.begin() + 2, a.begin() + 4);
        EXPECT_EQ(Values(a), (std::vector<int>{7, 7, 1, 2, 3, 4}));
        // The last element, 4, fills the gap, so the order of the elements is not kept.
        a.erase_swap_back(a.begin());
        EXPECT_EQ(Values(a), (std::vector<int>{4, 7, 1, 2, 3}));
        // Three copies of 5 are added, then six elements are dropped, each of which must be
        // destroyed.
        a.resize_initialized(8, Tracked(5));
        a.resize_initialized(2);
        EXPECT_EQ(Values(a), (std::vector<int>{4, 7}));
        dynamic_array<Tracked> b(a);
        b.push_back(b[0]);
        b.shrink_to_fit();
        EXPECT_EQ(Values(b), (std::vector<int>{4, 7, 4}));
        // Two elements live in a and three in b; all temporaries have ended by now.
        EXPECT_EQ(Tracked::live, 5);
    }
    EXPECT_EQ(Tracked::live, 0);

    dynamic_array<CoreString> names(kMemString);
    for (int i = 0; i < 20; ++i)
        names.emplace_back("a name long enough to be kept on the heap");
    // Inserting at the front shifts all twenty strings, so the last one moves to index 20.
    names.insert(names.begin(), CoreString("first"));
    EXPECT_STREQ(names[0].c_str(), "first");
    EXPECT_STREQ(names[20].c_str(), "a name long enough to be kept on the heap");
}
