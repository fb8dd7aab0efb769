// The same device calls made on an API device directly, through the client on
// this thread and through the threaded client reach the API device alike.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderPass.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/threaded/GfxCommands.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/ThreadedVertexDeclaration.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "tests/Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "tests/gfxthreaded/RecordingDevice.h"

namespace
{
// Scripted device calls run on a RecordingDevice directly, through a GfxDeviceClient on the
// calling thread, and through one with a worker thread; the text log the recording device keeps is
// the main evidence. Rig builds such a pair, and threaded tests drain it with FinishCommands or
// Stop before reading what the worker left. Later tests drive the client's caches, buffers and
// display lists, the ring, the creation registry, and single commands fed to the worker as
// hand-built streams. Registry tests change process-wide hooks, factories and modes and put them
// back at the end.
enum Mode
{
    // The order counts: tests cast the loop values 0, 1 and 2 to Mode, and loops from kClientHere
    // to kClientThreaded rely on the client modes being adjacent and last.
    kDirect,
    kClientHere,
    kClientThreaded
};

// One device of a mode over a recording device; the client is destroyed
// (its worker stopped) before the log is read.
struct Rig
{
    // Held by value, while the client works through a pointer to it. The destructor's body runs
    // before members are destroyed, so Stop() has deleted the client by the time this device goes.
    RecordingDevice real;
    GfxDeviceClient* client = nullptr;
    explicit Rig(Mode mode, uint32_t ring = GfxDeviceClient::kDefaultRingCapacity)
    {
        // In direct mode no client is made. The pointer stays null, and that null is what makes
        // Device() hand out the recording device itself.
        if (mode != kDirect)
        {
            // Flags of 0 give a client that runs its commands on the calling thread. The ring size
            // is a parameter because some tests need a 64 KB ring, where a block above 32 KB takes
            // the streamed path.
            client =
                new GfxDeviceClient(kMemGfxDevice, mode == kClientThreaded ? GfxDeviceClient::kFlagThreaded : 0, ring);
            client->SetRealDevice(&real, false);
        }
    }
    ~Rig() { Stop(); }
    // The families are written against the GfxDevice interface, so the same script runs unchanged
    // whichever object this returns. After Stop() it answers the real device, also in the client
    // modes.
    GfxDevice& Device() { return client ? static_cast<GfxDevice&>(*client) : real; }
    void Stop()
    {
        delete client;
        // Tests call Stop() themselves to read the complete log and the destructor calls it again.
        // With the pointer null the second delete does nothing.
        client = nullptr;
    }
};

// A translation with its offsets in elements 12 to 14 and ones on the diagonal 0, 5, 10 and 15.
// Tests read those elements back: Translation(3, 4, 5) must show 3 in m_Data[12] and 5 in
// m_Data[14].
Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    std::memset(&m, 0, sizeof m);
    m.m_Data[0] = m.m_Data[5] = m.m_Data[10] = m.m_Data[15] = 1.0f;
    m.m_Data[12] = x;
    m.m_Data[13] = y;
    m.m_Data[14] = z;
    return m;
}

// The layout has one channel, three floats from byte 0. That makes 12 bytes a vertex, which is the
// stride the draws in this file pass next to it.
VertexChannelsLayout PositionLayout()
{
    VertexChannelsLayout layout;
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    return layout;
}

// One script of device calls with a name. The name is shown on failure and is also a lookup key:
// some tests pick a family by comparing this text, so a rename has to be made there too.
struct Family
{
    const char* name;
    // Calls reach the comparison through the device's log, but answers given back to the caller do
    // not. A family that gets an answer appends its bytes to results, which are compared between
    // modes as well.
    std::function<void(GfxDevice&, std::vector<uint8_t>& results)> run;
};

