// Materials over shader assets the data tools wrote, drawn on the real
// OpenGL ES device (llvmpipe): pixels are read back and checked.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderLab.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/materials/DynamicPropertySheet.h"
#include "engine/shaders/materials/Material.h"
#include "engine/shaders/materials/MaterialShaderLink.h"
#include "engine/shaders/materials/TextureBinding.h"
#include "tests/Runtime/GfxDevice/GLESTestDevice.h"
#include "tests/shaders/ShaderTestSupport.h"
#include "tests/shaders/materials/MaterialTestSupport.h"
#include "tests/support/SerializeTestUtil.h"
#include "tools/datagen/DataBuilder.h"
#include "tools/datagen/ShaderSource.h"

namespace
{
// A texture lookup scaled and offset by "_MainTex_ST", times a colour.
const char* kTextureTimesColour = R"(#! shader "MaterialTest/TextureTimesColour"
#! property _MainTex texture white
#! property _Color color 1 1 1 1
#! pass "MAIN"
#! zwrite off
#! ztest always
#! cull off
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform vec4 _MainTex_ST;
varying vec2 v_uv;
void main() { gl_Position = _glesVertex; v_uv = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
uniform vec4 _Color;
varying vec2 v_uv;
void main() { gl_FragColor = texture2D(_MainTex, v_uv) * _Color; }
#endif
)";

// One colour per keyword variant.
const char* kKeywordVariants = R"(#! shader "MaterialTest/Variants"
#! pass "MAIN"
#! ztest always
#! cull off
#! keywords
#! keywords TINT_CYAN
#! keywords TINT_YELLOW
#ifdef VERTEX
attribute vec4 _glesVertex;
void main() { gl_Position = _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
void main()
{
#if defined(TINT_CYAN)
    gl_FragColor = vec4(0.0, 1.0, 1.0, 1.0);
#elif defined(TINT_YELLOW)
    gl_FragColor = vec4(1.0, 1.0, 0.0, 1.0);
#else
    gl_FragColor = vec4(1.0, 1.0, 1.0, 1.0);
#endif
}
#endif
)";

// The texture module's part, for one texture: instance id 700 is a 2 x 2
// texture whose device id the test made.
TextureID s_DeviceTexture;
// Reads s_DeviceTexture at the time of the call, so a test may create its texture after the
// resolver is installed. For other ids it returns false and leaves info untouched. The texel size
// is one over the side length: 1 / 2 = 0.5.
bool ResolveTestTexture(InstanceID id, TextureBindingInfo* info)
{
    if (id != 700)
        return false;
    info->textureID = s_DeviceTexture;
    info->dimension = kTexDim2D;
    info->width = info->height = 2.0f;
    info->texelWidth = info->texelHeight = 0.5f;
    return true;
}

// Gives each test a device inside an open frame, loaders for shaders and materials, and a draw
// that reads one pixel back. It owns the shaders through m_Shaders and destroys the materials in
// m_Materials itself; device textures belong to the test that made them.
class MaterialDrawTest : public GLESDeviceTest
{
protected:
    // The shader runtime and the material classes are set up before the base fixture's own set-up
    // runs.
    void SetUp() override
    {
        EnsureShaderTestRuntime();
        EnsureMaterialClassesRegistered();
        GLESDeviceTest::SetUp();
    }
    void StartUsing() override { ASSERT_TRUE(MakeCurrentDevice()); }
    void SetUpDevice() override
    {
        InitGlobalShaderPassContext();
        // Materials reach the real shader assets.
        SetMaterialShaderLink(nullptr);
        InstallShaderAssetMaterialLink();
        SetTextureBindingResolver(&ResolveTestTexture);
        GfxDevice& device = GetGfxDevice();
        // Opens the frame that TearDownDevice closes, so the test's draws fall between the two.
        device.BeginFrame();
        device.SetProjectionMatrix(Matrix4x4f::identity);
        device.SetViewMatrix(Matrix4x4f::identity);
        device.SetWorldMatrix(Matrix4x4f::identity);
        const float black[4] = {0, 0, 0, 1};
        device.Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, black, 1.0f, 0);
    }
    void TearDownDevice() override
    {
        // Materials go before the shaders they use. The other way round, destroying each shader
        // would first move its materials to another shader.
        for (Material* m : m_Materials)
            Object::DestroyObject(m);
        m_Shaders.clear();
        SetTextureBindingResolver(nullptr);
        SetMaterialShaderLink(nullptr);
        CleanupGlobalShaderPassContext();
        GetGfxDevice().EndFrame();
    }

