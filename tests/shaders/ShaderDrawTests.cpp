// Shader assets written by the data tools, read back, woken and drawn on the
// real OpenGL ES device (llvmpipe): pixels are read back and checked.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/core/log/Console.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderLab.h"
#include "engine/shaders/ShaderPassContext.h"
#include "tests/Runtime/GfxDevice/GLESTestDevice.h"
#include "tests/shaders/ShaderTestSupport.h"
#include "tests/support/BuildTreePath.h"
#include "tests/support/SerializeTestUtil.h"
#include "tools/datagen/DataBuilder.h"
#include "tools/datagen/ShaderSource.h"

namespace
{
// Output is the texel times _Color, so a test can predict each pixel from the property sheet. The
// position goes through both matrices, which the fixture sets to identity.
const char* kTintedTexture = R"(#! shader "Test/Tinted"
#! property _MainTex texture white
#! property _Color color 1 1 1 1
#! pass "TINT"
#! zwrite off
#! ztest always
#! cull off
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
varying vec2 v_uv;
void main() { gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex); v_uv = _glesMultiTexCoord0.xy; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
uniform vec4 _Color;
varying vec2 v_uv;
void main() { gl_FragColor = texture2D(_MainTex, v_uv) * _Color; }
#endif
)";

// Each "keywords" line declares one variant, the first with no keywords. Their order matters,
// because the variant stored first wins a tie: here plain, then red, then blue.
const char* kKeywordColours = R"(#! shader "Test/Keywords"
#! pass "KEYWORDS"
#! ztest always
#! cull off
#! keywords
#! keywords MAKE_RED
#! keywords MAKE_BLUE
#ifdef VERTEX
attribute vec4 _glesVertex;
void main() { gl_Position = _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
void main()
{
#if defined(MAKE_RED)
    gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0);
#elif defined(MAKE_BLUE)
    gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0);
#else
    gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0);
#endif
}
#endif
)";

// The vertex stage lacks the semicolon after _glesVertex, so it is the GL compiler that refuses
// it. The fragment stage is valid.
const char* kBroken = R"(#! shader "Test/Broken"
#! pass "BROKEN"
#ifdef VERTEX
attribute vec4 _glesVertex;
void main() { gl_Position = _glesVertex }
#endif
#ifdef FRAGMENT
precision mediump float;
void main() { gl_FragColor = vec4(1.0); }
#endif
)";

ObjectPtr<Shader>* s_ErrorShaderForTests = nullptr;
// The string test comes after the null test, so outside a running test the finder answers null for
// any name.
Shader* FindBuiltin(const char* name)
{
    return s_ErrorShaderForTests && std::string(name) == "Internal-ErrorShader.shader" ? s_ErrorShaderForTests->get()
                                                                                       : nullptr;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string s_Console;
// Collects the console text of one load or one draw. Output can arrive in pieces, so messages are
// searched for in the joined string.
void CaptureConsole(void*, const char* text, size_t length)
{
    s_Console.append(text, length);
}

// Steps that need a device are in SetUpDevice and TearDownDevice. The first opens a frame and the
// second closes it, so a test body draws inside one frame on a target cleared to black.
class ShaderDrawTest : public GLESDeviceTest
{
protected:
    void SetUp() override
    {
        // The shader runtime is prepared before the base class brings the device up, because
        // SetUpDevice already loads a shader.
        EnsureShaderTestRuntime();
        GLESDeviceTest::SetUp();
    }
    void StartUsing() override { ASSERT_TRUE(MakeCurrentDevice()); }
    void SetUpDevice() override
    {
        InitGlobalShaderPassContext();
        GfxDevice& device = GetGfxDevice();
        device.BeginFrame();
        device.SetProjectionMatrix(Matrix4x4f::identity);
        device.SetViewMatrix(Matrix4x4f::identity);
        device.SetWorldMatrix(Matrix4x4f::identity);
        const float black[4] = {0, 0, 0, 1};
        device.Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, black, 1.0f, 0);
        m_Error = Load(ReadFile(std::string(ORVEX_SOURCE_DIR) + "/data/shaders/ErrorShader.shader"));
        // The finder reads this pointer, so it is set first, and TearDownDevice removes the finder
        // before clearing it.
        s_ErrorShaderForTests = &m_Error;
        SetBuiltinShaderFinder(FindBuiltin);
    }
    void TearDownDevice() override
    {
        SetConsolePrintHook(nullptr);
        // Releases run from the user to the used: the tests' shaders, the error shader's runtime,
        // then its asset. All of it happens before the frame ends.
        m_Shaders.clear();
        CleanupErrorShaderRuntime();
        SetBuiltinShaderFinder(nullptr);
        s_ErrorShaderForTests = nullptr;
        m_Error.reset();
        CleanupGlobalShaderPassContext();
        GetGfxDevice().EndFrame();
    }

    // Written by the data tools, read back as the player reads it (the
    // current renderer's slice decompressed), then woken.
    ObjectPtr<Shader> Load(const std::string& source)
    {
        DataBuilder builder;
        std::string error;
        Shader* written = MakeShaderAssetFromText(builder.AddFile("t.assets"), source, "test.shader", 0, error);
        EXPECT_NE(written, nullptr) << error;
        ObjectPtr<Shader> shader = MakeObject<Shader>();
        // The failure is already recorded by EXPECT_NE. Returning the empty shader avoids
        // dereferencing a null asset.
        if (!written)
            return shader;
        ReadObject(*shader, WriteObject(*written));
        shader->AwakeAfterLoad(kAwakeLoadedFromFile);
        return shader;
    }
    // Moves the handle into the fixture, so the shader lives until TearDownDevice instead of
    // ending with the test body. The reference is to the shader and not to the vector's element,
    // so later calls that grow the vector leave it valid.
    Shader& Keep(ObjectPtr<Shader> s)
    {
        m_Shaders.push_back(std::move(s));
        return *m_Shaders.back();
    }
    // For a shader that failed to compile this is the error shader's pass, because the runtime is
    // shared.
    static ShaderLabPass& FirstPass(const Shader& s) { return *s.GetShaderLabShader()->GetActiveSubShader().passes[0]; }
    static void DrawFullQuad()
    {
        const float white[4] = {1, 1, 1, 1};
        DrawQuad(GetGfxDevice(), Quad(-1, -1, 1, 1, 0, white));
    }

    ObjectPtr<Shader> m_Error;
    std::vector<ObjectPtr<Shader>> m_Shaders;
};

