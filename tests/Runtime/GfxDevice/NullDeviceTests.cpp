// The null device: every call accepted, nothing drawn; the shared state the
// base keeps for every back-end.
#include <cstring>
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/FrameStepTable.h"
#include "engine/core/registration/GlobalCallbacks.h"

namespace
{
// A plain GfxDevice is driven through one frame, from BeginFrame to EndFrame, by way of buffers, a
// draw, a surface, a target, a screenshot and immediate mode. Creation calls still hand out real
// objects with readable sizes, although the draw count stays at zero.
TEST(NullGfxDevice, AcceptsEveryCallAndDrawsNothing)
{
    GfxDevice device;
    device.BeginFrame();
    const float color[4] = {1, 0, 0, 1};
    device.Clear(kGfxClearAll, color, 1.0f, 0);
    // 64 bytes at a stride of 16 hold exactly the four vertices the draw below asks for. No
    // initial data is passed, and the buffer is created all the same.
    GfxBufferDesc desc{64, kGfxBufferTargetVertex, kGfxBufferModeImmutable, 16};
    GfxBuffer* buffer = device.CreateBuffer(desc, nullptr);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->GetSize(), 64u);
    EXPECT_EQ(device.CreateBuffer(GfxBufferDesc{}, nullptr), nullptr) << "an empty buffer is refused";
    VertexStreamSource stream{buffer, 16, 0};
    DrawBuffersRange range;
    range.vertexCount = 4;
    // With a null index buffer the range is given by its vertex count alone. The call is accepted
    // but must leave the drawCalls statistic checked below at 0.
    device.DrawBuffers(nullptr, &stream, 1, &range, 1, device.GetVertexDeclaration(VertexChannelsLayout()));
    device.DeleteBuffer(buffer);
    EXPECT_EQ(device.GetFrameStats().drawCalls, 0u);
    RenderSurfaceBase* surface =
        device.CreateRenderColorSurface(GfxDevice::CreateTextureID(), 16, 16, 1, 1, kTexDim2D, kRTFormatARGB32, 0);
    ASSERT_NE(surface, nullptr);
    // A width of 0 gives null instead of an empty surface, just as the empty buffer description
    // does above, so callers have to check the result.
    EXPECT_EQ(device.CreateRenderColorSurface(TextureID(), 0, 16, 1, 1, kTexDim2D, kRTFormatARGB32, 0), nullptr);
    RenderTargetSetup setup;
    setup.color[0] = surface;
    device.SetRenderTargets(setup);
    // The target width is taken from the surface bound in colour slot 0, which was created 16
    // wide.
    EXPECT_EQ(device.GetCurrentTargetWidth(), 16);
    // The surface is destroyed while it is still bound. The device has to drop it from slot 0 as
    // well, or it would keep a pointer to a dead object.
    device.DestroyRenderSurface(surface);
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), nullptr) << "a destroyed surface stops being a target";
    uint8_t pixel[4];
    // The capture reports failure, so the uninitialised pixel must not be read afterwards, and the
    // test does not look at it.
    EXPECT_FALSE(device.CaptureScreenshot(0, 0, 1, 1, pixel));
    device.ImmediateBegin(kPrimitiveTriangles);
    device.ImmediateVertex(0, 0, 0);
    device.ImmediateEnd();
    // Both calls must return a reference to the same object, which is why the addresses are
    // compared and not the contents.
    EXPECT_EQ(&device.GetDynamicVBO(), &device.GetDynamicVBO());
    device.EndFrame();
}