// The entries run on a fresh rig for each mode, so an entry makes the objects it needs itself.
// HandWorkedValuesReachTheDevice takes entry 3 by its index, so a new entry placed before that one
// shifts what the test runs.
const Family kFamilies[] = {
    {"state objects",
     [](GfxDevice& d, std::vector<uint8_t>&)
     {
         BlendStateDesc blend;
         blend.alphaToMask = true;
         d.SetBlendState(d.CreateBlendState(blend));
         DepthStateDesc depth;
         depth.depthFunc = kFuncAlways;
         d.SetDepthState(d.CreateDepthState(depth));
         RasterStateDesc raster;
         d.SetRasterState(d.CreateRasterState(raster));
         StencilStateDesc stencil;
         d.SetStencilState(d.CreateStencilState(stencil), 3);
         // The reference differs from the 3 set along with the state, so a client that dropped
         // this call or repeated the earlier value would not match the direct device.
         d.SetStencilRefOnly(5);
         d.SetWireframe(true);
     }},
    {"matrices, buffers and draws",
     [](GfxDevice& d, std::vector<uint8_t>&)
     {
         // Nine floats are 36 bytes, three vertices at the stride of 12 set below. The three
         // 16-bit indices take 6 bytes.
         const float vertices[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
         const uint16_t indices[3] = {0, 1, 2};
         GfxBufferDesc vd;
         vd.size = sizeof vertices;
         vd.stride = 12;
         GfxBuffer* vb = d.CreateBuffer(vd, vertices);
         GfxBufferDesc id;
         id.size = sizeof indices;
         id.target = kGfxBufferTargetIndex;
         GfxBuffer* ib = d.CreateBuffer(id, indices);
         VertexStreamSource stream{vb, 12, 0};
         DrawBuffersRange range;
         range.indexCount = 3;
         range.vertexCount = 3;
         d.SetViewMatrix(Translation(0, 0, -5));
         d.SetProjectionMatrix(Translation(0.5f, 0, 0));
         d.SetWorldMatrix(Translation(1, 2, 3));
         d.DrawBuffers(ib, &stream, 1, &range, 1, d.GetVertexDeclaration(PositionLayout()));
         // The client sends transforms lazily, before a draw. Changing the matrix between two
         // otherwise equal draws shows that the pending change goes out before the second draw and
         // that the first one kept its own.
         d.SetWorldMatrix(Translation(4, 5, 6));
         d.DrawBuffers(ib, &stream, 1, &range, 1, d.GetVertexDeclaration(PositionLayout()));
         // The buffers are deleted right after the draws are issued. In the threaded mode those
         // draws may still be queued, so the deletions have to follow them in the stream.
         d.DeleteBuffer(vb);
         d.DeleteBuffer(ib);
     }},
    {"viewport, scissor and clear",
     [](GfxDevice& d, std::vector<uint8_t>&)
     {
         d.SetViewport(RectInt{1, 2, 30, 40});
         d.SetScissorRect(RectInt{3, 4, 5, 6});
         d.DisableScissor();
         const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
         d.Clear(kGfxClearColor | kGfxClearDepth, color, 1.0f, 0);
     }},
    {"buffers updated, written and deleted",
     [](GfxDevice& d, std::vector<uint8_t>&)
     {
         GfxBufferDesc desc;
         desc.size = 8;
         desc.mode = kGfxBufferModeDynamic;
         // Null data makes the buffer without initial contents; the bytes come with the update and
         // the write that follow.
         GfxBuffer* b = d.CreateBuffer(desc, nullptr);
         const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
         d.UpdateBuffer(b, bytes);
         // The write opens 4 bytes from offset 2 and fills all four, but ends with a count of 3.
         // The device is therefore to get 9, 10 and 11 at offset 2, while the 12 stays behind.
         uint8_t* w = static_cast<uint8_t*>(d.BeginBufferWrite(b, 2, 4));
         // An ASSERT leaves just this lambda, which must return void for that. The calling test
         // goes on and still compares what was logged.
         ASSERT_NE(w, nullptr);
         w[0] = 9, w[1] = 10, w[2] = 11, w[3] = 12;
         d.EndBufferWrite(b, 3);
         // Nothing written: nothing reaches the device.
         d.BeginBufferWrite(b, 0, 0);
         d.EndBufferWrite(b, 0);
         d.DeleteBuffer(b);
     }},
    {"texture uploads, copies, parameters and deletion",
     [](GfxDevice& d, std::vector<uint8_t>&)
     {
         TextureID a{51}, b{52};
         // A 4 by 4 image at 4 bytes a pixel is 64 bytes. The pattern i * 3 stays below 256 (63 *
         // 3 = 189), so all bytes differ and a shifted or shortened copy would show.
         uint8_t pixels[64];
         for (int i = 0; i < 64; ++i)
             pixels[i] = uint8_t(i * 3);
         d.UploadTexture2D(a, kTexDim2D, pixels, sizeof pixels, 4, 4, GetGraphicsFormat(kTexFormatRGBA32, false), 1, 0);
         TextureSamplerDesc params;
         params.filterMode = kTexFilterNearest;
         params.wrapU = kTexWrapRepeat;
         d.SetTextureParams(a, kTexDim2D, params);
         d.CopyTexture(a, b);
         GfxTextureParam bind;
         bind.samplerUnit = 2;
         bind.textureID = b;
         d.SetTextures(kShaderFragment, 1, &bind);
         d.DeleteTexture(a);
     }},
    {"render surfaces and targets",
     [](GfxDevice& d, std::vector<uint8_t>&)
     {
         RenderSurfaceBase* s = d.CreateRenderColorSurface(TextureID{61}, 32, 16, 1, 1, kTexDim2D, 0, 0);
         ASSERT_NE(s, nullptr);
         RenderTargetSetup setup;
         setup.color[0] = s;
         d.SetRenderTargets(setup);
         // The back buffer is bound again before the surface is destroyed, so the surface is no
         // longer a target when it goes.
         RenderTargetSetup back;
         back.color[0] = d.GetBackBufferColorSurface();
         back.depth = d.GetBackBufferDepthSurface();
         d.SetRenderTargets(back);
         d.DestroyRenderSurface(s);
     }},
    {"a two-sub-pass render pass with an input attachment, on a platform with native passes",
     [](GfxDevice& d, std::vector<uint8_t>&)
     {
         // The caps are one record reached by reference, not a property of this device. The old
         // value is kept and written back at the end, since whatever runs next reads the same
         // record.
         GraphicsCaps& caps = GetGfxCaps();
         const bool native = caps.hasNativeRenderPasses;
         caps.hasNativeRenderPasses = true;
         RenderSurfaceBase* gbuffer = d.CreateRenderColorSurface(TextureID{71}, 16, 8, 1, 1, kTexDim2D, 0, 0);
         RenderSurfaceBase* final = d.CreateRenderColorSurface(TextureID{72}, 16, 8, 1, 1, kTexDim2D, 0, 0);
         RenderSurfaceBase* depth = d.CreateRenderDepthSurface(TextureID(), 16, 8, 1, kTexDim2D, 1, 0);
         ASSERT_TRUE(gbuffer && final && depth);
         RenderPassSetup setup;
         RenderPassAttachment g, f, z;
         g.surface = gbuffer;
         g.loadAction = 1;
         g.storeAction = 3;
         g.clearValue[0] = 0.25f;
         g.targetPosition = RenderPassAttachment::MakePosition(0, 1, -1);
         f.surface = final;
         f.loadAction = 2;
         z.surface = depth;
         z.loadAction = 1;
         z.SetDepthClear(0.5f, 7);
         // The order of these calls fixes the attachment numbers used below: g becomes 0, z
         // becomes 1 and f becomes 2. depthAttachment = 1 and the sub-passes' lists refer to these
         // positions, so inserting an attachment means renumbering them.
         setup.attachments.push_back(g);
         setup.attachments.push_back(z);
         setup.attachments.push_back(f);
         setup.depthAttachment = 1;
         RenderSubPass first, second;
         first.colorAttachments.push_back(0);
         // The second sub-pass reads as input what the first wrote as colour, attachment 0, and
         // writes attachment 2. This dependency between the two has to survive the trip through
         // the stream.
         second.inputAttachments.push_back(0);
         second.colorAttachments.push_back(2);
         second.flag = true;
         setup.subPasses.push_back(first);
         setup.subPasses.push_back(second);
         // Two sub-passes take a begin, a single step to the next one, and an end. The first
         // sub-pass is current as soon as the pass begins.
         BeginRenderPass(d, setup);
         NextSubPass(d);
         EndRenderPass(d);
         d.DestroyRenderSurface(gbuffer);
         d.DestroyRenderSurface(final);
         d.DestroyRenderSurface(depth);
         caps.hasNativeRenderPasses = native;
     }},
    {"programs with their value images",
     [](GfxDevice& d, std::vector<uint8_t>& results)
     {
         CreateGpuProgramOutput output;
         GpuProgram* p = d.CreateGpuProgram(kShaderGpuProgramGLES3, CoreString("void main(){}"), output);
         // Just whether a program came back is stored, not its address, which can differ between
         // the modes without meaning anything.
         results.push_back(p != nullptr);
         results.push_back(uint8_t(output.channelMask));
         const uint8_t values[12] = {1, 1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144};
         d.SetShadersPrepared(p, nullptr, values, sizeof values);
         d.DestroyGpuProgram(p);
     }},
    {"the storage buffers a program's sheet names",
     [](GfxDevice& d, std::vector<uint8_t>&)
     {
         // Binding 3 reads "_Palette", buffer 42; "_Missing" has no buffer in the sheet.
         if (!AreFastPropertyNamesInitialized())
             InitFastPropertyNames();
         // The device reads the parameters when it takes the stream (on the
         // worker, later): they live as long as a program's would.
         static const GpuProgramParameters params = []
         {
             GpuProgramParameters p;
             p.AddBufferParameter({FastPropertyName("_Palette").index, 3});
             p.AddBufferParameter({FastPropertyName("_Missing").index, 5});
             p.CalculateBufferSize();
             return p;
         }();
         // Unlike the parameters, the sheet is a local that is gone when this lambda returns. A
         // threaded client therefore has to take the sheet's values during SetShaders and cannot
         // leave them for the worker to fetch.
         ShaderPropertySheet sheet;
         sheet.SetBuffer(FastPropertyName("_Palette"), 42);
         // A binding carries the values of the stages that have a program.
         CreateGpuProgramOutput output;
         GpuProgram* program = d.CreateGpuProgram(kShaderGpuProgramGLES3, CoreString("void main(){}"), output);
         d.SetShaders(program, &params, &sheet);
         d.DestroyGpuProgram(program);
     }},
    {"dynamic geometry chunks",
     [](GfxDevice& d, std::vector<uint8_t>&)
     {
         DynamicVBOChunkHandle handle;
         DynamicVBO& vbo = d.GetDynamicVBO();
         // The chunk asked for has a 12-byte stride, 3 vertices and 3 indices. The handle then
         // points at memory to fill, here 36 bytes of vertices and 6 of indices.
         ASSERT_TRUE(vbo.GetChunk(12, 3, 3, kPrimitiveTriangles, handle));
         const float v[9] = {0, 0, 0, 2, 0, 0, 0, 2, 0};
         std::memcpy(handle.vertices, v, sizeof v);
         const uint16_t i[3] = {2, 1, 0};
         std::memcpy(handle.indices, i, sizeof i);
         // The order is get, fill, release, draw. The release states how much was really used, 3
         // vertices and 3 indices, and the draw refers to the released handle.
         vbo.ReleaseChunk(handle, 3, 3);
         vbo.DrawChunk(handle, 1, 1, d.GetVertexDeclaration(PositionLayout()), nullptr, 0);
     }},
    {"geometry jobs filling one chunk",
     [](GfxDevice& d, std::vector<uint8_t>&)
     {
         // Two triangles of 12-byte vertices by two jobs, the second from
         // byte 36, and the indices by a third; drawn in two ranges.
         struct Block
         {
             GeometryJobEntry entries[3];
         } block;
         block.entries[0] = {nullptr, nullptr, 3, 0, 12, 0};
         block.entries[1] = {nullptr, nullptr, 3, 0, 12, 0};
         block.entries[2] = {nullptr, nullptr, 0, 3, 1, 0};
         DynamicVBOChunkHandle chunk;
         d.ScheduleDynamicVBOGeometryJobs(
             [](void* data, unsigned index)
             {
                 // A job finds its entry by its index in the block passed as data. The index is
                 // also written as the z of the three vertices, so the logged bytes tell which job
                 // filled which triangle.
                 GeometryJobEntry& e = static_cast<Block*>(data)->entries[index];
                 const float v[9] = {0, 0, float(index), 2, 0, float(index), 0, 2, float(index)};
                 // The pointers start out null in the entries and are tested here, because one
                 // function serves both kinds of job: the first two entries ask for vertices and
                 // no indices, the third for indices and no vertices.
                 if (e.vertices)
                     std::memcpy(e.vertices, v, sizeof v);
                 const uint16_t i[3] = {2, 1, 0};
                 if (e.indices)
                     std::memcpy(e.indices, i, sizeof i);
             },
             nullptr, nullptr, &block, 3, kPrimitiveTriangles, chunk);
         // Both ranges use the same three indices. The second starts its vertices at byte 36,
         // which is 3 vertices of 12 bytes, and so draws the triangle of the second job.
         const DynamicVBODrawRange ranges[2] = {{12, 0, 3, 0, 3}, {12, 36, 3, 0, 3}};
         d.GetDynamicVBO().DrawChunk(chunk, 1, 1, d.GetVertexDeclaration(PositionLayout()), ranges, 2);
     }},
    {"geometry jobs filling mapped buffers",
     [](GfxDevice& d, std::vector<uint8_t>&)
     {
         // One job fills bytes 4..11 of a 16-byte buffer with 0x42; the write
         // reaches the device when the job's handle ends.
         GfxBufferDesc vd;
         vd.size = 16;
         GfxBuffer* vb = d.CreateBuffer(vd, nullptr);
         struct Fill : GeometryJobOutput
         {
         } fill;
         GeometryJobDesc desc;
         // The handle comes from the table of the device being called and has to exist before the
         // job is scheduled, because the end of the job is asked for by this handle.
         desc.handle = d.GetGeometryJobHandles().AllocateHandle();
         desc.output = &fill;
         desc.vertexBuffer = vb;
         desc.vertexOffset = 4;
         desc.vertexSize = 8;
         d.ScheduleGeometryJobs(
             [](void* data)
             {
                 // The job function gets the pointer that was put in desc.output, so it may be
                 // cast back to the derived type. It reads the target address and the size from
                 // there and not from the descriptor.
                 Fill& f = *static_cast<Fill*>(data);
                 if (f.vertices)
                     std::memset(f.vertices, 0x42, f.vertexSize);
             },
             &desc, 1);
         d.EndGeometryJob(desc.handle);
         d.FinishGeometryJobsForFrame();
         // The buffer is deleted after its job has ended. The job writes into memory that belongs
         // to this buffer's write.
         d.DeleteBuffer(vb);
     }},
    {"compute program names", [](GfxDevice& d, std::vector<uint8_t>&)
     { d.SetComputeProgramName(reinterpret_cast<ComputeProgramHandle>(uintptr_t(0x40)), "cull"); }},
    {"immediate mode",
     [](GfxDevice& d, std::vector<uint8_t>&)
     {
         d.SetWorldMatrix(Translation(7, 8, 9));
         d.ImmediateBegin(kPrimitiveTriangles);
         d.ImmediateColor(1, 0, 0, 1);
         d.ImmediateVertex(0, 0, 0);
         d.ImmediateVertex(1, 0, 0);
         d.ImmediateVertex(0, 1, 0);
         d.ImmediateEnd();
     }},
    {"frames and presents",
     [](GfxDevice& d, std::vector<uint8_t>&)
     {
         for (int frame = 0; frame < 3; ++frame)
         {
             d.BeginFrame();
             d.EndFrame();
             d.PresentFrame(0);
         }
         // An end without a begin. The client writes no command for it, so the logs agree only if
         // the device called directly leaves no trace of it either.
         d.EndFrame();
     }},
    {"readbacks and finishing",
     [](GfxDevice& d, std::vector<uint8_t>& results)
     {
         // Two pixels of four bytes are the 8 bytes needed for a region 2 wide and 1 high. They
         // are copied into results straight after the call, so a client has to have the worker's
         // bytes in place when it returns.
         uint8_t rgba[8] = {};
         results.push_back(d.CaptureScreenshot(1, 2, 2, 1, rgba));
         results.insert(results.end(), rgba, rgba + 8);
         d.FinishCommands();
     }},
};

TEST(ClientRoundTrip, EveryFamilyReachesTheDeviceAlikeInTheThreeModes)
{
    for (const Family& family : kFamilies)
    {
        // Index 0 holds the direct run, the reference the two client runs are compared with.
        // Results are kept in the same way.
        std::string logs[3];
        std::vector<uint8_t> results[3];
        for (int mode = 0; mode < 3; ++mode)
        {
            // A new rig for each combination starts the log empty and the buffer numbering afresh.
            // Otherwise ordinals in the log would depend on the families that ran before.
            Rig rig{Mode(mode)};
            family.run(rig.Device(), results[mode]);
            // Read once the worker has run everything; what the devices
            // release when they are destroyed is not part of the family.
            rig.Device().FinishCommands();
            logs[mode] = rig.real.log;
        }
        // Three empty logs would compare equal, so a family that records nothing would pass the
        // comparisons below without testing a thing.
        EXPECT_FALSE(logs[0].empty()) << family.name;
        EXPECT_EQ(logs[0], logs[1]) << family.name;
        EXPECT_EQ(logs[0], logs[2]) << family.name;
        EXPECT_EQ(results[0], results[1]) << family.name;
        EXPECT_EQ(results[0], results[2]) << family.name;
    }
}

TEST(ClientRoundTrip, HandWorkedValuesReachTheDevice)
{
    // Two draws under two world matrices carry those matrices; the written
    // bytes of a buffer write are exactly the three asked for.
    Rig rig(kClientThreaded);
    std::vector<uint8_t> unused;
    // Entry 3 is the family that updates, writes and deletes a buffer. The log is read after
    // Stop(), when the worker can no longer add to it.
    kFamilies[3].run(rig.Device(), unused);
    rig.Stop();
    // The arguments are logged as little-endian 32-bit values: buffer 0, offset 2 as 02000000 and
    // size 3 as 03000000. The data 09 0a 0b are the first three of the four bytes the family
    // filled in.
    EXPECT_NE(rig.real.log.find("WriteBuffer(000000000200000003000000)\n  data(090a0b)"), std::string::npos)
        << rig.real.log;
    // Eight zeros stand for buffer 0 and the next six begin an offset of 0, so this text would
    // match the empty write at offset 0. The real write does not match, because its offset starts
    // with 02.
    EXPECT_EQ(rig.real.log.find("WriteBuffer(00000000000000"), std::string::npos);
}

TEST(ClientRoundTrip, GeometryJobWritesAndProgramNamesReachTheDevice)
{
    struct Row
    {
        // This must equal a name in kFamilies exactly. A text that matches none runs no family,
        // and the check of the log then fails because the expected line is absent.
        const char* family;
        const char* expected;
    };
    // Buffer 0, offset 4, 8 bytes of 0x42; the program pointer 0x40 and "cull".
    const Row rows[] = {
        {"geometry jobs filling mapped buffers", "WriteBuffer(000000000400000008000000)\n  data(4242424242424242)\n"},
        {"compute program names", "SetComputeProgramName(4000000000000000)\n  name(63756c6c)\n"},
    };
    for (const Row& r : rows)
    {
        Rig rig(kClientThreaded);
        std::vector<uint8_t> unused;
        for (const Family& family : kFamilies)
            if (std::string(family.name) == r.family)
                family.run(rig.Device(), unused);
        rig.Stop();
        EXPECT_NE(rig.real.log.find(r.expected), std::string::npos) << r.family << "\n" << rig.real.log;
    }
}

// Geometry jobs through the client run in the API device's job slots over
// its own buffers, while their handles live in the client's table: a job's
// end is sent only for a live handle and has ended the job (its write on
// the device) when it returns; the frame's finish frees every handle and
// ends the rest on the device.
TEST(ClientRoundTrip, GeometryJobsRunInTheAPIDevicesSlotsUnderTheClientsHandles)
{
    struct Fill : GeometryJobOutput
    {
        uint8_t value;
    };
    // The jobs reach these through raw pointers, on another thread in one of the modes. Static
    // storage keeps them valid beyond the rig and the loop's scope.
    static Fill fills[2];
    for (Mode mode : {kClientThreaded, kClientHere})
    {
        SCOPED_TRACE(mode == kClientThreaded ? "threaded" : "on this thread");
        Rig rig(mode);
        GfxDevice& d = rig.Device();
        GfxBufferDesc desc16;
        desc16.size = 16;
        GfxBuffer* first = d.CreateBuffer(desc16, nullptr);
        GfxBuffer* second = d.CreateBuffer(desc16, nullptr);
        HandleTable& handles = d.GetGeometryJobHandles();
        const uint32_t a = handles.AllocateHandle(), b = handles.AllocateHandle();
        // Different fill bytes tell the two jobs apart in the log: 42 can come from the first job
        // alone and 17 from the second.
        fills[0].value = 0x42;
        fills[1].value = 0x17;
        GeometryJobDesc descs[2];
        descs[0].handle = a;
        descs[0].output = &fills[0];
        descs[0].vertexBuffer = first;
        descs[0].vertexOffset = 4;
        descs[0].vertexSize = 8;
        descs[1].handle = b;
        descs[1].output = &fills[1];
        descs[1].vertexBuffer = second;
        descs[1].vertexOffset = 0;
        descs[1].vertexSize = 4;
        // The function has no captures so that it can be passed as a plain function pointer. What
        // differs between the jobs travels in the Fill that desc.output points at.
        d.ScheduleGeometryJobs(
            [](void* data)
            {
                Fill& f = *static_cast<Fill*>(data);
                if (f.vertices)
                    std::memset(f.vertices, f.value, f.vertexSize);
            },
            descs, 2);
        d.EndGeometryJob(a);
        // Ended when the call returns: the device wrote it before anything after.
        EXPECT_NE(rig.real.log.find("WriteBuffer(000000000400000008000000)\n  data(4242424242424242)\n"),
                  std::string::npos)
            << rig.real.log;
        EXPECT_FALSE(handles.IsLive(a));
        d.EndGeometryJob(a);              // freed already
        // The low bits still name b's slot, but adding 1 << 24 changes the part of the handle that
        // counts the slot's reuse. A check of the slot alone would end b here; the whole handle
        // has to match.
        d.EndGeometryJob(b + (1u << 24)); // another generation of b's slot
        // A marker in the log. Neither of the two refused ends may cause a write before it, and
        // the second job's write has to come after it.
        d.SetViewport(RectInt{1, 2, 3, 4});
        EXPECT_TRUE(handles.IsLive(b)) << "a stale handle frees nothing";
        d.FinishGeometryJobsForFrame();
        EXPECT_FALSE(handles.IsLive(b));
        d.DeleteBuffer(first);
        d.DeleteBuffer(second);
        d.FinishCommands();
        // By now the worker has drained the queue, so the log is complete and can be searched from
        // this thread through a reference.
        const std::string& log = rig.real.log;
        // Slots 1 and 2 (a fresh table's first handles; index 0 is no handle),
        // the device's own buffers 0 and 1, no index buffer (-1).
        const std::string scheduled = "ScheduleGeometryJobs(02000000)\n"
                                      "  job(01000000000000000400000008000000ffffffff)\n"
                                      "  job(02000000010000000000000004000000ffffffff)\n";
        const size_t scheduledAt = log.find(scheduled);
        const size_t firstWrite = log.find("WriteBuffer(000000000400000008000000)");
        const size_t viewport = log.find("SetViewport(");
        const size_t finish = log.find("FinishGeometryJobsForFrame()");
        const size_t secondWrite = log.find("WriteBuffer(010000000000000004000000)\n  data(17171717)\n");
        // npos is the largest size_t, so an EXPECT_LT whose right side was not found would pass.
        // The positions are asserted to exist before their order is compared.
        ASSERT_NE(scheduledAt, std::string::npos) << log;
        ASSERT_NE(firstWrite, std::string::npos) << log;
        ASSERT_NE(viewport, std::string::npos) << log;
        ASSERT_NE(finish, std::string::npos) << log;
        ASSERT_NE(secondWrite, std::string::npos) << log;
        EXPECT_LT(scheduledAt, firstWrite);
        EXPECT_LT(firstWrite, viewport);
        // The text ends inside the buffer number: 0000 matches buffer 0, while the second job's
        // write starts with 01000000. A second match would mean that the first job was ended
        // again, by its freed handle or by the frame's finish.
        EXPECT_EQ(log.find("WriteBuffer(0000", firstWrite + 1), std::string::npos) << "the first job ended once";
        EXPECT_LT(viewport, secondWrite) << "the stale handle's end ended nothing";
        EXPECT_LT(viewport, finish);
        EXPECT_LT(finish, secondWrite) << "the second job ended with the frame";
    }
}

// The release hooks are plain functions without captures, so the device to note in and the thread
// they ran on pass through these two variables.
RecordingDevice* s_Releasing = nullptr;
std::thread::id s_ReleaseThread;

TEST(ClientRoundTrip, SharedDataIsReleasedAfterTheCommandsBeforeIt)
{
    // Stand-in releases note themselves in the device's log, so their place
    // among the commands shows.
    SetGfxSharedMeshDataRelease(
        [](SharedMeshData*)
        {
            s_Releasing->Note("ReleaseMesh");
            s_ReleaseThread = std::this_thread::get_id();
        });
    SetGfxSharedTextureDataRelease([](SharedTextureData*) { s_Releasing->Note("ReleaseTexture"); });
    alignas(8) static char mesh, texture;
    for (int mode = 0; mode < 3; ++mode)
    {
        SCOPED_TRACE(mode);
        Rig rig{Mode(mode)};
        // Set before the first release of the round, because the hooks write into whatever device
        // this names. The previous round's device no longer exists.
        s_Releasing = &rig.real;
        rig.Device().SetViewport(RectInt{1, 2, 3, 4});
        rig.Device().ReleaseSharedMeshData(reinterpret_cast<SharedMeshData*>(&mesh));
        rig.Device().ReleaseSharedTextureData(reinterpret_cast<SharedTextureData*>(&texture));
        rig.Device().ReleaseSharedMeshData(nullptr);
        rig.Device().FinishCommands();
        const size_t viewport = rig.real.log.find("SetViewport(");
        const size_t meshAt = rig.real.log.find("ReleaseMesh()");
        const size_t textureAt = rig.real.log.find("ReleaseTexture()");
        ASSERT_NE(viewport, std::string::npos);
        ASSERT_NE(meshAt, std::string::npos);
        ASSERT_NE(textureAt, std::string::npos);
        EXPECT_LT(viewport, meshAt);
        EXPECT_LT(meshAt, textureAt);
        EXPECT_EQ(rig.real.log.find("ReleaseMesh()", meshAt + 1), std::string::npos) << "null is not released";
        // The thread id is read after FinishCommands, when the worker has run the release. It has
        // to differ from this thread's in the threaded mode and equal it in the other two.
        EXPECT_EQ(s_ReleaseThread != std::this_thread::get_id(), mode == kClientThreaded);
    }
    // The hooks are taken out again because they would otherwise note into s_Releasing, which
    // points at a rig that is gone by now.
    SetGfxSharedMeshDataRelease(nullptr);
    SetGfxSharedTextureDataRelease(nullptr);
}

TEST(ClientRoundTrip, ProgramsBindOnlyTheBuffersTheirSheetHolds)
{
    // {binding 3, buffer 42, no counter binding, no counter offset} as four
    // little-endian int32, once.
    Rig rig(kClientThreaded);
    std::vector<uint8_t> unused;
    for (const Family& family : kFamilies)
        if (std::string(family.name) == "the storage buffers a program's sheet names")
            family.run(rig.Device(), unused);
    rig.Stop();
    const std::string bound = "SetShaderBuffers(030000002a000000ffffffffffffffff)\n";
    const size_t first = rig.real.log.find(bound);
    ASSERT_NE(first, std::string::npos) << rig.real.log;
    // Searching from one character past the first match finds a second binding with any arguments,
    // so a binding with other values fails the test too.
    EXPECT_EQ(rig.real.log.find("SetShaderBuffers", first + 1), std::string::npos) << rig.real.log;
    EXPECT_EQ(rig.real.log.find("05000000"), std::string::npos) << "no buffer for binding 5";
}

// ---------------------------------------------------------------- the client's own rules

struct LogCatcher
{
    std::vector<std::string> messages;
    // The log system calls back a plain function with the pointer given at registration. That
    // pointer is this object, so it has to stay at its address for as long as it is registered.
    static void Catch(void* self, const LogEntry& entry, LogType, bool)
    {
        static_cast<LogCatcher*>(self)->messages.push_back(entry.message);
    }
    LogCatcher() { RegisterLogEntryCallback(Catch, this); }
    // Unregistering names the same function and object as the registration. Without it, later log
    // lines would be delivered to an object that is gone.
    ~LogCatcher() { UnregisterLogEntryCallback(Catch, this); }
    // The whole message has to match, not just a part of it.
    bool Has(const std::string& m) const
    {
        for (const std::string& s : messages)
            if (s == m)
                return true;
        return false;
    }
};

TEST(ClientRules, BeforeADrawTheChangedTransformsReachTheDevice)
{
    // The client sends transforms lazily; its BeforeDrawCall sends those
    // that changed, in both client modes.
    for (int mode = kClientHere; mode <= kClientThreaded; ++mode)
    {
        SCOPED_TRACE(mode == kClientHere ? "client here" : "threaded client");
        Rig rig{Mode(mode)};
        GfxDeviceClient& client = *rig.client;
        client.SetWorldMatrix(Translation(3, 4, 5));
        client.SetViewMatrix(Translation(0, 0, -2));
        // This repeats the world matrix set two calls earlier, so after the view change the world
        // matrix is still pending with the same value.
        client.SetWorldMatrix(Translation(3, 4, 5));
        // Draining the queue first makes the next check mean something: the matrix is absent on
        // the device because the client has not sent it, not because the worker is behind.
        client.FinishCommands();
        EXPECT_NE(rig.real.GetWorldMatrix().m_Data[12], 3.0f) << "not sent before a draw";
        client.BeforeDrawCall();
        client.FinishCommands();
        EXPECT_EQ(rig.real.GetWorldMatrix().m_Data[12], 3.0f);
        EXPECT_EQ(rig.real.GetWorldMatrix().m_Data[14], 5.0f);
        EXPECT_EQ(rig.real.GetViewMatrix().m_Data[14], -2.0f);
    }
}

TEST(DeviceBuffers, EachDeviceListsItsLiveBuffersNewestFirst)
{
    // The device called (the recording device itself, or the client) lists
    // its own buffers; behind a client the real device lists the real ones.
    for (int mode = 0; mode < 3; ++mode)
    {
        SCOPED_TRACE(mode);
        Rig rig{Mode(mode)};
        GfxDevice& d = rig.Device();
        // Taken before the test makes buffers, since a device may already hold some of its own.
        // The expected list is the test's buffers put in front of these.
        const std::vector<const GfxBuffer*> before = LiveBuffers(d);
        // For the real device only the number is kept. Behind a client its buffers are other
        // objects than the ones the caller holds, so the pointers cannot be compared.
        const size_t realBefore = LiveBuffers(rig.real).size();
        GfxBufferDesc desc;
        desc.size = 16;
        GfxBuffer* a = d.CreateBuffer(desc, nullptr);
        GfxBuffer* b = d.CreateBuffer(desc, nullptr);
        GfxBuffer* c = d.CreateBuffer(desc, nullptr);
        std::vector<const GfxBuffer*> expected = {c, b, a};
        expected.insert(expected.end(), before.begin(), before.end());
        EXPECT_EQ(LiveBuffers(d), expected);
        d.DeleteBuffer(b);
        // The list reads c, b, a and then the older ones, so begin() + 1 is b, the buffer just
        // deleted from the middle.
        expected.erase(expected.begin() + 1);
        EXPECT_EQ(LiveBuffers(d), expected);
        // In the threaded mode the real buffers are made and deleted on the worker, so its list is
        // read after a drain. Three were made and one deleted, which leaves two more than before.
        d.FinishCommands();
        EXPECT_EQ(LiveBuffers(rig.real).size(), realBefore + 2);
        d.DeleteBuffer(c);
        d.DeleteBuffer(a);
        d.FinishCommands();
        EXPECT_EQ(LiveBuffers(d), before);
        EXPECT_EQ(LiveBuffers(rig.real).size(), realBefore);
    }
}

TEST(DeviceBuffers, RegisteringTakesABufferOutOfTheListThatHeldIt)
{
    GfxDevice first, second;
    GfxBufferDesc desc;
    desc.size = 4;
    GfxBuffer* a = first.CreateBuffer(desc, nullptr);
    GfxBuffer* b = first.CreateBuffer(desc, nullptr);
    // Registering a with the second device moves it: it has to leave the first device's list in
    // the same step, because a buffer may stand in one list at a time.
    second.RegisterBuffer(a);
    EXPECT_EQ(LiveBuffers(first), std::vector<const GfxBuffer*>{b});
    EXPECT_EQ(LiveBuffers(second), std::vector<const GfxBuffer*>{a});
    // Registering again where it already is keeps one entry, at the head.
    first.RegisterBuffer(b);
    EXPECT_EQ(LiveBuffers(first), std::vector<const GfxBuffer*>{b});
    second.UnregisterBuffer(a);
    EXPECT_TRUE(LiveBuffers(second).empty());
    // At this point a is in no list, having been unregistered from the second device. The delete
    // has to cope with that and must leave b's entry alone.
    first.DeleteBuffer(a);
    first.DeleteBuffer(b);
    EXPECT_TRUE(LiveBuffers(first).empty());
}

TEST(ClientRules, ABufferWriteIsStagedInItsProxy)
{
    // The proxy holds the staging and its range while the write is open:
    // offset and size 0 stage the whole buffer; ending it frees the staging,
    // and only the bytes written travel.
    struct Case
    {
        const char* name;
        // offset and size are what the caller asks for, and written is the count given at the end.
        // The staged pair is what the proxy should hold meanwhile: for a buffer of 8 bytes, asking
        // for 0 and 0 gives offset 0 and size 8.
        uint32_t offset, size, written;
        uint64_t stagedOffset, stagedSize;
        const char* reaches; // the device's log of the write, or null
    } cases[] = {
        {"the whole buffer", 0, 0, 2, 0, 8, "WriteBuffer(000000000000000002000000)"},
        {"the middle", 2, 4, 4, 2, 4, "WriteBuffer(000000000200000004000000)"},
        {"nothing written", 0, 8, 0, 0, 8, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig rig(kClientThreaded);
        GfxDeviceClient& client = *rig.client;
        GfxBufferDesc desc;
        desc.size = 8;
        GfxBuffer* buffer = client.CreateBuffer(desc, nullptr);
        // The cast holds because a client hands out its own ThreadedBuffer proxies and not the API
        // device's buffers.
        ThreadedBuffer* proxy = static_cast<ThreadedBuffer*>(buffer);
        void* staging = client.BeginBufferWrite(buffer, c.offset, c.size);
        ASSERT_NE(staging, nullptr);
        EXPECT_EQ(proxy->stagingData, staging);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(staging) % 32, 0u);
        EXPECT_EQ(proxy->stagingOffset, c.stagedOffset);
        EXPECT_EQ(proxy->stagingSize, c.stagedSize);
        // The whole staged range is filled, more than what is declared as written in the first and
        // last cases. The size in the log then shows that the count passed at the end decides how
        // much is sent.
        std::memset(staging, 0x5A, size_t(c.stagedSize));
        client.EndBufferWrite(buffer, c.written);
        EXPECT_EQ(proxy->stagingData, nullptr);
        EXPECT_EQ(proxy->stagingSize, 0u);
        client.FinishCommands();
        if (c.reaches)
            EXPECT_NE(rig.real.log.find(c.reaches), std::string::npos) << rig.real.log;
        else
            EXPECT_EQ(rig.real.log.find("WriteBuffer("), std::string::npos) << rig.real.log;
        client.DeleteBuffer(buffer);
    }
}

TEST(ClientRules, EdgeCases)
{
    struct Case
    {
        const char* name;
        std::function<void(Rig&)> run;
    };
    const Case cases[] = {
        {"equal blend descriptors give one record",
         [](Rig& r)
         {
             // Two separately built but equal descriptors have to give the same pointer, and one
             // changed field a different one. So records are found by the descriptor's contents.
             BlendStateDesc a, b;
             EXPECT_EQ(r.client->CreateBlendState(a), r.client->CreateBlendState(b));
             b.separateMRTBlend = true;
             EXPECT_NE(r.client->CreateBlendState(a), r.client->CreateBlendState(b));
         }},
        {"EndFrame outside a frame writes nothing",
         [](Rig& r)
         {
             // The ring's write position reveals any command at all, also one that the device
             // would not log.
             const uint32_t before = r.client->GetRingStream()->GetWritePosition();
             r.client->EndFrame();
             EXPECT_EQ(r.client->GetRingStream()->GetWritePosition(), before);
         }},
        {"fence ids after 0xFFFFFFFF",
         [](Rig& r)
         {
             EXPECT_EQ(r.client->InsertCPUFence(), 1u);
             EXPECT_EQ(r.client->GetNextCPUFence(), 2u);
             // The wait returns once the worker has passed fence 1, so its counter can be read
             // right after it without a FinishCommands.
             r.client->WaitOnCPUFence(1);
             EXPECT_GE(r.client->GetWorker().GetFenceCounter(), 1u);
             // Moving the last id to the top makes the wrap testable at once. The id after
             // 0xFFFFFFFF is 1, since 0 is skipped.
             r.client->SetLastCPUFenceForTests(0xFFFFFFFFu);
             EXPECT_EQ(r.client->GetNextCPUFence(), 1u);
             EXPECT_EQ(r.client->InsertCPUFence(), 1u);
             EXPECT_EQ(r.client->GetNextCPUFence(), 2u);
         }},
        {"a fence newer than the last one",
         [](Rig& r)
         {
             LogCatcher log;
             const uint32_t last = r.client->InsertCPUFence();
             // The id after the last one belongs to a fence not yet inserted. Waiting for it
             // cannot be satisfied by anything in the queue, so the client has to report it and
             // return.
             r.client->WaitOnCPUFence(last + 1);
             EXPECT_TRUE(log.Has("CPU fence is invalid or very old!"));
         }},
        {"nested ownership sends one command each way",
         [](Rig& r)
         {
             // Drains what attaching the device queued, so that the difference taken at the end
             // counts this case's commands alone.
             r.client->FinishCommands();
             const uint32_t before = r.client->GetWorker().GetCommandsRun();
             r.client->AcquireThreadOwnership();
             EXPECT_TRUE(IsRealGfxDeviceThread());
             EXPECT_FALSE(r.client->IsSerializing());
             r.client->AcquireThreadOwnership();
             // While this thread owns the device the call goes straight to it, as lastThread
             // shows, and adds nothing to the worker's count.
             r.client->SetViewport(RectInt{0, 0, 9, 9});
             EXPECT_EQ(r.real.lastThread, std::this_thread::get_id());
             r.client->ReleaseThreadOwnership();
             EXPECT_FALSE(r.client->IsSerializing());
             r.client->ReleaseThreadOwnership();
             EXPECT_TRUE(r.client->IsSerializing());
             EXPECT_FALSE(IsRealGfxDeviceThread());
             // Two acquires and two releases come to 2 commands: the outer acquire and the outer
             // release. The inner pair just changes the nesting depth.
             EXPECT_EQ(r.client->GetWorker().GetCommandsRun() - before, 2u);
         }},
        {"DeleteBuffer frees the proxy on the worker",
         [](Rig& r)
         {
             GfxBufferDesc desc;
             desc.size = 4;
             // Creation and deletion are queued back to back. Both refer to the same proxy, so it
             // has to outlive the call and is freed only when the worker has come to the deletion.
             r.client->DeleteBuffer(r.client->CreateBuffer(desc, nullptr));
             r.client->FinishCommands();
             EXPECT_EQ(r.real.deletedBuffers, 1);
             EXPECT_NE(r.real.lastThread, std::this_thread::get_id());
         }},
        {"a program made here while threaded goes through the request queue",
         [](Rig& r)
         {
             CreateGpuProgramOutput output;
             GpuProgram* p = r.client->CreateGpuProgram(kShaderGpuProgramGLES3, CoreString("x"), output);
             EXPECT_NE(p, nullptr);
             // The recording device reports a mask of 7. It is already in the caller's local
             // record here, so the call has waited for the worker's answer.
             EXPECT_EQ(output.channelMask, 7);
             EXPECT_NE(r.real.lastThread, std::this_thread::get_id());
             r.client->DestroyGpuProgram(p);
         }},
        {"the device identity is asked anew at each frame's begin",
         [](Rig& r)
         {
             // The field is changed while this thread owns the device, which keeps the worker from
             // using it at the same time.
             r.client->AcquireThreadOwnership();
             r.real.identity = 0x1234;
             r.client->ReleaseThreadOwnership();
             EXPECT_EQ(r.client->GetDeviceIdentityValue(), 0u) << "kept from when the device was attached";
             r.client->BeginFrame();
             EXPECT_EQ(r.client->GetDeviceIdentityValue(), 0x1234u);
             r.client->EndFrame();
         }},
        {"with graphics jobs a texture's deletion is a sync point",
         [](Rig& r)
         {
             r.real.graphicsJobs = true;
             ThreadedVertexDeclarationCache& cache = r.client->GetThreadedDeclarations();
             VertexChannelsLayout layout;
             // The offsets follow from the sizes: two floats fill bytes 0 to 7, two more 8 to 15,
             // and the four of the colour 16 to 31.
             layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kVertexFormatFloat, 2};
             layout.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 8, kVertexFormatFloat, 2};
             layout.channels[kShaderChannelColor] = ChannelInfo{0, 16, kVertexFormatFloat, 4};
             VertexDeclaration* made = r.client->GetVertexDeclaration(layout);
             ASSERT_NE(made, nullptr);
             // The cache must hold a pending declaration first. Otherwise the zero checked after
             // DeleteTexture would prove nothing about the deletion.
             ASSERT_GT(cache.PendingCount(), 0u);
             TextureID texture;
             texture.m_ID = 77;
             r.client->DeleteTexture(texture);
             EXPECT_EQ(cache.PendingCount(), 0u);
             r.real.graphicsJobs = false;
         }},
        {"a back buffer record without a size answers the API back buffer's",
         [](Rig& r)
         {
             EXPECT_TRUE(r.client->IsRenderingToBackBuffer());
             EXPECT_EQ(r.client->GetCurrentTargetWidth(), 0);
             r.client->AcquireThreadOwnership();
             // A back buffer record whose size is unknown. The size is then set on the API
             // device's own surface, and the client has to answer 320 by 200 from there.
             RenderSurfaceBase shell;
             shell.width = 0;
             shell.height = 0;
             r.real.SetBackBufferColorDepthSurface(&shell, nullptr);
             r.real.GetBackBufferColorSurface()->width = 320;
             r.real.GetBackBufferColorSurface()->height = 200;
             r.client->ReleaseThreadOwnership();
             EXPECT_EQ(r.client->GetCurrentTargetWidth(), 320);
             EXPECT_EQ(r.client->GetCurrentTargetHeight(), 200);
             RenderTargetSetup none;
             none.colorCount = 0;
             r.client->SetRenderTargets(none);
             EXPECT_EQ(r.client->GetCurrentTargetWidth(), 0) << "no colour surface";
             EXPECT_FALSE(r.client->IsRenderingToBackBuffer());
         }},
        {"a buffer write outside the buffer is reported and writes nothing",
         [](Rig& r)
         {
             LogCatcher log;
             // The caller sees 16 bytes; the API buffer behind holds 8.
             r.client->FinishCommands();
             // The worker reads this cap when it makes the buffer. The drains before and after
             // keep it in force for this one creation.
             r.real.bufferSizeCap = 8;
             GfxBufferDesc desc;
             desc.size = 16;
             GfxBuffer* buffer = r.client->CreateBuffer(desc, nullptr);
             r.client->FinishCommands();
             r.real.bufferSizeCap = 0;
             const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
             // The client's record says 16 bytes, so opening 4 + 8 = 12 passes there. The API
             // buffer holds 8, and the range is refused when the worker applies the write.
             std::memcpy(r.client->BeginBufferWrite(buffer, 4, 8), bytes, 8); // 4 + 8 > 8
             r.client->EndBufferWrite(buffer, 8);
             r.client->FinishCommands();
             EXPECT_TRUE(log.Has("Illegal offset/size in BeginBufferWrite()"));
             EXPECT_EQ(r.real.log.find("WriteBuffer("), std::string::npos);
             std::memcpy(r.client->BeginBufferWrite(buffer, 0, 8), bytes, 8); // within both
             r.client->EndBufferWrite(buffer, 8);
             r.client->FinishCommands();
             EXPECT_NE(r.real.log.find("WriteBuffer("), std::string::npos);
             r.client->DeleteBuffer(buffer);
         }},
        {"a readback returns the worker's bytes",
         [](Rig& r)
         {
             uint8_t rgba[4] = {};
             EXPECT_TRUE(r.client->CaptureScreenshot(3, 4, 1, 1, rgba));
             // The bytes are checked without a FinishCommands: a readback has to wait for the
             // worker by itself.
             EXPECT_EQ(rgba[0], 7);
             EXPECT_EQ(rgba[3], 10);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new threaded client for each case. Several cases depend on this, such as the one that
        // expects the first fence to be number 1.
        Rig rig(kClientThreaded);
        c.run(rig);
    }
}

TEST(ClientRules, RenderingElsewhereRefreshesTheBackBufferRecords)
{
    for (Mode mode : {kClientHere, kClientThreaded})
    {
        SCOPED_TRACE(mode == kClientHere ? "client here" : "threaded client");
        RecordingDevice real;
        RenderSurfaceBase shell;
        shell.width = 64;
        shell.height = 32;
        // The back buffer is given its size before the client is attached, which is why this test
        // does not use Rig: the client takes its first records from the device when it is
        // attached.
        real.SetBackBufferColorDepthSurface(&shell, nullptr);
        auto* client = new GfxDeviceClient(kMemGfxDevice, mode == kClientThreaded ? GfxDeviceClient::kFlagThreaded : 0,
                                           GfxDeviceClient::kDefaultRingCapacity);
        client->SetRealDevice(&real, false);
        EXPECT_EQ(client->GetCurrentTargetWidth(), 64);
        EXPECT_EQ(client->GetCurrentTargetHeight(), 32);
        // Rendering outside the engine remade the surface at another size.
        client->AcquireThreadOwnership();
        real.GetBackBufferColorSurface()->width = 128;
        real.GetBackBufferColorSurface()->height = 96;
        client->ReleaseThreadOwnership();
        EXPECT_EQ(client->GetCurrentTargetWidth(), 64) << "not seen before the client is told";
        client->RestoreStateAfterExternalRendering();
        EXPECT_EQ(client->GetCurrentTargetWidth(), 128);
        EXPECT_EQ(client->GetCurrentTargetHeight(), 96);
        // Deleted here, while the device and the surface declared above it still exist.
        delete client;
    }
}

TEST(ClientRules, CopyingStateFromAnotherClientBindsNoTargetsAndTakesItsSRGBWrite)
{
    RecordingDevice realA, realB;
    auto* a = new GfxDeviceClient(kMemGfxDevice, 0, GfxDeviceClient::kDefaultRingCapacity);
    auto* b = new GfxDeviceClient(kMemGfxDevice, 0, GfxDeviceClient::kDefaultRingCapacity);
    a->SetRealDevice(&realA, false);
    b->SetRealDevice(&realB, false);
    a->SetSRGBWrite(true);
    a->SetViewMatrix(Translation(3, 0, 0));
    // Confirms that b starts with a colour target bound, so the zero after the copy is the work of
    // CopyStateFrom.
    ASSERT_EQ(b->GetActiveRenderTargetCount(), 1);
    b->CopyStateFrom(*a);
    EXPECT_TRUE(b->GetSRGBWrite());
    EXPECT_EQ(b->GetViewMatrix().m_Data[12], 3.0f) << "the base's copy";
    EXPECT_EQ(b->GetActiveRenderTargetCount(), 0);
    EXPECT_EQ(b->GetActiveRenderColorSurface(0), nullptr);
    EXPECT_EQ(b->GetActiveRenderDepthSurface(), nullptr);
    delete b;
    delete a;
}

TEST(DeviceThreads, ThreadsAskingForTheFirstDynamicVBOAtOnceGetTheSameOne)
{
    // The shared object is made on the first request, so one device gives one chance for the
    // threads to collide. Each of the 20 rounds takes a new device.
    for (int round = 0; round < 20; ++round)
    {
        GfxDevice device;
        constexpr int kThreads = 4;
        std::atomic<int> ready{0};
        DynamicVBO* seen[kThreads] = {};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back(
                [&, t]
                {
                    ready.fetch_add(1);
                    // The threads spin until all four have arrived, so that their first requests
                    // fall as close together as possible. Started one after another, the first
                    // could finish before the last began.
                    while (ready.load() < kThreads)
                        std::this_thread::yield();
                    // Each thread writes its own element, and the array is read after all of them
                    // have been joined, so it needs no lock.
                    seen[t] = &device.GetDynamicVBO();
                });
        for (std::thread& t : threads)
            t.join();
        for (int t = 1; t < kThreads; ++t)
            EXPECT_EQ(seen[t], seen[0]) << "round " << round;
    }
}

// ---------------------------------------------------------------- the worker's life

bool ThreadNamed(const char* name)
{
    // On Linux this directory has an entry for each thread of the process, and the entry's comm
    // file holds the thread's name. The kernel stores at most 15 characters, so a longer argument
    // cannot match.
    DIR* dir = opendir("/proc/self/task");
    bool found = false;
    while (dirent* e = readdir(dir))
    {
        std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
        std::string line;
        if (std::getline(comm, line) && line == name)
            found = true;
    }
    closedir(dir);
    return found;
}

TEST(Worker, ThreadNamePriorityAndDeviceThread)
{
    {
        Rig rig(kClientThreaded);
        EXPECT_TRUE(rig.client->GetWorker().IsThreadRunning());
        // Once it has answered, the thread has named itself.
        rig.client->FinishCommands();
        // The system keeps the first 15 characters.
        EXPECT_TRUE(ThreadNamed("OrvexGfxDeviceW"));
        EXPECT_EQ(rig.client->GetWorker().GetThread().GetPriority(), 5);
        EXPECT_EQ(rig.client->GetWorker().GetThreadPriority(), 5);
        EXPECT_EQ(rig.client->GetWorker().GetThreadProcessorMask(), -1) << "every processor";
        EXPECT_EQ(rig.client->GetWorker().GetThread().GetScratchSize(), 256u * 1024u) << "not the default 64 KB";
        rig.client->FinishCommands();
        EXPECT_FALSE(IsRealGfxDeviceThread());
        EXPECT_TRUE(rig.real.IsRunningOnWorkerThread());
    }
    // The rig has left its scope, and its destructor deleted the client. The name being gone shows
    // that the worker thread ended with it.
    EXPECT_FALSE(ThreadNamed("OrvexGfxDeviceW"));
}

// A present that takes its time: the next frame begin waits for it.
class SlowPresentDevice final : public GfxThreadableDevice
{
public:
    // Counted on the worker and read on the main thread while frames are still running, hence
    // atomic.
    std::atomic<int> presented{0};
    void PresentFrame(int) override
    {
        // The delay leaves time for a begin that does not wait to come too early and be seen with
        // a present still outstanding.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        presented.fetch_add(1);
    }
};

TEST(Worker, MainThreadRunsAtMostOneFrameAhead)
{
    SlowPresentDevice real;
    GfxDeviceClient client(kMemGfxDevice, GfxDeviceClient::kFlagThreaded, GfxDeviceClient::kDefaultRingCapacity);
    client.SetRealDevice(&real, false);
    for (int frame = 1; frame <= 3; ++frame)
    {
        // The begin waits for the presents of the frame before: at frame 1 none is needed, at
        // frame 2 at least one has happened, at frame 3 at least two.
        client.BeginFrame();
        // Frame N+1 begins only once frame N was presented.
        EXPECT_GE(real.presented.load(), frame - 1);
        client.EndFrame();
        client.PresentFrame(0);
        // Two presents, one wait: the second asks for no signal.
        if (frame == 2)
            client.PresentFrame(0);
    }
    // The loop presented once, twice and once, 4 in all. This begin has to wait for the last of
    // them, so the extra present in frame 2 must not have thrown off the pairing of waits and
    // signals.
    client.BeginFrame();
    EXPECT_GE(real.presented.load(), 4);
    client.EndFrame();
}

GfxDevice* MakeRecordingDevice()
{
    return NewWithLabel(RecordingDevice, kMemGfxDevice);
}

int Api()
{
    return 3;
}

TEST(Worker, CreatedAndDestroyedThroughTheRegistry)
{
    // The hooks are global to the process, so the previous ones are kept and restored at the end,
    // along with the factory, the client switch and the threading mode.
    GfxDeviceShellHooks saved = GetGfxDeviceShellHooks();
    GfxDeviceShellHooks hooks;
    hooks.selectedRenderingAPI = Api;
    SetGfxDeviceShellHooks(hooks);
    SetGfxDeviceFactory(MakeRecordingDevice);
    SetGfxClientForAnyRenderer(true);
    SetGfxThreadingMode(1);
    ASSERT_TRUE(CreateGfxDevice());
    GfxDeviceClient* client = dynamic_cast<GfxDeviceClient*>(&GetGfxDevice());
    ASSERT_NE(client, nullptr);
    EXPECT_TRUE(client->IsThreaded());
    // The thread names itself once it runs, so the later search for its name needs a command that
    // has been answered.
    client->FinishCommands();
    EXPECT_EQ(&GetRealGfxDevice(), client->GetRealDevice());
    EXPECT_EQ(GetGfxThreadingMode(), 1);
    EXPECT_TRUE(ThreadNamed("OrvexGfxDeviceW"));
    DestroyGfxDevice();
    EXPECT_FALSE(IsGfxDeviceCreated());
    EXPECT_FALSE(ThreadNamed("OrvexGfxDeviceW"));

    // Mode 2: a client on this thread, no worker thread.
    SetGfxThreadingMode(2);
    ASSERT_TRUE(CreateGfxDevice());
    client = dynamic_cast<GfxDeviceClient*>(&GetGfxDevice());
    ASSERT_NE(client, nullptr);
    EXPECT_FALSE(client->IsThreaded());
    EXPECT_FALSE(ThreadNamed("OrvexGfxDeviceW"));
    DestroyGfxDevice();

    SetGfxClientForAnyRenderer(false);
    SetGfxDeviceFactory(nullptr);
    SetGfxThreadingMode(3);
    SetGfxDeviceShellHooks(saved);
}

TEST(Creation, ThreadingFlagsFromModeProcessorsAndTheClientMask)
{
    struct Row
    {
        // The renderer's place in the mask is its number less one. Number 0 has no place there,
        // and 23 stands for bit 22, which is clear.
        int renderer, mode, processors;
        bool interactive;
        // The sum of two bits. In these rows 2 appears when the renderer's bit is clear or the
        // mode is 0. The 4 drops out in mode 2, and in mode 3 with one processor or without
        // interactive; mode 1 keeps it even then. So renderer 11 in mode 2 gives 2, and in mode 3
        // with four processors 4 + 2 = 6.
        int flags;
    };
    // Mask 0x3AB80B: bit 15 (Metal, 16) set, bits 7 and 10 (OpenGL ES 8 and 11) clear.
    const Row rows[] = {
        {16, 3, 4, true, 4}, {16, 2, 4, true, 0},  {16, 1, 1, false, 4}, {16, 0, 4, true, 6},
        {16, 3, 1, true, 0}, {16, 3, 4, false, 0}, {11, 3, 4, true, 6},  {8, 1, 4, true, 6},
        {11, 2, 4, true, 2}, {4, 3, 4, true, 4},   {0, 3, 4, true, 6},   {23, 3, 4, true, 6},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ComputeGfxClientFlags(r.renderer, r.mode, r.processors, r.interactive), r.flags)
            << "renderer " << r.renderer << " mode " << r.mode;
}

// ---------------------------------------------------------------- the ring

TEST(Ring, SmallRingWrapsWaitsAndStreamsLargeBlocks)
{
    // A worker that takes its time over each draw: the writer fills the
    // 64 KB ring and waits for it to drain.
    class SlowDrawDevice final : public GfxThreadableDevice
    {
    public:
        // A plain int is enough: the worker counts, and the test reads after FinishCommands has
        // drained the queue.
        int draws = 0;
        std::string pixels;
        void DrawNullGeometry(int, uint32_t, uint32_t) override
        {
            ++draws;
            // A pause of 1 ms at each 64th draw makes 93 pauses over 6000 draws, enough to let the
            // writer catch up with the reader in a ring of 65536 bytes.
            if (draws % 64 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        void UploadTexture2D(TextureID, int, const uint8_t* data, size_t size, int, int, GraphicsFormat, int,
                             uint32_t) override
        {
            // Copied because the data belongs to the upload call; the test compares it after the
            // worker has gone on.
            pixels.assign(reinterpret_cast<const char*>(data), size);
        }
    };
    // Declared outside the block that holds the client, so that it outlives the client and its
    // worker.
    SlowDrawDevice real;
    {
        GfxDeviceClient client(kMemGfxDevice, GfxDeviceClient::kFlagThreaded, 64 * 1024);
        client.SetRealDevice(&real, false);
        for (int i = 0; i < 6000; ++i)
            client.DrawNullGeometry(kPrimitiveTriangles, 3, 1);
        // Above half the ring (32 KB): streamed in 4096-byte pieces.
        std::string big(40000, '\0');
        for (size_t i = 0; i < big.size(); ++i)
            big[i] = char(i * 7 + 1);
        // 100 by 100 pixels of 4 bytes are the 40000 bytes of the block. In pieces of 4096 that is
        // nine full ones and a last one of 3136, which have to be joined before the device sees
        // the image.
        client.UploadTexture2D(TextureID{70}, kTexDim2D, reinterpret_cast<const uint8_t*>(big.data()), big.size(), 100,
                               100, GetGraphicsFormat(kTexFormatRGBA32, false), 1, 0);
        client.FinishCommands();
        EXPECT_EQ(real.draws, 6000);
        EXPECT_EQ(real.pixels, big);
        // 6000 draws of 16 bytes are 96 000 bytes: past the ring's end at least once.
        EXPECT_GT(client.GetRingStream()->GetWritePosition() + 0u, 0u);
        // Time spent blocked shows that the writer really had to wait for space, the case this
        // small ring and slow device were set up for.
        EXPECT_GT(client.GetBlockedNanoseconds(), 0u);
    }
}
} // namespace

// ---------------------------------------------------------------- display lists

namespace
{
std::size_t Occurrences(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    // The search resumes one character after each match, so overlapping matches would count
    // separately.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(DisplayLists, IndirectDrawsAreQueuedAndRecordedLikeOtherDraws)
{
    // An indirect draw has no result: it is recorded into a list, and the
    // list's replays draw it again with the world matrix of the recording.
    for (int mode = kClientHere; mode <= kClientThreaded; ++mode)
    {
        SCOPED_TRACE(mode == kClientHere ? "client here" : "threaded client");
        Rig rig{Mode(mode)};
        GfxDeviceClient& c = *rig.client;
        GfxBufferDesc vd;
        vd.size = 36;
        vd.stride = 12;
        GfxBuffer* vb = c.CreateBuffer(vd, nullptr);
        GfxBufferDesc id;
        id.size = 6;
        id.target = kGfxBufferTargetIndex;
        GfxBuffer* ib = c.CreateBuffer(id, nullptr);
        const VertexStreamSource stream{vb, 12, 0};
        DrawBuffersRange range;
        range.indexCount = 3;
        range.vertexCount = 3;
        LogCatcher log;
        ASSERT_TRUE(c.BeginDisplayListRecording());
        // Set inside the recording. The matrix has to be taken into the list ahead of the draw, or
        // a replay would draw with whatever matrix is current then.
        c.SetWorldMatrix(Translation(4, 5, 6));
        c.DrawBuffersIndirect(ib, &stream, 1, range, c.GetVertexDeclaration(PositionLayout()), 7, 16);
        ThreadedDisplayList* list = nullptr;
        ASSERT_TRUE(c.EndDisplayListRecording(&list));
        ASSERT_NE(list, nullptr);
        c.CallDisplayList(list);
        // The caller gives up its hold while the replay may still be waiting in the queue, so the
        // list has to stay alive until the worker has run it.
        list->Release();
        c.FinishCommands();
        // The message after << is evaluated on failure alone, so front() is not called on an empty
        // list.
        EXPECT_TRUE(log.messages.empty()) << log.messages.front();
        // Index buffer ordinal 1, one stream, arguments 7 at offset 16.
        EXPECT_EQ(Occurrences(rig.real.log, "DrawBuffersIndirect(01000000010000000700000010000000)\n"
                                            "  stream(000000000c00000000000000)"),
                  2u)
            << rig.real.log;
        c.DeleteBuffer(vb);
        c.DeleteBuffer(ib);
    }
}

TEST(DisplayLists, ReplayedListsAndListsThatRunOnce)
{
    for (int mode = kClientHere; mode <= kClientThreaded; ++mode)
    {
        SCOPED_TRACE(mode == kClientHere ? "client here" : "threaded client");
        Rig rig{Mode(mode)};
        GfxDeviceClient& c = *rig.client;
        // A list of state and a clear: run once at its end, then twice more.
        ASSERT_TRUE(c.BeginDisplayListRecording());
        // A second begin during a recording is refused and leaves the first one going: the calls
        // that follow still end up in that list.
        EXPECT_FALSE(c.BeginDisplayListRecording());
        c.SetViewport(RectInt{4, 5, 6, 7});
        const float color[4] = {1, 0, 0, 1};
        c.Clear(kGfxClearColor, color, 1.0f, 0);
        ThreadedDisplayList* list = nullptr;
        ASSERT_TRUE(c.EndDisplayListRecording(&list));
        ASSERT_NE(list, nullptr);
        // The end of the recording ran the list once, and these two calls add two more, which
        // gives the counts of 3 below.
        c.CallDisplayList(list);
        c.CallDisplayList(list);
        list->Release();
        // Around a texture upload: run once and not returned.
        ASSERT_TRUE(c.BeginDisplayListRecording());
        const uint8_t pixels[4] = {9, 8, 7, 6};
        c.UploadTexture2D(TextureID{90}, kTexDim2D, pixels, 4, 1, 1, GetGraphicsFormat(kTexFormatRGBA32, false), 1, 0);
        c.SetWireframe(true);
        // A list with a texture upload in it is not kept for replay. Its commands run once, the
        // end answers false, and the pointer is set to null, which also clears the value left from
        // the first list.
        EXPECT_FALSE(c.EndDisplayListRecording(&list));
        EXPECT_EQ(list, nullptr);
        c.FinishCommands();
        EXPECT_EQ(Occurrences(rig.real.log, "SetViewport(04000000050000000600000007000000)"), 3u);
        EXPECT_EQ(Occurrences(rig.real.log, "Clear("), 3u);
        EXPECT_EQ(Occurrences(rig.real.log, "UploadTexture2D("), 1u);
        EXPECT_EQ(Occurrences(rig.real.log, "SetWireframe("), 1u);
        // Nothing recorded ran before the recording ended.
        EXPECT_LT(rig.real.log.find("SetViewport"), rig.real.log.find("UploadTexture2D"));
    }
}
} // namespace

namespace
{
// The settings query is a plain function without arguments, so the test passes its answer through
// this variable.
int s_Baked = -1;
int BakedAnswer()
{
    return s_Baked;
}
GfxDevice* MakeRecorder()
{
    return NewWithLabel(RecordingDevice, kMemGfxDevice);
}
int MetalApi()
{
    return 4;
}

TEST(Creation, TheBakedPlayerSettingDecidesWhetherAClientIsMade)
{
    struct Row
    {
        int baked, mode;
        bool client;
    };
    // No settings (-1) or the switch on: the mode decides; off: direct, even
    // when the threaded client was forced.
    const Row rows[] = {{-1, 1, true}, {1, 1, true}, {0, 1, false}, {0, 2, false}, {1, 0, false}};
    GfxDeviceShellHooks saved = GetGfxDeviceShellHooks();
    GfxDeviceShellHooks hooks;
    hooks.selectedRenderingAPI = MetalApi;
    SetGfxDeviceShellHooks(hooks);
    SetGfxDeviceFactory(MakeRecorder);
    SetGfxPlayerSettingsQuery(BakedAnswer);
    for (const Row& r : rows)
    {
        // Set before the device is made, because the settings are asked about during creation.
        s_Baked = r.baked;
        SetGfxThreadingMode(r.mode);
        ASSERT_TRUE(CreateGfxDevice());
        EXPECT_EQ(dynamic_cast<GfxDeviceClient*>(&GetGfxDevice()) != nullptr, r.client)
            << "baked " << r.baked << " mode " << r.mode;
        if (!r.client)
        {
            // Without a client the registry reports mode 0, also in the rows that asked for 1 or
            // 2, so the mode read back says what was made and not what was requested.
            EXPECT_EQ(GetGfxThreadingMode(), 0);
        }
        DestroyGfxDevice();
    }
    // The query, the factory, the mode and the hooks outlive the test, so they are put back for
    // the tests that follow.
    SetGfxPlayerSettingsQuery(nullptr);
    SetGfxDeviceFactory(nullptr);
    SetGfxThreadingMode(3);
    SetGfxDeviceShellHooks(saved);
}

int s_Processors = 1;
int ReportedProcessors()
{
    return s_Processors;
}

TEST(Creation, TheProcessorsThePlatformReportsDecideTheThreadedClient)
{
    // Interactive, no option: one processor keeps the client on the main
    // thread whatever the machine running the test has.
    GfxDeviceShellHooks saved = GetGfxDeviceShellHooks();
    GfxDeviceShellHooks hooks;
    hooks.selectedRenderingAPI = MetalApi;
    // This replaces the machine's own processor count, so the outcome does not depend on where the
    // test runs.
    hooks.processorCount = ReportedProcessors;
    SetGfxDeviceShellHooks(hooks);
    SetGfxDeviceFactory(MakeRecorder);
    for (int processors : {1, 2})
    {
        s_Processors = processors;
        // Set again in each round because creation replaces the 3 by the mode it decided on: 2
        // with one processor and 1 with two, as checked below.
        SetGfxThreadingMode(3);
        ASSERT_TRUE(CreateGfxDevice());
        auto* client = dynamic_cast<GfxDeviceClient*>(&GetGfxDevice());
        ASSERT_NE(client, nullptr);
        EXPECT_EQ(client->IsThreaded(), processors > 1) << processors;
        EXPECT_EQ(GetGfxThreadingMode(), processors > 1 ? 1 : 2) << processors;
        DestroyGfxDevice();
    }
    SetGfxDeviceFactory(nullptr);
    SetGfxThreadingMode(3);
    SetGfxDeviceShellHooks(saved);
}

GfxDevice* MakeNoDevice()
{
    return nullptr;
}

TEST(Creation, TheClientModeSaysHowTheDeviceIsDriven)
{
    struct Row
    {
        int threadingMode;
        // A factory that returns null stands for an API device that cannot be made.
        // CreateGfxDevice then has to return null itself and leave no client behind.
        bool apiDeviceFails;
        int clientMode;
    };
    // Direct: 0; the threaded client: 1; the client on this thread: 2; an
    // API device that cannot be made leaves no client, and the mode 0.
    const Row rows[] = {{0, false, 0}, {1, false, 1}, {2, false, 2}, {1, true, 0}, {2, true, 0}};
    GfxDeviceShellHooks saved = GetGfxDeviceShellHooks();
    GfxDeviceShellHooks hooks;
    hooks.selectedRenderingAPI = MetalApi;
    SetGfxDeviceShellHooks(hooks);
    for (const Row& r : rows)
    {
        SetGfxDeviceFactory(r.apiDeviceFails ? MakeNoDevice : MakeRecorder);
        SetGfxThreadingMode(r.threadingMode);
        // A value that no row expects, so a creation that forgets to set the mode is noticed also
        // in the rows whose answer is 0.
        SetGfxDeviceClientMode(7);
        GfxDevice* device = CreateGfxDevice();
        EXPECT_EQ(device != nullptr, !r.apiDeviceFails) << r.threadingMode;
        EXPECT_EQ(GetGfxDeviceClientMode(), r.clientMode) << r.threadingMode << " " << r.apiDeviceFails;
        if (device)
            DestroyGfxDevice();
    }
    SetGfxDeviceFactory(nullptr);
    SetGfxThreadingMode(3);
    SetGfxDeviceClientMode(0);
    SetGfxDeviceShellHooks(saved);
}
} // namespace

// One command's answer says whether it ends the loop reading its stream:
// the end of a display list and an id no command has do; a state command
// does not.
TEST(WorkerCommands, ACommandAnswersWhetherItEndsTheLoop)
{
    // With the client on this thread the test can call RunCommand itself, since no other thread is
    // reading commands or using the device.
    Rig rig(kClientHere);
    rig.client->FinishCommands();
    GfxDeviceWorker& worker = rig.client->GetWorker();
    // Wireframe on (the bool in its own 4-byte item), then the list's end.
    const uint32_t commands[] = {10112, 1, 10125};
    // The stream reads the array where it lies, and its read position counts bytes from the
    // array's start.
    ThreadedStreamBuffer stream(commands, sizeof commands);
    rig.real.log.clear();
    EXPECT_FALSE(worker.RunCommand(stream, false)) << "a state command goes on";
    EXPECT_EQ(rig.real.log, "SetWireframe(01)\n");
    EXPECT_TRUE(worker.RunCommand(stream, false)) << "the list's end ends the loop";
    // Both commands were read in full: 8 bytes for the wireframe and 4 for the end, 12 together.
    EXPECT_EQ(stream.GetReadPosition(), sizeof commands);

    // 10045 is no command: reported, and nothing after it is read.
    LogCatcher log;
    const uint32_t unknown[] = {10045, 10112, 0};
    ThreadedStreamBuffer bad(unknown, sizeof unknown);
    EXPECT_TRUE(worker.RunCommand(bad, false));
    // The last command is whatever the client's ring ran last.
    ASSERT_EQ(log.messages.size(), 1u);
    // rfind with position 0 can match at the start alone, so this checks the beginning of the
    // message and leaves the name of the last command open.
    EXPECT_EQ(log.messages[0].rfind("Gfx command not handled: 10045 (Last command: ", 0), 0u) << log.messages[0];
    // Only the 4 bytes of the id were taken. The length of an unknown command cannot be known, so
    // no place to go on reading from exists, and the wireframe command behind it is not run.
    EXPECT_EQ(bad.GetReadPosition(), 4u);
}

// A present of display -1 is the back-end's own present of every display;
// any other display goes through the interface's present with its index.
TEST(WorkerCommands, APresentOfEveryDisplayIsTheBackEndsOwn)
{
    struct Case
    {
        int32_t argument;
        const char* expected;
    };
    const Case cases[] = {
        {-1, "PresentFrameImpl()\n"},
        {0, "PresentFrame(00000000)\n"},
        {2, "PresentFrame(02000000)\n"},
    };
    Rig rig(kClientHere);
    rig.client->FinishCommands();
    GfxDeviceWorker& worker = rig.client->GetWorker();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.argument);
        // The 12-byte record: signal byte and padding, argument, count.
        const uint32_t commands[] = {GfxCmdPresentFrame, 0, uint32_t(c.argument), 1};
        ThreadedStreamBuffer stream(commands, sizeof commands);
        rig.real.log.clear();
        EXPECT_FALSE(worker.RunCommand(stream, false));
        EXPECT_EQ(rig.real.log, c.expected);
        EXPECT_EQ(stream.GetReadPosition(), sizeof commands);
    }
    // Through the threaded client, the frame renderer's present of every
    // display and the client's own present reach the back-end's present.
    Rig threaded(kClientThreaded);
    threaded.client->PresentFrame(-1);
    threaded.client->PresentFrameImpl();
    threaded.client->PresentFrame(1);
    threaded.client->FinishCommands();
    // The whole log is compared, which also fixes the order of the presents. The last line comes
    // from the drain itself, as FinishCommands reaches the device too; other tests clear the log
    // for that reason.
    EXPECT_EQ(threaded.real.log, "PresentFrameImpl()\nPresentFrameImpl()\nPresentFrame(01000000)\nFinishCommands()\n");
}

// A binding names a program and parameters for each of the six stages and
// carries the values of each stage that has a program; the stages are bound
// in order (the fragment program joining the vertex one), and the builtin
// matrix changes are left behind. A binding of no program unbinds.
TEST(WorkerCommands, ABindingNamesEveryStageAndCarriesTheValuesOfThoseWithAProgram)
{
    struct StagedProgram : GpuProgram
    {
        // Sets the stage directly, so the worker can be given programs of known stages without
        // creating them on a device.
        explicit StagedProgram(int stage) { m_Stage = stage; }
    };
    StagedProgram vertex(1), fragment(2);
    GpuProgramParameters vertexParams, fragmentParams;
    // Appends a value as its bytes in memory, the form in which the stream is read. The hex in the
    // expected logs takes these to be little-endian.
    auto word = [](std::vector<uint8_t>& out, uint32_t v)
    {
        const uint8_t* b = reinterpret_cast<const uint8_t*>(&v);
        out.insert(out.end(), b, b + 4);
    };
    auto pointer = [](std::vector<uint8_t>& out, const void* p)
    {
        const uint64_t v = uint64_t(reinterpret_cast<uintptr_t>(p));
        const uint8_t* b = reinterpret_cast<const uint8_t*>(&v);
        out.insert(out.end(), b, b + 8);
    };
    auto binding = [&](const void* const programs[6], const void* const params[6])
    {
        // The id, 4 bytes up to the record's 8-byte alignment, the record.
        std::vector<uint8_t> out;
        word(out, GfxCmdSetShaders);
        word(out, 0);
        // Six pointers to programs and then six to parameters, with null for a stage without a
        // program. After the 8 bytes of id and padding they make a record of 104 bytes in all.
        for (int i = 0; i < 6; ++i)
            pointer(out, programs[i]);
        for (int i = 0; i < 6; ++i)
            pointer(out, params[i]);
        return out;
    };
    Rig rig(kClientHere);
    rig.client->FinishCommands();
    GfxDeviceWorker& worker = rig.client->GetWorker();

    const void* programs[6] = {nullptr, &vertex, &fragment, nullptr, nullptr, nullptr};
    const void* params[6] = {nullptr, &vertexParams, &fragmentParams, nullptr, nullptr, nullptr};
    std::vector<uint8_t> both = binding(programs, params);
    // Stage 1: 4 bytes of values; stage 2: 8 bytes.
    word(both, 4);
    word(both, 0x04030201u);
    word(both, 8);
    word(both, 0x08070605u);
    word(both, 0x0c0b0a09u);
    Matrix4x4f view;
    view.MakeIdentity();
    rig.real.SetViewMatrix(view);
    // The change bits have to be set beforehand, or finding them cleared after the binding would
    // prove nothing.
    ASSERT_NE(rig.real.GetMatrixChangeBits(), 0);
    rig.real.log.clear();
    ThreadedStreamBuffer stream(both.data(), uint32_t(both.size()));
    EXPECT_FALSE(worker.RunCommand(stream, false));
    EXPECT_EQ(stream.GetReadPosition(), both.size());
    EXPECT_EQ(rig.real.log, "SetShaders(01020304)\nSetShaders(05060708090a0b0c)\n");
    EXPECT_EQ(rig.real.GetBoundParameters(0), &vertexParams);
    EXPECT_EQ(rig.real.GetBoundParameters(1), &fragmentParams) << "the fragment program joined";
    EXPECT_EQ(rig.real.GetMatrixChangeBits(), 0);

    const void* none[6] = {};
    const std::vector<uint8_t> empty = binding(none, none);
    rig.real.log.clear();
    ThreadedStreamBuffer unbind(empty.data(), uint32_t(empty.size()));
    EXPECT_FALSE(worker.RunCommand(unbind, false));
    EXPECT_EQ(unbind.GetReadPosition(), empty.size()) << "no values follow a binding of no program";
    EXPECT_EQ(rig.real.log, "SetShaders()\n");
    EXPECT_EQ(rig.real.GetBoundParameters(0), nullptr);
}

// The space of a command that ends a frame's work goes back to the writer as
// soon as it ran; a state command's waits for the next hand-back.
TEST(WorkerCommands, AFramesEndHandsItsSpaceBackAtOnce)
{
    Rig rig(kClientHere);
    rig.client->FinishCommands();
    GfxDeviceWorker& worker = rig.client->GetWorker();
    ThreadedStreamBuffer ring;
    // A ring of its own lets the test watch the space being handed back without the client's
    // traffic in it.
    ring.Create(ThreadedStreamBuffer::kModeRing, 4096);
    // Wireframe on (8 bytes), then a present of display 0 without a signal
    // (16 bytes), then wireframe off (8 bytes).
    const uint32_t commands[] = {GfxCmdSetWireframe, 1, GfxCmdPresentFrame, 0, 0, 1, GfxCmdSetWireframe, 0};
    for (uint32_t word : commands)
        ring.WriteValueType(word);
    // Makes the written words available to the reader; up to here they are just the writer's.
    ring.WriteSubmitData();
    const uint32_t start = ring.GetPublishedReadPosition();
    EXPECT_FALSE(worker.RunCommand(ring, false));
    EXPECT_EQ(ring.GetPublishedReadPosition(), start) << "a state command keeps its space";
    EXPECT_FALSE(worker.RunCommand(ring, false));
    // The 24 bytes are the wireframe command's 8 and the present's 16: the present also hands back
    // what an earlier command had left unreturned.
    EXPECT_EQ(ring.GetPublishedReadPosition(), start + 24) << "the present hands back all read so far";
    EXPECT_FALSE(worker.RunCommand(ring, false));
    // The second wireframe command has been read, but its 8 bytes stay with the reader, so the
    // published position does not move.
    EXPECT_EQ(ring.GetPublishedReadPosition(), start + 24);
    EXPECT_NE(rig.real.log.find("PresentFrame(00000000)"), std::string::npos);
}

// A nested stream's commands run where the command stands, up to the one
// that ends the loop over it; a command without a stream does nothing.
TEST(WorkerCommands, ANestedStreamRunsToItsEnd)
{
    Rig rig(kClientHere);
    rig.client->FinishCommands();
    GfxDeviceWorker& worker = rig.client->GetWorker();
    // Wireframe on, the list's end, then wireframe off (never reached).
    const uint32_t inner[] = {GfxCmdSetWireframe, 1, GfxCmdEndDisplayList, GfxCmdSetWireframe, 0};
    ThreadedStreamBuffer nested(inner, sizeof inner);
    // Each command: the id, 4 bytes up to the pointer's 8-byte alignment, the pointer.
    struct Outer
    {
        uint32_t id;
        uint32_t pad;
        ThreadedStreamBuffer* stream;
    };
    const Outer outer[] = {{GfxCmdRunNestedStream, 0, &nested}, {GfxCmdRunNestedStream, 0, nullptr}};
    ThreadedStreamBuffer stream(outer, sizeof outer);
    rig.real.log.clear();
    // The inner end stops the loop over the nested stream alone. The outer command still answers
    // false, so the reader of the outer stream goes on.
    EXPECT_FALSE(worker.RunCommand(stream, false));
    EXPECT_EQ(rig.real.log, "SetWireframe(01)\n");
    EXPECT_EQ(nested.GetReadPosition(), 12u) << "read up to the list's end";
    EXPECT_EQ(stream.GetReadPosition(), 16u);
    // A null stream is skipped, but its 16 bytes are still read, which keeps the outer stream in
    // step for whatever would follow.
    EXPECT_FALSE(worker.RunCommand(stream, false));
    EXPECT_EQ(rig.real.log, "SetWireframe(01)\n");
    EXPECT_EQ(stream.GetReadPosition(), sizeof outer);
}

// A surface the API device could not make is marked failed in its record;
// one it made keeps its flags.
TEST(WorkerCommands, ASurfaceThatCouldNotBeMadeIsMarkedFailed)
{
    Rig rig(kClientHere);
    rig.client->FinishCommands();
    GfxDeviceWorker& worker = rig.client->GetWorker();
    for (const bool fails : {false, true})
    {
        SCOPED_TRACE(fails);
        RenderSurfaceBase surface;
        surface.width = surface.height = 4;
        // A flag set beforehand shows that a failure is added to the flags and does not replace
        // them.
        surface.flags = kSurfaceCreateMipmap;
        // The id, the surface (8-byte aligned), the creation flags, no result address.
        struct Command
        {
            // The members mirror the stream's layout, so the explicit padding matters: the worker
            // looks for the pointers at 8-byte boundaries. The result address is null, so the
            // outcome shows in the surface's flags alone.
            uint32_t id;
            uint32_t pad;
            RenderSurfaceBase* surface;
            uint32_t flags;
            uint32_t pad2;
            bool* result;
        };
        const Command command{GfxCmdCreateColorSurfacePlatform, 0, &surface, 0, 0, nullptr};
        ThreadedStreamBuffer stream(&command, sizeof command);
        rig.real.failSurfaces = fails;
        EXPECT_FALSE(worker.RunCommand(stream, false));
        EXPECT_EQ(stream.GetReadPosition(), sizeof command);
        EXPECT_EQ(surface.flags,
                  fails ? kSurfaceCreateMipmap | kSurfaceCreateNeverUsed : uint32_t(kSurfaceCreateMipmap));
    }
}

TEST(WorkerCommands, ProgramRequestsCarryCopiesOfTheirBytes)
{
    Rig rig(kClientThreaded);
    // Four requests alternate between two texts, so equal sources come up twice and still have to
    // give separate programs.
    constexpr int kRequests = 4;
    // Each caller's bytes live in its own string; the worker must see copies.
    const char* callerBytes[kRequests] = {};
    GpuProgram* made[kRequests] = {};
    int masks[kRequests] = {};
    for (int i = 0; i < kRequests; ++i)
    {
        const CoreString source(i % 2 ? "odd program" : "even program");
        // The string is gone at the end of this round of the loop. The pointer is kept just to
        // compare addresses later and is not read through.
        callerBytes[i] = source.c_str();
        CreateGpuProgramOutput output;
        made[i] = rig.client->CreateGpuProgram(kShaderGpuProgramGLES3, source, output);
        masks[i] = output.channelMask;
    }
    rig.client->FinishCommands();
    ASSERT_EQ(rig.real.programSources.size(), size_t(kRequests));
    for (int i = 0; i < kRequests; ++i)
    {
        EXPECT_NE(made[i], nullptr) << i;
        EXPECT_EQ(masks[i], 7) << "the output record reaches the device: " << i;
        for (int j = 0; j < i; ++j)
            EXPECT_NE(made[i], made[j]) << "every request gets its own program";
        for (const char* seen : rig.real.programSources)
            EXPECT_NE(seen, callerBytes[i]) << "the device read the caller's own bytes";
    }
    // The device logs the text as hex. Requests 1 and 3 carry "odd program" and requests 0 and 2
    // "even program", so each text appears twice.
    EXPECT_EQ(Occurrences(rig.real.log, "CreateGpuProgram(" + std::string("6f64642070726f6772616d") + ")"), 2u);
    EXPECT_EQ(Occurrences(rig.real.log, "CreateGpuProgram(" + std::string("6576656e2070726f6772616d") + ")"), 2u);
    // A drain that finds the queue empty makes nothing.
    const uint32_t drain[] = {10185, 10125};
    ThreadedStreamBuffer stream(drain, sizeof drain);
    GfxDeviceWorker& worker = rig.client->GetWorker();
    // The worker object is about to be run from this thread, so ownership is taken first and given
    // back after the command.
    rig.client->AcquireThreadOwnership();
    EXPECT_FALSE(worker.RunCommand(stream, false));
    rig.client->ReleaseThreadOwnership();
    EXPECT_EQ(rig.real.programSources.size(), size_t(kRequests));
    for (GpuProgram* p : made)
        rig.client->DestroyGpuProgram(p);
}

TEST(WorkerCommands, TextureUploadsFreeTheTemporaryDataAndBufferWritesKeepIt)
{
    // Blocks above half of a 64 KB ring are streamed into the worker's
    // temporary data.
    struct Case
    {
        const char* name;
        std::function<void(GfxDeviceClient&, const uint8_t*, size_t)> run;
        // Whether the worker's temporary data is gone once the call has been carried out; if not,
        // it stays at the size of the largest block for the next one.
        bool freed;
    };
    const Case cases[] = {
        {"a 2D texture upload",
         [](GfxDeviceClient& c, const uint8_t* bytes, size_t size)
         { c.UploadTexture2D(TextureID{71}, kTexDim2D, bytes, size, 100, 100, kTexFormatRGBA32, 1, 0); },
         true},
        {"a sparse tile",
         [](GfxDeviceClient& c, const uint8_t* bytes, size_t size)
         { c.UploadSparseTextureTile(TextureID{72}, 0, 0, 0, bytes, 400, size); },
         true},
        {"a buffer made with data",
         [](GfxDeviceClient& c, const uint8_t* bytes, size_t size)
         {
             GfxBufferDesc desc;
             desc.size = uint32_t(size);
             c.DeleteBuffer(c.CreateBuffer(desc, bytes));
         },
         false},
    };
    // More than 32768 bytes, half of the 64 KB ring, so the block takes the streamed path. It also
    // fits 100 rows of 400 bytes, as the image and the tile describe it.
    const std::vector<uint8_t> bytes(40000, 9);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig rig(kClientThreaded, 64 * 1024);
        c.run(*rig.client, bytes.data(), bytes.size());
        rig.client->FinishCommands();
        const size_t capacity = rig.client->GetWorker().GetTemporaryDataCapacity();
        if (c.freed)
            EXPECT_EQ(capacity, 0u);
        else
            EXPECT_GE(capacity, bytes.size());
    }
}

