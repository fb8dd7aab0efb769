// The interface's base answers, state save and restore, and the OpenGL ES
// device's draws without vertex streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "tests/support/LogCapture.h"

#include <string>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/log/Console.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/time/CommandLine.h"
#include "tests/Runtime/GfxDevice/GfxDeviceTestSupport.h"

namespace
{
// Channel bits: 0 position, 1 normal, 2 colour, 3-6 texture coordinates 0-3,
// 7 tangent. Only the run from colour to the last coordinate is filled.
TEST(GfxDeviceInterface, ChannelMaskGapsAreFilledBetweenColourAndTheCoordinates)
{
    // Bit by bit, 0xC9 is 1100 1001: bits 0, 3, 6 and 7. The lowest and highest bits set within 2
    // to 6 are 3 and 6, so 4 and 5 (0x30) are added, giving 0xF9. Bits 0, 1 and 7 lie outside that
    // run and neither start nor stretch it.
    const struct
    {
        uint32_t mask, filled;
    } cases[] = {
        {0x00, 0x00}, // nothing
        {0x01, 0x01}, // position alone
        {0x06, 0x06}, // normal and colour: no gap
        {0x14, 0x1C}, // colour and coordinate 1: coordinate 0 added
        {0xC9, 0xF9}, // position, coordinates 0 and 3, tangent: 1 and 2 added
        {0x20, 0x20}, // coordinate 2 alone
        {0x44, 0x7C}, // colour to coordinate 3: all between
    };
    // The mask is printed in hexadecimal so that a failure can be matched to its row in the table.
    for (const auto& c : cases)
        EXPECT_EQ(FillChannelMaskGaps(c.mask), c.filled) << std::hex << c.mask;
}

TEST(GfxDeviceInterface, BaseAnswersOfHintsAndQueries)
{
    // The capabilities are global, not part of the device. They are reset here and again at the
    // end because SetActiveTier below changes them, and a later test would otherwise see tier 2.
    ResetGfxCaps();
    GfxDevice device;
    // The expected value holds 1 in each 32-bit half, that is 0x100000001.
    EXPECT_EQ(device.CreateSparseTexture(GfxDevice::CreateTextureID(), 256, 256, kTexFormatRGBA32, 1),
              1ull | (1ull << 32));
    EXPECT_EQ(device.GetDefaultRenderTextureFormat(), 0);
    EXPECT_EQ(device.GetDefaultHDRRenderTextureFormat(), 2);
    EXPECT_EQ(device.InsertCPUFence(), 0u);
    EXPECT_EQ(device.GetNextCPUFence(), 0u);
    EXPECT_EQ(device.GetMinItemsPerRenderJob(), 128);
    // One render job per job worker, at least one.
    EXPECT_EQ(device.GetRenderJobCount(1000), std::max(1, JobQueueWorkerCount()));
    EXPECT_EQ(device.GetNativeDevicePointer(), nullptr);
    EXPECT_EQ(device.GetDeviceIdentityValue(), 0u);
    device.SetActiveTier(2);
    // The tier is read back from the global capabilities, since that is where the device stores
    // it.
    EXPECT_EQ(GetGfxCaps().activeTier, 2);
    device.SetWireframe(true);
    EXPECT_TRUE(device.GetWireframe());
    RenderSurfaceBase* record = nullptr;
    int apiSurface = 0;
    // The base makes no record of its own: it hands back the API surface pointer itself as the
    // record. Freeing that record may therefore only clear the caller's pointer, as the memory
    // behind it is an int on this stack.
    device.AttachExternalSurface(reinterpret_cast<void**>(&record), &apiSurface, 0);
    EXPECT_EQ(static_cast<void*>(record), &apiSurface);
    device.FreeExternalSurfaceRecord(record);
    EXPECT_EQ(record, nullptr);

    // The device projection moves depth to 0..1: for identity, row 2 becomes (0, 0, 0.5, 0.5).
    device.SetProjectionMatrix(Matrix4x4f::identity);
    // Row 2 becomes half the sum of rows 2 and 3: (0, 0, 1, 0) and (0, 0, 0, 1) give (0, 0, 0.5,
    // 0.5). A depth of -1 then lands on 0 and a depth of 1 on 1.
    const Matrix4x4f adjusted = device.GetDeviceProjectionMatrix();
    EXPECT_EQ(adjusted.Get(2, 2), 0.5f);
    EXPECT_EQ(adjusted.Get(2, 3), 0.5f);
    EXPECT_EQ(adjusted.Get(1, 1), 1.0f);
    device.SetInvertProjectionMatrix(true);
    // Inversion negates the y row of the device projection, so the 1 read just above turns into -1
    // without the projection being set again.
    EXPECT_EQ(device.GetDeviceProjectionMatrix().Get(1, 1), -1.0f);
    ResetGfxCaps();
}

// A device that keeps the immediate-mode batches it is asked to draw (as x
// positions) and answers whether a pass is applied.
class ImmediateBatchDevice final : public GfxDevice
{
public:
    // While this is false no shader stage is active, which the batch test expects to end in a
    // logged message and no draw.
    bool passApplied = true;
    // The three vectors grow together, one entry per DrawImmediate call, so the same index in each
    // describes the same batch.
    std::vector<std::vector<float>> batches;
    std::vector<int> topologies;
    // The first vertex's colour and first texture coordinate of each batch.
    std::vector<std::array<float, 5>> firstVertex;
    // Stages 1 and 2 answer as active together, as they would with a pass applied; other stages
    // are inactive in either case.
    bool IsShaderStageActive(int stage) const override { return passApplied && (stage == 1 || stage == 2); }

protected:
    // Everything a test looks at is copied during the call, so nothing here relies on the vertex
    // memory afterwards. Vertex 0 is read for its colour, so a batch must hold at least one
    // vertex.
    void DrawImmediate(int primitiveType, const float* vertices, uint32_t vertexCount, uint32_t channelMask) override
    {
        // Each vertex is 22 floats: position first.
        std::vector<float> xs;
        // The tests give each vertex its own number as x, so the x values alone tell which
        // vertices a batch holds. Vertex 2, for example, has its x at float 44.
        for (uint32_t i = 0; i < vertexCount; ++i)
            xs.push_back(vertices[size_t(i) * 22]);
        batches.push_back(xs);
        // The stride of 22 is 3 + 3 + 4 + 4 * 3 floats. The colour is therefore at floats 6 to 9
        // and the x of the first coordinate at float 10.
        topologies.push_back(primitiveType);
        // Layout: position 3, normal 3, colour 4, then four coordinates of 3.
        firstVertex.push_back({vertices[6], vertices[7], vertices[8], vertices[9], vertices[10]});
    }
};

// A device standing for one renderer id.
class RendererDevice final : public GfxDevice
{
public:
    explicit RendererDevice(int renderer) { m_Renderer = renderer; }
};

// GetGpuProgramSupport takes just a type and answers for the current real device, so each case
// installs a device with its renderer id before asking.
TEST(GfxDeviceInterface, ProgramTypesTheCurrentDeviceCanUse)
{
    ResetGfxCaps();
    GraphicsCapsGLES& gles = GetGfxCaps().gles;
    // The count says how many entries of the list hold a type. With 4 and 3 listed, renderer 11
    // takes those two and refuses 2 and 5.
    gles.supportedProgramTypeCount = 2;
    gles.supportedProgramTypes[0] = 4;
    gles.supportedProgramTypes[1] = 3;
    struct Case
    {
        int renderer;
        int type;
        int support; // 0 usable, 1 not
    };
    // Renderer 16 refuses type 4 although the list above holds it: it takes 23 and 24 whatever the
    // list says. Types 0 and 26 answer 0 here too, so this query does not filter out unknown
    // types; that happens when a program is created, as the next tests show.
    const Case cases[] = {
        {4, 1, 0},   {4, 5, 0},   {4, 23, 0},  {4, 9, 0}, // the null device takes everything
        {16, 1, 1},  {16, 23, 0}, {16, 24, 0}, {16, 4, 1}, {16, 9, 1}, {16, 22, 1}, {16, 25, 1}, {16, 0, 0},
        {16, 26, 0}, {11, 4, 0},  {11, 3, 0},  {11, 2, 1}, {11, 5, 1}, {11, 23, 1}, {8, 3, 0},   {17, 2, 1},
    };
    for (const Case& c : cases)
    {
        RendererDevice device(c.renderer);
        // The global takes a plain pointer to a device on this stack.
        SetRealGfxDevice(&device);
        EXPECT_EQ(GetGpuProgramSupport(c.type), c.support) << "renderer " << c.renderer << " type " << c.type;
        // Cleared before the device goes out of scope at the end of the loop body, so the global
        // is not left pointing at a dead object. The check above is an EXPECT, so a failing case
        // still reaches this line.
        SetRealGfxDevice(nullptr);
    }
    ResetGfxCaps();
}

TEST(GfxDeviceInterface, OnlyTypesNoDeviceKnowsAreReportedWhenCreated)
{
    // The whole message is looked for here; the next creation test looks for its first sentence
    // alone.
    const char* kText = "GpuProgram creation error: shader program type is unrecognised. You might have a precompiled "
                        "shader asset from an old Orvex version.";
    struct Case
    {
        int type;
        bool reported;
    };
    // The reported types lie outside 1 to 25. The types inside that range are refused by this
    // device in silence: the program is null, but nothing is logged.
    const Case cases[] = {{0, true},   {26, true},  {-3, true}, {1, false}, {9, false},
                          {22, false}, {25, false}, {4, false}, {23, false}};
    for (const Case& c : cases)
    {
        RendererDevice device(16);
        // A new capture for each case, so a message from one type cannot count for the next.
        LogCapture log;
        CreateGpuProgramOutput output;
        // The result is null in every case, since RendererDevice overrides nothing that makes
        // programs. Only the log tells an unknown type from one this device cannot use.
        EXPECT_EQ(device.CreateGpuProgram(c.type, CoreString("x"), output), nullptr) << c.type;
        const bool reported = log.Take().find(kText) != std::string::npos;
        EXPECT_EQ(reported, c.reported) << c.type;
    }
}

// A device whose back-end makes a plain program for every type it is asked for.
class ProgramMakingDevice final : public GfxDevice
{
public:
    explicit ProgramMakingDevice(int renderer) { m_Renderer = renderer; }
    // Notes the type before making the program, so a test can tell a request that got this far
    // from one refused earlier. The caller owns the returned program and deletes it.
    GpuProgram* CreateApiGpuProgram(int programType, const CoreString&, CreateGpuProgramOutput&) override
    {
        asked.push_back(programType);
        return new GpuProgram();
    }
    std::vector<int> asked;
};

TEST(GfxDeviceInterface, TheProgramTypePicksWhichDeviceMakesAProgram)
{
    ResetGfxCaps();
    GraphicsCapsGLES& gles = GetGfxCaps().gles;
    gles.supportedProgramTypeCount = 2;
    gles.supportedProgramTypes[0] = 4;
    gles.supportedProgramTypes[1] = 3;
    const char* kText = "GpuProgram creation error: shader program type is unrecognised.";
    // A case ends in one of three ways: made, refused silently because the renderer cannot use a
    // known type, or refused with a message because the type is unknown (0 and 26). No case is
    // both made and reported.
    struct Case
    {
        int renderer, type;
        bool made, reported;
    } cases[] = {
        {11, 4, true, false},   {11, 3, true, false},  {17, 3, true, false},  {11, 2, false, false},
        {11, 5, false, false},  {16, 4, false, false}, {16, 23, true, false}, {16, 24, true, false},
        {11, 23, false, false}, {16, 1, false, false}, {11, 9, false, false}, {16, 22, false, false},
        {16, 25, false, false}, {16, 0, false, true},  {11, 26, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "renderer " << c.renderer << " type " << c.type);
        ProgramMakingDevice device(c.renderer);
        LogCapture log;
        CreateGpuProgramOutput output;
        // Entry 1 of group A and entry 3 of group B are given values that can be told from the
        // unset -1. Below they are read back as slots (0, 1) and (1, 3); slot (0, 0) was left
        // alone and must still be -1.
        output.bindingGroupA[1] = 7;
        output.bindingGroupB[3] = 9;
        GpuProgram* program = device.CreateGpuProgram(c.type, CoreString("x"), output);
        EXPECT_EQ(program != nullptr, c.made);
        // Compares the whole list: a usable type reaches the back-end exactly once, and a refused
        // one must not reach it at all.
        EXPECT_EQ(device.asked, c.made ? std::vector<int>{c.type} : std::vector<int>{});
        EXPECT_EQ(log.Take().find(kText) != std::string::npos, c.reported);
        // Only Metal programs take the sub-program's binding groups here.
        if (program)
        {
            // Types 23 and 24 are the Metal ones. For the other types the groups in the output are
            // ignored and the slots keep -1.
            const bool metal = c.type == 23 || c.type == 24;
            EXPECT_EQ(program->GetBindingSlot(0, 1), metal ? 7 : -1);
            EXPECT_EQ(program->GetBindingSlot(1, 3), metal ? 9 : -1);
            EXPECT_EQ(program->GetBindingSlot(0, 0), -1);
        }
        // In the refused cases the pointer is null, and deleting null does nothing.
        delete program;
    }
    ResetGfxCaps();
}

// Shows a test two events it could not see otherwise: how often a dynamic VBO is made, and when
// the device itself is destroyed. The flag is borrowed, may be null, and must outlive the device
// because the destructor writes to it.
class LifetimeDevice final : public GfxDevice
{
public:
    explicit LifetimeDevice(bool* destroyed = nullptr) : m_Destroyed(destroyed) {}
    ~LifetimeDevice() override
    {
        if (m_Destroyed)
            *m_Destroyed = true;
    }
    int vbosMade = 0;

protected:
    DynamicVBO* CreateDynamicVBO() override
    {
        ++vbosMade;
        // Passes on to the base after counting, so GetDynamicVBO gets a real object to keep and
        // later delete.
        return GfxDevice::CreateDynamicVBO();
    }

private:
    bool* m_Destroyed;
};

// Counts the bindings the device front-end hands its back-end.
class BindingCountDevice final : public GfxDevice
{
public:
    int bindings = 0;
    // Counts and does nothing else; the base is not called, so no program or parameter data is
    // touched.
    void SetShadersThreadable(GpuProgram*, const GpuProgramParameters*, const uint8_t*, size_t) override { ++bindings; }
};

// A sheet applied to the bound program reaches it; an empty sheet sets
// nothing and reaches no program.
TEST(GfxDeviceInterface, AnEmptySheetAppliesNothing)
{
    InitFastPropertyNames();
    BindingCountDevice device;
    GpuProgram program;
    GpuProgramParameters params;
    params.AddVectorParam("_Tint", 0, 0, GpuProgramParameters::kValueFloat, 4, -1);
    // The size is worked out after the last parameter is added, so that it covers _Tint.
    params.CalculateBufferSize();
    device.SetShaders(&program, &params, nullptr);
    // Binding the program counts once by itself. The two sheets are measured against this 1: the
    // empty one leaves it, the tinted one raises it to 2.
    ASSERT_EQ(device.bindings, 1);
    ShaderPropertySheet empty, tinted;
    device.ApplyShaderProperties(empty);
    EXPECT_EQ(device.bindings, 1) << "an empty sheet";
    const float tint[4] = {1, 0, 0, 1};
    // The sheet uses the name of the parameter the bound program declares, so it has a value for
    // that program to take.
    tinted.SetVector(FastPropertyName("_Tint"), tint);
    device.ApplyShaderProperties(tinted);
    EXPECT_EQ(device.bindings, 2);
}

// The VBO is made on first use and then kept, so two calls make one. Destroying it only forgets
// it; the count moves to 2 at the next GetDynamicVBO, not at the destroy.
TEST(GfxDeviceInterface, ADestroyedDynamicVBOIsMadeAgainOnItsNextUse)
{
    LifetimeDevice device;
    device.GetDynamicVBO();
    device.GetDynamicVBO();
    EXPECT_EQ(device.vbosMade, 1);
    device.DestroyDynamicVBO();
    device.DestroyDynamicVBO(); // nothing left to delete
    EXPECT_EQ(device.vbosMade, 1);
    device.GetDynamicVBO();
    EXPECT_EQ(device.vbosMade, 2);
}

TEST(GfxDeviceInterface, DestroyingTheRealDeviceFreesItAndForgetsIt)
{
    // The test needs the global slot to itself. A device left there by an earlier test would be
    // replaced below without being freed.
    ASSERT_FALSE(IsGfxDeviceCreated());
    bool destroyed = false;
    // The device is allocated under a memory label because DestroyRealGfxDevice frees it:
    // ownership passes to the global here. The stack devices of the tests above are taken out with
    // SetRealGfxDevice(nullptr) instead.
    SetRealGfxDevice(NewWithLabel(LifetimeDevice, kMemGfxDevice, &destroyed));
    ASSERT_NE(GetRealGfxDevicePtr(), nullptr);
    DestroyRealGfxDevice();
    // The flag is set by the destructor, so it shows that the device was really destroyed and not
    // just dropped from the global.
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(GetRealGfxDevicePtr(), nullptr);
    DestroyRealGfxDevice(); // none: nothing happens
    EXPECT_EQ(GetRealGfxDevicePtr(), nullptr);
}

// A batch holds at most 768 vertices, a multiple of 2, 3 and 4, so a full batch of lines,
// triangles or quads ends on a whole primitive. A strip has no such border: its next batch must
// repeat two vertices or the triangles across the cut are lost.
TEST(GfxDeviceInterface, ImmediateGeometryIsDrawnInBatchesOfItsPass)
{
    struct Case
    {
        const char* what;
        int topology;
        int vertices;
        bool passApplied;
        // Per batch drawn: its vertex count and its first and last vertex numbers.
        std::vector<std::array<int, 3>> batches;
        bool reportsMissingPass;
    };
    // For 769 strip vertices the first batch is 0 to 767. The second repeats 766 and 767 and adds
    // 768, which is 3 vertices. For 772 quad vertices the second batch is simply 768 to 771.
    const Case cases[] = {
        {"a strip past one batch goes on from its last two vertices",
         kPrimitiveTriangleStrip,
         769,
         true,
         {{768, 0, 767}, {3, 766, 768}},
         false},
        {"quads past one batch restart", kPrimitiveQuads, 772, true, {{768, 0, 767}, {4, 768, 771}}, false},
        {"one batch", kPrimitiveLines, 10, true, {{10, 0, 9}}, false},
        {"a strip of two vertices has no triangle", kPrimitiveTriangleStrip, 2, true, {}, false},
        {"without an applied pass nothing is drawn", kPrimitiveTriangles, 6, false, {}, true},
    };
    for (const Case& c : cases)
    {
        ImmediateBatchDevice device;
        device.passApplied = c.passApplied;
        LogCapture log;
        device.ImmediateBegin(c.topology);
        // The x of each vertex is its number, which a float holds exactly at this size.
        for (int i = 0; i < c.vertices; ++i)
            device.ImmediateVertex(float(i), 0, 0);
        device.ImmediateEnd();
        // Stops the test on a wrong number of batches, because the loop below indexes both lists
        // with the same counter.
        ASSERT_EQ(device.batches.size(), c.batches.size()) << c.what;
        for (size_t b = 0; b < c.batches.size(); ++b)
        {
            const std::vector<float>& xs = device.batches[b];
            ASSERT_EQ(int(xs.size()), c.batches[b][0]) << c.what << " batch " << b;
            EXPECT_EQ(int(xs.front()), c.batches[b][1]) << c.what << " batch " << b;
            EXPECT_EQ(int(xs.back()), c.batches[b][2]) << c.what << " batch " << b;
            EXPECT_EQ(device.topologies[b], c.topology) << c.what;
        }
        // Counts exact messages instead of searching for the text, so a message repeated for each
        // vertex or batch would fail too. The strip that is too short to draw must give none.
        const size_t reports = size_t(std::count(log.messages.begin(), log.messages.end(),
                                                 std::string("GL.End requires material.SetPass before!")));
        EXPECT_EQ(reports, c.reportsMissingPass ? 1u : 0u) << c.what;
    }
}

// Colour and coordinates are current values that each later vertex takes over. They last until the
// batch ends, and the begin after that puts them back to white and zero.
TEST(GfxDeviceInterface, EachImmediateBatchStartsFromAWhiteVertex)
{
    ImmediateBatchDevice device;
    device.ImmediateBegin(kPrimitiveTriangles);
    device.ImmediateColor(1, 0, 0, 1);
    device.ImmediateTexCoordAll(0.5f, 0.5f, 0);
    // A second begin inside the batch changes nothing.
    device.ImmediateBegin(kPrimitiveLines);
    for (int i = 0; i < 3; ++i)
        device.ImmediateVertex(float(i), 0, 0);
    device.ImmediateEnd();
    device.ImmediateBegin(kPrimitiveTriangles);
    for (int i = 0; i < 3; ++i)
        device.ImmediateVertex(float(i), 0, 0);
    device.ImmediateEnd();
    // Stops here unless there are two batches, as the checks below index both.
    ASSERT_EQ(device.batches.size(), 2u);
    EXPECT_EQ(device.topologies[0], kPrimitiveTriangles) << "the second begin was ignored";
    EXPECT_EQ(device.batches[0].size(), 3u);
    // The colour and coordinate were set before the ignored begin, so finding them here also shows
    // that it did not reset them.
    EXPECT_EQ(device.firstVertex[0], (std::array<float, 5>{1, 0, 0, 1, 0.5f})) << "set inside the batch";
    EXPECT_EQ(device.firstVertex[1], (std::array<float, 5>{1, 1, 1, 1, 0})) << "the next batch starts afresh";
}

TEST(GfxDeviceInterface, StateStatsAndSurfaceRecordsAreSavedAndCopied)
{
    GfxDevice a, b;
    Matrix4x4f world = Matrix4x4f::identity;
    // Row 0, column 3 is the x translation, which gives one number to follow through the copy, the
    // save and the restore.
    world.Get(0, 3) = 4.0f;
    a.SetWorldMatrix(world);
    a.SetInvertProjectionMatrix(true);
    a.SetDepthBias(2.0f, 1.5f);
    // The copy has to carry the matrix, the inversion flag and both bias values; b is fresh, so
    // each value checked below can only have come from a.
    b.CopyStateFrom(a);
    EXPECT_EQ(b.GetWorldMatrix().Get(0, 3), 4.0f);
    EXPECT_TRUE(b.GetInvertProjectionMatrix());
    float bias = 0, slope = 0;
    b.GetDepthBias(&bias, &slope);
    EXPECT_EQ(bias, 2.0f);
    EXPECT_EQ(slope, 1.5f);

    GfxDeviceState saved;
    // A view starts from the identity world: the world is set after it.
    b.SetViewMatrix(Matrix4x4f::identity);
    b.SetWorldMatrix(world);
    b.SaveDeviceState(saved);
    b.SetWorldMatrix(Matrix4x4f::identity);
    // Setting the world also updates the world-view product. With an identity view the product
    // equals the world, so its translation is 0 now and must be 4 again after the restore.
    EXPECT_EQ(b.GetWorldViewMatrix().Get(0, 3), 0.0f);
    b.RestoreDeviceState(saved);
    EXPECT_EQ(b.GetWorldMatrix().Get(0, 3), 4.0f);
    EXPECT_EQ(b.GetWorldViewMatrix().Get(0, 3), 4.0f) << "the world-view product follows the restored world";

    // One call is counted before the save and two after it. The count reads 3, and restoring takes
    // it back to the saved 1, dropping the two later calls.
    a.RecordSetPassCall();
    a.SaveStats();
    a.RecordSetPassCall();
    a.RecordSetPassCall();
    EXPECT_EQ(a.GetFrameStats().setPassCalls, 3u);
    a.RestoreStats();
    EXPECT_EQ(a.GetFrameStats().setPassCalls, 1u);

    RenderSurfaceBase* one = a.CreateRenderColorSurface(GfxDevice::CreateTextureID(), 8, 4, 1, 1, kTexDim2D, 0, 0);
    RenderSurfaceBase* two = a.CreateRenderColorSurface(GfxDevice::CreateTextureID(), 2, 2, 1, 1, kTexDim2D, 0, 0);
    RenderTargetSetup setup;
    // The setup gets a colour surface and no depth surface.
    setup.color[0] = one;
    a.SetRenderTargets(setup);
    RenderSurfaceBase* colors[8];
    // Starts as a real surface so that the null found below must have been written by the call.
    // The colour array is left unset, and only the entry covered by the returned count is read.
    RenderSurfaceBase* depth = two;
    EXPECT_EQ(a.GetActiveRenderTargets(colors, &depth), 1);
    EXPECT_EQ(colors[0], one);
    EXPECT_EQ(depth, nullptr);
    // The first argument is the one overwritten: two takes the width and texture of one, going
    // from 2 to 8 wide.
    a.AliasRenderSurface(two, one);
    EXPECT_EQ(two->width, 8);
    EXPECT_EQ(two->textureID, one->textureID);
    two->textureID = 0; // the alias shares the texture; only one record releases it
    a.DestroyRenderSurface(one);
    a.DestroyRenderSurface(two);
}

TEST(GfxDeviceInterfaceGLES, DrawsWithoutVertexStreams)
{
    // The helper returns null where no context can be made. The test then counts as skipped, not
    // failed, so it can run on machines without OpenGL ES.
    GfxDeviceGLES* device = CreateTestDeviceGLES();
    if (!device)
        GTEST_SKIP() << "no OpenGL ES context on this machine";
    device->BeginFrame();
    SetPlainStates(*device);
    const float black[4] = {0, 0, 0, 1};
    device->Clear(kGfxClearColor, black, 1.0f, 0);
    // One triangle over the left half from the vertex ids alone.
    const char* source = R"(#version 300 es
#ifdef VERTEX
void main()
{
    vec2 p[3] = vec2[3](vec2(-1.0, -1.0), vec2(0.0, -1.0), vec2(-1.0, 3.0));
    gl_Position = vec4(p[gl_VertexID], 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
out vec4 c;
void main() { c = vec4(1.0, 1.0, 0.0, 1.0); }
#endif
)";
    // The single source holds both stages, told apart by the VERTEX and FRAGMENT macros. The
    // vertex stage takes its positions from gl_VertexID and declares no inputs, so no vertex
    // buffer is needed.
    GpuProgram* program = MakeProgram(*device, source);
    ASSERT_TRUE(program->IsSupported());
    device->SetShaders(program, &static_cast<GlslGpuProgramGLES*>(program)->GetParameters(), nullptr);
    device->DrawNullGeometry(kPrimitiveTriangles, 3, 1);
    // The slanted edge runs from (0, -1) to (-1, 3), so at height y the triangle reaches x = -(y +
    // 1) / 4: -0.25 at y = 0. The first pixel is near the left edge and is covered; the second is
    // far to the right and keeps the clear colour.
    EXPECT_TRUE(Near(ReadPixel(*device, 4, 8), {255, 255, 0, 255})) << ToString(ReadPixel(*device, 4, 8));
    EXPECT_TRUE(Near(ReadPixel(*device, 60, 8), {0, 0, 0, 255})) << ToString(ReadPixel(*device, 60, 8));
    // The clear does not count as a draw call.
    EXPECT_EQ(device->GetFrameStats().drawCalls, 1u);
    device->DestroyGpuProgram(program);
    DestroyTestDeviceGLES(device);
}
// What the OpenGL ES device makes and deletes goes in and out of its list.
TEST(GfxDeviceInterfaceGLES, LiveBuffersAreListedNewestFirst)
{
    GfxDeviceGLES* device = CreateTestDeviceGLES();
    if (!device)
        GTEST_SKIP() << "no OpenGL ES context on this machine";
    // The new device may already own buffers, so the checks compare against this list and do not
    // expect an empty one.
    const std::vector<const GfxBuffer*> before = LiveBuffers(*device);
    GfxBufferDesc vertices, indices;
    vertices.size = 64;
    indices.size = 12;
    indices.target = kGfxBufferTargetIndex;
    const uint8_t zeros[64] = {};
    GfxBuffer* a = device->CreateBuffer(vertices, zeros);
    GfxBuffer* b = device->CreateBuffer(indices, nullptr);
    // b was made last, so it comes first, and the buffers that were there before follow in their
    // old order.
    std::vector<const GfxBuffer*> expected = {b, a};
    expected.insert(expected.end(), before.begin(), before.end());
    EXPECT_EQ(LiveBuffers(*device), expected);
    device->DeleteBuffer(a);
    // Index 1 is a. Deleting it first takes an entry from between two others when the device had
    // buffers of its own, and b must stay at the front.
    expected.erase(expected.begin() + 1);
    EXPECT_EQ(LiveBuffers(*device), expected);
    device->DeleteBuffer(b);
    EXPECT_EQ(LiveBuffers(*device), before);
    DestroyTestDeviceGLES(device);
}

// The triangle of the test above with its counts read by the GPU from a buffer, at a
// 16-byte offset; argument blocks outside the buffer or off a 4-byte
// boundary are refused with an error and draw nothing.
TEST(GfxDeviceInterfaceGLES, DrawsWithCountsFromABuffer)
{
    // Indirect draws come with the OpenGL ES 3.1 level.
    GfxDeviceGLES* device = CreateTestDeviceGLES(11, 4);
    if (!device)
        GTEST_SKIP() << "no OpenGL ES context on this machine";
    if (!GetGfxCaps().gles.hasDrawIndirect)
    {
        // GTEST_SKIP returns from the test at once, so the device has to be destroyed first.
        DestroyTestDeviceGLES(device);
        GTEST_SKIP() << "no indirect draws";
    }
    device->BeginFrame();
    SetPlainStates(*device);
    const float black[4] = {0, 0, 0, 1};
    device->Clear(kGfxClearColor, black, 1.0f, 0);
    const char* source = R"(#version 300 es
#ifdef VERTEX
void main()
{
    vec2 p[3] = vec2[3](vec2(-1.0, -1.0), vec2(0.0, -1.0), vec2(-1.0, 3.0));
    gl_Position = vec4(p[gl_VertexID], 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
out vec4 c;
void main() { c = vec4(0.0, 1.0, 1.0, 1.0); }
#endif
)";
    GpuProgram* program = MakeProgram(*device, source);
    ASSERT_TRUE(program->IsSupported());
    device->SetShaders(program, &static_cast<GlslGpuProgramGLES*>(program)->GetParameters(), nullptr);
    // Zero counts first (a draw of nothing), then 3 vertices, 1 instance, first 0.
    const uint32_t args[8] = {0, 0, 0, 0, 3, 1, 0, 0};
    GfxBuffer* buffer =
        device->CreateBuffer(GfxBufferDesc{sizeof args, kGfxBufferTargetVertex, kGfxBufferModeImmutable, 4}, args);
    ASSERT_NE(buffer, nullptr);
    {
        LogCapture log;
        // Offset 18 is not a multiple of 4. Offset 20 is, but its 16-byte block would end at byte
        // 36 of a 32-byte buffer.
        device->DrawNullGeometryIndirect(kPrimitiveTriangles, buffer, 18);
        device->DrawNullGeometryIndirect(kPrimitiveTriangles, buffer, 20);
        // One message for each refused draw. The capture ends with this block, before the draw
        // that should succeed.
        EXPECT_EQ(log.messages.size(), 2u) << log.Take();
    }
    EXPECT_TRUE(Near(ReadPixel(*device, 4, 8), {0, 0, 0, 255})) << "refused draws draw nothing";
    // Offset 16 reads the second block, 3 vertices and 1 instance. It ends at byte 32, exactly the
    // end of the buffer, which is still allowed.
    device->DrawNullGeometryIndirect(kPrimitiveTriangles, buffer, 16);
    EXPECT_TRUE(Near(ReadPixel(*device, 4, 8), {0, 255, 255, 255})) << ToString(ReadPixel(*device, 4, 8));
    EXPECT_TRUE(Near(ReadPixel(*device, 60, 8), {0, 0, 0, 255})) << ToString(ReadPixel(*device, 60, 8));
    // The two refused draws are not counted; one draw call is left.
    EXPECT_EQ(device->GetFrameStats().drawCalls, 1u);
    device->DeleteBuffer(buffer);
    device->DestroyGpuProgram(program);
    DestroyTestDeviceGLES(device);
}

// The creation line names the context level, and a clamped one as having no extensions.
TEST(GfxDeviceInterfaceGLES, TheCreationLineNamesTheContextLevel)
{
    for (const bool clamped : {false, true})
    {
        SCOPED_TRACE(clamped ? "force-clamped" : "plain");
        const char* argv[] = {"player", "-force-clamped"};
        // Both rounds share the same argument array; the count alone decides whether the flag is
        // seen. It must be parsed before the device is made, as it affects the context level line
        // printed at creation.
        ParseCommandLine(clamped ? 2 : 1, argv);
        std::string console;
        // The hook gets text with a length and no promise of a terminator, so exactly n characters
        // are appended. The user pointer carries the string, because the lambda captures nothing.
        SetConsolePrintHook(
            [](void* user, const char* text, size_t n) { static_cast<std::string*>(user)->append(text, n); }, &console);
        GfxDeviceGLES* device = CreateTestDeviceGLES();
        // The hook is removed and the command line put back before any return below. The hook
        // points at a string local to this round, and the flag would otherwise still apply to
        // later tests.
        SetConsolePrintHook(nullptr);
        ParseCommandLine(1, argv);
        if (!device)
            GTEST_SKIP() << "no OpenGL ES context on this machine";
        // Read while the device that set the level is alive.
        const int level = GetGfxCaps().gles.apiLevel;
        DestroyTestDeviceGLES(device);
        // Indexed by level, with an empty entry at 0 because the levels start at 1. The check that
        // follows keeps the index inside the array.
        const char* names[] = {"", "OpenGL ES 2.0", "OpenGL ES 3.0", "OpenGL ES 3.1", "OpenGL ES 3.1 AEP"};
        ASSERT_TRUE(level >= 1 && level <= 4) << level;
        // At level 3, for example, the text is "; Context level  <OpenGL ES 3.1> ;", and clamped
        // "; Context level  <OpenGL ES 3.1 (no extensions)> ;". The two spaces before the bracket
        // are part of the match.
        const std::string expected =
            std::string("; Context level  <") + names[level] + (clamped ? " (no extensions)>" : ">") + " ;";
        EXPECT_NE(console.find(expected), std::string::npos) << console;
    }
}

TEST(GfxDeviceInterfaceGLES, ObjectsAreLabelledForDebuggers)
{
    GfxDeviceGLES* device = CreateTestDeviceGLES();
    if (!device)
        GTEST_SKIP() << "no OpenGL ES context on this machine";
    GLESApi& api = device->GetApi();
    // The capability alone is not enough: the test reads labels back with glGetObjectLabel, so
    // that function must be there as well.
    if (!GetGfxCaps().gles.hasDebugLabel || !api.glGetObjectLabel)
    {
        DestroyTestDeviceGLES(device);
        GTEST_SKIP() << "no debug labels";
    }
    // Reads a label back from OpenGL ES itself, not from the device's records. The length returned
    // leaves out the terminating zero, so it is the string's length as it stands.
    auto labelOf = [&](GLenum kind, GLuint name)
    {
        char text[64] = {};
        GLsizei length = 0;
        api.glGetObjectLabel(kind, name, sizeof text, &length, text);
        return std::string(text, size_t(length));
    };
    const TextureID texture = GfxDevice::CreateTextureID();
    const uint8_t texel[4] = {1, 2, 3, 4};
    // OpenGL can label an object only once it exists, and a texture id by itself is not yet one.
    // Uploading a single texel creates it before the name is set.
    device->UploadTexture2D(texture, kTexDim2D, texel, sizeof texel, 1, 1, GetGraphicsFormat(kTexFormatRGBA32, false),
                            1, 0);
    device->SetTextureName(texture, "hero albedo");
    EXPECT_EQ(labelOf(GL_TEXTURE, GLuint(device->GetNativeTexturePointer(texture))), "hero albedo");

    GfxBuffer* buffer =
        device->CreateBuffer(GfxBufferDesc{64, kGfxBufferTargetVertex, kGfxBufferModeImmutable, 16}, nullptr);
    device->SetBufferName(buffer, "crate vertices");
    EXPECT_EQ(labelOf(GL_BUFFER, GLuint(device->GetNativeVertexBufferPointer(buffer))), "crate vertices");

    RenderSurfaceBase* msaa = device->CreateRenderColorSurface(TextureID(), 8, 8, 4, 1, kTexDim2D, kRTFormatARGB32, 0);
    device->SetRenderSurfaceName(msaa, "scene colour");
    // The label belongs to the renderbuffer the surface record names, not to a texture.
    EXPECT_EQ(labelOf(GL_RENDERBUFFER, msaa->glRenderbuffer), "scene colour");

    const char* source = "#version 300 es\n#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n#endif\n"
                         "#ifdef FRAGMENT\nout highp vec4 c;\nvoid main() { c = vec4(1.0); }\n#endif\n";
    GpuProgram* program = MakeProgram(*device, source);
    device->SetGpuProgramName(program, "flat");
    EXPECT_EQ(labelOf(GL_PROGRAM, static_cast<GlslGpuProgramGLES*>(program)->GetProgramName()), "flat");

    // The objects are released before the device, which needs its context to delete them.
    device->DestroyGpuProgram(program);
    device->DestroyRenderSurface(msaa);
    device->DeleteBuffer(buffer);
    device->DeleteTexture(texture);
    DestroyTestDeviceGLES(device);
}
} // namespace

namespace
{
// The sources of the active colour gamut, as a test sets them.
struct GamutWorld
{
    int32_t frame = 0;
    // When false, the count source answers -1, which is different from an empty list's 0.
    bool hasSettings = true;
    std::vector<int32_t> gamuts;
    // Whether the device can show gamut 3.
    bool wideShown = false;
    int computed = 0; // how often the stored list was read
};
// The source lambdas capture nothing and read this global, so a test can change it between calls
// and have the sources answer differently.
GamutWorld g_Gamuts;

// Without a time manager the frame source is left unset, while the other three stay usable.
GfxColorGamutSources GamutSources(bool withTimeManager)
{
    GfxColorGamutSources s;
    if (withTimeManager)
        s.frameCounter = [] { return g_Gamuts.frame; };
    s.gamutCount = []
    {
        // The count is asked for when the list is worked through, so counting here tells a fresh
        // computation from a cached answer.
        ++g_Gamuts.computed;
        return g_Gamuts.hasSettings ? int(g_Gamuts.gamuts.size()) : -1;
    };
    // The index is not checked; the caller must stay below the count given by gamutCount.
    s.gamutAt = [](int i) { return g_Gamuts.gamuts[size_t(i)]; };
    // Gamut 0 is shown on any device, 3 only with wideShown, and other numbers not at all.
    s.isGamutSupported = [](int32_t gamut) { return gamut == 0 || (gamut == 3 && g_Gamuts.wideShown); };
    return s;
}

TEST(ActiveColorGamut, TheFirstStoredGamutTheDeviceShows)
{
    struct Case
    {
        const char* name;
        bool hasSettings;
        std::vector<int32_t> gamuts;
        bool wideShown;
        int32_t expected;
    };
    // The list is walked in order and the first gamut shown wins; if none is, the answer is 0. {7,
    // 3} skips 7 and gives 3, while {5, 3} without the wide gamut skips both and falls back to 0,
    // which the list does not even hold.
    const Case cases[] = {
        {"no player settings", false, {3}, true, 0},
        {"an empty list", true, {}, true, 0},
        {"wide first, shown", true, {3, 0}, true, 3},
        {"wide first, not shown", true, {3, 0}, false, 0},
        {"unknown gamuts are skipped", true, {7, 3}, true, 3},
        {"the standard gamut before the wide one", true, {0, 3}, true, 0},
        {"nothing usable", true, {5, 3}, false, 0},
    };
    for (const Case& c : cases)
    {
        g_Gamuts = GamutWorld();
        g_Gamuts.hasSettings = c.hasSettings;
        g_Gamuts.gamuts = c.gamuts;
        g_Gamuts.wideShown = c.wideShown;
        // Setting the sources must also forget the cached answer. Each case asks at frame 1, so
        // without that the third case would still get the 0 cached by the first.
        SetGfxColorGamutSources(GamutSources(true));
        EXPECT_EQ(ComputeActiveColorGamut(), c.expected) << c.name;
        // Moves the frame off the cache's starting key of -1, so that the cached getter works the
        // gamut out.
        g_Gamuts.frame = 1;
        EXPECT_EQ(GetActiveColorGamut(), c.expected) << c.name;
    }
    // Puts the default sources back so that later tests do not read this test's global.
    SetGfxColorGamutSources(GfxColorGamutSources());
}

TEST(ActiveColorGamut, IsWorkedOutOncePerFrame)
{
    g_Gamuts = GamutWorld();
    g_Gamuts.gamuts = {3, 0};
    g_Gamuts.wideShown = true;
    g_Gamuts.frame = 5;
    SetGfxColorGamutSources(GamutSources(true));
    EXPECT_EQ(GetActiveColorGamut(), 3);
    // Within the frame a changed list is not read again.
    g_Gamuts.gamuts = {0};
    // The stored list now gives 0, but the frame is still 5, the key the answer 3 was cached
    // under.
    EXPECT_EQ(GetActiveColorGamut(), 3);
    EXPECT_EQ(g_Gamuts.computed, 1);
    // The next frame sees it.
    g_Gamuts.frame = 6;
    EXPECT_EQ(GetActiveColorGamut(), 0);
    EXPECT_EQ(g_Gamuts.computed, 2);

    // Without a time manager the key stays -1, the value the cache starts
    // with: the first answer (0) holds and the list is never read.
    g_Gamuts = GamutWorld();
    g_Gamuts.gamuts = {3};
    g_Gamuts.wideShown = true;
    // Setting the sources returns the cache to its starting key. With the 6 from above still in
    // place, -1 would look like a new frame and the list would be read.
    SetGfxColorGamutSources(GamutSources(false));
    EXPECT_EQ(GetActiveColorGamut(), 0);
    EXPECT_EQ(g_Gamuts.computed, 0);
    SetGfxColorGamutSources(GfxColorGamutSources());
}
} // namespace

namespace
{
// The flag flips the device projection's y row and tells shaders through
// the x of "_ProjectionParams" (builtin vector 38); the rest of that vector
// is the camera's and stays.
TEST(GfxDeviceInterface, InvertingTheProjectionSetsTheProjectionParamsSign)
{
    ResetGfxCaps();
    GfxDevice device;
    // The mask clears bit 30 of the name's index; what is left is the number that the builtin
    // vector calls take.
    const int32_t params = FastPropertyName("_ProjectionParams").index & ~0x40000000;
    ASSERT_EQ(params, 38);
    device.SetBuiltinVectorParam(38, Vector4f(1.0f, 0.3f, 1000.0f, 0.001f));
    Matrix4x4f projection;
    projection.MakeIdentity();
    // The y row sits at elements 1, 5, 9 and 13. For identity only 5 is set, so 0.25 in 13 gives
    // the flip a second value to show on.
    projection.m_Data[13] = 0.25f;
    device.SetProjectionMatrix(projection);

    device.SetInvertProjectionMatrix(true);
    EXPECT_EQ(device.GetBuiltinVectorParam(38), Vector4f(-1.0f, 0.3f, 1000.0f, 0.001f));
    // Only m[5] and m[13] change sign (identity depth mapped to 0..1 as usual).
    const Matrix4x4f flipped = device.GetDeviceProjectionMatrix();
    EXPECT_FLOAT_EQ(flipped.m_Data[5], -1.0f);
    EXPECT_FLOAT_EQ(flipped.m_Data[13], -0.25f);
    EXPECT_FLOAT_EQ(flipped.m_Data[0], 1.0f);

    // The same flag again changes nothing.
    device.SetBuiltinVectorParam(38, Vector4f(5.0f, 0.3f, 1000.0f, 0.001f));
    device.SetInvertProjectionMatrix(true);
    EXPECT_EQ(device.GetBuiltinVectorParam(38).x, 5.0f);

    device.SetInvertProjectionMatrix(false);
    // Clearing the flag writes the sign outright and does not negate what is there: x goes from 5
    // to 1, not to -5.
    EXPECT_EQ(device.GetBuiltinVectorParam(38), Vector4f(1.0f, 0.3f, 1000.0f, 0.001f));
    EXPECT_FLOAT_EQ(device.GetDeviceProjectionMatrix().m_Data[5], 1.0f);
}
} // namespace

namespace
{
// Keeps the initial bytes of every buffer made.
class StreamDevice final : public GfxDevice
{
public:
    // Copies the bytes before passing the call on, so data must point at desc.size readable bytes,
    // even though other devices here are given null.
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* data, uint32_t flags) override
    {
        made.emplace_back(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + desc.size);
        return GfxDevice::CreateBuffer(desc, data, flags);
    }
    std::vector<std::vector<uint8_t>> made;
};
} // namespace

TEST(GfxDeviceInterface, DefaultVertexStreamsGrowByPowersOfTwoAndAreReused)
{
    StreamDevice device;
    // Kind 2: 28-byte elements; 5 vertices make a buffer for 8 (224 bytes).
    GfxBuffer* a = device.GetDefaultVertexStream(2, 5);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetSize(), 224u);
    EXPECT_EQ(device.GetDefaultVertexStream(2, 8), a) << "8 vertices fit";
    GfxBuffer* b = device.GetDefaultVertexStream(2, 9);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetSize(), 16u * 28u) << "9 vertices: made again for 16";
    // Three requests made two buffers: the one for 8 vertices was answered from the first.
    ASSERT_EQ(device.made.size(), 2u);
    float element[7];
    // Looks at element 15, the last of 16, at byte 420. Only 9 vertices were asked for, so this
    // shows that the spare part of the buffer is filled as well and can be handed out later
    // without another upload.
    std::memcpy(element, device.made[1].data() + 15 * 28, sizeof element);
    EXPECT_EQ(std::vector<float>(element, element + 7), (std::vector<float>{0, 0, -1, 1, 0, 0, -1}));
    // Kinds 0 and 1: 8-byte elements; 0 vertices count as 1.
    struct Case
    {
        int kind;
        std::vector<uint8_t> element;
    } cases[] = {{0, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}}, {1, {0, 0, 0xFF, 0, 0xFF, 0, 0, 0}}};
    for (const Case& c : cases)
    {
        // Rounding up from 0 would give an empty buffer; counting it as 1 vertex gives one whole
        // element of 8 bytes.
        GfxBuffer* s = device.GetDefaultVertexStream(c.kind, 0);
        ASSERT_NE(s, nullptr) << c.kind;
        EXPECT_EQ(s->GetSize(), 8u) << c.kind;
        EXPECT_EQ(device.made.back(), c.element) << c.kind;
    }
    EXPECT_EQ(device.GetDefaultVertexStream(3, 4), nullptr) << "no fourth kind";
}

