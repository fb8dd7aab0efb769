// Chunks of dynamic geometry named by handles, made through the threaded
// client: they are written into the client's scratch memory and travel with
// their handle to the API device's store, which keeps the client's chunk
// number; empty chunks and draws of nothing write no command.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/GfxThreadableDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceRecorder.h"
#include "engine/core/memory/MemoryManager.h"

namespace
{
// The API device's store: keeps every call made to it by handle.
class HandleVBO final : public DynamicVBO
{
public:
    struct Get
    {
        uint32_t stride, vertexCount, indexCount;
        int32_t topology;
        int32_t chunkIndex;
        uint32_t frameId;
    };
    // Both vectors are whole copies of the store's buffers, sized by GetChunk and not cut to the
    // released counts, so comparing them also checks how much was asked for.
    struct Release
    {
        int32_t chunkIndex;
        uint32_t vertexCount, indexCount;
        std::vector<uint8_t> vertices;
        std::vector<uint16_t> indices;
    };
    struct Draw
    {
        int32_t chunkIndex;
        uint32_t shaderChannels, chunkChannels;
        VertexDeclaration* declaration;
        // Tells a null range list from a list that was passed, which an empty ranges vector alone
        // could not show.
        bool rangesGiven;
        std::vector<uint32_t> ranges; // five words per range
    };
    std::vector<Get> gets;
    std::vector<Release> releases;
    std::vector<Draw> draws;

    // The calls without a handle are stubs that record nothing: a chunk sent through them would
    // leave the three lists empty, and the size checks would fail.
    bool GetChunk(uint32_t, uint32_t, uint32_t, int32_t, void**, uint16_t**) override { return false; }
    void ReleaseChunk(uint32_t, uint32_t) override {}
    void DrawChunk(const VertexChannelsLayout&, uint32_t) override {}

    // The store reads chunkIndex and frameId from the handle and never sets them, so what is
    // recorded is what came from the client.
    bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, int32_t topology,
                  DynamicVBOChunkHandle& handle) override
    {
        gets.push_back({stride, vertexCount, indexCount, topology, handle.chunkIndex, handle.frameId});
        // The zero fill means that a nonzero byte seen at release was put there after this call.
        // One pair of buffers serves all chunks, so the pointers from an earlier chunk no longer
        // count once the next one is asked for.
        m_Vertices.assign(size_t(stride) * vertexCount, 0);
        m_Indices.assign(indexCount, 0);
        // A count of zero gives an explicit null, because data() on an empty vector may or may not
        // be null.
        handle.vertices = vertexCount ? m_Vertices.data() : nullptr;
        handle.indices = indexCount ? m_Indices.data() : nullptr;
        return true;
    }
    void ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount) override
    {
        // Copied here, since the next GetChunk overwrites both buffers.
        releases.push_back({handle.chunkIndex, vertexCount, indexCount, m_Vertices, m_Indices});
    }
    void DrawChunk(const DynamicVBOChunkHandle& handle, uint32_t shaderChannels, uint32_t chunkChannels,
                   VertexDeclaration* declaration, const DynamicVBODrawRange* ranges, int rangeCount) override
    {
        Draw d{handle.chunkIndex, shaderChannels, chunkChannels, declaration, ranges != nullptr, {}};
        // Flattened to plain words so that a whole list compares with a row of the case table in
        // one check. The pointer is tested in the loop condition, so a null list is not read
        // whatever the count.
        for (int i = 0; ranges && i < rangeCount; ++i)
            d.ranges.insert(d.ranges.end(), {ranges[i].vertexStride, ranges[i].firstVertexByte, ranges[i].vertexCount,
                                             ranges[i].firstIndexByte, ranges[i].indexCount});
        draws.push_back(d);
    }

private:
    std::vector<uint8_t> m_Vertices;
    std::vector<uint16_t> m_Indices;
};

