// A shader whose Metal program does not compile, read back as the player
// reads it on the Metal device (the Metal slice), draws with the error
// shader and says why.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "engine/core/log/Console.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/shaders/SerializedShader.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderLab.h"
#include "engine/shaders/ShaderPassContext.h"
#include "platform/frameworks/FrameworkRegistry.h"
#include "tests/Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "tests/shaders/ShaderTestSupport.h"
#include "tests/support/BuildTreePath.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SerializeTestUtil.h"
#include "tools/datagen/DataBuilder.h"
#include "tools/datagen/ShaderSource.h"

namespace mtl = plat::mtl;

namespace
{
// The vertex stage lacks a semicolon: the data tools translate it, the
// Metal library compile on the device refuses it.
const char* kBroken = R"(#! shader "Test/BrokenOnMetal"
#! pass "BROKEN"
#! ztest always
#! cull off
#ifdef VERTEX
attribute vec4 _glesVertex;
void main() { gl_Position = _glesVertex }
#endif
#ifdef FRAGMENT
precision mediump float;
void main() { gl_FragColor = vec4(1.0); }
#endif
)";

// A path that cannot be opened gives an empty string, not an error, so the failure shows up later,
// when the text is made into a shader.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string s_Console;
// Text is appended by length and needs no terminator. Output gathers over several calls, so a test
// clears s_Console before it installs this hook.
void CaptureConsole(void*, const char* text, size_t length)
{
    s_Console.append(text, length);
}

// Points at the fixture's m_Error while a test runs and is null otherwise, in which case
// FindBuiltin finds nothing.
ObjectPtr<Shader>* s_Error = nullptr;
// Answers for the error shader's file name and gives null for other names. The pointer is
// borrowed: the fixture's handle keeps the shader alive.
Shader* FindBuiltin(const char* name)
{
    return s_Error && std::string(name) == "Internal-ErrorShader.shader" ? s_Error->get() : nullptr;
}

GfxDevice* s_Pending = nullptr;
// SetUp makes the device early, because the back buffer textures are allocated from it. The
// factory therefore hands over that finished device and creates none itself.
GfxDevice* Factory()
{
    return s_Pending;
}

// The surfaces hold raw texture pointers, so the shared pointers beside them keep the textures
// alive for as long as the surfaces are in use.
struct BackBuffer
{
    std::shared_ptr<mtl::Texture> color, depth;
    RenderSurfaceBase colorSurface, depthSurface;
};
BackBuffer* s_BackBuffer = nullptr;
// Gives out pointers into s_BackBuffer, which therefore has to exist before the device asks for
// its back buffer and until the device is destroyed.
bool TestBackBuffer(RenderSurfaceBase** color, RenderSurfaceBase** depth)
{
    *color = &s_BackBuffer->colorSurface;
    *depth = &s_BackBuffer->depthSurface;
    return true;
}
// The same value goes into the api field of both surfaces in SetUp.
int MetalApi()
{
    return 4;
}