TEST_F(ShaderDrawTest, QuadTakesTextureAndColourFromThePropertySheet)
{
    Shader& shader = Keep(Load(kTintedTexture));
    ASSERT_TRUE(shader.IsSupported());
    // 2 x 2 texels, bottom row first: red, green / blue, white.
    const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    GfxDevice& device = GetGfxDevice();
    const TextureID tex = GfxDevice::CreateTextureID();
    device.UploadTexture2D(tex, kTexDim2D, texels, sizeof texels, 2, 2, GetGraphicsFormat(kTexFormatRGBA32, false), 1,
                           0);
    // Nearest filtering makes each sampled pixel show exactly one texel. Linear filtering could
    // mix in neighbouring colours and spoil the comparison.
    TextureSamplerDesc nearest;
    nearest.filterMode = kTexFilterNearest;
    device.SetTextureParams(tex, kTexDim2D, nearest);

    ShaderPropertySheet material;
    material.SetTexture(FastPropertyName("_MainTex"), tex);
    // Green is halved: 255 * 0.5 is 127.5, expected as 128. The white texel therefore shows as
    // 255, 128, 255, while red and blue texels do not change.
    const float tint[4] = {1.0f, 0.5f, 1.0f, 1.0f};
    material.SetVector(FastPropertyName("_Color"), tint);
    // 0xFFFFFFFF is the answer of a pass that binds no program, so any other mask shows that the
    // textured program was bound.
    EXPECT_NE(FirstPass(shader).ApplyPass(0, &material, GetGlobalShaderPassContext(), &shader), 0xFFFFFFFFu);
    DrawFullQuad();
    // Each quadrant shows one texel times the tint (green halved).
    struct Case
    {
        int x, y;
        std::array<int, 4> rgba;
    } cases[] = {{15, 15, {255, 0, 0, 255}},
                 {48, 15, {0, 128, 0, 255}},
                 {15, 48, {0, 0, 255, 255}},
                 {48, 48, {255, 128, 255, 255}}};
    for (const Case& c : cases)
        EXPECT_TRUE(Near(ReadPixel(device, c.x, c.y), c.rgba))
            << c.x << "," << c.y << ": " << ToString(ReadPixel(device, c.x, c.y));
    // The texture was made directly on the device and no shader or sheet handle releases it, so
    // the test does.
    device.DeleteTexture(tex);
}