class HandleDevice final : public GfxThreadableDevice
{
public:
    HandleDevice() { m_Renderer = 16; }
    DynamicVBO* CreateDynamicVBO() override
    {
        vbo = NewWithLabel(HandleVBO, kMemGfxDevice);
        return vbo;
    }
    // Null until CreateDynamicVBO runs, so the tests assert it before reading through it. It only
    // observes: this class never deletes the store.
    HandleVBO* vbo = nullptr;
};

// Three floats make 12 bytes, the stride that the chunks in these tests are made with.
VertexChannelsLayout PositionLayout()
{
    VertexChannelsLayout layout;
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    return layout;
}

TEST(ThreadedHandleChunks, ChunksTravelWithTheirHandleAndEmptyOnesWriteNothing)
{
    struct Case
    {
        const char* name;
        uint32_t askVertices, askIndices;         // GetChunk
        uint32_t writtenVertices, writtenIndices; // ReleaseChunk
        // The order is stride, first vertex byte, vertex count, first index byte, index count. For
        // {12, 36, 3, 6, 3} the range starts at vertex 36 / 12 = 3 and, with two-byte indices, at
        // index 6 / 2 = 3, and takes three of each.
        std::vector<uint32_t> drawRanges;         // five words per range; empty: draw the whole chunk
        // False means that the store sees neither the GetChunk nor the ReleaseChunk.
        bool released;
        // Kept apart from released because a chunk can arrive while its draw is dropped, as in the
        // last row.
        bool drawn;
    } cases[] = {
        {"6 vertices without indices, drawn whole", 6, 0, 6, 0, {}, true, true},
        {"6 vertices and 6 indices, two ranges", 6, 6, 6, 6, {12, 0, 3, 0, 3, 12, 36, 3, 6, 3}, true, true},
        {"no vertex written: discarded, its draw writes nothing", 6, 0, 0, 0, {}, false, false},
        {"indices asked but none written: discarded", 6, 6, 6, 0, {12, 0, 0, 0, 0}, false, false},
        {"a first range of no vertices draws nothing", 3, 0, 3, 0, {12, 0, 0, 0, 0}, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Declared outside the client's block so that it outlives the client and its records can
        // be read afterwards.
        HandleDevice real;
        int32_t chunkIndex = -1;
        uint32_t frameId = 0;
        std::vector<uint8_t> bytes(size_t(12) * c.askVertices);
        // The largest chunk has 72 bytes, and over that length the pattern neither repeats nor
        // gives 0: byte 0 is 1, byte 36 is 253, byte 37 wraps to 4. A shifted or missing byte
        // therefore cannot pass for a neighbour or for the store's zero fill.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i * 7 + 1);
        const std::vector<uint16_t> indices = {5, 4, 3, 2, 1, 0};
        // Kept past the client's end for a comparison of pointers only; it is not read through
        // there.
        VertexDeclaration* proxy = nullptr;
        {
            GfxDeviceClient client(kMemGfxDevice, GfxDeviceClient::kFlagThreaded,
                                   GfxDeviceClient::kDefaultRingCapacity);
            client.SetRealDevice(&real, false);
            DynamicVBO& vbo = client.GetDynamicVBO();
            DynamicVBOChunkHandle handle;
            ASSERT_TRUE(vbo.GetChunk(12, c.askVertices, c.askIndices, kPrimitiveTriangles, handle));
            ASSERT_NE(handle.vertices, nullptr);
            // The index pointer follows the count asked for, so it is null in the rows without
            // indices and the copy below has to be guarded.
            EXPECT_EQ(handle.indices != nullptr, c.askIndices != 0);
            chunkIndex = handle.chunkIndex;
            frameId = handle.frameId;
            // Every asked vertex is filled, even in the row that releases none: the counts given
            // to ReleaseChunk decide whether a chunk is discarded, not the bytes written.
            std::memcpy(handle.vertices, bytes.data(), bytes.size());
            if (handle.indices)
                std::memcpy(handle.indices, indices.data(), size_t(c.askIndices) * 2);
            // No written index discards the chunk only if indices were asked for: the first row
            // releases 6 and 0 and is kept, the fourth releases the same counts after asking for 6
            // indices and is dropped.
            vbo.ReleaseChunk(handle, c.writtenVertices, c.writtenIndices);
            std::vector<DynamicVBODrawRange> ranges;
            // Takes whole groups of five: ten words give ranges at 0 and 5, an empty list gives
            // none. Adding 4 to i avoids the unsigned wrap that size() - 5 would have on an empty
            // list.
            for (size_t i = 0; i + 4 < c.drawRanges.size(); i += 5)
                ranges.push_back({c.drawRanges[i], c.drawRanges[i + 1], c.drawRanges[i + 2], c.drawRanges[i + 3],
                                  c.drawRanges[i + 4]});
            proxy = client.GetVertexDeclaration(PositionLayout());
            // Issued for discarded chunks too, since dropping such a draw is part of what is
            // tested. Null is passed explicitly for "whole chunk", as an empty vector's data()
            // need not be null.
            vbo.DrawChunk(handle, 1, 3, proxy, ranges.empty() ? nullptr : ranges.data(), int(ranges.size()));
            client.FinishCommands();
        }
        // Holds for the discarded rows as well: the store has to exist even when no chunk reaches
        // it.
        ASSERT_NE(real.vbo, nullptr);
        HandleVBO& api = *real.vbo;
        // Asserted rather than expected, because the checks below index element 0.
        ASSERT_EQ(api.gets.size(), c.released ? 1u : 0u);
        ASSERT_EQ(api.releases.size(), c.released ? 1u : 0u);
        if (c.released)
        {
            EXPECT_EQ(api.gets[0].chunkIndex, chunkIndex) << "the client's chunk number";
            EXPECT_EQ(api.gets[0].frameId, frameId);
            EXPECT_EQ(api.gets[0].stride, 12u);
            EXPECT_EQ(api.gets[0].vertexCount, c.writtenVertices);
            EXPECT_EQ(api.gets[0].indexCount, c.writtenIndices);
            EXPECT_EQ(api.releases[0].chunkIndex, chunkIndex);
            EXPECT_EQ(api.releases[0].vertexCount, c.writtenVertices);
            EXPECT_EQ(api.releases[0].vertices,
                      std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12 * c.writtenVertices));
            EXPECT_EQ(api.releases[0].indices,
                      std::vector<uint16_t>(indices.begin(), indices.begin() + c.writtenIndices));
        }
        ASSERT_EQ(api.draws.size(), c.drawn ? 1u : 0u);
        if (c.drawn)
        {
            const HandleVBO::Draw& d = api.draws[0];
            EXPECT_EQ(d.chunkIndex, chunkIndex);
            EXPECT_EQ(d.shaderChannels, 1u);
            EXPECT_EQ(d.chunkChannels, 3u);
            // The client hands out a proxy, so the draw must have had it swapped for the real
            // declaration on the way. The check relies on the device returning the same pointer
            // when asked again for an equal layout.
            EXPECT_EQ(d.declaration, real.GetVertexDeclaration(PositionLayout())) << "the API device's own";
            EXPECT_NE(d.declaration, proxy);
            EXPECT_EQ(d.rangesGiven, !c.drawRanges.empty()) << "no ranges: the store's own record of the chunk";
            EXPECT_EQ(d.ranges, c.drawRanges);
        }
    }
}