// The id counter is static and shared by the whole process, so tests that ran earlier may already
// have taken ids. That is why the first id is checked against a lower bound of 11 and the second
// against the first plus one.
TEST(NullGfxDevice, TextureIdsCountUpFromElevenAndStatesAreShared)
{
    const TextureID a = GfxDevice::CreateTextureID();
    const TextureID b = GfxDevice::CreateTextureID();
    EXPECT_GE(a.m_ID, 11);
    EXPECT_EQ(b.m_ID, a.m_ID + 1);
    GfxDevice device;
    RasterStateDesc raster;
    // State objects are looked up by the value of their description: two separate default
    // descriptions give the same pointer. Changing a single field, as the slope bias below, must
    // give a different one.
    EXPECT_EQ(device.CreateRasterState(raster), device.CreateRasterState(RasterStateDesc()));
    raster.slopeScaledDepthBias = 1.0f;
    EXPECT_NE(device.CreateRasterState(raster), device.CreateRasterState(RasterStateDesc()));
    StencilStateDesc stencil;
    EXPECT_EQ(device.CreateStencilState(stencil), device.CreateStencilState(stencil));
}

// World-view is view x world. The two translations sit on different axes, 2 in x for the world and
// 3 in y for the view, so each can be recognised in the product.
TEST(NullGfxDevice, WorldViewIsComputedFromTheMatrices)
{
    GfxDevice device;
    Matrix4x4f world = Matrix4x4f::identity, view = Matrix4x4f::identity;
    world.Get(0, 3) = 2.0f;
    view.Get(1, 3) = 3.0f;
    // The projection, then the view, then the object's world.
    device.SetProjectionMatrix(Matrix4x4f::identity);
    device.SetViewMatrix(view);
    // The world has to be set after the view, because SetViewMatrix puts the world back to
    // identity. In the other order the x translation of 2 would be lost and the first check would
    // read 0.
    device.SetWorldMatrix(world);
    const Matrix4x4f& wv = device.GetWorldViewMatrix();
    EXPECT_FLOAT_EQ(wv.Get(0, 3), 2.0f);
    EXPECT_FLOAT_EQ(wv.Get(1, 3), 3.0f);
    // Each slot is 16 floats in column-major order, so element 12 is row 0 of column 3 and element
    // 13 is row 1 of column 3. Inverting a move of +2 in x gives the -2 expected in element 12.
    float builtins[kBuiltinMatrixSlotCount][16];
    device.ComputeBuiltinMatrices(builtins);
    EXPECT_FLOAT_EQ(builtins[kBuiltinWorldToObject][12], -2.0f) << "the inverse world matrix";
    EXPECT_FLOAT_EQ(builtins[kBuiltinMatrixVP][13], 3.0f);
}
} // namespace

