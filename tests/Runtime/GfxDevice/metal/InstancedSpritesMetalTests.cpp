// Property instancing on the Metal device: its programs report their
// per-instance blocks, so 1,000 sprites with their own colours draw in one
// instanced draw through per-instance arrays, as on OpenGL ES.
#include <array>

#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/InstancingProps.h"
#include "tests/Runtime/GfxDevice/metal/MetalTestDevice.h"

namespace
{
// Matrices and colours in two per-instance blocks (a block holds at most
// 64 KB), the base instance id in the stage's own block.
const char* kSpriteVertex = R"(
#pragma orvex_function vertex vs_main
#pragma orvex_buffer VGlobals 0
#pragma orvex_buffer OrvexInstancingMatrices 1
#pragma orvex_buffer OrvexInstancingColors 2
layout(location = 0) in highp vec4 in_POSITION0;
uniform VGlobals
{
    highp float orvex_BaseInstanceID;
} vg;
uniform OrvexInstancingMatrices
{
    highp mat4 orvex_ObjectToWorldArray[1000];
} im;
uniform OrvexInstancingColors
{
    highp vec4 orvex_SpriteRendererColorArray[1000];
} ic;
out mediump vec4 v_color;
void vs_main()
{
    int i = int(vg.orvex_BaseInstanceID) + gl_InstanceID;
    gl_Position = im.orvex_ObjectToWorldArray[i] * in_POSITION0;
    v_color = ic.orvex_SpriteRendererColorArray[i];
}
)";

const char* kSpriteFragment = R"(
#pragma orvex_function fragment fs_main
in mediump vec4 v_color;
layout(location = 0) out mediump vec4 o_color;
void fs_main() { o_color = v_color; }
)";

struct SpriteMesh
{
    GfxBuffer* vertices;
    GfxBuffer* indices;
    VertexDeclaration* declaration;
};

// Sprite i's colour: its decimal digits in steps of 25; odd sprites half
// transparent (128), even ones 239.
std::array<int, 4> SpriteColor(int i)
{
    return {i % 10 * 25, i / 10 % 10 * 25, i / 100 * 25, i % 2 ? 128 : 239};
}

// Each sprite scaled into its own 2 x 2 pixel cell of a 32 x 32 grid, in
// its own property range.
void DescribeSprite(const void*, uint32_t i, InstancedNodeValues& out)
{
    Matrix4x4f& m = out.worldMatrix;
    m.MakeIdentity();
    m.Get(0, 0) = m.Get(1, 1) = 1.0f / 16.0f;
    m.Get(0, 3) = -1.0f + float(i % 32) / 16.0f;
    m.Get(1, 3) = -1.0f + float(i / 32) / 16.0f;
    const std::array<int, 4> c = SpriteColor(int(i));
    for (int k = 0; k < 4; ++k)
        out.spriteColor[k] = float(c[size_t(k)]) / 255.0f;
    out.propertySheetVersion = i;
}

bool SetupSprite(const void* user, uint32_t, uint32_t, InstancedMeshDraw& out)
{
    const SpriteMesh& mesh = *static_cast<const SpriteMesh*>(user);
    out.indexBuffer = mesh.indices;
    out.streams[0] = VertexStreamSource{mesh.vertices, sizeof(TestVertex), 0};
    out.streamCount = 1;
    out.range.indexCount = 6;
    out.range.vertexCount = 4;
    out.declaration = mesh.declaration;
    return true;
}

using InstancedSpritesMetal = MetalDeviceTest;
} // namespace

TEST_F(InstancedSpritesMetal, AThousandSpritesWithTheirOwnColoursInOneDraw)
{
    const float black[4] = {0, 0, 0, 1};
    device().Clear(kGfxClearAll, black, 1.0f, 0);
    const Stages p = {StageProgram(kShaderGpuProgramMetalVS, "vs_main", kSpriteVertex),
                      StageProgram(kShaderGpuProgramMetalFS, "fs_main", kSpriteFragment)};
    ASSERT_TRUE(p.vertex && p.fragment);
    // The vertex program reports its two per-instance blocks.
    const auto& blocks = p.vertex->Parameters().GetConstantBuffers();
    ASSERT_EQ(blocks.size(), 2u);
    for (const auto& b : blocks)
        EXPECT_EQ(b.kind, GpuProgramParameters::kConstantBufferPerInstance);
    Use(p);
    const GpuProgramParameters* stages[6] = {
        &p.vertex->Parameters(), &p.fragment->Parameters(), nullptr, nullptr, nullptr, nullptr};
    InstancingProps props;
    props.Build(stages);
    ASSERT_EQ(props.GetMaxInstances(), 1000);
    EXPECT_EQ(props.GetBuiltinFlags(), uint32_t(kInstancingObjectToWorld | kInstancingSpriteColor));

    const float white[4] = {1, 1, 1, 1};
    const std::array<TestVertex, 4> quad = Quad(0, 0, 1, 1, 0, white);
    static const uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
    SpriteMesh mesh;
    mesh.vertices = device().CreateBuffer(GfxBufferDesc{uint32_t(sizeof(TestVertex) * 4), kGfxBufferTargetVertex,
                                                        kGfxBufferModeImmutable, sizeof(TestVertex)},
                                          quad.data());
    mesh.indices = device().CreateBuffer(
        GfxBufferDesc{sizeof kIndices, kGfxBufferTargetIndex, kGfxBufferModeImmutable, 2}, kIndices);
    mesh.declaration = device().GetVertexDeclaration(TestVertexLayout());
    const uint32_t drawsBefore = device().GetFrameStats().drawCalls;
    EXPECT_EQ(DrawInstancedNodeValues(device(), props, 1000, 0, DescribeSprite, SetupSprite, &mesh), 1u);
    EXPECT_EQ(device().GetFrameStats().drawCalls - drawsBefore, 1u) << "one draw for all sprites";

    std::vector<uint8_t> pixels(64 * 64 * 4);
    ASSERT_TRUE(device().CaptureScreenshot(0, 0, 64, 64, pixels.data()));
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
    device().DeleteBuffer(mesh.vertices);
    device().DeleteBuffer(mesh.indices);
}

