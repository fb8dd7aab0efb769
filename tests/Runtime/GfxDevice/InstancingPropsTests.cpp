// Property instancing: which properties a pass's programs take per instance,
// which renderers can feed them, how a batch splits into draws and property
// ranges and what each draw's programs receive; and 1,000 sprites with
// their own colours in one draw on llvmpipe.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/InstancingProps.h"
#include "Runtime/GfxDevice/RenderNodeBatching.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "tests/Runtime/GfxDevice/GLESTestDevice.h"

namespace
{
using VP = GpuProgramParameters::ValueParameter;

VP Member(const char* name, int32_t arraySize, int32_t rows, int32_t cols, int32_t block)
{
    VP v;
    v.nameId = FastPropertyName(name).index;
    v.arraySize = arraySize;
    v.rows = rows;
    v.cols = cols;
    v.flags = rows > 1 ? GpuProgramParameters::kValueFlagMatrix : 0;
    v.constantBuffer = block;
    return v;
}

// Parameters with block 0 per-instance ("OrvexInstancingProps") and block 1 not.
GpuProgramParameters Params(std::initializer_list<VP> values)
{
    GpuProgramParameters p;
    GpuProgramParameters::ConstantBufferInfo instancing, other;
    instancing.nameId = FastPropertyName("OrvexInstancingProps").index;
    instancing.kind = GpuProgramParameters::ConstantBufferKindOf("OrvexInstancingProps");
    other.nameId = FastPropertyName("PerMaterial").index;
    other.kind = GpuProgramParameters::ConstantBufferKindOf("PerMaterial");
    // Each member in its block's own list, the rest loose.
    for (const VP& v : values)
        if (v.constantBuffer == 0)
            instancing.values.push_back(v);
        else if (v.constantBuffer == 1)
            other.values.push_back(v);
        else
            p.AddValueParameter(v);
    p.AddConstantBuffer(instancing);
    p.AddConstantBuffer(other);
    p.CalculateBufferSize();
    return p;
}

TEST(InstancingProps, BuildTakesTheArraysOfThePerInstanceBlocksOfEveryStage)
{
    // Vertex stage: colours (500) and the object-to-world builtin; fragment
    // stage: the colours again, a float array (250), the LOD fade and a
    // vector array outside the per-instance block (ignored).
    const GpuProgramParameters vertex =
        Params({Member("_InstColor", 500, 1, 4, 0), Member("orvex_ObjectToWorldArray", 500, 4, 4, 0),
                Member("_Tint", 1, 1, 4, -1)});
    const GpuProgramParameters fragment =
        Params({Member("_InstGlow", 250, 1, 1, 0), Member("_InstColor", 500, 1, 4, 0),
                Member("orvex_LODFadeArray", 300, 1, 1, 0), Member("_NotInstanced", 100, 1, 4, 1)});
    const GpuProgramParameters* stages[6] = {&vertex, &fragment, nullptr, nullptr, nullptr, nullptr};
    InstancingProps props;
    props.Build(stages);
    EXPECT_EQ(props.GetMaxInstances(), 250);
    EXPECT_EQ(props.GetBuiltinFlags(), uint32_t(kInstancingObjectToWorld | kInstancingLODFade));
    // One entry per name, sorted by name id, kinds from the shapes.
    std::map<int32_t, int32_t> expected = {{FastPropertyName("_InstColor").index, 2},
                                           {FastPropertyName("_InstGlow").index, 1}};
    ASSERT_EQ(props.GetProperties().size(), 2u);
    EXPECT_LT(props.GetProperties()[0].nameId, props.GetProperties()[1].nameId);
    for (const InstancedProperty& p : props.GetProperties())
        EXPECT_EQ(p.kind, expected[p.nameId]);
    // 2 properties + 2 builtins; 16 + 4 per property, 64 + 4 per builtin.
    EXPECT_EQ(props.GetPropertyCount(), 4);
    EXPECT_EQ(props.GetBytesPerInstance(), 16 + 4 + 64 + 4);

    // Programs without per-instance arrays cannot be instanced.
    const GpuProgramParameters plain = Params({Member("_Tint", 1, 1, 4, -1), Member("_Other", 8, 1, 4, 1)});
    const GpuProgramParameters* plainStages[6] = {&plain, nullptr, nullptr, nullptr, nullptr, nullptr};
    props.Build(plainStages);
    EXPECT_EQ(props.GetMaxInstances(), 0);
    EXPECT_TRUE(props.GetProperties().empty());
    EXPECT_EQ(props.GetBytesPerInstance(), 0);
}

// Members added with a block index go to that block's own member list;
// the per-instance block's list is what instancing reads.
TEST(InstancingProps, BuildReadsTheMemberListOfThePerInstanceBlock)
{
    GpuProgramParameters p;
    GpuProgramParameters::ConstantBufferInfo instancing, other;
    instancing.nameId = FastPropertyName("OrvexInstancingProps").index;
    instancing.kind = GpuProgramParameters::ConstantBufferKindOf("OrvexInstancingProps");
    other.nameId = FastPropertyName("PerMaterial").index;
    other.kind = GpuProgramParameters::ConstantBufferKindOf("PerMaterial");
    p.AddConstantBuffer(instancing);
    p.AddConstantBuffer(other);
    // Block 0: a colour array of 128, a float array of 64 and the
    // world-to-object builtin array of 128; block 1 and the loose list
    // hold arrays that are not per instance.
    p.AddVectorParam("_AddedColor", 0, 128, GpuProgramParameters::kValueFloat, 4, 0);
    p.AddVectorParam("_AddedGlow", 2048, 64, GpuProgramParameters::kValueFloat, 1, 0);
    p.AddMatrixParam("orvex_WorldToObjectArray", 2304, 128, GpuProgramParameters::kValueFloat, 4, 4, 0);
    p.AddVectorParam("_BlockOne", 0, 16, GpuProgramParameters::kValueFloat, 4, 1);
    p.AddVectorParam("_Loose", 0, 8, GpuProgramParameters::kValueFloat, 4, -1);
    p.CalculateBufferSize();
    ASSERT_EQ(p.GetConstantBuffers()[0].values.size(), 3u);
    ASSERT_TRUE(p.GetValueParams().size() == 1u);
    const GpuProgramParameters* stages[6] = {&p, nullptr, nullptr, nullptr, nullptr, nullptr};
    InstancingProps props;
    props.Build(stages);
    EXPECT_EQ(props.GetMaxInstances(), 64);
    EXPECT_EQ(props.GetBuiltinFlags(), uint32_t(kInstancingWorldToObject));
    std::map<int32_t, int32_t> expected = {{FastPropertyName("_AddedColor").index, 2},
                                           {FastPropertyName("_AddedGlow").index, 1}};
    ASSERT_EQ(props.GetProperties().size(), 2u);
    for (const InstancedProperty& prop : props.GetProperties())
        EXPECT_EQ(prop.kind, expected[prop.nameId]);
    // 16 + 4 for the properties, 64 for the builtin.
    EXPECT_EQ(props.GetPropertyCount(), 3);
    EXPECT_EQ(props.GetBytesPerInstance(), 16 + 4 + 64);
}

// Only the per-instance block's own list counts: a loose entry that carries
// the block's index is not a per-instance member.
TEST(InstancingProps, ALooseEntryMarkedWithThePerInstanceBlockIsNotInstanced)
{
    GpuProgramParameters p;
    GpuProgramParameters::ConstantBufferInfo instancing;
    instancing.nameId = FastPropertyName("OrvexInstancingProps").index;
    instancing.kind = GpuProgramParameters::ConstantBufferKindOf("OrvexInstancingProps");
    p.AddConstantBuffer(instancing);
    p.AddValueParameter(Member("_MarkedLoose", 32, 1, 4, 0));
    const GpuProgramParameters* stages[6] = {&p, nullptr, nullptr, nullptr, nullptr, nullptr};
    InstancingProps props;
    props.Build(stages);
    EXPECT_EQ(props.GetMaxInstances(), 0);
    EXPECT_TRUE(props.GetProperties().empty());
}

TEST(InstancingProps, CompatibleSheetsHoldSingleValuesOfTheDeclaredKinds)
{
    const GpuProgramParameters vertex = Params({Member("_InstColor", 64, 1, 4, 0), Member("_InstGlow", 64, 1, 1, 0)});
    const GpuProgramParameters* stages[6] = {&vertex, nullptr, nullptr, nullptr, nullptr, nullptr};
    InstancingProps props;
    props.Build(stages);
    const float v[16] = {1, 2, 3, 4};
    struct Case
    {
        const char* what;
        void (*fill)(ShaderPropertySheet&, const float*);
        bool compatible;
    };
    const Case cases[] = {
        {"empty", [](ShaderPropertySheet&, const float*) {}, true},
        {"matching vector and float",
         [](ShaderPropertySheet& s, const float* v)
         {
             s.SetVector(FastPropertyName("_InstColor"), v);
             s.SetFloat(FastPropertyName("_InstGlow"), 2);
         },
         true},
        {"an unrelated matrix", [](ShaderPropertySheet& s, const float* v) { s.SetMatrix(FastPropertyName("_M"), v); },
         true},
        {"a float where a vector is declared",
         [](ShaderPropertySheet& s, const float*) { s.SetFloat(FastPropertyName("_InstColor"), 1); }, false},
        {"an array",
         [](ShaderPropertySheet& s, const float* v)
         { s.SetArray(FastPropertyName("_Other"), ShaderPropertySheet::kVector, v, 2); },
         false},
        {"a texture",
         [](ShaderPropertySheet& s, const float*)
         { s.SetTexture(FastPropertyName("_MainTex"), GfxDevice::CreateTextureID()); },
         false},
        {"a buffer", [](ShaderPropertySheet& s, const float*) { s.SetBuffer(FastPropertyName("_Data"), 3); }, false},
    };
    for (const Case& c : cases)
    {
        ShaderPropertySheet sheet;
        c.fill(sheet, v);
        EXPECT_EQ(props.IsCompatible(&sheet), c.compatible) << c.what;
    }
    EXPECT_TRUE(props.IsCompatible(nullptr));
}

// Runs of one sprite share its texture: sheets holding the same textures as
// the run's first may join it; other textures, and buffers, may not.
TEST(InstancingProps, SheetsSharingTheRunsTexturesAreCompatibleWithIt)
{
    const GpuProgramParameters vertex = Params({Member("_InstColor", 64, 1, 4, 0)});
    const GpuProgramParameters* stages[6] = {&vertex, nullptr, nullptr, nullptr, nullptr, nullptr};
    InstancingProps props;
    props.Build(stages);
    const TextureID a = GfxDevice::CreateTextureID(), b = GfxDevice::CreateTextureID();
    const float red[4] = {1, 0, 0, 1};
    ShaderPropertySheet shared;
    shared.SetTexture(FastPropertyName("_MainTex"), a);
    struct Case
    {
        const char* what;
        TextureID texture; // none: no texture
        bool buffer;
        bool compatible;
    };
    const Case cases[] = {
        {"the same texture and its own colour", a, false, true},
        {"no texture at all", TextureID(), false, true},
        {"another texture", b, false, false},
        {"the same texture and a buffer", a, true, false},
    };
    for (const Case& c : cases)
    {
        ShaderPropertySheet sheet;
        sheet.SetVector(FastPropertyName("_InstColor"), red);
        if (c.texture.IsValid())
            sheet.SetTexture(FastPropertyName("_MainTex"), c.texture);
        if (c.buffer)
            sheet.SetBuffer(FastPropertyName("_Data"), 3);
        EXPECT_EQ(props.IsCompatibleSharingTextures(&sheet, &shared), c.compatible) << c.what;
        // Without the run's textures to compare with, any texture refuses.
        EXPECT_EQ(props.IsCompatible(&sheet), c.compatible && !c.texture.IsValid()) << c.what;
    }
    // A sheet is compatible with itself whatever textures it holds.
    EXPECT_TRUE(props.IsCompatibleSharingTextures(&shared, &shared));
}

// The support flag follows bit 11 of the capabilities' shader flag word
// through the instancing-support list while the module is initialised, and
// stays clear after its clean-up.
TEST(InstancingSupport, FollowsTheCapabilitiesThroughTheCallbackBetweenInitialisationAndCleanup)
{
    GraphicsCaps& caps = GetGfxCaps();
    const uint32_t saved = caps.shaderCaps;
    CallbackArray& list = GetGlobalCallbacks().instancingSupportChanged;
    InitializeInstancingSupport();
    InitializeInstancingSupport(); // registers once
    int registered = 0;
    for (int i = 0; i < list.GetCount(); ++i)
        registered +=
            list.GetEntry(i).function == reinterpret_cast<CallbackArray::ErasedFunction>(&RefreshInstancingSupport);
    EXPECT_EQ(registered, 1);
    struct Step
    {
        uint32_t shaderCaps;
        bool supported;
    };
    for (const Step step : {Step{0x800u, true}, Step{0xF7FFu, false}, Step{0xCFF7u, true}, Step{0u, false}})
    {
        caps.shaderCaps = step.shaderCaps;
        list.Invoke();
        EXPECT_EQ(IsInstancingSupported(), step.supported) << std::hex << step.shaderCaps;
    }
    CleanupInstancingSupport();
    EXPECT_FALSE(list.Contains(&RefreshInstancingSupport));
    caps.shaderCaps = 0x800u;
    list.Invoke();
    EXPECT_FALSE(IsInstancingSupported());
    // Initialisation refreshes at once.
    InitializeInstancingSupport();
    EXPECT_TRUE(IsInstancingSupported());
    caps.shaderCaps = saved;
    list.Invoke();
}

TEST(InstancingProps, LODFadeIsStoredInSixteenthsAndNegativeFadesAsTheirMagnitude)
{
    const struct
    {
        float fade, stored;
    } cases[] = {{-0.3f, 0.3f}, {0.99f, 0.9375f}, {0.5f, 0.5f},    {1.0f, 0.9375f},
                 {0.0f, 0.0f},  {0.06f, 0.0f},    {0.07f, 0.0625f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(QuantizeInstanceLODFade(c.fade), c.stored) << c.fade;
}

// Filling one property range at instance 1 of a three-instance sheet: the
// flip keeps its fourth component, the two matrix arrays together take the
// inverse of the affine part, the inverse array alone the whole inverse,
// and a property the range's first sheet lacks comes from the fallback for
// every node of the range. World matrix (column-major): translation x 4
// and w 2; its whole inverse has translation x -2 and w 0.5, its affine
// inverse translation x -4 and w 1.
TEST(InstancingProps, ARangeFillsItsInstancesByTheRulesOfEachArray)
{
    Matrix4x4f world;
    world.MakeIdentity();
    world.m_Data[12] = 4.0f;
    world.m_Data[15] = 2.0f;
    struct Case
    {
        const char* what;
        bool withObjectToWorld;
        float inverseX, inverseW;
    };
    const Case cases[] = {{"both arrays: affine inverse", true, -4.0f, 1.0f},
                          {"inverse alone: whole inverse", false, -2.0f, 0.5f}};
    for (const Case& c : cases)
    {
        GpuProgramParameters params =
            c.withObjectToWorld
                ? Params({Member("orvex_SpriteFlipArray", 8, 1, 4, 0), Member("orvex_ObjectToWorldArray", 8, 4, 4, 0),
                          Member("orvex_WorldToObjectArray", 8, 4, 4, 0), Member("_Glow", 8, 1, 1, 0)})
                : Params({Member("orvex_SpriteFlipArray", 8, 1, 4, 0), Member("orvex_WorldToObjectArray", 8, 4, 4, 0),
                          Member("_Glow", 8, 1, 1, 0)});
        const GpuProgramParameters* stages[6] = {&params, nullptr, nullptr, nullptr, nullptr, nullptr};
        InstancingProps props;
        props.Build(stages);
        ShaderPropertySheet material, own;
        material.SetFloat(FastPropertyName("_Glow"), 7.0f);
        own.SetFloat(FastPropertyName("_Other"), 1.0f);
        props.fallbackSheet = &material;
        ShaderPropertySheet* sheet = props.CreateInstanceSheet(3);
        const int32_t flipAt =
            sheet->FindPropertyIndex(FastPropertyName("orvex_SpriteFlipArray"), ShaderPropertySheet::kVector);
        ASSERT_GE(flipAt, 0) << c.what;
        float* flips = reinterpret_cast<float*>(sheet->GetValueBytesForWrite(flipAt));
        for (int i = 0; i < 12; ++i)
            flips[i] = 5.0f;
        InstancedNodeValues nodes[2];
        nodes[0].worldMatrix = world;
        nodes[0].spriteFlipX = true;
        nodes[0].properties = &own;
        nodes[1].worldMatrix = world;
        nodes[1].spriteFlipY = true;
        nodes[1].properties = &own;
        FillInstanceProperties(props, *sheet, 1, nodes, 2);
        const float expectedFlips[12] = {5, 5, 5, 5, -1, 1, 0, 5, 1, -1, 0, 5};
        for (int i = 0; i < 12; ++i)
            EXPECT_FLOAT_EQ(flips[i], expectedFlips[i]) << c.what << " flip component " << i;
        const int32_t inverseAt =
            sheet->FindPropertyIndex(FastPropertyName("orvex_WorldToObjectArray"), ShaderPropertySheet::kMatrix);
        ASSERT_GE(inverseAt, 0);
        const float* inverses = reinterpret_cast<const float*>(sheet->GetValueBytesAt(inverseAt));
        for (int n = 1; n <= 2; ++n)
        {
            EXPECT_FLOAT_EQ(inverses[n * 16 + 12], c.inverseX) << c.what;
            EXPECT_FLOAT_EQ(inverses[n * 16 + 15], c.inverseW) << c.what;
            EXPECT_FLOAT_EQ(inverses[n * 16 + 0], 1.0f) << c.what;
        }
        const int32_t glowAt = sheet->FindPropertyIndex(FastPropertyName("_Glow"), ShaderPropertySheet::kFloat);
        ASSERT_GE(glowAt, 0);
        const float* glows = reinterpret_cast<const float*>(sheet->GetValueBytesAt(glowAt));
        EXPECT_FLOAT_EQ(glows[1], 7.0f) << c.what;
        EXPECT_FLOAT_EQ(glows[2], 7.0f) << c.what;
        sheet->Release();
    }
}

// ---------------------------------------------------------------- draws on a null device

// A program whose stream the device decodes: what each parameter received.
class ProgramRecordingDevice : public GfxDevice
{
public:
    struct Draw
    {
        uint32_t instances;
        std::map<int32_t, std::vector<float>> values; // by parameter index, latest values
    };
    std::vector<Draw> draws;
    std::map<int32_t, std::vector<float>> current;

    void SetShadersThreadable(GpuProgram*, const GpuProgramParameters* params, const uint8_t* stream,
                              size_t size) override
    {
        // As a back-end reads it: by position, elements of four floats
        // (sixteen for a matrix).
        GpuProgramParameters::StreamContents contents;
        if (params)
            params->ReadValueStream(
                stream, size, contents, false,
                [&](size_t position, const GpuProgramParameters::ValueParameter& p, const float* floats,
                    int32_t elements)
                { current[int32_t(position)].assign(floats, floats + size_t(elements) * (p.IsMatrix() ? 16 : 4)); });
    }
    void DrawBuffers(GfxBuffer*, const VertexStreamSource*, int, const DrawBuffersRange* ranges, int,
                     VertexDeclaration*) override
    {
        draws.push_back(Draw{ranges[0].instanceCount, current});
    }
};

class ProgramStub : public GpuProgram
{
};

// The run's nodes as the test wrote them, and the mesh set-ups counted.
struct NodeRun
{
    const std::vector<InstancedNodeValues>* nodes;
    int* setups;
};

void DescribeNode(const void* user, uint32_t index, InstancedNodeValues& out)
{
    out = (*static_cast<const NodeRun*>(user)->nodes)[index];
}

bool SetupAny(const void* user, uint32_t, uint32_t, InstancedMeshDraw& out)
{
    ++*static_cast<const NodeRun*>(user)->setups;
    out.range.indexCount = 6;
    out.range.vertexCount = 4;
    return true;
}

struct InstancedDrawFixture
{
    // Parameter 0: base instance id (the loose list); the per-instance
    // block's sorted list: 1 glow floats (250), 2 the LOD fade array (500),
    // 3 colours (250), 4 object-to-world (500).
    GpuProgramParameters params =
        Params({Member("_InstColor", 250, 1, 4, 0), Member("_InstGlow", 250, 1, 1, 0),
                Member("orvex_BaseInstanceID", 1, 1, 1, -1), Member("orvex_LODFadeArray", 500, 1, 1, 0),
                Member("orvex_ObjectToWorldArray", 500, 4, 4, 0)});
    ProgramStub program;
    ProgramRecordingDevice device;
    InstancingProps props;
    int setups = 0;
    InstancedDrawFixture()
    {
        const GpuProgramParameters* stages[6] = {&params, nullptr, nullptr, nullptr, nullptr, nullptr};
        props.Build(stages);
        device.SetShadersPrepared(&program, &params, nullptr, 0);
    }
    void Draw(const std::vector<InstancedNodeValues>& nodes)
    {
        const NodeRun run{&nodes, &setups};
        DrawInstancedNodeValues(device, props, uint32_t(nodes.size()), 0, DescribeNode, SetupAny, &run);
    }
};

TEST(InstancedNodes, AFullBatchStartsANewDrawWithItsOwnInstanceSheet)
{
    InstancedDrawFixture f;
    ASSERT_EQ(f.props.GetMaxInstances(), 250);
    std::vector<InstancedNodeValues> nodes(600);
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        nodes[i].worldMatrix.MakeIdentity();
        nodes[i].worldMatrix.Get(0, 3) = float(i);
    }
    f.Draw(nodes);
    ASSERT_EQ(f.device.draws.size(), 3u);
    const uint32_t expected[3] = {250, 250, 100};
    for (int d = 0; d < 3; ++d)
    {
        const ProgramRecordingDevice::Draw& draw = f.device.draws[size_t(d)];
        EXPECT_EQ(draw.instances, expected[d]);
        // The base instance id is read as a float widened to a vector.
        ASSERT_EQ(draw.values.at(0).size(), 4u);
        EXPECT_FLOAT_EQ(draw.values.at(0)[0], 0.5f) << "each batch starts its arrays at 0";
        // The object-to-world array of this batch: instance 1 is node 250 d + 1.
        const std::vector<float>& worlds = draw.values.at(4);
        ASSERT_EQ(worlds.size(), size_t(expected[d]) * 16);
        EXPECT_FLOAT_EQ(worlds[16 + 12], float(250 * d + 1)) << "translation x of the second instance";
    }
    EXPECT_EQ(f.setups, 1) << "one mesh: set up once";
}

TEST(InstancedNodes, SheetVersionsSplitPropertyRangesAndMeshKeysSplitDraws)
{
    InstancedDrawFixture f;
    ShaderPropertySheet a, b, material;
    const float red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 1}, grey[4] = {0.5f, 0.5f, 0.5f, 1};
    a.SetVector(FastPropertyName("_InstColor"), red);
    b.SetVector(FastPropertyName("_InstColor"), blue);
    material.SetFloat(FastPropertyName("_InstGlow"), 3.0f);
    material.SetVector(FastPropertyName("_InstColor"), grey);
    f.props.fallbackSheet = &material;
    // Nodes 0 and 1 share a mesh with different sheets (two property
    // ranges, one draw); node 2 has another mesh and no sheet (the material's
    // colour); node 3 fades.
    std::vector<InstancedNodeValues> nodes(4);
    nodes[0].properties = &a;
    nodes[0].propertySheetVersion = 1;
    nodes[1].properties = &b;
    nodes[1].propertySheetVersion = 2;
    nodes[2].meshKey = 7;
    nodes[2].propertySheetVersion = 3;
    nodes[3].meshKey = 7;
    nodes[3].propertySheetVersion = 3;
    nodes[3].lodFade = -0.3f;
    f.Draw(nodes);
    ASSERT_EQ(f.device.draws.size(), 2u);
    EXPECT_EQ(f.device.draws[0].instances, 2u);
    EXPECT_EQ(f.device.draws[1].instances, 2u);
    EXPECT_FLOAT_EQ(f.device.draws[0].values.at(0)[0], 0.5f);
    EXPECT_FLOAT_EQ(f.device.draws[1].values.at(0)[0], 2.5f) << "the second draw starts at instance 2";
    EXPECT_EQ(f.setups, 2);
    // One sheet for the batch of four: colours red, blue, then the material's grey twice.
    const std::vector<float>& colors = f.device.draws[1].values.at(3);
    ASSERT_EQ(colors.size(), 16u);
    const float expected[16] = {1, 0, 0, 1, 0, 0, 1, 1, 0.5f, 0.5f, 0.5f, 1, 0.5f, 0.5f, 0.5f, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(colors[size_t(i)], expected[i]) << i;
    // The glow nobody's sheet holds comes from the material for all four (widened to vectors).
    const std::vector<float>& glow = f.device.draws[1].values.at(1);
    ASSERT_EQ(glow.size(), 16u);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(glow[size_t(i) * 4], 3.0f);
    const std::vector<float>& fades = f.device.draws[1].values.at(2);
    EXPECT_FLOAT_EQ(fades[3 * 4], 0.3f);
}

TEST(InstancedNodes, TheScriptedDrawSlicesTheSheetsArraysAndFillsWhatItLacks)
{
    InstancedDrawFixture f;
    ShaderPropertySheet material;
    material.SetFloat(FastPropertyName("_InstGlow"), 9.0f);
    f.props.fallbackSheet = &material;
    // 300 matrices, 260 colours: batches of 250 and 50; the second batch's
    // colours are 250 to 259 and then the fallback (none: zero vectors).
    std::vector<float> worlds(300 * 16, 0.0f), colors(260 * 4, 0.0f);
    for (int i = 0; i < 300; ++i)
        worlds[size_t(i) * 16 + 12] = float(i);
    for (int i = 0; i < 260; ++i)
        colors[size_t(i) * 4] = float(i);
    ShaderPropertySheet sheet;
    sheet.SetArray(FastPropertyName("orvex_ObjectToWorldArray"), ShaderPropertySheet::kMatrix, worlds.data(), 300);
    sheet.SetArray(FastPropertyName("_InstColor"), ShaderPropertySheet::kVector, colors.data(), 260);
    InstancedMeshDraw mesh;
    mesh.range.indexCount = 6;
    DrawMeshInstancedWithMatrices(f.device, f.props, mesh, sheet);
    ASSERT_EQ(f.device.draws.size(), 2u);
    EXPECT_EQ(f.device.draws[0].instances, 250u);
    EXPECT_EQ(f.device.draws[1].instances, 50u);
    const std::vector<float>& second = f.device.draws[1].values.at(3);
    ASSERT_EQ(second.size(), 50u * 4);
    EXPECT_FLOAT_EQ(second[0], 250.0f);
    EXPECT_FLOAT_EQ(second[9 * 4], 259.0f);
    EXPECT_FLOAT_EQ(second[10 * 4], 0.0f);
    EXPECT_FLOAT_EQ(f.device.draws[1].values.at(4)[12], 250.0f) << "the matrices' slice";
    EXPECT_FLOAT_EQ(f.device.draws[0].values.at(1)[0], 9.0f) << "the lacking glow from the material";
}

// ---------------------------------------------------------------- on llvmpipe

// 1,000 sprites: matrices, colours and LOD fades (as the alpha) in
// per-instance blocks (a block holds at most 64 KB), the base instance id
// outside them.
const char* kSpriteShader = R"(#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
layout(std140) uniform OrvexInstancingMatrices { mat4 orvex_ObjectToWorldArray[1000]; };
layout(std140) uniform OrvexInstancingColors { vec4 orvex_SpriteRendererColorArray[1000]; };
layout(std140) uniform OrvexInstancingFades { float orvex_LODFadeArray[1000]; };
uniform float orvex_BaseInstanceID;
out vec4 v_color;
void main()
{
    int i = int(orvex_BaseInstanceID) + gl_InstanceID;
    gl_Position = orvex_ObjectToWorldArray[i] * in_POSITION0;
    v_color = vec4(orvex_SpriteRendererColorArray[i].rgb, orvex_LODFadeArray[i]);
}
#endif
)" GLESTEST_COLOR_FRAGMENT;

struct SpriteMesh
{
    GfxBuffer* vertices;
    GfxBuffer* indices;
    VertexDeclaration* declaration;
};

// The sprites' nodes and their mesh.
struct SpriteRun
{
    const std::vector<InstancedNodeValues>* nodes;
    const SpriteMesh* mesh;
};

void DescribeSprite(const void* user, uint32_t index, InstancedNodeValues& out)
{
    out = (*static_cast<const SpriteRun*>(user)->nodes)[index];
}

bool SetupSprite(const void* user, uint32_t, uint32_t, InstancedMeshDraw& out)
{
    const SpriteMesh& mesh = *static_cast<const SpriteRun*>(user)->mesh;
    out.indexBuffer = mesh.indices;
    out.streams[0] = VertexStreamSource{mesh.vertices, sizeof(TestVertex), 0};
    out.streamCount = 1;
    out.range.indexCount = 6;
    out.range.vertexCount = 4;
    out.declaration = mesh.declaration;
    return true;
}

// Sprite i's colour: its decimal digits in steps of 25; the alpha its
// stored fade: odd sprites fade by -0.5 (0.5, 127.5), even ones by 0.99
// (15/16, 239.06).
std::array<int, 4> SpriteColor(int i)
{
    return {i % 10 * 25, i / 10 % 10 * 25, i / 100 * 25, i % 2 ? 128 : 239};
}

TEST(InstancedSpritesGLES, AThousandSpritesWithTheirOwnColoursInOneDraw)
{
    GfxDeviceGLES* device = CreateTestDeviceGLES();
    if (!device)
        GTEST_SKIP() << "no OpenGL ES context on this machine";
    device->BeginFrame();
    SetPlainStates(*device);
    const float black[4] = {0, 0, 0, 1};
    device->Clear(kGfxClearAll, black, 1.0f, 0);
    GpuProgram* program = MakeProgram(*device, kSpriteShader);
    ASSERT_TRUE(program && program->IsSupported());
    const GpuProgramParameters* params = &static_cast<GlslGpuProgramGLES*>(program)->GetParameters();
    device->SetShaders(program, params, nullptr);
    const GpuProgramParameters* stages[6] = {params, nullptr, nullptr, nullptr, nullptr, nullptr};
    InstancingProps props;
    props.Build(stages);
    ASSERT_EQ(props.GetMaxInstances(), 1000);
    EXPECT_EQ(props.GetBuiltinFlags(),
              uint32_t(kInstancingObjectToWorld | kInstancingSpriteColor | kInstancingLODFade));

    // The unit quad, each sprite scaled into its own 2 x 2 pixel cell of a 32 x 32 grid.
    const float white[4] = {1, 1, 1, 1};
    const std::array<TestVertex, 4> quad = Quad(0, 0, 1, 1, 0, white);
    static const uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
    SpriteMesh mesh;
    mesh.vertices = device->CreateBuffer(GfxBufferDesc{uint32_t(sizeof(TestVertex) * 4), kGfxBufferTargetVertex,
                                                       kGfxBufferModeImmutable, sizeof(TestVertex)},
                                         quad.data());
    mesh.indices = device->CreateBuffer(
        GfxBufferDesc{sizeof kIndices, kGfxBufferTargetIndex, kGfxBufferModeImmutable, 2}, kIndices);
    mesh.declaration = device->GetVertexDeclaration(TestVertexLayout());
    std::vector<InstancedNodeValues> nodes(1000);
    for (int i = 0; i < 1000; ++i)
    {
        Matrix4x4f& m = nodes[size_t(i)].worldMatrix;
        m.MakeIdentity();
        m.Get(0, 0) = m.Get(1, 1) = 1.0f / 16.0f;
        m.Get(0, 3) = -1.0f + float(i % 32) / 16.0f;
        m.Get(1, 3) = -1.0f + float(i / 32) / 16.0f;
        const std::array<int, 4> c = SpriteColor(i);
        for (int k = 0; k < 3; ++k)
            nodes[size_t(i)].spriteColor[k] = float(c[size_t(k)]) / 255.0f;
        nodes[size_t(i)].lodFade = i % 2 ? -0.5f : 0.99f;
        nodes[size_t(i)].propertySheetVersion = uint32_t(i); // every sprite its own property range
    }
    const uint32_t drawsBefore = device->GetFrameStats().drawCalls;
    const SpriteRun run{&nodes, &mesh};
    DrawInstancedNodeValues(*device, props, 1000, 0, DescribeSprite, SetupSprite, &run);
    EXPECT_EQ(device->GetFrameStats().drawCalls - drawsBefore, 1u) << "one draw for all sprites";

    std::vector<uint8_t> pixels(64 * 64 * 4);
    ASSERT_TRUE(device->CaptureScreenshot(0, 0, 64, 64, pixels.data()));
    int wrong = 0;
    for (int cell = 0; cell < 1024; ++cell)
    {
        const int x = cell % 32 * 2, y = cell / 32 * 2;
        const size_t at = (size_t(y) * 64 + size_t(x)) * 4;
        const std::array<int, 4> actual = {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
        const std::array<int, 4> expected = cell < 1000 ? SpriteColor(cell) : std::array<int, 4>{0, 0, 0, 255};
        if (!Near(actual, expected))
        {
            if (++wrong <= 5)
                ADD_FAILURE() << "cell " << cell << ": " << ToString(actual) << " instead of " << ToString(expected);
        }
    }
    EXPECT_EQ(wrong, 0);
    device->DeleteBuffer(mesh.vertices);
    device->DeleteBuffer(mesh.indices);
    device->DestroyGpuProgram(program);
    DestroyTestDeviceGLES(device);
}
} // namespace