    // Written by the data tools, read back as the player reads it, woken.
    Shader& Load(const char* source)
    {
        // The source text becomes an asset in the builder's file, is serialized, and is read into
        // a second Shader object. Tests therefore draw with what survived the round trip, not with
        // the object the tools made.
        DataBuilder builder;
        std::string error;
        Shader* written = MakeShaderAssetFromText(builder.AddFile("m.assets"), source, "material.shader", 0, error);
        EXPECT_NE(written, nullptr) << error;
        ObjectPtr<Shader> shader = MakeObject<Shader>();
        // The id is assigned before the data is read and before the shader is woken.
        Object::AssignNewInstanceID(shader.get());
        // If no asset was made, the failure is already recorded and the read is skipped; the
        // caller still gets a reference, to a shader that was never filled.
        if (written)
            ReadObject(*shader, WriteObject(*written));
        shader->AwakeAfterLoad(kAwakeLoadedFromFile);
        m_Shaders.push_back(std::move(shader));
        // The reference stays valid when later loads grow the vector, because only the owning
        // pointers move and not the shaders.
        return *m_Shaders.back();
    }
    Material& NewMaterial(Shader& shader)
    {
        // The fixture destroys the material at tear-down, so a test must not do so itself.
        m_Materials.push_back(Material::CreateMaterial(&shader, 0));
        return *m_Materials.back();
    }
    // Draws with whatever pass and values are bound, so the caller sets the material's pass first.
    // The test shaders write the vertex position straight to gl_Position, so corners at -1 and 1
    // cover the whole viewport, and ztest always lets each draw replace the one before it.
    static std::array<int, 4> DrawAndRead(int x, int y)
    {
        const float white[4] = {1, 1, 1, 1};
        DrawQuad(GetGfxDevice(), Quad(-1, -1, 1, 1, 0, white));
        return ReadPixel(GetGfxDevice(), x, y);
    }

    std::vector<ObjectPtr<Shader>> m_Shaders;
    std::vector<Material*> m_Materials;
};

TEST_F(MaterialDrawTest, TextureAndColourOfTheMaterialColourTheQuad)
{
    Shader& shader = Load(kTextureTimesColour);
    ASSERT_TRUE(shader.IsSupported());
    // 2 x 2 texels, bottom row first: red, green / blue, white.
    const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    GfxDevice& device = GetGfxDevice();
    s_DeviceTexture = GfxDevice::CreateTextureID();
    device.UploadTexture2D(s_DeviceTexture, kTexDim2D, texels, sizeof texels, 2, 2,
                           GetGraphicsFormat(kTexFormatRGBA32, false), 1, 0);
    // Nearest filtering gives each pixel the colour of a single texel; linear filtering could mix
    // neighbours and blur the expected values.
    TextureSamplerDesc nearest;
    nearest.filterMode = kTexFilterNearest;
    device.SetTextureParams(s_DeviceTexture, kTexDim2D, nearest);

    Material& material = NewMaterial(shader);
    EXPECT_EQ(material.GetPassCount(), 1);
    // The material stores just the id 700; ResolveTestTexture turns it into the device texture.
    material.SetTexture(FastPropertyName("_MainTex"), 700);
    material.SetColor(FastPropertyName("_Color"), ColorRGBAf(1.0f, 0.5f, 1.0f, 1.0f));

    // Twice: as set, and rebuilt from the saved properties alone.
    for (int round = 0; round < 2; ++round)
    {
        if (round == 1)
            material.BuildProperties();
        EXPECT_NE(material.SetPassOfSubShader(0, GetGlobalShaderPassContext(), 0), 0xFFFFFFFFu);
        // Each expected colour is a texel times (1, 0.5, 1, 1). Green gives 255 * 0.5 = 127.5,
        // read as about 128, red and blue are unchanged, and white becomes 255, 128, 255. The low
        // y values hit the first row uploaded.
        struct Case
        {
            int x, y;
            std::array<int, 4> rgba;
        } cases[] = {{15, 15, {255, 0, 0, 255}},
                     {48, 15, {0, 128, 0, 255}},
                     {15, 48, {0, 0, 255, 255}},
                     {48, 48, {255, 128, 255, 255}}};
        for (const Case& c : cases)
            EXPECT_TRUE(Near(DrawAndRead(c.x, c.y), c.rgba))
                << "round " << round << " at " << c.x << "," << c.y << ": " << ToString(ReadPixel(device, c.x, c.y));
    }

    // Scale and offset move the texture: half a texture to the right shows
    // the right column everywhere on the left half.
    material.SetTextureScaleAndOffset(FastPropertyName("_MainTex"), Vector2f(1, 1), Vector2f(0.5f, 0));
    // The pass is set again so that the new offset reaches the draw. Around x = 15, u moves from
    // about 0.25 to 0.75, from the red texel to the green one, which the colour halves to 128.
    material.SetPassOfSubShader(0, GetGlobalShaderPassContext(), 0);
    EXPECT_TRUE(Near(DrawAndRead(15, 15), {0, 128, 0, 255})) << ToString(ReadPixel(device, 15, 15));
    device.DeleteTexture(s_DeviceTexture);
}