// Runs the real start-up path of the Metal device against a 64 x 64 back buffer made of ordinary
// textures. Each test starts inside an open frame, with the target cleared to black and the error
// shader available through the finder.
class ShaderDrawMetalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Mesa reads these variables when a GL context is made, so they are set before anything
        // can create one. They select software rendering, which lets the test run without a GPU.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        EnsureShaderTestRuntime();
        plat::frameworks::SetPresent({"Metal"});
        ASSERT_TRUE(plat::frameworks::Load("Metal"));
        GfxDeviceShellHooks hooks;
        hooks.selectedRenderingAPI = MetalApi;
        hooks.getBackBufferMetal = TestBackBuffer;
        // The hooks are installed before the device is created, so the API choice and the back
        // buffer are already answered when it asks.
        SetGfxDeviceShellHooks(hooks);
        auto* metal = static_cast<GfxDeviceMetal*>(CreateMetalGfxDevice());
        ASSERT_TRUE(metal) << "llvmpipe gives the stand-in its GL";
        s_BackBuffer = new BackBuffer();
        mtl::TextureDescriptor c = mtl::TextureDescriptor::Texture2D(mtl::kPixelFormatBGRA8Unorm, 64, 64, false);
        c.usage = mtl::kTextureUsageRenderTarget | mtl::kTextureUsageShaderRead;
        mtl::TextureDescriptor d =
            mtl::TextureDescriptor::Texture2D(mtl::kPixelFormatDepth32Float_Stencil8, 64, 64, false);
        d.usage = mtl::kTextureUsageRenderTarget;
        s_BackBuffer->color = metal->GetMetalDevice().newTexture(c);
        s_BackBuffer->depth = metal->GetMetalDevice().newTexture(d);
        for (RenderSurfaceBase* s : {&s_BackBuffer->colorSurface, &s_BackBuffer->depthSurface})
        {
            // The size has to agree with the two texture descriptors above and with the viewport
            // set below.
            s->width = s->height = 64;
            s->api = 4;
        }
        s_BackBuffer->colorSurface.metalTexture = s_BackBuffer->color.get();
        // Marks this surface as depth; the colour surface keeps the field's default.
        s_BackBuffer->depthSurface.colorSurface = false;
        s_BackBuffer->depthSurface.metalTexture = s_BackBuffer->depth.get();
        // CreateGfxDevice calls Factory, so the pending device has to be in place first.
        s_Pending = metal;
        SetGfxDeviceFactory(Factory);
        ASSERT_TRUE(CreateGfxDevice());
        // A failed ASSERT leaves SetUp early, yet TearDown still runs. The flag tells it whether
        // there is a device whose frame and shaders need to be undone.
        m_Created = true;
        ASSERT_EQ(GetGfxDevice().GetRenderer(), 16);
        InitGlobalShaderPassContext();
        GfxDevice& device = GetGfxDevice();
        device.BeginFrame();
        RenderTargetSetup setup;
        setup.color[0] = device.GetBackBufferColorSurface();
        setup.depth = device.GetBackBufferDepthSurface();
        device.SetRenderTargets(setup);
        device.SetViewport(RectInt{0, 0, 64, 64});
        // With identity matrices, vertex positions are already clip coordinates, so a quad from -1
        // to 1 covers the whole target.
        device.SetProjectionMatrix(Matrix4x4f::identity);
        device.SetViewMatrix(Matrix4x4f::identity);
        device.SetWorldMatrix(Matrix4x4f::identity);
        const float black[4] = {0, 0, 0, 1};
        device.Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, black, 1.0f, 0);
        m_Error = Load(ReadFile(std::string(ORVEX_SOURCE_DIR) + "/data/shaders/ErrorShader.shader"));
        // Set before the finder is installed, since FindBuiltin looks through this pointer.
        s_Error = &m_Error;
        SetBuiltinShaderFinder(FindBuiltin);
    }
    void TearDown() override
    {
        SetConsolePrintHook(nullptr);
        if (m_Created)
        {
            // Shaders go first, then the error shader's runtime, then its asset, all while the
            // device still exists. The finder and s_Error are cleared before m_Error is reset, so
            // no lookup can reach an emptied handle.
            m_Shaders.clear();
            CleanupErrorShaderRuntime();
            SetBuiltinShaderFinder(nullptr);
            s_Error = nullptr;
            m_Error.reset();
            CleanupGlobalShaderPassContext();
            GetGfxDevice().EndFrame();
            DestroyGfxDevice();
        }
        SetGfxDeviceFactory(nullptr);
        s_Pending = nullptr;
        delete s_BackBuffer;
        s_BackBuffer = nullptr;
        SetGfxDeviceShellHooks(GfxDeviceShellHooks());
        plat::frameworks::SetPresent({"GameKit", "GameController"});
    }

    // Makes an asset from the source text, writes it to bytes and reads those into a second
    // object, so the test draws what the stored form holds and not what the builder had in memory.
    ObjectPtr<Shader> Load(const std::string& source)
    {
        DataBuilder builder;
        std::string error;
        Shader* written = MakeShaderAssetFromText(builder.AddFile("t.assets"), source, "test.shader", 0, error);
        EXPECT_NE(written, nullptr) << error;
        ObjectPtr<Shader> shader = MakeObject<Shader>();
        // EXPECT_NE does not stop the function, so a failed build returns here with an empty
        // shader and written is not dereferenced.
        if (!written)
            return shader;
        ReadObject(*shader, WriteObject(*written));
        shader->AwakeAfterLoad(kAwakeLoadedFromFile);
        return shader;
    }

    bool m_Created = false;
    ObjectPtr<Shader> m_Error;
    std::vector<ObjectPtr<Shader>> m_Shaders;
};
} // namespace