namespace
{
// Keeps every range the device writes into a buffer.
class RangeDevice final : public GfxDevice
{
public:
    struct Write
    {
        GfxBuffer* buffer;
        uint32_t offset;
        std::vector<uint8_t> bytes;
    };
    std::vector<Write> writes;

protected:
    // Keeps a copy of the bytes and does not call the base, so the writes can be checked in order
    // while the buffer contents stay as they were.
    void UpdateBufferRange(GfxBuffer* buffer, uint32_t offset, uint32_t size, const void* data) override
    {
        const uint8_t* b = static_cast<const uint8_t*>(data);
        writes.push_back({buffer, offset, std::vector<uint8_t>(b, b + size)});
    }
};

// The device fills in the inherited pointers and sizes when the job is scheduled; the job then
// reads them through the same record. The record must stay alive until its job has ended.
struct FillRecord : GeometryJobOutput
{
    uint8_t vertexByte = 0;
    uint8_t indexByte = 0;
    // Atomic because the job may run on a worker thread while the test reads the count from its
    // own.
    std::atomic<int> runs{0};
};

void FillGeometry(void* data)
{
    FillRecord& r = *static_cast<FillRecord*>(data);
    // A range that could not be mapped is left null. The job still runs and is counted, but fills
    // just the parts it was given.
    if (r.vertices)
        std::memset(r.vertices, r.vertexByte, r.vertexSize);
    if (r.indices)
        std::memset(r.indices, r.indexByte, r.indexSize);
    ++r.runs;
}
} // namespace