// A buffer's data given by pointer reaches the API device at the caller's
// own address, also a block too large for half the ring, which is otherwise
// streamed through the worker's temporary data; without the flag the device
// reads a copy. Either way the flags reach the device.
TEST(WorkerCommands, BufferDataGivenByPointerIsReadWhereTheCallerKeepsIt)
{
    struct Case
    {
        const char* name;
        bool update;
        uint32_t flags;
    };
    const Case cases[] = {
        {"a creation by pointer", false, kGfxBufferDataByPointer},
        {"a creation copied", false, 0},
        {"an update by pointer", true, kGfxBufferDataByPointer},
        {"an update copied", true, 0},
    };
    // 40000 bytes: more than half of a 64 KB ring.
    std::vector<uint8_t> bytes(40000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig rig(kClientThreaded, 64 * 1024);
        GfxBufferDesc desc;
        desc.size = uint32_t(bytes.size());
        // For an update the buffer is made without data and with flags 0, so the flags and the
        // address recorded last can come from the update alone.
        GfxBuffer* buffer = rig.client->CreateBuffer(desc, c.update ? nullptr : bytes.data(), c.update ? 0 : c.flags);
        if (c.update)
            rig.client->UpdateBuffer(buffer, bytes.data(), c.flags);
        rig.client->FinishCommands();
        const bool byPointer = c.flags != 0;
        EXPECT_EQ(rig.real.lastBufferFlags, c.flags);
        // Addresses are compared, not contents: by pointer the device must read the caller's own
        // memory, otherwise a copy at another place.
        EXPECT_EQ(rig.real.lastBufferData == bytes.data(), byPointer);
        // The copied form streamed the block into the temporary data.
        EXPECT_EQ(rig.client->GetWorker().GetTemporaryDataCapacity() == 0, byPointer);
        // Element 39999 is 39999 * 7 mod 256 = 279993 mod 256 = 185.
        const std::string last = "b9)\n";
        // The closing bracket and line break tie the byte to the end of the logged data, so a
        // block cut short would not match.
        EXPECT_NE(rig.real.log.find(last), std::string::npos);
        rig.client->DeleteBuffer(buffer);
    }
}