TEST_F(ShaderDrawMetalTest, AMetalProgramThatFailsToCompileDrawsWithTheErrorShader)
{
    ASSERT_TRUE(m_Error->IsSupported()) << "the error shader's own Metal programs compile";
    ASSERT_NE(GetErrorShader(), nullptr);
    s_Console.clear();
    // The hook is installed around this one Load, since compile errors are printed during loading.
    // The error shader was loaded in SetUp, so its output is not in the captured text.
    SetConsolePrintHook(CaptureConsole);
    m_Shaders.push_back(Load(kBroken));
    Shader& broken = *m_Shaders.back();
    SetConsolePrintHook(nullptr);
    EXPECT_FALSE(broken.IsSupported());
    // An unsupported shader does not keep a runtime of its own: it shares the error shader's,
    // which is why the pass taken from it below draws magenta.
    EXPECT_EQ(broken.GetShaderLabShader(), GetErrorShaderRuntime());
    // The compiler's message with the GL's log, the source after it, then
    // the shader is set to the default.
    EXPECT_NE(s_Console.find("function 'vs_main' does not compile: "), std::string::npos) << s_Console;
    EXPECT_NE(s_Console.find("syntax error"), std::string::npos) << s_Console;
    EXPECT_NE(s_Console.find("void vs_main() { gl_Position = _glesVertex }\n"), std::string::npos) << s_Console;
    EXPECT_NE(s_Console.find("WARNING: Shader Unsupported: 'Test/BrokenOnMetal' - Setting to default shader."),
              std::string::npos)
        << s_Console;
    ShaderLabPass& pass = *broken.GetShaderLabShader()->GetActiveSubShader().passes[0];
    pass.ApplyPass(0, nullptr, GetGlobalShaderPassContext(), &broken);
    const float white[4] = {1, 1, 1, 1};
    // The vertices are white and the target was cleared to black, so magenta can come only from
    // the error shader's program.
    DrawQuad(GetGfxDevice(), Quad(-1, -1, 1, 1, 0, white));
    // The error shader's magenta.
    EXPECT_TRUE(Near(ReadPixel(GetGfxDevice(), 32, 32), {255, 0, 255, 255}))
        << ToString(ReadPixel(GetGfxDevice(), 32, 32));
}

// On Metal the builtin buffers must have the layout the device fills: a
// stereo globals buffer of 1080 bytes rounds up to 1088 and is taken, one of
// 1100 rounds to 1104 and is warned about and kept as an ordinary buffer. A
// name starting with "OrvexInstancing" is a per-instance buffer; the buffer's
// values belong to it.
TEST_F(ShaderDrawMetalTest, BuiltinConstantBuffersAreCheckedAgainstTheirLayoutOnMetal)
{
    // Stored sizes are rounded up to a multiple of 16: 40 becomes 48 and 20 becomes 32. In the
    // kind column, 2 is a built-in buffer the device fills, 1 a per-instance buffer and 0 an
    // ordinary one.
    struct Case
    {
        const char* name;
        int32_t storedSize;
        uint32_t size;
        int32_t kind;
        bool warned;
    } cases[] = {
        {"OrvexStereoGlobals", 1080, 1088, 2, false},
        {"OrvexStereoGlobals", 1100, 1104, 0, true},
        {"OrvexDrawCallInfo", 16, 16, 2, false},
        {"OrvexInstancingProps", 40, 48, 1, false},
        {"MyBuffer", 20, 32, 0, false},
    };
    for (const Case& c : cases)
    {
        SerializedSubProgram r;
        r.m_BlobIndex = 0xFFFFFFFFu;
        ConstantBuffer& cb = r.m_ConstantBuffers.emplace_back();
        cb.m_Name = c.name;
        cb.m_Size = c.storedSize;
        // One member per buffer is enough to show whether values land in the block's list or in
        // the loose one.
        VectorParameter& v = cb.m_VectorParams.emplace_back();
        v.m_Name = "_InBuffer";
        v.m_Dim = 4;
        // A new capture for each row keeps one row's warning from counting for the next.
        LogCapture log;
        ShaderLabSubProgram* sp = ShaderLabSubProgram::CreateFromStored(r, nullptr, nullptr);
        ASSERT_NE(sp, nullptr) << c.name;
        const auto& buffers = sp->GetParameters().GetConstantBuffers();
        ASSERT_EQ(buffers.size(), 1u) << c.name;
        EXPECT_EQ(buffers[0].nameId, FastPropertyName(c.name).index) << c.name;
        EXPECT_EQ(buffers[0].size, c.size) << c.name;
        EXPECT_EQ(buffers[0].kind, c.kind) << c.name;
        // The member is in its block's own list, not the loose one.
        EXPECT_TRUE(sp->GetParameters().GetValueParams().empty()) << c.name;
        ASSERT_EQ(buffers[0].values.size(), 1u) << c.name;
        EXPECT_EQ(buffers[0].values[0].nameId, FastPropertyName("_InBuffer").index) << c.name;
        // Index of the owning block in the buffer list, which is 0 because each row has a single
        // buffer.
        EXPECT_EQ(buffers[0].values[0].constantBuffer, 0) << c.name;
        const std::string expected = "Expected size of OrvexStereoGlobals constant buffer is 1088, but found 1104 in "
                                     "shader '<unknown shader>'. Stereo rendering may not work.";
        // Comparing the search result with the flag checks both ways: the warning must appear for
        // the 1100 byte row and must be absent for the others. The message gives the rounded size,
        // 1104.
        EXPECT_EQ(log.Take().find(expected) != std::string::npos, c.warned) << c.name << ": " << log.Take();
        // The test owns the program it created. The buffers reference points into it, so it is
        // freed after the last check.
        DeleteWithLabel(sp, kMemShader);
    }
}