TEST(GfxDeviceInterface, GeometryJobsFillMappedRangesThatEndWithTheirHandle)
{
    RangeDevice device;
    GfxBufferDesc vdesc;
    vdesc.size = 16;
    vdesc.target = kGfxBufferTargetVertex;
    GfxBufferDesc idesc = vdesc;
    idesc.target = kGfxBufferTargetIndex;
    GfxBuffer* vb = device.CreateBuffer(vdesc, nullptr);
    GfxBuffer* ib = device.CreateBuffer(idesc, nullptr);
    ASSERT_TRUE(vb && ib);
    HandleTable& handles = device.GetGeometryJobHandles();

    // Job a fills bytes 4..11 of the vertices and 0..3 of the indices; job b
    // asks for bytes 12..19 of a 16-byte buffer, which cannot be mapped.
    FillRecord a, b;
    a.vertexByte = 0xAB;
    a.indexByte = 0xCD;
    b.vertexByte = 0x11;
    const uint32_t ha = handles.AllocateHandle();
    const uint32_t hb = handles.AllocateHandle();
    GeometryJobDesc descs[2];
    // The fields are the handle, the record, then buffer, offset and size for the vertices and
    // again for the indices.
    descs[0] = {ha, &a, vb, 4, 8, ib, 0, 4};
    // 12 + 8 is 20, past the 16 bytes of the buffer.
    descs[1] = {hb, &b, vb, 12, 8, nullptr, 0, 0};
    device.ScheduleGeometryJobs(FillGeometry, descs, 2);
    // The pointers are ready as soon as scheduling returns, before the job is known to have run.
    EXPECT_NE(a.vertices, nullptr);
    EXPECT_NE(a.indices, nullptr);
    EXPECT_EQ(a.vertexSize, 8u);
    EXPECT_EQ(a.indexSize, 4u);
    EXPECT_EQ(b.vertices, nullptr) << "outside the buffer";
    EXPECT_EQ(b.indices, nullptr);

    // Ending a job waits for it, writes its vertex range and then its index range, and frees the
    // handle. Waiting first matters: the bytes are not complete until the job is done.
    device.EndGeometryJob(ha);
    EXPECT_EQ(a.runs.load(), 1);
    ASSERT_EQ(device.writes.size(), 2u);
    EXPECT_EQ(device.writes[0].buffer, vb);
    EXPECT_EQ(device.writes[0].offset, 4u);
    EXPECT_EQ(device.writes[0].bytes, std::vector<uint8_t>(8, 0xAB));
    EXPECT_EQ(device.writes[1].buffer, ib);
    EXPECT_EQ(device.writes[1].offset, 0u);
    EXPECT_EQ(device.writes[1].bytes, std::vector<uint8_t>(4, 0xCD));
    EXPECT_FALSE(handles.IsLive(ha));

    // Ended again: nothing more.
    device.EndGeometryJob(ha);
    EXPECT_EQ(device.writes.size(), 2u);

    // The frame's finish waits for b (it mapped nothing, so writes nothing)
    // and frees every handle.
    device.FinishGeometryJobsForFrame();
    EXPECT_EQ(b.runs.load(), 1);
    EXPECT_EQ(device.writes.size(), 2u);
    EXPECT_FALSE(handles.IsLive(hb));
    EXPECT_EQ(handles.GetLiveCount(), 0u);

    // A stale handle (its slot reused by a newer generation) ends nothing.
    const uint32_t old = handles.AllocateHandle();
    handles.FreeHandle(old);
    const uint32_t fresh = handles.AllocateHandle();
    // Makes sure the slot really was reused. Otherwise the stale handle would fail for a simpler
    // reason and the generation would not be tested.
    ASSERT_EQ(HandleTable::IndexOf(old), HandleTable::IndexOf(fresh));
    FillRecord c;
    c.vertexByte = 0x5A;
    GeometryJobDesc one = {fresh, &c, vb, 0, 2, nullptr, 0, 0};
    device.ScheduleGeometryJobs(FillGeometry, &one, 1);
    // Both handles name the same slot, so only the generation keeps this call from ending the new
    // job early.
    device.EndGeometryJob(old);
    EXPECT_EQ(device.writes.size(), 2u) << "stale handle";
    EXPECT_TRUE(handles.IsLive(fresh));
    device.EndGeometryJob(fresh);
    ASSERT_EQ(device.writes.size(), 3u);
    EXPECT_EQ(device.writes[2].bytes, (std::vector<uint8_t>{0x5A, 0x5A}));

    // The same handle scheduled twice before it ends: the first job's write
    // lands when the second is scheduled, the second's at the end.
    const uint32_t twice = handles.AllocateHandle();
    FillRecord d1, d2;
    d1.vertexByte = 0x01;
    d2.vertexByte = 0x02;
    GeometryJobDesc first = {twice, &d1, vb, 0, 1, nullptr, 0, 0};
    GeometryJobDesc second = {twice, &d2, vb, 1, 1, nullptr, 0, 0};
    device.ScheduleGeometryJobs(FillGeometry, &first, 1);
    // A handle tracks one job at a time. Scheduling again therefore has to finish the first job
    // and write its byte, taking the writes from 3 to 4, before the second can take its place; the
    // handle itself stays usable.
    device.ScheduleGeometryJobs(FillGeometry, &second, 1);
    ASSERT_EQ(device.writes.size(), 4u);
    EXPECT_EQ(device.writes[3].offset, 0u);
    EXPECT_EQ(device.writes[3].bytes, std::vector<uint8_t>{0x01});
    device.EndGeometryJob(twice);
    ASSERT_EQ(device.writes.size(), 5u);
    EXPECT_EQ(device.writes[4].offset, 1u);
    EXPECT_EQ(device.writes[4].bytes, std::vector<uint8_t>{0x02});

    device.DeleteBuffer(vb);
    device.DeleteBuffer(ib);
}