namespace
{
// A device whose frame renderer leaves the dynamic geometry alone, as a
// threaded client with graphics jobs does.
class DeferredAdvanceDevice final : public GfxDevice
{
public:
    bool ShouldAdvanceDynamicVBOFrame() const override { return false; }
    // Notes the dynamic VBO frame at the moment of the sync and then lets the base do its work.
    // The recorded number therefore tells whether the frame had already moved on when the sync
    // came.
    void SyncAsyncCommands() override
    {
        // The sync must come before the frame moves on.
        syncFramesSeen.push_back(GetDynamicVBOFrame());
        GfxDevice::SyncAsyncCommands();
    }
    std::vector<uint32_t> syncFramesSeen;
};

// Serves as the factory passed to SetGfxDeviceFactory. The device is allocated under
// kMemGfxDevice, so a caller that owns one must free it with DeleteWithLabel and that same label.
GfxDevice* MakeDeferredAdvanceDevice()
{
    return NewWithLabel(DeferredAdvanceDevice, kMemGfxDevice);
}

// With this choice CreateGfxDevice goes on to make a device. The last test in the file uses 1, 5
// and -3, for which it returns null.
int MetalAPI()
{
    return 4;
}

// Creating the process's device puts GfxDeviceFrameStep into the gFrameSteps table, and destroying
// it takes the entry out again. In between, each call moves the dynamic VBO frame on by one, for a
// device that says it does not advance the frame itself.
TEST(GfxDeviceCreation, InstallsTheFrameStepThatAdvancesDeferredDevices)
{
    GfxDeviceShellHooks hooks;
    hooks.selectedRenderingAPI = MetalAPI;
    SetGfxDeviceShellHooks(hooks);
    SetGfxDeviceFactory(MakeDeferredAdvanceDevice);
    ASSERT_TRUE(CreateGfxDevice());
    EXPECT_EQ(gFrameSteps.gfxDeviceFrameStep, &GfxDeviceFrameStep);
    gFrameSteps.gfxDeviceFrameStep();
    gFrameSteps.gfxDeviceFrameStep();
    // The frame number starts at 0, so two steps make 2.
    EXPECT_EQ(GetGfxDevice().GetDynamicVBOFrame(), 2u);
    DestroyGfxDevice();
    EXPECT_EQ(gFrameSteps.gfxDeviceFrameStep, nullptr);
    // The factory and the hooks are process-wide. They go back to their defaults so that later
    // tests do not create devices through this one's settings.
    SetGfxDeviceFactory(nullptr);
    SetGfxDeviceShellHooks(GfxDeviceShellHooks());
}

// Counts the notifyGfxInited calls. Two tests share the counter, and both set it to 0 before they
// create anything.
int s_GfxInitedCalls = 0;
void CountGfxInited()
{
    ++s_GfxInitedCalls;
}

TEST(GfxDeviceCreation, AnUnregisteredDeviceIsHandedToTheCallerAlone)
{
    GfxDeviceShellHooks hooks;
    hooks.selectedRenderingAPI = MetalAPI;
    hooks.notifyGfxInited = CountGfxInited;
    SetGfxDeviceShellHooks(hooks);
    SetGfxDeviceFactory(MakeDeferredAdvanceDevice);
    // The mode is global, so it is saved here and put back at the end. In mode 0 the factory's
    // device is itself the process's device, which lets GetGfxDevice and GetRealGfxDevicePtr be
    // compared with one pointer below.
    const int mode = GetGfxThreadingMode();
    SetGfxThreadingMode(0);
    s_GfxInitedCalls = 0;
    // Cleared first, so that a step found after the unregistered creation could come from nowhere
    // else.
    gFrameSteps.gfxDeviceFrameStep = nullptr;

    GfxDevice* mine = CreateGfxDevice(kCreateGfxDeviceUnregistered);
    ASSERT_NE(mine, nullptr);
    EXPECT_FALSE(IsGfxDeviceCreated()) << "not the process's device";
    EXPECT_EQ(GetRealGfxDevicePtr(), nullptr) << "nor its API device";
    EXPECT_EQ(gFrameSteps.gfxDeviceFrameStep, nullptr) << "no frame step";
    EXPECT_EQ(s_GfxInitedCalls, 1) << "the shell still hears of it";

    // The process's device is made alongside, and a second unregistered one
    // is another device again.
    GfxDevice* registered = CreateGfxDevice();
    ASSERT_NE(registered, nullptr);
    EXPECT_NE(registered, mine);
    EXPECT_EQ(&GetGfxDevice(), registered);
    GfxDevice* another = CreateGfxDevice(kCreateGfxDeviceUnregistered);
    ASSERT_NE(another, nullptr);
    EXPECT_NE(another, registered);
    EXPECT_EQ(&GetGfxDevice(), registered);
    EXPECT_EQ(GetRealGfxDevicePtr(), registered);
    // One notification for each creation: mine, the registered device and another.
    EXPECT_EQ(s_GfxInitedCalls, 3);

    // Unregistered devices belong to the caller and are deleted one by one. DestroyGfxDevice then
    // takes care of the registered one, which the caller must not delete itself.
    DeleteWithLabel(another, kMemGfxDevice);
    DeleteWithLabel(mine, kMemGfxDevice);
    DestroyGfxDevice();
    SetGfxDeviceFactory(nullptr);
    SetGfxDeviceShellHooks(GfxDeviceShellHooks());
    SetGfxThreadingMode(mode);
}

int s_BeforeCreationCalls = 0;
bool s_DeviceExistedBefore = false;
// -2 is a value the colour space query does not give in these tests: it reports -1 without a
// device and 0 or 1 with one. Finding -2 after a creation would mean the caps callback never ran.
int s_ColorSpaceAtCapsReady = -2;
// Reads IsGfxDeviceCreated from inside the callback, because the answer differs once creation has
// finished.
void NoteBeforeCreation()
{
    ++s_BeforeCreationCalls;
    s_DeviceExistedBefore = IsGfxDeviceCreated();
}
void NoteCapsReady()
{
    s_ColorSpaceAtCapsReady = GetGfxDeviceColorSpace();
}

// Two creations run with different content colour spaces, 1 and then 0, so that the second result
// cannot be a leftover of the first. The callbacks record what they see at their moment in the
// creation, and the test compares those records afterwards.
TEST(GfxDeviceCreation, TheProcessDeviceRunsTheBeforeCreationListAndLearnsTheColorSpaceFirst)
{
    GfxDeviceShellHooks hooks;
    hooks.selectedRenderingAPI = MetalAPI;
    SetGfxDeviceShellHooks(hooks);
    SetGfxDeviceFactory(MakeDeferredAdvanceDevice);
    SetShaderColorSpaceQuery([] { return 1; }); // linear content
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    // Both lists are process-wide and hold plain function pointers. The same addresses are
    // unregistered at the end, or creations in later tests would still call them.
    callbacks.beforeGfxDeviceCreation.Register(&NoteBeforeCreation);
    callbacks.graphicsCapsReady.Register(&NoteCapsReady);
    s_BeforeCreationCalls = 0;
    s_ColorSpaceAtCapsReady = -2;
    EXPECT_EQ(GetGfxDeviceColorSpace(), -1) << "no device yet";

    // A caller's own device skips the list, yet still asks for the colour
    // space before its capabilities are post-processed.
    GfxDevice* mine = CreateGfxDevice(kCreateGfxDeviceUnregistered);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(s_BeforeCreationCalls, 0);
    EXPECT_EQ(s_ColorSpaceAtCapsReady, 1);
    DeleteWithLabel(mine, kMemGfxDevice);

    s_ColorSpaceAtCapsReady = -2;
    SetShaderColorSpaceQuery([] { return 0; }); // gamma content
    ASSERT_NE(CreateGfxDevice(), nullptr);
    EXPECT_EQ(s_BeforeCreationCalls, 1);
    // The flag also starts out false, so this check means something only together with the call
    // count of 1 above, which shows that the callback did run.
    EXPECT_FALSE(s_DeviceExistedBefore) << "the list runs before the device is made";
    EXPECT_EQ(s_ColorSpaceAtCapsReady, 0);
    EXPECT_EQ(GetGfxDeviceColorSpace(), 0);
    DestroyGfxDevice();
    EXPECT_EQ(GetGfxDeviceColorSpace(), -1);

    callbacks.beforeGfxDeviceCreation.Unregister(&NoteBeforeCreation);
    callbacks.graphicsCapsReady.Unregister(&NoteCapsReady);
    SetShaderColorSpaceQuery(nullptr);
    SetGfxDeviceFactory(nullptr);
    SetGfxDeviceShellHooks(GfxDeviceShellHooks());
}

TEST(GfxDeviceCreation, TheFrameStepSyncsTheRenderJobsBeforeItAdvances)
{
    // Direct, so the frame step reaches the device itself.
    const int mode = GetGfxThreadingMode();
    SetGfxThreadingMode(0);
    GfxDeviceShellHooks hooks;
    hooks.selectedRenderingAPI = MetalAPI;
    SetGfxDeviceShellHooks(hooks);
    SetGfxDeviceFactory(MakeDeferredAdvanceDevice);
    ASSERT_TRUE(CreateGfxDevice());
    gFrameSteps.gfxDeviceFrameStep();
    gFrameSteps.gfxDeviceFrameStep();
    // The cast holds because the factory makes this type and mode 0 hands it out directly. With
    // another object in between it would be undefined behaviour.
    DeferredAdvanceDevice& device = static_cast<DeferredAdvanceDevice&>(GetGfxDevice());
    // The first step syncs at frame 0 and moves to 1, the second syncs at 1 and moves to 2.
    // Advancing before the sync would record 1 and 2 instead.
    const std::vector<uint32_t> expectedSyncs = {0u, 1u};
    EXPECT_EQ(device.syncFramesSeen, expectedSyncs) << "each step syncs at the frame it ends, then advances";
    EXPECT_EQ(device.GetDynamicVBOFrame(), 2u);
    DestroyGfxDevice();
    SetGfxDeviceFactory(nullptr);
    SetGfxDeviceShellHooks(GfxDeviceShellHooks());
    SetGfxThreadingMode(mode);
}

TEST(NullGfxDevice, BuiltinValuesStartWithTheLightPositionsAndTravelWithTheSavedState)
{
    // Light positions 8 to 15 start with x = 1; their neighbours at 0; nothing written.
    GfxDevice a;
    // Indices 7 and 16 are the neighbours just outside the range 8 to 15, so a range that is off
    // by one at either end fails here.
    EXPECT_EQ(a.GetBuiltinVectorParam(7).x, 0.0f);
    for (int32_t i = 8; i < 16; ++i)
        EXPECT_EQ(a.GetBuiltinVectorParam(i).x, 1.0f) << i;
    EXPECT_EQ(a.GetBuiltinVectorParam(16).x, 0.0f);
    // The starting value of 1 does not count as a write: the written mark stays 0 until somebody
    // sets the vector.
    EXPECT_EQ(a.GetBuiltinValues().vectorWritten[8], 0);
    // A GfxDeviceState made without a device must begin with the same values, since devices copy
    // their state from one another.
    GfxDeviceState fresh;
    EXPECT_EQ(fresh.builtins.vectors[12].x, 1.0f);
    EXPECT_EQ(fresh.builtins.vectors[16].x, 0.0f);
    EXPECT_FALSE(fresh.builtins.changed);
    EXPECT_FALSE(fresh.stateDirty);
    // Every builtin texture entry starts as a sheet's empty entry {0, 0, 1, 0, -1}.
    for (int32_t i : {0, 3, kBuiltinTextureNameCount - 1})
        for (const BuiltinTextureValue& t : {a.GetBuiltinTextureParam(i), fresh.builtins.textures[i]})
        {
            const int32_t fields[5] = {int32_t(t.texture.m_ID), t.dimension, t.declaredDimension, t.extra,
                                       t.defaultTextureName};
            EXPECT_EQ(std::vector<int32_t>(fields, fields + 5), (std::vector<int32_t>{0, 0, 1, 0, -1})) << i;
        }

    // A saved state carries the builtin vectors, matrices and textures.
    a.SetBuiltinVectorParam(20, Vector4f(1, 2, 3, 4));
    Matrix4x4f m = Matrix4x4f::identity;
    m.Get(0, 3) = 6.0f;
    a.SetBuiltinMatrixParam(5, m);
    // The id 33 is written by hand and names no created texture. That is enough here, as the test
    // follows the number through the copy and never binds it.
    TextureID texture;
    texture.m_ID = 33;
    a.SetBuiltinTextureParam(3, texture, kTexDimCUBE);
    GfxDevice b;
    b.CopyStateFrom(a);
    EXPECT_EQ(b.GetBuiltinVectorParam(20).z, 3.0f);
    EXPECT_EQ(b.GetBuiltinMatrixParam(5).Get(0, 3), 6.0f);
    EXPECT_EQ(b.GetBuiltinTextureParam(3).texture.m_ID, 33);
    EXPECT_EQ(b.GetBuiltinTextureParam(3).dimension, kTexDimCUBE);
    EXPECT_EQ(b.GetBuiltinTextureParam(3).declaredDimension, kTexDimAny);
    EXPECT_EQ(b.GetBuiltinTextureParam(3).defaultTextureName, -1);
    // Copying has to leave the builtin values marked as changed on the receiving device, which has
    // not set any of them itself.
    EXPECT_TRUE(b.IsBuiltinParamsChanged());
}

// Bit 1 stands for the view and bit 2 for the projection, whether the matrix or its inversion
// changed. The world raises neither. A device starts uninverted, so asking for no inversion is not
// a change and leaves the bits at 0.
TEST(NullGfxDevice, TransformsRaiseTheMatrixChangeBits)
{
    struct Row
    {
        const char* what;
        void (*change)(GfxDevice&);
        int32_t bits;
    };
    const Row rows[] = {
        {"view", [](GfxDevice& d) { d.SetViewMatrix(Matrix4x4f::identity); }, 1},
        {"projection", [](GfxDevice& d) { d.SetProjectionMatrix(Matrix4x4f::identity); }, 2},
        {"inverted projection", [](GfxDevice& d) { d.SetInvertProjectionMatrix(true); }, 2},
        {"world", [](GfxDevice& d) { d.SetWorldMatrix(Matrix4x4f::identity); }, 0},
        {"the same inversion again", [](GfxDevice& d) { d.SetInvertProjectionMatrix(false); }, 0},
    };
    for (const Row& row : rows)
    {
        // A new device for every row keeps the bits of one change from showing up in the next.
        GfxDevice device;
        EXPECT_EQ(device.GetMatrixChangeBits(), 0);
        row.change(device);
        EXPECT_EQ(device.GetMatrixChangeBits(), row.bits) << row.what;
        device.ClearMatrixChangeBits();
        EXPECT_EQ(device.GetMatrixChangeBits(), 0);
    }
}
// Column-major 4x4 from rows, for writing expected matrices as they read.
Matrix4x4f FromRows(const float rows[4][4])
{
    Matrix4x4f m;
    // Row 1, column 3 goes to element 1 + 4 x 3 = 13.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.m_Data[r + 4 * c] = rows[r][c];
    return m;
}

// Compares element by element with the same r + 4c indexing as FromRows. EXPECT_FLOAT_EQ allows a
// few units of rounding, which products such as 5.5 - 1.1 need, and a mismatch does not stop the
// remaining elements from being reported.
void ExpectMatrix(const Matrix4x4f& actual, const float rows[4][4], const char* what)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(actual.m_Data[r + 4 * c], rows[r][c]) << what << ": row " << r << ", column " << c;
}

