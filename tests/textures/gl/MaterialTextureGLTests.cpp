// A material binds a texture object it keeps by reference through the
// resolver the texture module installs, on the real OpenGL ES device.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/ShaderRuntimeGlobals.h"
#include "engine/shaders/materials/Material.h"
#include "engine/shaders/materials/MaterialShaderLink.h"
#include "engine/shaders/materials/TextureBinding.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TexturesModule.h"
#include "tests/Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "tests/support/SerializeTestUtil.h"
#include "tools/datagen/DataBuilder.h"
#include "tools/datagen/ShaderSource.h"

namespace
{
// Draws one quad over the whole target with a shader that multiplies a texture by a colour, then
// reads two pixels back to show that both values reached the GPU. The material is given only the
// texture's instance ID, so the draw depends on the resolver installed beforehand. Types are
// registered first, then the device and shader context are created, then the objects; teardown
// runs after the pixel checks.
const char* kTextureTimesColour = R"(#! shader "MaterialTextureTest/TextureTimesColour"
#! property _MainTex texture white
#! property _Color color 1 1 1 1
#! pass "MAIN"
#! zwrite off
#! ztest always
#! cull off
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
varying vec2 v_uv;
void main() { gl_Position = _glesVertex; v_uv = _glesMultiTexCoord0.xy; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
uniform vec4 _Color;
varying vec2 v_uv;
void main() { gl_FragColor = texture2D(_MainTex, v_uv) * _Color; }
#endif
)";

// Carries the device to TestFactory, which takes no arguments, so it must be set before
// CreateGfxDevice runs.
GfxDevice* s_PendingDevice = nullptr;
GfxDevice* TestFactory()
{
    return s_PendingDevice;
}

TEST(MaterialTextureGL, ASavedTextureObjectIsBoundThroughTheTextureModule)
{
    InitFastPropertyNames();
    ShaderModuleInitialize();
    RegisterAllNativeClasses();
    // Registers a type only if its class ID is absent, as another test in the same process may
    // have added it already.
    for (TypeRecord* r : {&Texture::s_TypeRecord, &Texture2D::s_TypeRecord})
        if (!TypeRegistry::FindByClassID(r->classID))
            TypeRegistry::RegisterType({r});
    Shader::RegisterClass();
    RegisterMaterialClass();
    TypeRegistry::BuildRuntimeTypeIndices();
    s_PendingDevice = CreateTestDeviceGLES(11);
    if (!s_PendingDevice)
        GTEST_SKIP() << "no OpenGL ES context on this machine";
    SetGfxDeviceFactory(TestFactory);
    ASSERT_TRUE(CreateGfxDevice());
    InitGlobalShaderPassContext();
    SetTextureBindingResolver(&ResolveTextureBindingForMaterials);
    GfxDevice& device = GetGfxDevice();
    device.BeginFrame();
    const float black[4] = {0, 0, 0, 1};
    // Opaque black differs from both expected colours, so a draw that does nothing fails the
    // checks.
    device.Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, black, 1.0f, 0);

    Texture2D* texture = CreateObjectFromCode<Texture2D>(kMemTexture);
    ASSERT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32, 0, 1, 1));
    // Left column yellow, right column cyan.
    const ColorRGBAf texels[4] = {{1, 1, 0, 1}, {0, 1, 1, 1}, {1, 1, 0, 1}, {0, 1, 1, 1}};
    texture->SetPixels(0, 0, 2, 2, 4, texels, 0, 0);
    texture->Apply(false, false);
    // Nearest sampling keeps the yellow and cyan columns from blending.
    device.SetTextureParams(texture->GetTextureID(), kTexDim2D, TextureSamplerDesc{.filterMode = kTexFilterNearest});

    DataBuilder builder;
    std::string error;
    Shader* written =
        MakeShaderAssetFromText(builder.AddFile("m.assets"), kTextureTimesColour, "material.shader", 0, error);
    ASSERT_NE(written, nullptr) << error;
    Shader* shader = CreateObjectFromCode<Shader>();
    // The built shader is serialized and read into a fresh object, then woken as if loaded from a
    // file, so the material uses the deserialized copy.
    ReadObject(*shader, WriteObject(*written));
    shader->AwakeAfterLoad(kAwakeLoadedFromFile);
    ASSERT_TRUE(shader->IsSupported());

    Material* material = Material::CreateMaterial(shader, 0);
    material->SetTexture(FastPropertyName("_MainTex"), texture->GetInstanceID());
    // Only red is scaled: yellow changes if the colour is applied, while cyan, with no red, stays
    // as it is.
    material->SetColor(FastPropertyName("_Color"), ColorRGBAf(0.5f, 1.0f, 1.0f, 1.0f));
    EXPECT_NE(material->SetPassOfSubShader(0, GetGlobalShaderPassContext(), 0), 0xFFFFFFFFu);
    // The shader declares no vertex colour attribute, so this white has no effect on the result.
    const float white[4] = {1, 1, 1, 1};
    DrawQuad(device, Quad(-1, -1, 1, 1, 0, white));
    // Left column: red 1 * 0.5 = 0.5, or 127.5, rounds to 128; green stays 255 and blue 0.
    EXPECT_TRUE(Near(ReadPixel(device, 15, 32), {128, 255, 0, 255})) << ToString(ReadPixel(device, 15, 32));
    EXPECT_TRUE(Near(ReadPixel(device, 48, 32), {0, 255, 255, 255})) << ToString(ReadPixel(device, 48, 32));
    // "_MainTex_TexelSize" comes from the texture: 1/2, 1/2, 2, 2.
    int32_t count = 0;
    const float* texel = material->GetProperties().GetValues(FastPropertyName("_MainTex_TexelSize"),
                                                             ShaderPropertySheet::kVector, &count);
    ASSERT_NE(texel, nullptr);
    // The first value is 1 / width = 1/2 and the third is the width itself, 2.
    EXPECT_EQ(texel[0], 0.5f);
    EXPECT_EQ(texel[2], 2.0f);

    // The objects are destroyed while the device still exists.
    Object::DestroyObject(material);
    Object::DestroyObject(shader);
    Object::DestroyObject(texture);
    SetTextureBindingResolver(nullptr);
    CleanupGlobalShaderPassContext();
    device.EndFrame();
    DestroyGfxDevice();
    SetGfxDeviceFactory(nullptr);
}
} // namespace