// Each row sets the context's keywords, applies the same pass and reads the centre pixel, whose
// colour names the variant that was chosen.
TEST_F(ShaderDrawTest, KeywordsOfThePassContextSelectTheVariant)
{
    Shader& shader = Keep(Load(kKeywordColours));
    ASSERT_TRUE(shader.IsSupported());
    ShaderPassContext& context = GetGlobalShaderPassContext();
    struct Case
    {
        const char* keywords;
        std::array<int, 4> rgba;
    } cases[] = {
        {"", {0, 255, 0, 255}},
        {"MAKE_RED", {255, 0, 0, 255}},
        {"MAKE_BLUE", {0, 0, 255, 255}},
        // Both score the same: the variant stored first wins.
        {"MAKE_BLUE MAKE_RED", {255, 0, 0, 255}},
        // A keyword no variant has: the plain variant (no extra keywords) wins.
        {"SOMETHING_ELSE", {0, 255, 0, 255}},
    };
    for (const Case& c : cases)
    {
        // FromString replaces the previous set. If MAKE_RED stayed on from the row before, the
        // MAKE_BLUE row would be a tie and draw red.
        ShaderKeywordSet::FromString(c.keywords, context.keywords);
        FirstPass(shader).ApplyPass(0, nullptr, context, &shader);
        DrawFullQuad();
        EXPECT_TRUE(Near(ReadPixel(GetGfxDevice(), 32, 32), c.rgba))
            << "\"" << c.keywords << "\": " << ToString(ReadPixel(GetGfxDevice(), 32, 32));
    }
    // The context is global, so the last row's keyword must not stay behind.
    context.keywords.Clear();
}

TEST_F(ShaderDrawTest, ShaderThatFailsToCompileDrawsWithTheErrorShader)
{
    // Checked first, since a broken error shader would make the magenta check below fail for
    // another reason.
    ASSERT_TRUE(m_Error->IsSupported());
    ASSERT_NE(GetErrorShader(), nullptr);
    s_Console.clear();
    SetConsolePrintHook(CaptureConsole);
    Shader& broken = Keep(Load(kBroken));
    // Removed before the checks, so that only output from loading the broken shader is searched.
    SetConsolePrintHook(nullptr);
    EXPECT_FALSE(broken.IsSupported());
    EXPECT_EQ(broken.GetShaderLabShader(), GetErrorShaderRuntime());
    EXPECT_NE(s_Console.find("Shader compilation failed"), std::string::npos) << s_Console;
    EXPECT_NE(s_Console.find("WARNING: Shader Unsupported: 'Test/Broken' - Setting to default shader."),
              std::string::npos)
        << s_Console;
    // The pass belongs to the error shader, although the shader handed in is the broken one.
    FirstPass(broken).ApplyPass(0, nullptr, GetGlobalShaderPassContext(), &broken);
    DrawFullQuad();
    EXPECT_TRUE(Near(ReadPixel(GetGfxDevice(), 32, 32), {255, 0, 255, 255}))
        << ToString(ReadPixel(GetGfxDevice(), 32, 32));
}

// Either override hides the quad when it is applied: a depth test that never passes rejects the
// fragments, and a zero write mask drops their colour. A black pixel thus means the flag took a
// state from the override, and a green one means the pass kept its own.
TEST_F(ShaderDrawTest, OverrideReplacesOnlyTheStatesItsFlagsName)
{
    Shader& shader = Keep(Load(kKeywordColours));
    GfxDevice& device = GetGfxDevice();
    DepthStateDesc never;
    never.depthFunc = kFuncNever;
    never.depthWrite = false;
    BlendStateDesc noColour;
    // Colour writes are switched off for the first render target, the one that is read back.
    noColour.renderTarget[0].writeMask = 0;
    RenderStateOverride override;
    override.depth = device.CreateDepthState(never);
    override.blend = device.CreateBlendState(noColour);
    struct Case
    {
        int32_t flags;
        std::array<int, 4> rgba;
    } cases[] = {{0, {0, 255, 0, 255}}, {4, {0, 0, 0, 255}}, {1, {0, 0, 0, 255}}, {2, {0, 255, 0, 255}}};
    const float black[4] = {0, 0, 0, 1};
    for (const Case& c : cases)
    {
        // Needed for each row: the row with flags 0 leaves the target green, and the next row's
        // expected black would be lost without a clear.
        device.Clear(kGfxClearColor | kGfxClearDepth, black, 1.0f, 0);
        override.flags = c.flags;
        FirstPass(shader).ApplyPass(0, nullptr, GetGlobalShaderPassContext(), &shader, nullptr, &override);
        DrawFullQuad();
        EXPECT_TRUE(Near(ReadPixel(device, 32, 32), c.rgba)) << c.flags << ": " << ToString(ReadPixel(device, 32, 32));
    }
}