// A new view starts from the identity world (the object's world is set
// after it), and the matrices a back-end uploads for the camera are the
// stored builtin ones: the device projection (depth moved to 0..1 here),
// the view, its inverse and their product.
TEST(NullGfxDevice, TheViewResetsTheWorldAndTheUploadedMatricesAreTheStoredOnes)
{
    // The caps are shared by the process, so both flags are saved and put back at the end. With
    // both false the depth conversion applies, without reversal.
    GraphicsCaps& caps = GetGfxCaps();
    const bool nativeDepth = caps.usesOpenGLDepthRange, reversed = caps.usesReverseZ;
    caps.usesOpenGLDepthRange = false;
    caps.usesReverseZ = false;
    GfxDevice device;
    const float projection[4][4] = {{2, 0, 0, 0}, {0, 3, 0.5f, 0}, {0, 0, -1.2f, -2.2f}, {0, 0, -1, 0}};
    const float view[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, -5}, {0, 0, 0, 1}};
    const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    const float moved[4][4] = {{1, 0, 0, 7}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    device.SetProjectionMatrix(FromRows(projection));
    // This world is set before the view on purpose: the view must throw away the move of 7.
    device.SetWorldMatrix(FromRows(moved));
    device.SetViewMatrix(FromRows(view));
    ExpectMatrix(device.GetWorldMatrix(), identity, "the world after a new view");
    ExpectMatrix(device.GetWorldViewMatrix(), view, "world-view: the view alone");

    float uploaded[kBuiltinMatrixSlotCount][16];
    device.ComputeBuiltinMatrices(uploaded);
    const auto slot = [&](int index)
    {
        Matrix4x4f m;
        std::memcpy(m.m_Data, uploaded[index], sizeof m.m_Data);
        return m;
    };
    // Row 2 = 0.5 row 2 + 0.5 row 3 of the projection.
    const float deviceProjection[4][4] = {{2, 0, 0, 0}, {0, 3, 0.5f, 0}, {0, 0, -1.1f, -1.1f}, {0, 0, -1, 0}};
    const float inverseView[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 5}, {0, 0, 0, 1}};
    // deviceProjection x view: column 3 is deviceProjection x (0, 0, -5, 1).
    const float viewProjection[4][4] = {{2, 0, 0, 0}, {0, 3, 0.5f, -2.5f}, {0, 0, -1.1f, 4.4f}, {0, 0, -1, 5}};
    ExpectMatrix(slot(kBuiltinMatrixP), deviceProjection, "the projection uploaded");
    ExpectMatrix(slot(kBuiltinMatrixV), view, "the view uploaded");
    ExpectMatrix(slot(kBuiltinMatrixInvV), inverseView, "the inverse view uploaded");
    ExpectMatrix(slot(kBuiltinMatrixVP), viewProjection, "the view-projection uploaded");
    ExpectMatrix(slot(kBuiltinObjectToWorld), identity, "the world uploaded");

    // The object's world set after the view is kept.
    device.SetWorldMatrix(FromRows(moved));
    ExpectMatrix(device.GetWorldMatrix(), moved, "the world set after the view");
    caps.usesOpenGLDepthRange = nativeDepth;
    caps.usesReverseZ = reversed;
}