namespace
{
// One recorded dispatch. The bindings are copied, so they can be checked after the call has
// returned.
struct SkinDispatch
{
    int kernel;
    ComputeSkinningBindings bindings;
    uint32_t groups[3];
};
// The skinning callbacks capture nothing, so what they record and what they answer are kept in
// globals.
std::vector<SkinDispatch> s_SkinDispatches;
int s_ShaderLookups = 0;
bool s_ShaderPresent = true;
// Stands for the shader; just its address is used.
int s_SkinShader = 0;

// Keeps the bone writes a device makes.
class BoneWriteDevice final : public GfxDevice
{
public:
    struct Write
    {
        ComputeBufferID buffer;
        std::vector<float> values;
    };
    std::vector<Write> writes;
    void SetComputeBufferData(ComputeBufferID buffer, const void* data, uint32_t size, uint32_t offset) override
    {
        const float* f = static_cast<const float*>(data);
        // The size is in bytes and a float takes 4, so 128 bytes give 32 values.
        writes.push_back({buffer, std::vector<float>(f, f + size / 4)});
    }
};
} // namespace

TEST(GfxDeviceInterface, ComputeSkinningPicksItsKernelAndGroups)
{
    GfxComputeSkinning skinning;
    skinning.findShader = []() -> void*
    {
        ++s_ShaderLookups;
        // Clearing s_ShaderPresent makes the lookup fail; the failed lookup is counted too.
        return s_ShaderPresent ? &s_SkinShader : nullptr;
    };
    skinning.dispatch =
        [](void* shader, int kernel, const ComputeSkinningBindings& b, uint32_t x, uint32_t y, uint32_t z)
    {
        EXPECT_EQ(shader, &s_SkinShader);
        s_SkinDispatches.push_back({kernel, b, {x, y, z}});
    };
    SetGfxComputeSkinning(skinning);
    GfxDevice device;
    GfxBufferDesc desc;
    desc.size = 64;
    GfxBuffer* source = device.CreateBuffer(desc, nullptr);
    GfxBuffer* skin = device.CreateBuffer(desc, nullptr);
    GfxBuffer* output = device.CreateBuffer(desc, nullptr);
    // The kernel is 0, 4 or 8 for 1, 2 or 4 bones, plus 1 for normals and 2 for tangents: two
    // bones with tangents give 4 + 2 = 6. The groups are the vertices divided by 64, rounded up:
    // 64 gives 1, 65 gives 2, and 1000 gives 16.
    struct Case
    {
        int bonesPerVertex;
        uint32_t channels;
        int vertices;
        int kernel; // -1: nothing dispatched
        uint32_t groups;
    } cases[] = {
        {1, kGPUSkinPosition, 1, 0, 1},
        {1, kGPUSkinPosition | kGPUSkinNormal, 64, 1, 1},
        {2, kGPUSkinPosition | kGPUSkinTangent, 65, 6, 2},
        {2, kGPUSkinPosition | kGPUSkinNormal | kGPUSkinTangent, 128, 7, 2},
        {4, kGPUSkinPosition, 129, 8, 3},
        {4, kGPUSkinPosition | kGPUSkinNormal | kGPUSkinTangent, 1000, 11, 16},
        {3, kGPUSkinPosition, 10, -1, 0},       // three bones a vertex
        {2, kGPUSkinNormal, 10, -1, 0},         // no position
        {2, kGPUSkinPosition | 0x4, 10, -1, 0}, // another channel
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kernel);
        s_SkinDispatches.clear();
        // 77 is the bone buffer's id, chosen to be easy to recognise in the bindings.
        device.SkinOnGPUCompute(source, skin, 77, output, c.vertices, c.bonesPerVertex, c.channels);
        if (c.kernel < 0)
        {
            EXPECT_TRUE(s_SkinDispatches.empty());
            continue;
        }
        ASSERT_EQ(s_SkinDispatches.size(), 1u);
        const SkinDispatch& d = s_SkinDispatches[0];
        EXPECT_EQ(d.kernel, c.kernel);
        EXPECT_EQ(d.groups[0], c.groups);
        EXPECT_EQ(d.groups[1], 1u);
        EXPECT_EQ(d.groups[2], 1u);
        EXPECT_EQ(d.bindings.vertexCount, uint32_t(c.vertices));
        EXPECT_EQ(d.bindings.bones, 77u);
        EXPECT_EQ(d.bindings.source, source);
        EXPECT_EQ(d.bindings.skin, skin);
        EXPECT_EQ(d.bindings.output, output);
        // Buffers are bound by property name index, so these five names must match those the
        // skinning shader uses.
        EXPECT_EQ(d.bindings.bonesName, FastPropertyName("g_mBones").index);
        EXPECT_EQ(d.bindings.sourceName, FastPropertyName("g_SourceVBO").index);
        EXPECT_EQ(d.bindings.skinName, FastPropertyName("g_SourceSkin").index);
        EXPECT_EQ(d.bindings.outputName, FastPropertyName("g_MeshVertsOut").index);
        EXPECT_EQ(d.bindings.vertCountName, FastPropertyName("g_VertCount").index);
    }
    // A missing shader skins nothing and is looked up again next time.
    s_ShaderPresent = false;
    s_SkinDispatches.clear();
    // Lookups are compared with this starting value, because how many the cases above made does
    // not matter here.
    const int lookups = s_ShaderLookups;
    device.SkinOnGPUCompute(source, skin, 77, output, 10, 1, kGPUSkinPosition);
    device.SkinOnGPUCompute(source, skin, 77, output, 10, 1, kGPUSkinPosition);
    EXPECT_TRUE(s_SkinDispatches.empty());
    EXPECT_EQ(s_ShaderLookups, lookups + 2);
    s_ShaderPresent = true;
    // The lambdas are taken out again so that later tests do not dispatch into these globals.
    SetGfxComputeSkinning(GfxComputeSkinning());
    device.DeleteBuffer(source);
    device.DeleteBuffer(skin);
    device.DeleteBuffer(output);
}

