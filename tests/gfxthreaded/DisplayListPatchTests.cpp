// Display lists called again with fresh values: the fetch rules of each
// patch kind and source, what a recording notes, what a call delivers to the
// API device directly and through the worker, and what a call leaves behind.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/BuiltinShaderValues.h"
#include "Runtime/GfxDevice/GfxThreadableDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/memory/MemoryManager.h"

namespace
{
// Gives the offset part of a property's descriptor, with the other bits masked off. The lookup
// result is used unchecked, so the name must already be in the sheet with this kind.
uint32_t Place(const ShaderPropertySheet& sheet, const char* name, ShaderPropertySheet::Kind kind)
{
    return sheet.GetDescriptorAt(sheet.FindPropertyIndex(FastPropertyName(name), kind)) &
           ShaderPropertySheet::kOffsetMask;
}

// `high` is an offset into the sheet, or all ones to look up by the name in `low`. `arraySize` is
// how many elements the source holds and `count` how many the patch must deliver. The two texture
// words are not set here; texture cases fill them in themselves.
DisplayListPatch Patch(uint32_t low, uint32_t high, uint16_t arraySize, uint16_t count)
{
    DisplayListPatch p;
    p.sourceLow = low;
    p.sourceHigh = high;
    p.arraySize = arraySize;
    p.valueCount = count;
    return p;
}

// An identity except for its first float, so one number tells which matrix arrived.
Matrix4x4f Scaled(float s)
{
    Matrix4x4f m;
    m.MakeIdentity();
    m.m_Data[0] = s;
    return m;
}

TEST(DisplayListFetch, ValuesComeFromBuiltinsNamesOrOffsetsAndTheRestAreDefaults)
{
    ShaderPropertySheet sheet;
    // SetArray receives the first matrix's floats and a count of 2, so it reads on into the
    // second. This relies on a matrix being sixteen floats with nothing between neighbours.
    const Matrix4x4f two[2] = {Scaled(2), Scaled(3)};
    sheet.SetArray(FastPropertyName("_Mats"), ShaderPropertySheet::kMatrix, two[0].m_Data, 2);
    const float vs[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    sheet.SetArray(FastPropertyName("_Vs"), ShaderPropertySheet::kVector, vs, 3);
    sheet.SetFloat(FastPropertyName("_F"), 7.0f);
    BuiltinShaderValues builtins;
    builtins.SetVector(3, Vector4f(1, 2, 3, 4));
    builtins.SetMatrix(1, Scaled(5));
    const uint32_t byName = 0xFFFFFFFFu; // H with its sign bit set
    const uint32_t matsAt = Place(sheet, "_Mats", ShaderPropertySheet::kMatrix);
    // Missing matrices become identities, whereas missing floats and vectors become zeros.
    const float I = 1.0f;
    struct Case
    {
        const char* what;
        int kind; // 0 float, 1 vector, 2 matrix
        DisplayListPatch patch;
        const ShaderPropertySheet* sheet;
        // Its length also sizes the output buffer, so it must be the patch's value count times 1,
        // 4 or 16 for a float, vector or matrix. A shorter list would let the fetch write past the
        // end.
        std::vector<float> expected;
    };
    // Four matrices of sixteen floats. Positions 0, 5, 10 and 15 are the diagonal, hence k % 5,
    // and position 0 carries the scale: 2 and 3 from the sheet, then 1 for the two defaults.
    std::vector<float> matrices;
    for (float s : {2.0f, 3.0f, I, I})
        for (int k = 0; k < 16; ++k)
            matrices.push_back(k == 0 ? s : k % 5 == 0 ? 1.0f : 0.0f);
    std::vector<float> builtinMatrix;
    for (int k = 0; k < 16; ++k)
        builtinMatrix.push_back(k == 0 ? 5.0f : k % 5 == 0 ? 1.0f : 0.0f);
    // The top bits of the low word pick a builtin table and the rest is the slot: 0x40000000 for
    // vectors, 0x80000000 for matrices. Three floats from builtin vector 3 read its first three
    // components. The low word 12345 in the first case is no name from the sheet, which shows that
    // a fetch by offset goes by the high word.
    const Case cases[] = {
        {"matrices by offset: two from the sheet, two identities", 2, Patch(12345, matsAt, 2, 4), &sheet, matrices},
        {"a missing vector by name", 1, Patch(uint32_t(FastPropertyName("_Nope").index), byName, 0, 2), &sheet,
         std::vector<float>(8, 0.0f)},
        {"floats from the builtin vector table", 0, Patch(0x40000000u | 3, 0, 0, 3), &sheet, {1, 2, 3}},
        {"vectors by name",
         1,
         Patch(uint32_t(FastPropertyName("_Vs").index), byName, 0, 2),
         &sheet,
         {1, 2, 3, 4, 5, 6, 7, 8}},
        {"more vectors asked by name than held",
         1,
         Patch(uint32_t(FastPropertyName("_Vs").index), byName, 0, 4),
         &sheet,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 0, 0}},
        {"a float by offset", 0, Patch(1, Place(sheet, "_F", ShaderPropertySheet::kFloat), 1, 1), &sheet, {7}},
        {"an offset past the sheet's values", 1, Patch(1, 100000, 1, 1), &sheet, {0, 0, 0, 0}},
        {"by offset without a sheet", 0, Patch(1, 0, 1, 2), nullptr, {0, 0}},
        {"a builtin matrix", 2, Patch(0x80000000u | 1, 0, 0, 1), nullptr, builtinMatrix},
    };
    for (const Case& c : cases)
    {
        // The -99 fill makes a float that the fetch failed to write show up in the comparison,
        // including defaults that should have been written as zeros.
        std::vector<float> out(c.expected.size(), -99.0f);
        if (c.kind == 0)
            FetchFloatPatch(c.patch, c.sheet, builtins, out.data());
        else if (c.kind == 1)
            FetchVectorPatch(c.patch, c.sheet, builtins, out.data());
        else
            FetchMatrixPatch(c.patch, c.sheet, builtins, out.data());
        EXPECT_EQ(out, c.expected) << c.what;
    }
}

TEST(DisplayListFetch, TexturesAndBuffersComeFromTheirPlacesOrAreEmpty)
{
    ShaderPropertySheet sheet;
    const TextureID texture = GfxDevice::CreateTextureID(), builtinTexture = GfxDevice::CreateTextureID();
    sheet.SetTexture(FastPropertyName("_MainTex"), texture);
    sheet.SetBuffer(FastPropertyName("_Data"), 42);
    BuiltinShaderValues builtins;
    builtins.SetTexture(2, builtinTexture, kTexDim2D);
    // The patch is taken by value because the two words are set on it here. They should come out
    // as the first two integers of the binding when a texture is found.
    auto textureFor = [&](DisplayListPatch p)
    {
        p.textureWordA = 5;
        p.textureWordB = kTexDim2D;
        uint8_t out[12];
        FetchTexturePatch(p, &sheet, builtins, out);
        // The value stream's binding: {index, sampler index, texture}.
        int32_t binding[3];
        // Copied rather than cast, since a byte array need not be aligned for 32-bit reads.
        std::memcpy(binding, out, 12);
        return std::vector<int32_t>{binding[0], binding[1], binding[2]};
    };
    // For textures the place comes from FindTextureProperty, not from a descriptor offset as Place
    // returns for values and buffers.
    const uint32_t texAt = uint32_t(sheet.FindTextureProperty(FastPropertyName("_MainTex")));
    EXPECT_EQ(textureFor(Patch(uint32_t(FastPropertyName("_MainTex").index), texAt, 1, 1)),
              (std::vector<int32_t>{5, kTexDim2D, int32_t(texture.m_ID)}));
    // Both top bits set select the builtin texture table, here slot 2.
    EXPECT_EQ(textureFor(Patch(0xC0000000u | 2, 2, 1, 1)),
              (std::vector<int32_t>{5, kTexDim2D, int32_t(builtinTexture.m_ID)}));
    // Textures differ from values and buffers here: _MainTex is in the sheet, yet a fetch by name
    // does not find it, and index and sampler words come out zero as well.
    EXPECT_EQ(textureFor(Patch(uint32_t(FastPropertyName("_MainTex").index), 0xFFFFFFFFu, 1, 1)),
              (std::vector<int32_t>{0, 0, 0}))
        << "by name: an empty binding";

    // Buffers are found either way, and a missing one is written as 0 instead of leaving the
    // output untouched.
    const struct
    {
        const char* what;
        DisplayListPatch patch;
        uint32_t expected;
    } buffers[] = {
        {"by offset", Patch(1, Place(sheet, "_Data", ShaderPropertySheet::kBuffer), 1, 1), 42},
        {"by name", Patch(uint32_t(FastPropertyName("_Data").index), 0xFFFFFFFFu, 1, 1), 42},
        {"by name, missing", Patch(uint32_t(FastPropertyName("_None").index), 0xFFFFFFFFu, 1, 1), 0},
    };
    for (const auto& c : buffers)
    {
        uint8_t out[4];
        FetchBufferPatch(c.patch, &sheet, out);
        uint32_t value;
        std::memcpy(&value, out, 4);
        EXPECT_EQ(value, c.expected) << c.what;
    }
}

// ---------------------------------------------------------------- through the client

// An API device that keeps what its programs, textures, buffers and stencil
// last received; its clears can hold the worker until the test lets go.
class CaptureDevice final : public GfxThreadableDevice
{
public:
    // These members are plain, though with a threaded client the worker writes them. The tests
    // therefore call FinishCommands before they read or clear them.
    std::map<int32_t, std::vector<float>> values; // by parameter index
    std::vector<GfxTextureParam> textures;
    std::vector<GfxBufferParam> buffers;
    // Starts at -1, a value no test sets, so a reference that did not arrive cannot pass for one
    // that did.
    int stencilRef = -1;
    int shaderBindings = 0;
    // Atomic because the test thread changes it while the worker is spinning on it.
    std::atomic<bool> holdClears{false};