// Each application, of a normal pass or a grab pass, is one set-pass call
// of the frame; a grab pass binds no program and answers no channel mask.
TEST_F(ShaderDrawTest, EachPassApplicationCountsOneSetPassCall)
{
    Shader& shader = Keep(Load(kKeywordColours));
    GfxDevice& device = GetGfxDevice();
    SerializedPass grabParsed;
    grabParsed.m_Type = kSerializedPassGrab;
    ShaderLabPass* grab = ShaderLabPass::CreateGrab(grabParsed);
    ASSERT_NE(grab, nullptr);

    // Counts are compared with this starting value, so passes applied earlier in the frame do not
    // matter.
    const uint32_t before = device.GetFrameStats().setPassCalls;
    EXPECT_NE(FirstPass(shader).ApplyPass(0, nullptr, GetGlobalShaderPassContext(), &shader, nullptr, nullptr),
              0xFFFFFFFFu);
    EXPECT_EQ(device.GetFrameStats().setPassCalls, before + 1);
    // The entries are filled with a non-null address that is never dereferenced. Finding null in
    // all of them afterwards proves that the grab pass wrote each one.
    ShaderLabSubProgram* chosen[kShaderStageCount];
    for (ShaderLabSubProgram*& c : chosen)
        c = reinterpret_cast<ShaderLabSubProgram*>(&device);
    EXPECT_EQ(grab->ApplyPass(0, nullptr, GetGlobalShaderPassContext(), &shader, chosen, nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(device.GetFrameStats().setPassCalls, before + 2);
    for (ShaderLabSubProgram* c : chosen)
        EXPECT_EQ(c, nullptr);
    // The pass came from CreateGrab and belongs to no shader here, so the test releases it.
    grab->Release();
}

// Sheets a and b agree on _Color and must hash alike, while c differs in it and must not. Equal
// hashes for different values would hide a change between two draws.
TEST_F(ShaderDrawTest, PassValuesHashFollowsTheValuesTheProgramReads)
{
    Shader& shader = Keep(Load(kTintedTexture));
    ShaderLabPass& pass = FirstPass(shader);
    ShaderPassContext& context = GetGlobalShaderPassContext();
    ShaderPropertySheet a, b, c;
    const float red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 1};
    a.SetVector(FastPropertyName("_Color"), red);
    b.SetVector(FastPropertyName("_Color"), red);
    c.SetVector(FastPropertyName("_Color"), blue);
    // A property the program does not read changes nothing.
    b.SetFloat(FastPropertyName("_Unread"), 3.0f);
    const ShaderKeywordSet none;
    const int32_t ha = pass.ComputePassValuesHash(none, &a, context);
    EXPECT_EQ(ha, pass.ComputePassValuesHash(none, &b, context));
    EXPECT_NE(ha, pass.ComputePassValuesHash(none, &c, context));
    ShaderKeywordSet fog;
    // The shader declares no keywords, yet the hash has to change: the keyword set itself is part
    // of it, not just the variant it selects.
    fog.Enable(GetOrCreateShaderKeyword("FOG_LINEAR"));
    EXPECT_NE(ha, pass.ComputePassValuesHash(fog, &a, context));
}

// The pass must fall back to the plain variant when the better match does not compile, and must
// remember that outcome for the next application.
TEST_F(ShaderDrawTest, VariantThatFailsToCompileIsPassedOverForTheNextBest)
{
    // The BAD variant's program does not compile; it is made only when first chosen.
    const char* source = R"(#! shader "Test/OneBadVariant"
#! pass "P"
#! ztest always
#! cull off
#! keywords
#! keywords BAD
#ifdef VERTEX
attribute vec4 _glesVertex;
void main() { gl_Position = _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
void main()
{
#ifdef BAD
    gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0)
#endif
    gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0);
}
#endif
)";
    Shader& shader = Keep(Load(source));
    // Loading succeeds because the BAD program has not been compiled at this point.
    ASSERT_TRUE(shader.IsSupported());
    ShaderPassContext& context = GetGlobalShaderPassContext();
    ShaderKeywordSet::FromString("BAD", context.keywords);
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        // Cleared for each attempt, so the search below sees the output of this application alone.
        s_Console.clear();
        SetConsolePrintHook(CaptureConsole);
        // Starts as null, so a non-null entry afterwards was filled in by ApplyPass.
        ShaderLabSubProgram* chosen[6] = {};
        FirstPass(shader).ApplyPass(0, nullptr, context, &shader, chosen);
        SetConsolePrintHook(nullptr);
        ASSERT_NE(chosen[1], nullptr);
        // An empty keyword set identifies the plain variant, chosen although BAD is still enabled
        // in the context.
        EXPECT_TRUE(chosen[1]->GetKeywords().IsEmpty());
        // Compiled and reported once; the second application takes the choice made.
        EXPECT_EQ(s_Console.find("Shader compilation failed") != std::string::npos, attempt == 0) << s_Console;
        DrawFullQuad();
        EXPECT_TRUE(Near(ReadPixel(GetGfxDevice(), 32, 32), {0, 255, 0, 255}))
            << ToString(ReadPixel(GetGfxDevice(), 32, 32));
    }
    // BAD would otherwise stay enabled in the global context.
    context.keywords.Clear();
    // One failed variant does not make the shader unsupported, so it keeps its own runtime and
    // does not switch to the error shader.
    EXPECT_TRUE(shader.IsSupported());
}
} // namespace