TEST(GfxDeviceInterface, BoneMatricesReachTheirBufferOnceTheirJobIsDone)
{
    // Two bones written by a job: the device waits for it, writes both
    // matrices (32 floats) and releases the record.
    static Matrix4x4f bones[2];
    // Adds a flag to the device's record; the release callback gets the base pointer and casts it
    // back to reach the flag.
    struct Record : GPUSkinningBoneData
    {
        bool released = false;
    } data;
    data.bones = bones;
    data.boneCount = 2;
    data.release = [](GPUSkinningBoneData* d) { static_cast<Record*>(d)->released = true; };
    // The matrices are static so that the job, a lambda without captures, can write to them.
    SubmitJob(
        data.ticket,
        [](void*)
        {
            // Numbers the 32 floats in a row across both matrices: bone 1, element 0 is 16. Each
            // value then equals its position in the upload, so swapped bones or a gap would show.
            for (int b = 0; b < 2; ++b)
                for (int i = 0; i < 16; ++i)
                    bones[b].m_Data[i] = float(b * 16 + i);
        },
        nullptr);
    // Set once the ticket is valid; it tells the device that there is a job to wait for before it
    // reads the matrices.
    data.jobPending = true;
    BoneWriteDevice device;
    device.UpdateSkinBonesCompute(9, &data);
    EXPECT_TRUE(data.released);
    // Both matrices go up in a single write of 128 bytes, not one write each.
    ASSERT_EQ(device.writes.size(), 1u);
    EXPECT_EQ(device.writes[0].buffer, 9u);
    ASSERT_EQ(device.writes[0].values.size(), 32u);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(device.writes[0].values[size_t(i)], float(i)) << i;
}