// Stops the worker at a wireframe change until the test lets it go.
class GatedDevice final : public GfxThreadableDevice
{
public:
    GatedDevice() { m_Renderer = 16; }
    void SetWireframe(bool on) override
    {
        // Runs on the worker, so the commands queued behind this one wait too. It spins until open
        // is set; a test that never sets it would hang.
        while (!open.load())
            std::this_thread::yield();
        GfxDevice::SetWireframe(on);
    }
    // This device makes no dynamic store of its own, and the chunk's draw shows up here as ranges.
    // A dropped chunk would leave the sum at 0.
    void DrawBuffers(GfxBuffer*, const VertexStreamSource*, int, const DrawBuffersRange* ranges, int rangeCount,
                     VertexDeclaration*) override
    {
        for (int i = 0; i < rangeCount; ++i)
            drawnVertices += ranges[i].vertexCount;
    }
    // Atomic because the test's thread writes it while the worker polls it. drawnVertices can be
    // plain, as the test reads it only after FinishCommands and the client's end.
    std::atomic<bool> open{false};
    uint32_t drawnVertices = 0;
};

TEST(ThreadedHandleChunks, AFrameEndedBeforeTheWorkerCatchesUpKeepsItsChunks)
{
    // The client ends the frame while the worker has not yet run the
    // chunk's commands: the worker's store is still on the chunk's frame.
    GatedDevice real;
    {
        GfxDeviceClient client(kMemGfxDevice, GfxDeviceClient::kFlagThreaded, GfxDeviceClient::kDefaultRingCapacity);
        client.SetRealDevice(&real, false);
        // Has to be the first command, so that the worker is held before it reaches the chunk.
        client.SetWireframe(true);
        DynamicVBO& vbo = client.GetDynamicVBO();
        DynamicVBOChunkHandle handle;
        ASSERT_TRUE(vbo.GetChunk(12, 3, 0, kPrimitiveTriangles, handle));
        std::memset(handle.vertices, 0, 36);
        vbo.ReleaseChunk(handle, 3, 0);
        vbo.DrawChunk(handle, 1, 1, client.GetVertexDeclaration(PositionLayout()), nullptr, 0);
        client.AdvanceDynamicVBOFrame(client.GetDynamicVBOFrame() + 1);
        EXPECT_FALSE(vbo.IsHandleValid(handle)) << "lapsed for the client";
        // Opened only after the frame has moved on, or the worker could draw the chunk early and
        // the test would prove nothing. It must also precede FinishCommands, which would otherwise
        // wait on a worker that is still held.
        real.open = true;
        client.FinishCommands();
    }
    EXPECT_EQ(real.drawnVertices, 3u);
}