// Builtin matrix 0 is the device projection, 1 the view, 2 the inverse view and 3 the
// view-projection. The test walks through the setters one at a time and checks which of these
// slots each of them brings up to date.
TEST(NullGfxDevice, TheTransformsKeepTheDeviceProjectionViewAndViewProjectionMatrices)
{
    GraphicsCaps& caps = GetGfxCaps();
    const bool nativeDepth = caps.usesOpenGLDepthRange, reversed = caps.usesReverseZ;
    caps.usesOpenGLDepthRange = false;
    caps.usesReverseZ = false;
    GfxDevice device;
    // An off-centre perspective: row 1 has a vertical offset in column 2.
    const float projection[4][4] = {{2, 0, 0, 0}, {0, 3, 0.5f, 0}, {0, 0, -1.2f, -2.2f}, {0, 0, -1, 0}};
    const float view[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, -5}, {0, 0, 0, 1}};
    const float zero[4][4] = {};

    device.SetViewMatrix(FromRows(view));
    EXPECT_TRUE(device.IsBuiltinParamsChanged());
    ExpectMatrix(device.GetBuiltinMatrixParam(1), view, "the view");
    ExpectMatrix(device.GetViewMatrix(), view, "the view read back");
    const float inverseView[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 5}, {0, 0, 0, 1}};
    ExpectMatrix(device.GetBuiltinMatrixParam(2), inverseView, "the inverse view");
    ExpectMatrix(device.GetBuiltinMatrixParam(3), zero, "no projection yet: view-projection zero");

    // The view setter has already raised the flag. It is cleared so that the next check shows the
    // projection setter raising it by itself.
    device.ClearBuiltinParamsChanged();
    device.SetProjectionMatrix(FromRows(projection));
    EXPECT_TRUE(device.IsBuiltinParamsChanged());
    // Depth from -1..1 to 0..1: row 2 = 0.5 row 2 + 0.5 row 3.
    const float deviceProjection[4][4] = {{2, 0, 0, 0}, {0, 3, 0.5f, 0}, {0, 0, -1.1f, -1.1f}, {0, 0, -1, 0}};
    ExpectMatrix(device.GetBuiltinMatrixParam(0), deviceProjection, "the device projection");
    ExpectMatrix(device.GetDeviceProjectionMatrix(), deviceProjection, "the device projection read back");
    ExpectMatrix(device.GetProjectionMatrix(), projection, "the projection as given");
    ExpectMatrix(device.GetBuiltinMatrixParam(3), zero, "the projection setter leaves the view-projection");

    // Needed after a new projection, because slot 3 is stale until then. The inversion setter
    // further down refreshes slot 3 without this call.
    device.UpdateViewProjectionMatrix();
    // Device projection x view: column 3 = P col 3 - 5 P col 2.
    const float viewProjection[4][4] = {{2, 0, 0, 0}, {0, 3, 0.5f, -2.5f}, {0, 0, -1.1f, 4.4f}, {0, 0, -1, 5}};
    ExpectMatrix(device.GetBuiltinMatrixParam(3), viewProjection, "updated view-projection");

    // Inverting flips m[5] and m[13] only (the offset in m[9] stays), once.
    device.SetInvertProjectionMatrix(true);
    device.SetInvertProjectionMatrix(true);
    const float inverted[4][4] = {{2, 0, 0, 0}, {0, -3, 0.5f, 0}, {0, 0, -1.1f, -1.1f}, {0, 0, -1, 0}};
    ExpectMatrix(device.GetDeviceProjectionMatrix(), inverted, "inverted");
    // The -2.5 keeps its sign because it comes from the untouched offset: -5 x 0.5. Negating the
    // whole of row 1 would have made it +2.5.
    const float invertedViewProjection[4][4] = {{2, 0, 0, 0}, {0, -3, 0.5f, -2.5f}, {0, 0, -1.1f, 4.4f}, {0, 0, -1, 5}};
    ExpectMatrix(device.GetBuiltinMatrixParam(3), invertedViewProjection, "inverted view-projection");
    // Vector 38 carries the sign in x: -1 while the projection is inverted, 1 once it is not.
    EXPECT_EQ(device.GetBuiltinVectorParam(38).x, -1.0f);
    ExpectMatrix(device.GetProjectionMatrix(), projection, "the projection as given is not touched");
    device.SetInvertProjectionMatrix(false);
    ExpectMatrix(device.GetDeviceProjectionMatrix(), deviceProjection, "back again");
    EXPECT_EQ(device.GetBuiltinVectorParam(38).x, 1.0f);

    // With the native depth range and no reversal the device projection is
    // the projection as given, even inverted.
    caps.usesOpenGLDepthRange = true;
    // A second device is made after the flag changes, so nothing computed under the earlier depth
    // range can reach this check.
    GfxDevice native;
    native.SetInvertProjectionMatrix(true);
    native.SetProjectionMatrix(FromRows(projection));
    ExpectMatrix(native.GetDeviceProjectionMatrix(), projection, "native depth range");
    caps.usesOpenGLDepthRange = nativeDepth;
    caps.usesReverseZ = reversed;
}
} // namespace

