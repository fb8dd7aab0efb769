// Device statistics as one table: each row on the OpenGL ES test device
// directly and through the threaded client after SynchronizeStats.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "engine/core/memory/MemoryManager.h"
#include "platform/eagl/Context.h"
#include "tests/Runtime/GfxDevice/GfxDeviceTestSupport.h"

namespace
{
// One source serves both stages, with VERTEX or FRAGMENT defined to pick the part to compile. The
// raw string opens right at #version because GLSL ES wants that directive before everything else.
// gl_PointSize is written for the points row: without it the point size is undefined in GLSL ES.
const char* kShader = R"(#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
void main() { gl_Position = in_POSITION0; gl_PointSize = 1.0; }
#endif
#ifdef FRAGMENT
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
#endif
)";

// MakeCurrent and ReleaseCurrent take no arguments, so the context reaches them through this
// variable. It has to be set before either hook runs.
plat::eagl::Context* s_Context = nullptr;
bool MakeCurrent()
{
    return plat::eagl::Context::SetCurrent(s_Context);
}
void ReleaseCurrent()
{
    plat::eagl::Context::SetCurrent(nullptr);
}

// Rows fill this by position, so the order drawCalls, triangles, primitives is part of every table
// entry.
struct Counts
{
    uint32_t drawCalls, triangles, primitives;
};

// Draws `ranges` of one buffer of 12 vertices and 12 indices.
void Draw(GfxDevice& d, const std::vector<DrawBuffersRange>& ranges, bool indexed)
{
    // All positions are zero, so nothing of any area is drawn. That is enough here, since the rows
    // check counters and not pixels.
    float vertices[12 * 3] = {};
    // Indices 0 to 11 map straight onto the 12 vertices, so a range of up to 12 indices stays
    // inside the vertex buffer.
    uint16_t indices[12];
    for (int i = 0; i < 12; ++i)
        indices[i] = uint16_t(i);
    // The last number of each description is the size of one element: 12 bytes for three floats, 2
    // bytes for a 16-bit index. The 12 has to agree with the stride in the stream below and with
    // the three-float channel.
    GfxBuffer* vb =
        d.CreateBuffer(GfxBufferDesc{sizeof vertices, kGfxBufferTargetVertex, kGfxBufferModeImmutable, 12}, vertices);
    GfxBuffer* ib =
        d.CreateBuffer(GfxBufferDesc{sizeof indices, kGfxBufferTargetIndex, kGfxBufferModeImmutable, 2}, indices);
    VertexChannelsLayout layout;
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    VertexStreamSource stream{vb, 12, 0};
    d.DrawBuffers(indexed ? ib : nullptr, &stream, 1, ranges.data(), int(ranges.size()),
                  d.GetVertexDeclaration(layout));
    d.DeleteBuffer(vb);
    d.DeleteBuffer(ib);
}

// `count` means indices for an indexed range and vertices otherwise. Range(kPrimitiveTriangles, 6,
// 3, true) gives indexCount 6, vertexCount 12 (the whole buffer) and instanceCount 3. Pass the
// same `indexed` to Draw, which decides by it whether an index buffer is bound.
DrawBuffersRange Range(int topology, uint32_t count, uint32_t instances, bool indexed)
{
    DrawBuffersRange r;
    r.topology = topology;
    r.indexCount = indexed ? count : 0;
    r.vertexCount = indexed ? 12 : count;
    r.instanceCount = instances;
    return r;
}

struct Row
{
    const char* name;
    std::function<void(GfxDevice&)> run;
    Counts expected;
};