// A sheet's values applied to the bound programs travel as the sheet's own
// command: the API device is handed a sheet with the same image, also one
// larger than half the ring; an empty sheet sends nothing.
TEST(WorkerCommands, AppliedSheetsReachTheDeviceAsSheets)
{
    struct Case
    {
        const char* name;
        int floats;
    };
    // A float entry takes 4 value bytes and 8 of name and descriptor: 3000
    // of them make an image of 36032 bytes, more than half of a 64 KB ring.
    const Case cases[] = {{"one value", 1}, {"a sheet larger than half the ring", 3000}, {"an empty sheet", 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ShaderPropertySheet sheet;
        for (int i = 0; i < c.floats; ++i)
            sheet.SetFloat(FastPropertyName(("_Value" + std::to_string(i)).c_str()), float(i) + 0.5f);
        // The flat image is the sheet's contents as bytes. Comparing images checks names, layout
        // and values together.
        std::vector<uint8_t> image(sheet.GetFlatSize());
        sheet.WriteFlat(image.data());
        Rig rig(kClientThreaded, 64 * 1024);
        rig.client->ApplyShaderProperties(sheet);
        rig.client->FinishCommands();
        std::string expected;
        if (c.floats)
        {
            // This second device serves only to turn the image into log text, so the expected line
            // has the same format as the real one.
            RecordingDevice hex;
            hex.Note("ApplyShaderProperties", image.data(), image.size());
            expected = hex.log;
        }
        // For the empty sheet the expected text is just the drain's own line, which shows that
        // nothing was sent for it.
        EXPECT_EQ(rig.real.log, expected + "FinishCommands()\n");
        // The large image came in pieces through the temporary data.
        EXPECT_EQ(rig.client->GetWorker().GetTemporaryDataCapacity() >= image.size(), c.floats == 3000);
    }
}

TEST(WorkerCommands, FencesSkipZeroAndTheStatisticsTimerLeavesOutTheWorkersSleep)
{
    Rig rig(kClientHere);
    rig.client->FinishCommands();
    GfxDeviceWorker& worker = rig.client->GetWorker();
    // After 2^32 - 1 fences the count goes on at 1, never naming 0.
    const uint32_t fences[] = {GfxCmdInsertCPUFence, GfxCmdInsertCPUFence, GfxCmdEndDisplayList};
    ThreadedStreamBuffer fenceStream(fences, sizeof fences);
    // Two below the wrap: the first fence brings the counter to 0xFFFFFFFF and the second to 1,
    // passing over 0.
    worker.SetFenceCounterForTests(0xFFFFFFFEu);
    EXPECT_FALSE(worker.RunCommand(fenceStream, false));
    EXPECT_EQ(worker.GetFenceCounter(), 0xFFFFFFFFu);
    EXPECT_FALSE(worker.RunCommand(fenceStream, false));
    EXPECT_EQ(worker.GetFenceCounter(), 1u);
    EXPECT_TRUE(worker.RunCommand(fenceStream, false));

    // 20 ms asleep inside a timed stretch: the frame time is what is left.
    const uint32_t timer[] = {GfxCmdBeginStatsTimer, GfxCmdEndStatsTimer};
    ThreadedStreamBuffer timerStream(timer, sizeof timer);
    const auto start = std::chrono::steady_clock::now();
    // The difference to this value is taken below, so earlier contributions to the frame time do
    // not matter.
    const float before = rig.real.GetFrameStats().frameTime;
    worker.RunCommand(timerStream, false);
    // Marks the start of a wait for commands, and the call with false its end. The worker leaves
    // the time between them out of the stretch being timed.
    worker.NoteReaderWait(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    worker.NoteReaderWait(false);
    worker.RunCommand(timerStream, false);
    const double whole = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const float busy = rig.real.GetFrameStats().frameTime - before;
    // The small negative bound allows for rounding in the subtraction of two floats.
    EXPECT_GE(busy, -0.001f);
    // The whole time includes at least 20 ms of sleep, which must not appear in the busy time. The
    // bound of 19.5 ms leaves half a millisecond for the difference between the clocks' readings.
    EXPECT_LE(double(busy), whole - 0.0195) << "the 20 ms asleep count as busy time";
}