// An API choice no back-end supports (renderer 4) makes no device: nothing
// is registered and the shell does not hear of graphics.
TEST(GfxDeviceCreation, AnAPIChoiceWithoutABackEndFailsTheCreation)
{
    struct Case
    {
        const char* what;
        int (*api)();
    };
    const Case cases[] = {
        {"choice 1", [] { return 1; }},
        {"choice 5", [] { return 5; }},
        {"a negative choice", [] { return -3; }},
    };
    const int mode = GetGfxThreadingMode();
    for (const Case& c : cases)
    {
        GfxDeviceShellHooks hooks;
        hooks.selectedRenderingAPI = c.api;
        hooks.notifyGfxInited = CountGfxInited;
        SetGfxDeviceShellHooks(hooks);
        s_GfxInitedCalls = 0;
        // The counter is not reset between the modes, so the check after this loop covers all
        // three attempts.
        for (int threading : {0, 1, 3})
        {
            SetGfxThreadingMode(threading);
            // A failed creation must leave nothing behind, since the next round creates again
            // without any DestroyGfxDevice in between.
            EXPECT_EQ(CreateGfxDevice(), nullptr) << c.what << ", threading mode " << threading;
            EXPECT_FALSE(IsGfxDeviceCreated()) << c.what;
            EXPECT_EQ(GetRealGfxDevicePtr(), nullptr) << c.what;
            EXPECT_EQ(GetGfxDeviceClientMode(), 0) << c.what << ": no client is left behind";
        }
        EXPECT_EQ(s_GfxInitedCalls, 0) << c.what;
    }
    SetGfxDeviceShellHooks(GfxDeviceShellHooks());
    SetGfxThreadingMode(mode);
}
