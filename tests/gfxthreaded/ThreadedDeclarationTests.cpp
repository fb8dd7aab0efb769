// The threaded client's vertex declarations: proxies from one cache shared
// by every client, published at the frame's sync point, resolved to the API
// device's declarations where the worker draws.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Runtime/GfxDevice/GfxThreadableDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/ThreadedVertexDeclaration.h"
#include "engine/core/memory/MemoryManager.h"

namespace
{
// An API device that keeps the declarations its draws arrive with.
class DeclarationDevice final : public GfxThreadableDevice
{
public:
    // Filled on whichever thread draws, so a test must wait for the client to finish before
    // reading it.
    std::vector<VertexDeclaration*> drawn;
    void DrawBuffers(GfxBuffer*, const VertexStreamSource*, int, const DrawBuffersRange*, int,
                     VertexDeclaration* declaration) override
    {
        drawn.push_back(declaration);
    }
};

// Position takes three floats from offset 0, 12 bytes in all, so a colour offset of 12 packs the
// two tightly. Any other offset gives a different layout, which is how the tests make as many
// distinct declarations as they need.
VertexChannelsLayout Layout(uint8_t colorOffset)
{
    VertexChannelsLayout layout;
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    layout.channels[kShaderChannelColor] = ChannelInfo{0, colorOffset, kVertexFormatFloat, 4};
    return layout;
}

TEST(ThreadedDeclarations, ProxiesArePublishedAtTheSyncPointAndResolvedWhereTheWorkerDraws)
{
    // Runs the same checks without and with the worker thread, each time with a new device and
    // client.
    for (int flags : {0, GfxDeviceClient::kFlagThreaded})
    {
        SCOPED_TRACE(flags ? "threaded client" : "client here");
        DeclarationDevice real;
        auto* client = new GfxDeviceClient(kMemGfxDevice, flags, GfxDeviceClient::kDefaultRingCapacity);
        client->SetRealDevice(&real, false);
        ThreadedVertexDeclarationCache& cache = client->GetThreadedDeclarations();
        // Taken as a baseline, so the later check counts only what this frame adds.
        const size_t publishedBefore = cache.PublishedCount();
        client->BeginFrame();
        VertexDeclaration* a = client->GetVertexDeclaration(Layout(12));
        // The cast succeeds only if the returned declaration really is a proxy and not one of the
        // API device's own.
        auto* proxy = dynamic_cast<ThreadedVertexDeclaration*>(a);
        ASSERT_NE(proxy, nullptr) << "the client hands out its own proxies";
        EXPECT_EQ(client->GetVertexDeclaration(Layout(12)), a) << "found again while pending";
        EXPECT_NE(client->GetVertexDeclaration(Layout(16)), a) << "one offset byte apart";
        // Three lookups but two layouts, offsets 12 and 16: the repeated lookup of 12 added
        // nothing. Nothing is published until the frame ends.
        EXPECT_EQ(cache.PendingCount(), 2u);
        EXPECT_EQ(cache.PublishedCount(), publishedBefore);

        // The worker draws with the API device's own declaration; one the
        // caller got from the API device itself passes as it is.
        VertexDeclaration* own = real.GetVertexDeclaration(Layout(12));
        DrawBuffersRange range;
        range.vertexCount = 3;
        client->DrawBuffers(nullptr, nullptr, 0, &range, 1, a);
        client->DrawBuffers(nullptr, nullptr, 0, &range, 1, own);
        client->EndFrame();
        // Waits for the worker, which fills the drawn list in threaded mode; reading the list
        // earlier would race with it.
        client->FinishCommands();
        // Stops the test if a draw is missing, since the next lines index both entries.
        ASSERT_EQ(real.drawn.size(), 2u);
        EXPECT_EQ(real.drawn[0], own);
        EXPECT_EQ(real.drawn[1], own);

        // The frame's end published both; lookups now find the same proxies.
        EXPECT_EQ(cache.PendingCount(), 0u);
        // Both pending layouts moved over, including the one with offset 16 that no draw used.
        EXPECT_EQ(cache.PublishedCount(), publishedBefore + 2);
        EXPECT_EQ(client->GetVertexDeclaration(Layout(12)), a);
        // The device lives on this scope's stack, so the client that points to it has to go first.
        delete client;
    }
}

TEST(ThreadedDeclarations, EveryClientSharesOneCacheUntilTheLastLetsGo)
{
    DeclarationDevice realA, realB;
    auto* first = new GfxDeviceClient(kMemGfxDevice, 0, GfxDeviceClient::kDefaultRingCapacity);
    first->SetRealDevice(&realA, false);
    auto* second = new GfxDeviceClient(kMemGfxDevice, 0, GfxDeviceClient::kDefaultRingCapacity);
    second->SetRealDevice(&realB, false);
    ThreadedVertexDeclarationCache* shared = &first->GetThreadedDeclarations();
    EXPECT_EQ(&second->GetThreadedDeclarations(), shared);
    // Each live client holds one reference, so the count is exact only while no other client
    // exists.
    EXPECT_EQ(shared->GetRefCount(), 2);
    // One proxy, resolved by each API device to its own declaration.
    VertexDeclaration* proxy = first->GetVertexDeclaration(Layout(20));
    EXPECT_EQ(second->GetVertexDeclaration(Layout(20)), proxy);
    // The same proxy gives a different result per device: each must match what that device returns
    // for the layout when asked directly.
    EXPECT_EQ(ResolveAPIDeclaration(realA, proxy), realA.GetVertexDeclaration(Layout(20)));
    EXPECT_EQ(ResolveAPIDeclaration(realB, proxy), realB.GetVertexDeclaration(Layout(20)));
    delete first;
    EXPECT_EQ(shared->GetRefCount(), 1);
    // The second client still finds the proxy, so deleting the first one neither destroyed nor
    // replaced it.
    EXPECT_EQ(second->GetVertexDeclaration(Layout(20)), proxy) << "published when the first client went";
    delete second;
    auto* third = new GfxDeviceClient(kMemGfxDevice, 0, GfxDeviceClient::kDefaultRingCapacity);
    third->SetRealDevice(&realA, false);
    // The count is 1 and not 2, so nothing kept a reference after the second client was deleted.
    EXPECT_EQ(third->GetThreadedDeclarations().GetRefCount(), 1) << "a fresh cache after the last client";
    delete third;
}

TEST(ThreadedDeclarations, ConcurrentLookupsOfNewLayoutsAgreeBeforeAndAfterPublishing)
{
    DeclarationDevice real;
    auto* client =
        new GfxDeviceClient(kMemGfxDevice, GfxDeviceClient::kFlagThreaded, GfxDeviceClient::kDefaultRingCapacity);
    client->SetRealDevice(&real, false);
    // The colour offset is 12 + 4 * layout, so the last layout, 47, gives 200 and still fits the
    // uint8_t. More than 61 layouts would wrap and repeat offsets.
    constexpr int kThreads = 6, kLayouts = 48;
    // One row per thread, sized in advance, so the threads write to separate elements and need no
    // lock.
    std::vector<std::vector<VertexDeclaration*>> found(kThreads, std::vector<VertexDeclaration*>(kLayouts));
    // Render jobs ask for declarations while nothing publishes; then the
    // sync point publishes, and the same lookups go lock-free.
    for (int round = 0; round < 2; ++round)
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back(
                [&, t]
                {
                    for (int i = 0; i < kLayouts; ++i)
                    {
                        // Thread 1 starts at layout 7 and wraps to 0 at i = 41. The shift still
                        // visits every layout once, but threads meet new layouts at different
                        // times.
                        const int layout = (i + t * 7) % kLayouts; // each thread in its own order
                        VertexDeclaration* d = client->GetVertexDeclaration(Layout(uint8_t(12 + 4 * layout)));
                        // The first round records the proxies; the second compares against them
                        // and marks a mismatch with null, which the checks after the loop report
                        // from the main thread.
                        if (round == 0)
                            found[size_t(t)][size_t(layout)] = d;
                        else if (found[size_t(t)][size_t(layout)] != d)
                            found[size_t(t)][size_t(layout)] = nullptr;
                    }
                });
        // All lookups must have ended before the sync point below, as publishing is not meant to
        // overlap them in this test.
        for (std::thread& thread : threads)
            thread.join();
        if (round == 0)
            client->OnFrameSyncPoint();
    }
    for (int i = 0; i < kLayouts; ++i)
        for (int t = 0; t < kThreads; ++t)
        {
            // Null means the second round saw another proxy. The next check then demands that all
            // threads got the same one as thread 0.
            ASSERT_NE(found[size_t(t)][size_t(i)], nullptr) << "layout " << i << " changed after publishing";
            EXPECT_EQ(found[size_t(t)][size_t(i)], found[0][size_t(i)]) << "layout " << i << " thread " << t;
        }
    // The second round asked only for layouts already published, so it left nothing pending.
    EXPECT_EQ(client->GetThreadedDeclarations().PendingCount(), 0u);
    delete client;
}
} // namespace
