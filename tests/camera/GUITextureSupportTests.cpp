// The pieces GUI texture drawing shares: the ordered element set of a GUI
// layer (removal, the first element, listing with unresolved elements), and
// the property names and vertex format prepared before the engine starts.
#include <gtest/gtest.h>

#include "engine/camera/GUITextureSupport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/objects/Object.h"

TEST(GUITextureSupport, ElementSetRemovesAndListsInIdOrder)
{
    GUIElementSet set;
    for (InstanceID id : {40, 10, 30, 20})
        EXPECT_TRUE(set.Insert(id));
    EXPECT_FALSE(set.Insert(30));
    EXPECT_EQ(set.GetCount(), 4u);
    EXPECT_EQ(set.GetFirst(), 10);

    // An id not in the set: false, nothing changes.
    EXPECT_FALSE(set.Remove(25));
    EXPECT_EQ(set.GetCount(), 4u);

    // The first one goes: its successor becomes the first.
    EXPECT_TRUE(set.Remove(10));
    EXPECT_EQ(set.GetFirst(), 20);
    EXPECT_EQ(set.GetCount(), 3u);

    // None of these ids names an object: each lists as none, in order.
    dynamic_array<Object*> listed(kMemTempAlloc);
    set.List(listed);
    ASSERT_EQ(listed.size(), 3u);
    for (Object* o : listed)
        EXPECT_EQ(o, nullptr);

    EXPECT_TRUE(set.Remove(20));
    EXPECT_TRUE(set.Remove(30));
    EXPECT_TRUE(set.Remove(40));
    EXPECT_EQ(set.GetFirst(), 0);
    EXPECT_EQ(GUIPoolAllocator<int>::Pool().GetName(), std::string("mempoolalloc"));
}

TEST(GUITextureSupport, NamesAndVertexFormat)
{
    const GUITexturePropertyNames& names = GetGUITexturePropertyNames();
    EXPECT_EQ(names.mainTex, FastPropertyName("_MainTex"));
    EXPECT_EQ(names.mainTexST, FastPropertyName("_MainTex_ST"));
    EXPECT_EQ(names.pixelScale, FastPropertyName("_PixelScale"));
    EXPECT_NE(names.rect, names.borderWidths);
    EXPECT_EQ(GetGUITextureVertexFormat().channelMask, 13u);
}

// The set's node pool: "mempoolalloc" under "PoolAlloc", 32 KB bubbles,
// blocks 16-byte aligned back to back, and listed in the memory overview.
TEST(GUITextureSupport, TheNodePoolIsAlignedAndListedInTheStatistics)
{
    FixedSizePool& pool = GetGUIElementNodePool();
    EXPECT_EQ(std::string(pool.GetName()), "mempoolalloc");
    EXPECT_EQ(pool.GetBubbleSize(), 32768u);
    void* blocks[3];
    for (void*& b : blocks)
    {
        b = pool.Allocate(pool.GetBlockSize());
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 16, 0u);
    }
    for (void* b : blocks)
        pool.Deallocate(b);
    std::string overview(1 << 16, '\0');
    overview.resize(MemoryManagerInstance().FormatOverview(overview.data(), overview.size()));
    EXPECT_NE(overview.find("[Pool mempoolalloc]"), std::string::npos) << overview;
}