TEST(ThreadedHandleChunks, ARenderJobDrawsAChunkOfTheClientAsThatChunk)
{
    // A render job's recording over the client draws a chunk the client
    // made: played, the draw reaches the API device's store by handle.
    HandleDevice real;
    int32_t chunkIndex = -1;
    {
        GfxDeviceClient client(kMemGfxDevice, GfxDeviceClient::kFlagThreaded, GfxDeviceClient::kDefaultRingCapacity);
        client.SetRealDevice(&real, false);
        DynamicVBOChunkHandle handle;
        ASSERT_TRUE(client.GetDynamicVBO().GetChunk(12, 4, 0, kPrimitiveTriangles, handle));
        std::memset(handle.vertices, 1, 48);
        client.GetDynamicVBO().ReleaseChunk(handle, 4, 0);
        chunkIndex = handle.chunkIndex;
        GfxDeviceRecorder* recorder = NewWithLabel(GfxDeviceRecorder, kMemTempJobAlloc, client);
        // Skips one vertex of 12 bytes and takes the other three: 12 + 3 * 12 = 48, exactly the
        // end of the four-vertex chunk.
        const DynamicVBODrawRange range{12, 12, 3, 0, 0};
        recorder->GetDynamicVBO().DrawChunk(handle, 1, 1, client.GetVertexDeclaration(PositionLayout()), &range, 1);
        // The recorded draw goes to the client only here, so this has to come before the recorder
        // is deleted and before FinishCommands.
        recorder->Replay(client);
        DeleteWithLabel(recorder, kMemTempJobAlloc);
        client.FinishCommands();
    }
    ASSERT_NE(real.vbo, nullptr);
    ASSERT_EQ(real.vbo->draws.size(), 1u);
    EXPECT_EQ(real.vbo->draws[0].chunkIndex, chunkIndex);
    EXPECT_EQ(real.vbo->draws[0].ranges, (std::vector<uint32_t>{12, 12, 3, 0, 0}));
}
} // namespace