namespace
{
// The stage's own block holds the object-to-world matrix, a vector and a
// float; a per-instance block holds a vector array and a float array.
const char* kListsVertex = R"(
#pragma orvex_function vertex vs_main
#pragma orvex_buffer VGlobals 0
#pragma orvex_buffer OrvexInstancingProps 1
layout(location = 0) in highp vec4 in_POSITION0;
uniform VGlobals
{
    highp mat4 orvex_ObjectToWorld;
    highp vec4 _Tint;
    highp float _Scale;
} vg;
uniform OrvexInstancingProps
{
    highp vec4 _InstColorArray[4];
    highp float _InstFadeArray[4];
} ip;
out mediump vec4 v_color;
void vs_main()
{
    gl_Position = vg.orvex_ObjectToWorld * (in_POSITION0 * vg._Scale);
    v_color = vg._Tint + ip._InstColorArray[gl_InstanceID] * ip._InstFadeArray[gl_InstanceID];
}
)";
} // namespace

// The reflection lists a per-instance block's members in that block and
// the stage's own values loosely, sorted; the object-to-world matrix is in
// no list but in its builtin slot, and each draw writes it there.
TEST_F(InstancedSpritesMetal, BlockMembersAreListedInTheirBlockAndTheWorldMatrixComesFromItsSlot)
{
    const float black[4] = {0, 0, 0, 1};
    device().Clear(kGfxClearAll, black, 1.0f, 0);
    const Stages p = {StageProgram(kShaderGpuProgramMetalVS, "vs_main", kListsVertex),
                      StageProgram(kShaderGpuProgramMetalFS, "fs_main", kSpriteFragment)};
    ASSERT_TRUE(p.vertex && p.fragment);
    const GpuProgramParameters& params = p.vertex->Parameters();
    ASSERT_EQ(params.GetValueParams().size(), 2u) << "_Scale and _Tint";
    EXPECT_EQ(params.GetValueParams()[0].nameId, FastPropertyName("_Scale").index);
    EXPECT_EQ(params.GetValueParams()[0].index, 80);
    EXPECT_EQ(params.GetValueParams()[1].nameId, FastPropertyName("_Tint").index);
    EXPECT_EQ(params.GetValueParams()[1].index, 64);
    EXPECT_EQ(params.GetFloatCount(), 1);
    EXPECT_EQ(params.GetVectorCount(), 1);
    ASSERT_EQ(params.GetConstantBuffers().size(), 1u);
    const auto& block = params.GetConstantBuffers()[0];
    ASSERT_EQ(block.values.size(), 2u);
    EXPECT_EQ(block.values[0].nameId, FastPropertyName("_InstFadeArray").index);
    EXPECT_EQ(block.values[0].index, 64) << "after four vectors";
    EXPECT_EQ(block.values[1].nameId, FastPropertyName("_InstColorArray").index);
    EXPECT_EQ(block.values[1].arraySize, 4);
    EXPECT_EQ(params.GetBuiltinMatrixParam(kBuiltinObjectToWorld).index, 0);
    // The program's value records follow the sorted lists.
    ASSERT_EQ(p.vertex->Values().size(), 4u);
    EXPECT_EQ(p.vertex->Values()[0].offset, 80u);
    EXPECT_EQ(p.vertex->Values()[1].offset, 64u);
    EXPECT_EQ(p.vertex->Values()[2].block, 0);
    EXPECT_EQ(p.vertex->Values()[2].offset, 64u);

    // Drawn with a world matrix that moves the quad right by one: only the
    // right half of the target is covered, in the tint.
    ShaderPropertySheet sheet;
    const float scale = 1.0f;
    const float tint[4] = {0, 1, 0, 1};
    sheet.SetFloat(FastPropertyName("_Scale"), scale);
    sheet.SetVector(FastPropertyName("_Tint"), tint);
    Matrix4x4f move = Matrix4x4f::identity;
    move.Get(0, 3) = 1.0f;
    device().SetWorldMatrix(move);
    Use(p, &sheet);
    const float white[4] = {1, 1, 1, 1};
    DrawQuad(device(), Quad(-1, -1, 1, 1, 0, white));
    float world[16];
    const uint8_t* own = device().ConstantStream().SlotAddress(1, 0);
    ASSERT_NE(own, nullptr);
    std::memcpy(world, own, sizeof world);
    EXPECT_EQ(world[12], 1.0f) << "the translation column at offset 0";
    std::vector<uint8_t> pixels(64 * 64 * 4);
    ASSERT_TRUE(device().CaptureScreenshot(0, 0, 64, 64, pixels.data()));
    auto at = [&](int x, int y)
    {
        const size_t i = (size_t(y) * 64 + size_t(x)) * 4;
        return std::array<int, 4>{pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    };
    EXPECT_TRUE(Near(at(48, 32), {0, 255, 0, 255})) << ToString(at(48, 32));
    EXPECT_TRUE(Near(at(16, 32), {0, 0, 0, 255})) << ToString(at(16, 32));
    device().SetWorldMatrix(Matrix4x4f::identity);
}

// The program reads the value stream the parameters write: the stage's own
// values into its block's place at their offsets (converted by type), a
// per-instance block's arrays into that block's place when an overriding
// stream carries them; a binding's stream defaults what no sheet holds.
TEST_F(InstancedSpritesMetal, TheProgramReadsTheValueStreamIntoItsBuffersPlaces)
{
    const Stages p = {StageProgram(kShaderGpuProgramMetalVS, "vs_main", kListsVertex),
                      StageProgram(kShaderGpuProgramMetalFS, "fs_main", kSpriteFragment)};
    ASSERT_TRUE(p.vertex && p.fragment);
    const GpuProgramParameters& params = p.vertex->Parameters();
    ShaderPropertySheet sheet;
    const float tint[4] = {0.25f, 0.5f, 0.75f, 1};
    sheet.SetVector(FastPropertyName("_Tint"), tint);
    sheet.SetFloat(FastPropertyName("_Scale"), 3.0f);
    const float colors[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const float fades[2] = {0.5f, 0.25f};
    sheet.SetArray(FastPropertyName("_InstColorArray"), ShaderPropertySheet::kVector, colors, 2);
    sheet.SetArray(FastPropertyName("_InstFadeArray"), ShaderPropertySheet::kFloat, fades, 2);
    auto floatsAt = [](const uint8_t* memory, size_t offset, size_t count)
    {
        std::vector<float> out(count);
        std::memcpy(out.data(), memory + offset, count * 4);
        return out;
    };
    // The places the device would give the two buffers: the stage's own
    // block at index 0 and the per-instance block at its index.
    ASSERT_EQ(p.vertex->InstancingBlocks().size(), 1u);
    const GpuProgramMetal::InstancingBlock& perInstance = p.vertex->InstancingBlocks()[0];
    std::vector<uint8_t> constants(p.vertex->ConstantsSize(0), 0), instanced(perInstance.size, 0);
    ASSERT_GE(constants.size(), 84u);
    ASSERT_GE(instanced.size(), 72u);
    GpuProgramMetal::ConstantTargets targets;
    targets.at[0] = constants.data();
    targets.at[perInstance.index] = instanced.data();

    dynamic_array<uint8_t> stream(kMemTempAlloc);
    params.PrepareValues(&sheet, nullptr, stream, 0, nullptr, nullptr, nullptr);
    GpuProgramParameters::StreamContents contents;
    ASSERT_TRUE(p.vertex->ApplyParameters(stream.data(), stream.size(), targets, contents));
    EXPECT_EQ(floatsAt(constants.data(), 64, 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 1}));
    EXPECT_EQ(floatsAt(constants.data(), 80, 1), (std::vector<float>{3.0f}));
    // The per-instance block is only a terminator in a binding's stream.
    EXPECT_EQ(floatsAt(instanced.data(), 0, 4), (std::vector<float>{0, 0, 0, 0}));

    // An overriding stream carries the per-instance arrays: vectors at
    // 16 bytes, floats packed after the four vectors.
    stream.clear();
    params.PrepareOverridingValues(sheet, stream);
    ASSERT_TRUE(p.vertex->ApplyParameters(stream.data(), stream.size(), targets, contents));
    EXPECT_EQ(floatsAt(instanced.data(), 0, 8), std::vector<float>(colors, colors + 8));
    EXPECT_EQ(floatsAt(instanced.data(), 64, 2), (std::vector<float>{0.5f, 0.25f}));

    // Bound through the device, first with the sheet, then with one lacking
    // them: the draw's block holds the values, then zeros.
    device().SetShaders(p.vertex, &params, &sheet);
    const uint8_t* block = device().ConstantStream().SlotAddress(1, 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(floatsAt(block, 64, 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 1}));
    ShaderPropertySheet empty;
    device().SetShaders(p.vertex, &params, &empty);
    block = device().ConstantStream().SlotAddress(1, 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(floatsAt(block, 64, 4), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(floatsAt(block, 80, 1), (std::vector<float>{0}));
}