TEST_F(MaterialDrawTest, KeywordsOfTheMaterialSelectTheVariantForItsDrawsOnly)
{
    Shader& shader = Load(kKeywordVariants);
    ASSERT_TRUE(shader.IsSupported());
    Material& material = NewMaterial(shader);
    ShaderPassContext& context = GetGlobalShaderPassContext();
    // The steps build on each other, because the material keeps its keywords between them. The
    // third enables yellow and disables cyan so that exactly one is on; the source declares no
    // variant with both.
    struct Step
    {
        const char* enable;
        const char* disable;
        std::array<int, 4> rgba;
    } steps[] = {
        {nullptr, nullptr, {255, 255, 255, 255}},
        {"TINT_CYAN", nullptr, {0, 255, 255, 255}},
        {"TINT_YELLOW", "TINT_CYAN", {255, 255, 0, 255}},
        {nullptr, "TINT_YELLOW", {255, 255, 255, 255}},
    };
    for (const Step& s : steps)
    {
        if (s.enable)
            material.EnableKeyword(s.enable);
        if (s.disable)
            material.DisableKeyword(s.disable);
        material.SetPassOfSubShader(0, context, 0);
        EXPECT_TRUE(Near(DrawAndRead(32, 32), s.rgba))
            << "+" << (s.enable ? s.enable : "") << " -" << (s.disable ? s.disable : "") << ": "
            << ToString(ReadPixel(GetGfxDevice(), 32, 32));
        // The material's keywords must not stay in the shared context after the pass is set, or
        // they would affect the variant chosen for the next material.
        EXPECT_TRUE(context.keywords.IsEmpty());
    }
}

TEST_F(MaterialDrawTest, APerDrawSheetOverridesTheMaterialForOneDraw)
{
    Shader& shader = Load(kTextureTimesColour);
    ASSERT_TRUE(shader.IsSupported());
    // With every texel white, the pixel shows _Color alone, whatever the filtering.
    const uint8_t white[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    s_DeviceTexture = GfxDevice::CreateTextureID();
    GetGfxDevice().UploadTexture2D(s_DeviceTexture, kTexDim2D, white, sizeof white, 2, 2,
                                   GetGraphicsFormat(kTexFormatRGBA32, false), 1, 0);
    Material& material = NewMaterial(shader);
    material.SetTexture(FastPropertyName("_MainTex"), 700);
    material.SetColor(FastPropertyName("_Color"), ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));

    // The render loop's block: queued, merged, handed to the device after
    // the material's pass.
    DynamicPropertySheet block;
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    block.QueueVector(FastPropertyName("_Color"), green);
    block.FlushPendingProperties();

    material.SetPassOfSubShader(0, GetGlobalShaderPassContext(), 0);
    // Has to follow the pass: the pass puts the material's red on the device and the block then
    // replaces it with green. Setting the pass again, as done below, brings the red back.
    GetGfxDevice().ApplyShaderProperties(block);
    EXPECT_TRUE(Near(DrawAndRead(32, 32), {0, 255, 0, 255})) << ToString(ReadPixel(GetGfxDevice(), 32, 32));

    // The next draw without the block shows the material again, unchanged.
    material.SetPassOfSubShader(0, GetGlobalShaderPassContext(), 0);
    EXPECT_TRUE(Near(DrawAndRead(32, 32), {255, 0, 0, 255})) << ToString(ReadPixel(GetGfxDevice(), 32, 32));
    // The override went to the device only; the material's own colour still has no green.
    EXPECT_EQ(material.GetColor(FastPropertyName("_Color")).g, 0.0f);
    GetGfxDevice().DeleteTexture(s_DeviceTexture);
}

TEST_F(MaterialDrawTest, DestroyingTheShaderLeavesMaterialsOnTheErrorShaderOrNone)
{
    Shader& shader = Load(kKeywordVariants);
    Material& material = NewMaterial(shader);
    SharedMaterialData* held = material.AcquireSharedMaterialData();
    ASSERT_EQ(held->shader, &shader);
    // The acquired reference is given back before the shader is destroyed, and held is not used
    // again; the check at the end fetches the shared data anew.
    held->Release();
    // Destroying the shader tells every material, from inside the object
    // system's destruction.
    for (auto it = m_Shaders.begin(); it != m_Shaders.end(); ++it)
        if (it->get() == &shader)
        {
            // release() takes the shader out of its owning pointer first, so that erasing the
            // entry does not destroy it a second time. The loop must stop after the erase, which
            // invalidates the iterator.
            Object::DestroyObject(it->release());
            m_Shaders.erase(it);
            break;
        }
    // The error shader may not be loaded, in which case both sides are null and the material has
    // no shader. Tear-down still destroys the material afterwards.
    EXPECT_EQ(material.GetSharedMaterialData()->shader, GetErrorShaderIfLoaded());
}
} // namespace
