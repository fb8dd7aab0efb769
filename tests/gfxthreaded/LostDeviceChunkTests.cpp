// Dynamic geometry sent through the threaded client to a device that is
// lost: the worker consumes the chunk's bytes and draws nothing, and the
// commands after it still run.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GfxThreadableDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

namespace
{
// Keeps what reaches the API device's dynamic geometry.
class CountingVBO final : public DynamicVBO
{
public:
    bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, int32_t, void** vertices,
                  uint16_t** indices) override
    {
        ++gets;
        m_Vertices.assign(size_t(stride) * vertexCount, 0);
        m_Indices.assign(indexCount, 0);
        *vertices = m_Vertices.data();
        // A caller may pass null when it wants no index pointer.
        if (indices)
            *indices = m_Indices.data();
        return true;
    }
    void ReleaseChunk(uint32_t actualVertices, uint32_t actualIndices) override
    {
        ++releases;
        // Snapshots taken at release, when the bytes are complete; the working buffers are reused
        // by the next GetChunk.
        released = m_Vertices;
        releasedIndices = m_Indices;
    }
    void DrawChunk(const VertexChannelsLayout&, uint32_t) override { ++draws; }

    int gets = 0, releases = 0, draws = 0;
    std::vector<uint8_t> released;
    std::vector<uint16_t> releasedIndices;

private:
    std::vector<uint8_t> m_Vertices;
    std::vector<uint16_t> m_Indices;
};

class LosableDevice final : public GfxThreadableDevice
{
public:
    LosableDevice() { m_Renderer = 16; }
    bool IsValidState() const override { return valid; }
    DynamicVBO* CreateDynamicVBO() override
    {
        vbo = new CountingVBO();
        return vbo;
    }
    // A plain bool, so the test sets it before the client exists and leaves it alone while a
    // worker may be running.
    bool valid = true;
    CountingVBO* vbo = nullptr;
};

TEST(ThreadedDynamicGeometry, ALostDeviceConsumesChunksAndDrawsNothing)
{
    struct Case
    {
        const char* name;
        bool valid;
        // How often each call must reach the store; for a lost device not even GetChunk does.
        int gets, releases, draws;
    } cases[] = {
        {"a valid device", true, 1, 1, 1},
        {"a lost device", false, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LosableDevice real;
        real.valid = c.valid;
        {
            GfxDeviceClient client(kMemGfxDevice, GfxDeviceClient::kFlagThreaded,
                                   GfxDeviceClient::kDefaultRingCapacity);
            client.SetRealDevice(&real, false);
            DynamicVBO& vbo = client.GetDynamicVBO();
            void* vertices = nullptr;
            uint16_t* indices = nullptr;
            // 8 bytes times 3 vertices gives the 24 bytes filled below with 1 to 24, so each byte
            // names its own position.
            ASSERT_TRUE(vbo.GetChunk(8, 3, 3, kPrimitiveTriangles, &vertices, &indices));
            for (int i = 0; i < 24; ++i)
                static_cast<uint8_t*>(vertices)[i] = uint8_t(i + 1);
            const uint16_t order[3] = {2, 1, 0};
            std::memcpy(indices, order, sizeof order);
            vbo.ReleaseChunk(3, 3);
            vbo.DrawChunk(VertexChannelsLayout());
            // A command after the chunk still reaches the device.
            client.SetWireframe(true);
            // The counters are plain ints touched by the worker, so they are read only after this
            // call and the end of the client.
            client.FinishCommands();
        }
        // The store must be there for the lost device too; only the calls to it are left out.
        ASSERT_NE(real.vbo, nullptr);
        EXPECT_EQ(real.vbo->gets, c.gets);
        EXPECT_EQ(real.vbo->releases, c.releases);
        EXPECT_EQ(real.vbo->draws, c.draws);
        // Acts as a marker behind the chunk. Had the worker skipped too few or too many of the
        // chunk's bytes, it would have read the next command from the wrong place and this state
        // would not have been set.
        EXPECT_TRUE(real.GetWireframe()) << "the stream stayed in step";
        if (c.valid)
        {
            std::vector<uint8_t> bytes(24);
            for (int i = 0; i < 24; ++i)
                bytes[size_t(i)] = uint8_t(i + 1);
            EXPECT_EQ(real.vbo->released, bytes);
            EXPECT_EQ(real.vbo->releasedIndices, (std::vector<uint16_t>{2, 1, 0}));
        }
    }
}
} // namespace