// Primitives per instance follow the topology: a strip of 5 gives 5 - 2 = 3, 6 line indices give 6
// / 2 = 3, a line strip of 4 gives 4 - 1 = 3, and 7 points in 2 instances give 14. The triangles
// counter is expected to equal the primitives counter even for lines and points.
const Row kRows[] = {
    // (12 / 3 + 6 / 3) x 3 instances.
    {"two triangle ranges, three instances",
     [](GfxDevice& d) {
         // One DrawBuffers call with two ranges counts as two draw calls.
         Draw(d, {Range(kPrimitiveTriangles, 12, 3, true), Range(kPrimitiveTriangles, 6, 3, true)}, true);
     },
     {2, 18, 18}},
    {"a strip of 5 indices",
     [](GfxDevice& d) { Draw(d, {Range(kPrimitiveTriangleStrip, 5, 1, true)}, true); },
     {1, 3, 3}},
    {"6 line indices", [](GfxDevice& d) { Draw(d, {Range(kPrimitiveLines, 6, 1, true)}, true); }, {1, 3, 3}},
    {"a line strip of 4 vertices",
     [](GfxDevice& d) { Draw(d, {Range(kPrimitiveLineStrip, 4, 1, false)}, false); },
     {1, 3, 3}},
    {"7 points, 2 instances",
     [](GfxDevice& d) { Draw(d, {Range(kPrimitivePoints, 7, 2, false)}, false); },
     {1, 14, 14}},
    // 6 vertices x 2 instances, whatever the topology.
    {"a procedural draw", [](GfxDevice& d) { d.DrawNullGeometry(kPrimitiveTriangles, 6, 2); }, {1, 12, 12}},
};

TEST(DeviceStats, DrawsCountedDirectAndThroughTheThreadedClient)
{
    for (int threaded = 0; threaded < 2; ++threaded)
    {
        GfxDeviceGLES* gles = CreateTestDeviceGLES();
        if (!gles)
            GTEST_SKIP() << "no OpenGL ES";
        // Creating the device leaves its context current on this thread; it is noted here so that
        // the hooks can bind the same one.
        s_Context = plat::eagl::Context::Current();
        // The hooks are read, changed in two places and written back, so the other hooks keep
        // their values. This comes before the client exists, so both are in place when it takes
        // over the device.
        GfxDeviceShellHooks hooks = GetGfxDeviceShellHooks();
        hooks.makeMainContextCurrentGLES = MakeCurrent;
        hooks.releaseCurrentContextGLES = ReleaseCurrent;
        SetGfxDeviceShellHooks(hooks);
        GfxDeviceClient* client = nullptr;
        if (threaded)
        {
            client = NewWithLabel(GfxDeviceClient, kMemGfxDevice, kMemGfxDevice, GfxDeviceClient::kFlagThreaded,
                                  GfxDeviceClient::kDefaultRingCapacity);
            client->SetRealDevice(gles, false);
        }
        GfxDevice& d = client ? static_cast<GfxDevice&>(*client) : *gles;
        CreateGpuProgramOutput out;
        GpuProgram* program = MakeProgram(d, kShader, &out);
        d.SetShaders(program, out.parameters, nullptr);
        for (const Row& row : kRows)
        {
            // Each row starts from zero counters; otherwise the expected values would have to add
            // up over the table.
            d.ResetFrameStats();
            row.run(d);
            // In the threaded pass the draws are carried out on the worker, so the counters are
            // brought up to date before they are read.
            d.SynchronizeStats();
            const GfxDeviceFrameStats& s = d.GetFrameStats();
            EXPECT_EQ(s.drawCalls, row.expected.drawCalls) << row.name << " threaded " << threaded;
            EXPECT_EQ(s.triangles, row.expected.triangles) << row.name << " threaded " << threaded;
            EXPECT_EQ(s.primitives, row.expected.primitives) << row.name << " threaded " << threaded;
        }
        // The program goes through the device that made it, so it is destroyed while the client
        // still exists. The GLES device comes last because the client refers to it.
        d.DestroyGpuProgram(program);
        if (client)
            DeleteWithLabel(client, kMemGfxDevice);
        DestroyTestDeviceGLES(gles);
    }
}