namespace
{
// The reload callbacks append to this string, so it records their order as well as which of them
// ran.
std::string s_Reloads;
} // namespace

TEST(GfxDeviceInterface, ResourceReloadRunsWhatItsFlagsAsk)
{
    GfxResourceReload reload;
    reload.textures = [] { s_Reloads += "textures "; };
    reload.renderTextures = [] { s_Reloads += "render-textures "; };
    SetGfxResourceReload(reload);
    // The flags are bits: 4 for textures, 2 for shaders and 1 for render textures, so 7 asks for
    // all three. Textures are reloaded before render textures, although their bit is the higher
    // one.
    struct Case
    {
        int flags;
        const char* reloads;
        bool shaderMessage;
    } cases[] = {
        {7, "textures render-textures ", true}, // all three, the OpenGL ES rebuild
        {4, "textures ", false},
        {1, "render-textures ", false},
        {2, "", true},
        {0, "", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        s_Reloads.clear();
        LogCapture log;
        ReloadGraphicsResources(c.flags);
        EXPECT_EQ(s_Reloads, c.reloads);
        // Shaders have no callback here; asking for them gives just this message and does not stop
        // the other reloads.
        EXPECT_EQ(log.Take() == "Cannot reload shaders on this platform\n", c.shaderMessage) << log.Take();
        if (!c.shaderMessage)
        {
            EXPECT_EQ(log.Take(), "");
        }
    }
    // Takes the callbacks out so that a reload in a later test does not write to this test's
    // string.
    SetGfxResourceReload(GfxResourceReload());
}
