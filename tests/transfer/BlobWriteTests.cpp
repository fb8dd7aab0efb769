#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/memory/MemoryManager.h"
#include "engine/transfer/BlobWrite.h"

namespace
{
struct Leaf
{
    float weight;
    int32_t id;
    static const char* GetTypeString() { return "Leaf"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(weight);
        TRANSFER(id);
    }
};

struct Node
{
    int32_t id;
    uint32_t childCount;
    OffsetPtr<Node> children;
    OffsetPtr<Leaf> leaf;
    static const char* GetTypeString() { return "Node"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(id);
        TRANSFER(childCount);
        transfer.TransferBlobArray(children, childCount, "children");
        TRANSFER(leaf);
    }
};

// An inline structure with tail padding, then a field after it.
struct Range
{
    double low;
    uint8_t flags;
    static const char* GetTypeString() { return "Range"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(low);
        TRANSFER(flags);
    }
};

struct Root
{
    uint32_t valueCount;
    bool active;
    Range range;
    int16_t tail;
    OffsetPtr<float> values;
    OffsetPtr<Node> tree;
    OffsetPtr<Node> none;
    static const char* GetTypeString() { return "Root"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(valueCount);
        TRANSFER(active);
        TRANSFER(range);
        TRANSFER(tail);
        transfer.TransferBlobArray(values, valueCount, "values");
        TRANSFER(tree);
        TRANSFER(none);
    }
};

// Memory of its own at a fixed place, so offset pointers can be set in it.
template <typename T> T* Place(std::vector<std::vector<uint8_t>>& arena, size_t count = 1)
{
    arena.emplace_back(sizeof(T) * count + 16);
    void* at = arena.back().data();
    size_t space = arena.back().size();
    return static_cast<T*>(std::align(alignof(T), sizeof(T) * count, at, space));
}

// Everything reachable from the root, compared with the source graph.
void ExpectSameTree(const Node& a, const Node& b)
{
    ASSERT_EQ(a.id, b.id);
    ASSERT_EQ(a.childCount, b.childCount);
    ASSERT_EQ(a.leaf.IsNull(), b.leaf.IsNull());
    if (!a.leaf.IsNull())
    {
        EXPECT_EQ(a.leaf->weight, b.leaf->weight);
        EXPECT_EQ(a.leaf->id, b.leaf->id);
    }
    for (uint32_t i = 0; i < a.childCount; ++i)
        ExpectSameTree(a.children[i], b.children[i]);
}

// A nested graph written as a blob reads back the same after the blob is
// copied to another address: nothing in it depends on where it lies.
TEST(BlobWriteTest, NestedGraphSurvivesRelocation)
{
    std::vector<std::vector<uint8_t>> arena;
    Root* root = Place<Root>(arena);
    memset(static_cast<void*>(root), 0, sizeof(Root));
    root->valueCount = 5;
    root->active = true;
    root->range.low = -2.5;
    root->range.flags = 0x5A;
    root->tail = -7;
    float* values = Place<float>(arena, 5);
    for (int i = 0; i < 5; ++i)
        values[i] = 1.5f * float(i);
    root->values.Set(values);

    Node* top = Place<Node>(arena);
    memset(static_cast<void*>(top), 0, sizeof(Node));
    top->id = 1;
    top->childCount = 3;
    Node* children = Place<Node>(arena, 3);
    memset(static_cast<void*>(children), 0, sizeof(Node) * 3);
    for (int i = 0; i < 3; ++i)
    {
        children[i].id = 10 + i;
        if (i != 1)
        {
            Leaf* leaf = Place<Leaf>(arena);
            leaf->weight = 0.25f * float(i + 1);
            leaf->id = 100 + i;
            children[i].leaf.Set(leaf);
        }
    }
    Node* grandchild = Place<Node>(arena);
    memset(static_cast<void*>(grandchild), 0, sizeof(Node));
    grandchild->id = 20;
    children[2].childCount = 1;
    children[2].children.Set(grandchild);
    top->children.Set(children);
    root->tree.Set(top);

    dynamic_array<uint8_t> blob;
    BlobWriteTransfer transfer(blob);
    transfer.TransferRoot(*root);
    ASSERT_FALSE(transfer.HasFailed());

    // Copied twice to different places: each copy reads the same.
    for (size_t shift : {0u, 48u})
    {
        // As the owner of such data keeps it: a 16-aligned block of its own.
        void* block = ORVEX_MALLOC_ALIGNED(kMemAnimation, blob.size() + 64, 16);
        memset(block, 0xCC, blob.size() + 64);
        memcpy(static_cast<uint8_t*>(block) + shift, blob.data(), blob.size());
        const Root* copy = reinterpret_cast<const Root*>(static_cast<uint8_t*>(block) + shift);
        EXPECT_EQ(copy->valueCount, 5u);
        EXPECT_TRUE(copy->active);
        EXPECT_EQ(copy->range.low, -2.5);
        EXPECT_EQ(copy->range.flags, 0x5A);
        EXPECT_EQ(copy->tail, -7);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(copy->values[i], 1.5f * float(i));
        EXPECT_TRUE(copy->none.IsNull());
        ASSERT_FALSE(copy->tree.IsNull());
        ExpectSameTree(*copy->tree, *top);
        EXPECT_EQ(copy->tree->children[2].children->id, 20);
        // Pointees follow their referrers inside the blob.
        const uint8_t* begin = reinterpret_cast<const uint8_t*>(copy);
        EXPECT_GT(reinterpret_cast<const uint8_t*>(copy->tree.Get()), begin);
        EXPECT_LT(reinterpret_cast<const uint8_t*>(copy->tree->children[2].children.Get()), begin + blob.size());
        ORVEX_FREE(kMemAnimation, block);
    }
}

struct Triple
{
    int32_t a, b, c;
    static const char* GetTypeString() { return "Triple"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(a);
        TRANSFER(b);
        TRANSFER(c);
    }
};

struct Wide
{
    int64_t v;
    static const char* GetTypeString() { return "Wide"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { TRANSFER(v); }
};

struct Pair
{
    OffsetPtr<Triple> first;
    OffsetPtr<Wide> second;
    static const char* GetTypeString() { return "Pair"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(first);
        TRANSFER(second);
    }
};

// The exact bytes: a null pointer is 8 zeros, a pointer stores the distance
// to its pointee's block, and a 12-byte block followed by an 8-aligned one
// leaves 4 zero bytes between them.
TEST(BlobWriteTest, PointersStoreDistancesAndBlocksKeepTheirAlignment)
{
    Triple triple = {1, 2, 3};
    Wide wide = {0x1122334455667788};
    const struct
    {
        bool withFirst;
        bool withSecond;
        std::vector<int64_t> pointers; // the two stored values
        size_t size;
    } cases[] = {
        {true, true, {16, 24}, 40}, // Triple at 16..28, 4 zero bytes, Wide at 32
        {false, true, {0, 8}, 24},  // Wide right after the root
        {false, false, {0, 0}, 16},
    };
    for (const auto& c : cases)
    {
        Pair pair;
        pair.first.Set(c.withFirst ? &triple : nullptr);
        pair.second.Set(c.withSecond ? &wide : nullptr);
        dynamic_array<uint8_t> blob;
        BlobWriteTransfer transfer(blob);
        transfer.TransferRoot(pair);
        ASSERT_EQ(blob.size(), c.size);
        int64_t stored[2];
        memcpy(stored, blob.data(), sizeof(stored));
        EXPECT_EQ(stored[0], c.pointers[0]);
        EXPECT_EQ(stored[1], c.pointers[1]);
        if (c.withFirst)
        {
            EXPECT_EQ(std::vector<uint8_t>(blob.begin() + 28, blob.begin() + 32), std::vector<uint8_t>(4, 0));
            int32_t c3;
            memcpy(&c3, blob.data() + 24, 4);
            EXPECT_EQ(c3, 3);
        }
    }
}
} // namespace