TEST(DeviceStats, ScreenParamsResetSaveAndRestore)
{
    struct Case
    {
        const char* name;
        std::function<void(GfxDevice&)> run;
        std::function<void(const GfxDeviceFrameStats&)> check;
    };
    // Screen bytes are width x height x the sum of the last three sizes, so 64 x 64 x 12 = 49152.
    // A negative size leaves the earlier one in place, which is why 1024 x 768 is still multiplied
    // by 12.
    const Case cases[] = {
        {"a fresh record: 64 x 64 x (4 + 4 + 4)", [](GfxDevice&) {},
         [](const GfxDeviceFrameStats& s) { EXPECT_EQ(s.screenBytes, 49152); }},
        {"SetScreenParams with negative sizes keeps them",
         [](GfxDevice& d) { d.GetFrameStatsForUpdate().SetScreenParams(1024, 768, 4, -1, -1); },
         [](const GfxDeviceFrameStats& s) { EXPECT_EQ(s.screenBytes, 1024 * 768 * 12); }},
        {"a reset keeps the screen and the render-texture bytes",
         [](GfxDevice& d)
         {
             // Zero is a real size, unlike a negative one: 10 x 10 x (4 + 0 + 0) = 400.
             d.GetFrameStatsForUpdate().SetScreenParams(10, 10, 4, 0, 0);
             d.GetFrameStatsForUpdate().renderTextureBytes = 4096;
             d.GetFrameStatsForUpdate().drawCalls = 9;
             d.ResetFrameStats();
         },
         [](const GfxDeviceFrameStats& s)
         {
             EXPECT_EQ(s.screenBytes, 400);
             EXPECT_EQ(s.renderTextureBytes, 4096);
             EXPECT_EQ(s.drawCalls, 0u);
         }},
        {"save and restore bring the counters back, not the screen",
         [](GfxDevice& d)
         {
             d.GetFrameStatsForUpdate().drawCalls = 5;
             d.GetFrameStatsForUpdate().setPassCalls = 2;
             d.SaveStats();
             d.GetFrameStatsForUpdate().drawCalls = 50;
             // The screen changes after the save, so 2 x 2 x 1 = 4 bytes must survive the restore
             // while drawCalls goes from 50 back to 5.
             d.GetFrameStatsForUpdate().SetScreenParams(2, 2, 1, 0, 0);
             d.RestoreStats();
         },
         [](const GfxDeviceFrameStats& s)
         {
             EXPECT_EQ(s.drawCalls, 5u);
             EXPECT_EQ(s.setPassCalls, 2u);
             EXPECT_EQ(s.screenBytes, 4);
         }},
    };
    for (const Case& c : cases)
    {
        for (int threaded = 0; threaded < 2; ++threaded)
        {
            SCOPED_TRACE(c.name);
            // Declared before the client, so it is destroyed after it. Both are new for each pass,
            // which the "fresh record" case depends on.
            GfxDevice real;
            GfxDeviceClient client(kMemGfxDevice, threaded ? GfxDeviceClient::kFlagThreaded : 0,
                                   GfxDeviceClient::kDefaultRingCapacity);
            client.SetRealDevice(&real, false);
            // The same steps run on the client and then on the plain device, each followed by its
            // own check, so both must keep the same rules.
            c.run(client);
            c.check(client.GetFrameStats());
            c.run(real);
            c.check(real.GetFrameStats());
        }
    }
}

// A device whose FinishCommands takes 60 ms: the client's frame time leaves
// out the time it waited for it.
class SlowFinishDevice final : public GfxThreadableDevice
{
public:
    void FinishCommands() override { std::this_thread::sleep_for(std::chrono::milliseconds(60)); }
};

TEST(DeviceStats, ClientFrameTimeLeavesOutItsBlockedTime)
{
    SlowFinishDevice real;
    GfxDeviceClient client(kMemGfxDevice, GfxDeviceClient::kFlagThreaded, GfxDeviceClient::kDefaultRingCapacity);
    client.SetRealDevice(&real, false);
    // The wait has to fall between the two timer calls. FinishCommands blocks this thread for the
    // 60 ms sleep on the worker.
    client.BeginStatsTimer();
    client.FinishCommands();
    client.EndStatsTimer();
    EXPECT_GE(client.GetBlockedNanoseconds(), 60000000u);
    // frameTime is in seconds. Had the wait been counted it would be at least 0.06, so 0.03 tells
    // the two apart and leaves slack for scheduling.
    EXPECT_LT(client.GetFrameStats().frameTime, 0.03f);
}
} // namespace