    void SetShadersThreadable(GpuProgram*, const GpuProgramParameters* params, const uint8_t* stream,
                              size_t size) override
    {
        // Counted before the null check, so unbinding shaders counts as a binding too. Tests
        // compare differences for that reason.
        ++shaderBindings;
        values.clear();
        if (!params)
            return;
        // As a back-end reads the stream: values by position, elements of
        // four floats (sixteen for a matrix); textures and buffers bound.
        GpuProgramParameters::StreamContents contents;
        // Every value takes at least four floats, so a single float of 50 is kept as {50, 0, 0,
        // 0}, and an array of two matrices as 32 floats.
        params->ReadValueStream(
            stream, size, contents, false,
            [&](size_t position, const GpuProgramParameters::ValueParameter& p, const float* floats, int32_t elements)
            { values[int32_t(position)].assign(floats, floats + size_t(elements) * (p.IsMatrix() ? 16 : 4)); });
        // With no textures in the stream the earlier capture stays as it was; the same holds for
        // buffers below.
        if (!contents.textures.empty())
            SetTextures(1, int(contents.textures.size()), contents.textures.data());
        if (!contents.buffers.empty())
            SetShaderBuffers(int(contents.buffers.size()), contents.buffers.data());
    }
    void SetTextures(int, int count, const GfxTextureParam* t) override { textures.assign(t, t + count); }
    void SetShaderBuffers(int count, const GfxBufferParam* b) override { buffers.assign(b, b + count); }
    void SetStencilState(const DeviceStencilState* state, int ref) override
    {
        GfxDevice::SetStencilState(state, ref);
        stencilRef = ref;
    }
    void Clear(uint32_t, const float*, float, uint32_t) override
    {
        // Holds whichever thread carries out the clear. With holdClears set, the test must reset
        // it before it calls FinishCommands, or that call would wait on a worker that cannot go
        // on.
        while (holdClears.load())
            std::this_thread::yield();
    }
};

class StageProgram : public GpuProgram
{
public:
    // `stage` is a mask with one bit per stage. The value 6 sets bits 1 and 2, so stages 1 and 2
    // become active and stage 0 does not.
    explicit StageProgram(int stage) { m_Stage = stage; }
};

// Parameters, sorted: 0 "_Glow" (float), 1 "_Color" (vector), 2 builtin
// vector 3, 3 "_Mats" (two matrices); texture "_MainTex" at unit 4; buffer
// "_Data" at binding 2.
GpuProgramParameters MakeParams()
{
    GpuProgramParameters p;
    // More than one row marks a parameter as a matrix, and that flag decides whether CaptureDevice
    // reads sixteen floats per element or four.
    auto value = [&](int32_t nameId, int32_t arraySize, int32_t rows, int32_t cols)
    {
        GpuProgramParameters::ValueParameter v;
        v.nameId = nameId;
        v.arraySize = arraySize;
        v.rows = rows;
        v.cols = cols;
        v.flags = rows > 1 ? GpuProgramParameters::kValueFlagMatrix : 0;
        p.AddValueParameter(v);
    };
    // The order of adding is not the order of the indices. _Color is added first yet sits at 1,
    // and the checks on `values` use the sorted positions.
    value(FastPropertyName("_Color").index, 1, 1, 4);
    value(FastPropertyName("_Mats").index, 2, 4, 4);
    value(FastPropertyName("_Glow").index, 1, 1, 1);
    // The vector bit in the name id marks a builtin, and the low bits give its slot, 3.
    value(int32_t(kPropertyNameVectorBit | 3), 1, 1, 4);
    GpuProgramParameters::TextureParameter t;
    t.nameId = FastPropertyName("_MainTex").index;
    t.unit = 4;
    p.AddTextureParameter(t);
    GpuProgramParameters::BufferParameter b;
    b.nameId = FastPropertyName("_Data").index;
    b.binding = 2;
    p.AddBufferParameter(b);
    // Comes after the last parameter, so that the size covers them all.
    p.CalculateBufferSize();
    return p;
}

// Two sheets of one layout: what a material's sheet is before and after its values change.
void FillSheet(ShaderPropertySheet& sheet, float base, TextureID texture, uint32_t buffer)
{
    // All values follow from `base`. With 5 the color is {5, 6, 7, 8}, the matrix scales are 5 and
    // 10, and _Glow is 50.
    const float color[4] = {base, base + 1, base + 2, base + 3};
    // Each sheet gets the same names in the same order and with the same sizes, so a place noted
    // from one sheet fits the other.
    sheet.SetVector(FastPropertyName("_Color"), color);
    Matrix4x4f mats[2] = {Scaled(base), Scaled(base * 2)};
    sheet.SetArray(FastPropertyName("_Mats"), ShaderPropertySheet::kMatrix, mats[0].m_Data, 2);
    sheet.SetFloat(FastPropertyName("_Glow"), base * 10);
    sheet.SetTexture(FastPropertyName("_MainTex"), texture);
    sheet.SetBuffer(FastPropertyName("_Data"), buffer);
}

TEST(DisplayListPatches, ACallDeliversTheCallersValuesDirectlyAndThroughTheWorker)
{
    for (int flags : {0, GfxDeviceClient::kFlagThreaded})
    {
        SCOPED_TRACE(flags ? "threaded client" : "client here");
        CaptureDevice real;
        // Deleted by hand at the end of each pass, while `real` is still alive.
        auto* client = new GfxDeviceClient(kMemGfxDevice, flags, GfxDeviceClient::kDefaultRingCapacity);
        client->SetRealDevice(&real, false);
        const GpuProgramParameters params = MakeParams();
        StageProgram program(6);
        const TextureID textureA = GfxDevice::CreateTextureID(), textureB = GfxDevice::CreateTextureID();
        ShaderPropertySheet a, b;
        FillSheet(a, 1.0f, textureA, 11);
        FillSheet(b, 5.0f, textureB, 22);
        // A value for recording time that differs from the one set before the call, so a builtin
        // frozen by the recording would be noticed.
        client->SetBuiltinVectorParam(3, Vector4f(0.5f, 0.5f, 0.5f, 0.5f));

        ASSERT_TRUE(client->BeginDisplayListRecording());
        // Recorded with sheet `a`, whose values differ from those of `b` throughout. Anything of
        // `a` seen after the call was not patched.
        client->SetShaders(&program, &params, &a);
        ThreadedDisplayList* list = nullptr;
        ASSERT_TRUE(client->EndDisplayListRecording(&list));
        // Recorded: vectors _Color and the builtin, one matrix patch of two,
        // one float, one texture, one buffer.
        EXPECT_EQ(list->GetPatches(kPatchVector).size(), 2u);
        // Patches and values are counted apart: two vector patches hold one value each, while the
        // single matrix patch holds two.
        EXPECT_EQ(list->GetValueTotal(kPatchVector), 2u);
        EXPECT_EQ(list->GetPatches(kPatchMatrix).size(), 1u);
        EXPECT_EQ(list->GetValueTotal(kPatchMatrix), 2u);
        EXPECT_EQ(list->GetPatches(kPatchFloat).size(), 1u);
        EXPECT_EQ(list->GetPatches(kPatchTexture).size(), 1u);
        EXPECT_EQ(list->GetPatches(kPatchBuffer).size(), 1u);

        client->SetBuiltinVectorParam(3, Vector4f(9, 8, 7, 6));
        // The call receives `b`, so its values are expected in the stream that was recorded with
        // `a`.
        list->Call(*client, &b);
        client->FinishCommands();
        EXPECT_EQ(real.values[1], (std::vector<float>{5, 6, 7, 8}));
        // Stops the test here if the array is short, because element 16 is read next. That element
        // is the first float of the second matrix, 5 x 2 = 10.
        ASSERT_EQ(real.values[3].size(), 32u);
        EXPECT_EQ(real.values[3][0], 5.0f);
        EXPECT_EQ(real.values[3][16], 10.0f);
        EXPECT_EQ(real.values[0], (std::vector<float>{50, 0, 0, 0}));
        EXPECT_EQ(real.values[2], (std::vector<float>{9, 8, 7, 6})) << "the builtin as it is at the call";
        ASSERT_EQ(real.textures.size(), 1u);
        EXPECT_EQ(real.textures[0].samplerUnit, 4);
        EXPECT_EQ(real.textures[0].textureID.m_ID, textureB.m_ID);
        ASSERT_EQ(real.buffers.size(), 1u);
        EXPECT_EQ(real.buffers[0].binding, 2);
        EXPECT_EQ(real.buffers[0].buffer, 22u);

        // Without a sheet the list plays as its bytes stand.
        real.values.clear();
        // The expected values are still those of `b`, not the {1, 2, 3, 4} recorded from `a`: the
        // earlier call wrote its values into the list itself. Clearing the capture first makes
        // sure they are delivered anew.
        client->CallDisplayList(list);
        client->FinishCommands();
        EXPECT_EQ(real.values[1], (std::vector<float>{5, 6, 7, 8}));
        list->Release();
        delete client;
    }
}

TEST(DisplayListPatches, ACallLeavesTheRecordingsStageFlagsAndStencilReference)
{
    CaptureDevice real;
    auto* client =
        new GfxDeviceClient(kMemGfxDevice, GfxDeviceClient::kFlagThreaded, GfxDeviceClient::kDefaultRingCapacity);
    client->SetRealDevice(&real, false);
    const DeviceStencilState* stencil = client->CreateStencilState(StencilStateDesc());
    const GpuProgramParameters params = MakeParams();
    StageProgram both(6);
    ShaderPropertySheet sheet;
    FillSheet(sheet, 1.0f, TextureID(), 0);
    ASSERT_TRUE(client->BeginDisplayListRecording());
    client->SetStencilState(stencil, 5);
    client->SetShaders(&both, &params, &sheet);
    ThreadedDisplayList* list = nullptr;
    ASSERT_TRUE(client->EndDisplayListRecording(&list));
    EXPECT_TRUE(list->GetShadersSet());
    // The list notes the reference in force when the recording ended, so that a later call can
    // hand it on to the client.
    EXPECT_EQ(list->GetStencilRef(), 5);

    // Later state differs: no program, reference 1.
    client->SetShaders(nullptr, nullptr, nullptr);
    // State is moved away from what the recording left. Otherwise the checks after the call would
    // pass even if the call changed nothing.
    client->SetStencilState(stencil, 1);
    EXPECT_FALSE(client->IsShaderStageActive(1));
    list->Call(*client, &sheet);
    // Checked without FinishCommands, since the client sets its stage flags during the call
    // itself. The stencil reference is read from the API device and so has to wait for the worker.
    EXPECT_TRUE(client->IsShaderStageActive(1));
    EXPECT_TRUE(client->IsShaderStageActive(2));
    EXPECT_FALSE(client->IsShaderStageActive(0));
    client->FinishCommands();
    EXPECT_EQ(real.stencilRef, 5);

    // A list without patches or shaders: the call sends the pointer alone and
    // leaves the stage flags alone.
    client->SetShaders(nullptr, nullptr, nullptr);
    ASSERT_TRUE(client->BeginDisplayListRecording());
    // A viewport change needs no value from a sheet and binds no program, so the list has no
    // patches of any kind.
    client->SetViewport(RectInt{1, 2, 3, 4});
    ThreadedDisplayList* plain = nullptr;
    ASSERT_TRUE(client->EndDisplayListRecording(&plain));
    for (int k = 0; k < kPatchKindCount; ++k)
        EXPECT_TRUE(plain->GetPatches(DisplayListPatchKind(k)).empty());
    // A sheet is passed although nothing needs it. The stages were switched off above, and a list
    // that set no shaders must not switch them back on.
    plain->Call(*client, &sheet);
    EXPECT_FALSE(client->IsShaderStageActive(1));
    client->FinishCommands();
    plain->Release();
    list->Release();
    delete client;
}

TEST(DisplayListPatches, EveryQueuedCallHoldsAReferenceUntilTheWorkerHasPlayedIt)
{
    CaptureDevice real;
    auto* client =
        new GfxDeviceClient(kMemGfxDevice, GfxDeviceClient::kFlagThreaded, GfxDeviceClient::kDefaultRingCapacity);
    client->SetRealDevice(&real, false);
    const GpuProgramParameters params = MakeParams();
    StageProgram program(6);
    ShaderPropertySheet sheet;
    FillSheet(sheet, 2.0f, TextureID(), 3);
    ASSERT_TRUE(client->BeginDisplayListRecording());
    client->SetShaders(&program, &params, &sheet);
    ThreadedDisplayList* list = nullptr;
    ASSERT_TRUE(client->EndDisplayListRecording(&list));
    // Lets the worker finish what is queued first, so that the count of 1 is the owner's reference
    // alone.
    client->FinishCommands();
    EXPECT_EQ(list->GetRefCount(), 1);
    // The worker waits in a clear while three calls queue up behind it.
    const int bindingsBefore = real.shaderBindings;
    // Set before the clear is queued; the other way round the worker could run through the clear
    // before the hold took effect.
    real.holdClears = true;
    const float black[4] = {0, 0, 0, 1};
    client->Clear(kGfxClearColor, black, 1.0f, 0);
    for (int i = 0; i < 3; ++i)
        list->Call(*client, &sheet);
    // 1 + 3 = 4. The number is exact because the worker is stuck in the clear and cannot have
    // played any of the calls, so none of their references has been given back.
    EXPECT_EQ(list->GetRefCount(), 4) << "the owner's and one per queued call";
    // Must come before FinishCommands, which waits for the worker to get past the clear.
    real.holdClears = false;
    client->FinishCommands();
    // Back to the owner's reference, so playing a call gives up the one that was taken when it was
    // queued.
    EXPECT_EQ(list->GetRefCount(), 1);
    EXPECT_EQ(real.shaderBindings - bindingsBefore, 3);
    // Gives up the owner's reference, the last one, while the client still exists.
    list->Release();
    delete client;
}
} // namespace
