// The vertex declaration cache: one declaration per layout, new ones pending
// until published, lock-free hits on published ones from many threads at
// once, and the back-end's create and destroy.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/VertexDeclarationCache.h"

namespace
{
// A back-end that counts what it makes and frees.
class CountingCache : public VertexDeclarationCache
{
public:
    ~CountingCache() override { Clear(); }
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsLayout& layout) override
    {
        created.fetch_add(1, std::memory_order_relaxed);
        VertexDeclaration* d = NewWithLabel(VertexDeclaration, kMemGfxDevice);
        d->layout = layout;
        return d;
    }
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override
    {
        destroyed.fetch_add(1, std::memory_order_relaxed);
        DeleteWithLabel(declaration, kMemGfxDevice);
    }
    std::atomic<int> created{0};
    std::atomic<int> destroyed{0};
};

VertexChannelsLayout PositionColor()
{
    VertexChannelsLayout layout;
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    layout.channels[kShaderChannelColor] = ChannelInfo{0, 12, kVertexFormatColor, 4};
    return layout;
}

// Layout number `n`: a position and texture coordinate whose offsets and
// stream encode n, so every n gives another layout.
VertexChannelsLayout Numbered(int n)
{
    VertexChannelsLayout layout;
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    layout.channels[kShaderChannelTexCoord0] = ChannelInfo{uint8_t(n / 200), uint8_t(n % 200), kVertexFormatFloat, 2};
    return layout;
}
} // namespace

TEST(VertexDeclarationCache, OneDeclarationPerLayoutAndAnyChangedByteGivesAnother)
{
    CountingCache cache;
    VertexDeclaration* base = cache.GetVertexDeclaration(PositionColor());
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->layout, PositionColor());
    EXPECT_EQ(cache.GetVertexDeclaration(PositionColor()), base) << "found again while pending";
    struct Case
    {
        const char* what;
        int channel;
        ChannelInfo info;
    };
    const Case cases[] = {
        {"colour offset 13", kShaderChannelColor, ChannelInfo{0, 13, kVertexFormatColor, 4}},
        {"colour in stream 1", kShaderChannelColor, ChannelInfo{1, 12, kVertexFormatColor, 4}},
        {"colour as floats", kShaderChannelColor, ChannelInfo{0, 12, kVertexFormatFloat, 4}},
        {"colour of 3 components", kShaderChannelColor, ChannelInfo{0, 12, kVertexFormatColor, 3}},
        {"a tangent added", kShaderChannelTangent, ChannelInfo{0, 16, kVertexFormatFloat, 4}},
    };
    std::vector<VertexDeclaration*> seen{base};
    for (const Case& c : cases)
    {
        VertexChannelsLayout layout = PositionColor();
        layout.channels[c.channel] = c.info;
        VertexDeclaration* d = cache.GetVertexDeclaration(layout);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), d), 0) << c.what;
        seen.push_back(d);
    }
    EXPECT_EQ(cache.created.load(), 6);
}

TEST(VertexDeclarationCache, PublishMovesPendingDeclarationsAndClearDestroysThemAll)
{
    auto cache = std::make_unique<CountingCache>();
    VertexDeclaration* first = cache->GetVertexDeclaration(Numbered(1));
    VertexDeclaration* second = cache->GetVertexDeclaration(Numbered(2));
    EXPECT_EQ(cache->PendingCount(), 2u);
    EXPECT_EQ(cache->PublishedCount(), 0u);
    cache->Publish();
    EXPECT_EQ(cache->PendingCount(), 0u);
    EXPECT_EQ(cache->PublishedCount(), 2u);
    EXPECT_EQ(cache->GetVertexDeclaration(Numbered(1)), first) << "the same pointer once published";
    EXPECT_EQ(cache->GetVertexDeclaration(Numbered(2)), second);
    EXPECT_EQ(cache->created.load(), 2);
    // One more pending beside the published two: Clear takes all three.
    cache->GetVertexDeclaration(Numbered(3));
    cache->Clear();
    EXPECT_EQ(cache->destroyed.load(), 3);
    EXPECT_EQ(cache->PublishedCount() + cache->PendingCount(), 0u);
    EXPECT_NE(cache->GetVertexDeclaration(Numbered(1)), nullptr) << "a cleared cache makes declarations again";
    EXPECT_EQ(cache->created.load(), 4);
}

// Threads ask at once for layouts, old and new, in different orders; between
// rounds (the frame's sync point, no lookup in flight) the cache publishes.
// Every thread must get the one declaration of each layout, and each layout
// is made once.
TEST(VertexDeclarationCache, ConcurrentCreationBetweenPublications)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 4;
    constexpr int kNewPerRound = 24;
    CountingCache cache;
    std::map<int, VertexDeclaration*> known;
    for (int round = 0; round < kRounds; ++round)
    {
        const int layouts = (round + 1) * kNewPerRound;
        std::vector<std::vector<VertexDeclaration*>> got(kThreads, std::vector<VertexDeclaration*>(size_t(layouts)));
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back(
                [&, t]
                {
                    // Thread t starts at its own place and half of them walk backwards.
                    for (int k = 0; k < layouts; ++k)
                    {
                        const int step = (t % 2) ? layouts - 1 - k : k;
                        const int n = (step + t * 7) % layouts;
                        got[size_t(t)][size_t(n)] = cache.GetVertexDeclaration(Numbered(n));
                    }
                });
        for (std::thread& th : threads)
            th.join();
        for (int n = 0; n < layouts; ++n)
        {
            VertexDeclaration* d = got[0][size_t(n)];
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->layout, Numbered(n));
            for (int t = 1; t < kThreads; ++t)
                EXPECT_EQ(got[size_t(t)][size_t(n)], d) << "layout " << n << ", thread " << t;
            if (known.count(n))
            {
                EXPECT_EQ(known[n], d) << "layout " << n << " kept its declaration across publications";
            }
            known[n] = d;
        }
        EXPECT_EQ(cache.created.load(), layouts) << "round " << round;
        EXPECT_EQ(cache.PendingCount(), size_t(kNewPerRound));
        cache.Publish();
        EXPECT_EQ(cache.PublishedCount(), size_t(layouts));
    }
}
