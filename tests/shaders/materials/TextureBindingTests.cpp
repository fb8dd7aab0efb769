// A texture object bound into a property sheet: its id, dimension and
// "_TexelSize" companion; a render texture whose colour buffer is memoryless
// binds as no texture.
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/shaders/materials/TextureBinding.h"
#include "tests/shaders/ShaderTestSupport.h"

namespace
{
bool Resolve(InstanceID texture, TextureBindingInfo* info)
{
    if (texture != 42 && texture != 43)
        return false;
    info->textureID.m_ID = 5;
    info->dimension = kTexDim2D;
    info->texelWidth = 0.25f;
    info->texelHeight = 0.125f;
    info->width = 4.0f;
    info->height = 8.0f;
    info->memoryless = texture == 43;
    return true;
}

TEST(TextureBinding, AMemorylessColourBufferBindsAsNoTexture)
{
    EnsureShaderRegistries();
    const TextureBindingResolver saved = GetTextureBindingResolver();
    SetTextureBindingResolver(&Resolve);
    struct Case
    {
        const char* what;
        InstanceID texture;
        int32_t boundID;
        // Order is 1/width, 1/height, width, height: a 4x8 texture gives 0.25, 0.125, 4, 8.
        float texel[4];
    } cases[] = {
        {"a sampled render texture", 42, 5, {0.25f, 0.125f, 4.0f, 8.0f}},
        {"a memoryless colour buffer", 43, 0, {1.0f, 1.0f, 1.0f, 1.0f}},
        {"no texture at all", 0, 0, {1.0f, 1.0f, 1.0f, 1.0f}},
    };
    for (const Case& c : cases)
    {
        ShaderPropertySheet sheet;
        ShaderTexturePropertyName name(PropertyName("_BindTex"));
        SetTextureFromObject(sheet, name, c.texture);
        TextureID bound;
        // With nothing bound the property is still stored, holding id 0, so this lookup succeeds
        // in all three cases.
        ASSERT_TRUE(sheet.GetTexture(PropertyName("_BindTex"), &bound, nullptr)) << c.what;
        EXPECT_EQ(bound.m_ID, c.boundID) << c.what;
        int32_t count = 0;
        const float* texel = sheet.GetValues(PropertyName("_BindTex_TexelSize"), ShaderPropertySheet::kVector, &count);
        ASSERT_NE(texel, nullptr) << c.what;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(texel[i], c.texel[i]) << c.what << " " << i;
    }
    SetTextureBindingResolver(saved);
}
} // namespace
