#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/textures/BuiltinTextures.h"
#include "engine/textures/Cubemap.h"
#include "engine/textures/CubemapArray.h"
#include "engine/textures/SharedTextureData.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/Texture2DArray.h"
#include "engine/textures/Texture3D.h"
#include "engine/textures/TexturesModule.h"

namespace
{
class BuiltinTexturesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TypeRegistry::RegisterType({&Texture::s_TypeRecord});
        TypeRegistry::RegisterType({&Texture2D::s_TypeRecord});
        // The 16-bit scalar format is used where the device samples it.
        GetGfxCaps().textureFormatCaps[kTexFormatR16] = kFormatUsageSample;
        // Property names made before the registry exists are resolved when it
        // is made: one made on the stack would be written after it is gone.
        if (!AreFastPropertyNamesInitialized())
            InitFastPropertyNames();
        InitBuiltinTextures();
    }
    void TearDown() override
    {
        CleanupBuiltinTextures();
        ResetGfxCaps();
    }
    static const uint8_t* Bytes(const char* name)
    {
        Texture2D* t = FindBuiltinTexture(name);
        return t && t->GetSharedData() ? t->GetSharedData()->GetData() : nullptr;
    }
};

TEST_F(BuiltinTexturesTest, FlatTexturesHoldTheirColours)
{
    struct Case
    {
        const char* name;
        uint8_t rgba[4];
    };
    const Case cases[] = {
        {"OrvexWhite", {255, 255, 255, 255}}, {"OrvexBlack", {0, 0, 0, 0}}, {"OrvexNormalMap", {127, 127, 255, 255}},
        {"OrvexGrey", {127, 127, 127, 127}},  {"OrvexRed", {255, 0, 0, 0}}, {"OrvexDefault2D", {128, 128, 128, 128}}};
    for (const Case& c : cases)
    {
        const uint8_t* p = Bytes(c.name);
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_EQ(std::memcmp(p + 4 * 5, c.rgba, 4), 0) << c.name;
    }
    EXPECT_EQ(FindBuiltinTexture("OrvexRed")->GetMipmapCount(), 3);
    EXPECT_EQ(FindBuiltinTexture("OrvexWhite")->GetHideFlags(), 125u);
    EXPECT_EQ(GetWhiteTexture()->GetStoredColorSpace(), 1);
    EXPECT_EQ(FindBuiltinTexture("OrvexNormalMap")->GetStoredColorSpace(), 0);
    EXPECT_EQ(GetDefaultTextureID(kTexDim2D), FindBuiltinTexture("OrvexDefault2D")->GetTextureID());
    EXPECT_EQ(GetDefaultTextureID(kTexDimAny), GetDefaultTextureID(kTexDim2D));
    EXPECT_FALSE(GetDefaultTextureID(kTexDim3D).IsValid());
    // Programs' texture parameters found nowhere bind these, through the device layer's lookup.
    EXPECT_EQ(GetDimensionDefaultTexture(kTexDim2D), FindBuiltinTexture("OrvexDefault2D")->GetTextureID());
    EXPECT_EQ(GetDimensionDefaultTexture(kTexDimAny), FindBuiltinTexture("OrvexDefault2D")->GetTextureID());
    CleanupBuiltinTextures();
    EXPECT_FALSE(GetDimensionDefaultTexture(kTexDim2D).IsValid()) << "gone with the textures";
    InitBuiltinTextures();
}

// The 3D, 2D-array and cube-array defaults: one grey RGBA32 texel (each of
// six faces for the cube array), sRGB, hidden and never saved, the default of
// their dimension; made only where the device has the kind.
TEST_F(BuiltinTexturesTest, LayeredDefaultsExistWhereTheDeviceHasTheirKind)
{
    EXPECT_EQ(FindBuiltinTextureOfAnyKind("OrvexDefault3D"), nullptr);
    EXPECT_EQ(FindBuiltinTextureOfAnyKind("OrvexDefault2DArray"), nullptr);
    EXPECT_EQ(FindBuiltinTextureOfAnyKind("OrvexDefaultCubeArray"), nullptr);
    EXPECT_FALSE(GetDefaultTextureID(kTexDimCubeArray).IsValid());
    CleanupBuiltinTextures();
    GraphicsCaps& caps = GetGfxCaps();
    caps.has3DTextures = caps.has2DArrayTextures = caps.hasCubeArrayTextures = true;
    caps.max3DTextureSize = 256;
    caps.maxTextureArraySlices = 256;
    InitBuiltinTextures();
    struct Case
    {
        const char* name;
        int32_t dimension;
        size_t bytes;
    };
    const Case cases[] = {{"OrvexDefault3D", kTexDim3D, 4},
                          {"OrvexDefault2DArray", kTexDim2DArray, 4},
                          {"OrvexDefaultCubeArray", kTexDimCubeArray, 24}};
    for (const Case& c : cases)
    {
        Texture* t = FindBuiltinTextureOfAnyKind(c.name);
        ASSERT_NE(t, nullptr) << c.name;
        EXPECT_EQ(t->GetDimension(), c.dimension) << c.name;
        EXPECT_EQ(t->GetDataWidth(), 1) << c.name;
        EXPECT_EQ(t->GetHideFlags(), 61u) << c.name;
        EXPECT_EQ(t->GetStoredColorSpace(), 1) << c.name;
        EXPECT_TRUE(GetDefaultTextureID(c.dimension).IsValid()) << c.name;
        EXPECT_EQ(GetDefaultTextureID(c.dimension), t->GetTextureID()) << c.name;
        const uint8_t* data = c.dimension == kTexDim3D        ? static_cast<Texture3D*>(t)->GetData()
                              : c.dimension == kTexDim2DArray ? static_cast<Texture2DArray*>(t)->GetData()
                                                              : static_cast<CubemapArray*>(t)->GetData();
        ASSERT_NE(data, nullptr) << c.name;
        const std::vector<uint8_t> grey(c.bytes, 128);
        EXPECT_EQ(std::memcmp(data, grey.data(), c.bytes), 0) << c.name;
    }
}

// The builtins are made in a fixed order (objects made from code take ever
// lower instance ids, so the ids follow it downwards):
// the black cube before the dimensions' defaults, the cube default last of
// them, then the dither masks and the specular lookup.
TEST_F(BuiltinTexturesTest, TheBuiltinsAreMadeInTheirOrder)
{
    CleanupBuiltinTextures();
    GraphicsCaps& caps = GetGfxCaps();
    caps.has3DTextures = caps.has2DArrayTextures = caps.hasCubeArrayTextures = true;
    caps.max3DTextureSize = 256;
    caps.maxTextureArraySlices = 256;
    InitBuiltinTextures();
    const char* const order[] = {
        "OrvexNormalMap",   "OrvexWhite",         "OrvexBlack",          "OrvexRandomRotation",   "OrvexRed",
        "OrvexGrey",        "OrvexGrayscaleRamp", "OrvexHalo",           "OrvexAttenuation",      "OrvexBlackCube",
        "OrvexDefault2D",   "OrvexDefault3D",     "OrvexDefault2DArray", "OrvexDefaultCubeArray", "OrvexDefaultCube",
        "OrvexNHxRoughness"};
    InstanceID previous = 0;
    for (const char* name : order)
    {
        Texture* t = FindBuiltinTextureOfAnyKind(name);
        ASSERT_NE(t, nullptr) << name;
        EXPECT_LT(t->GetInstanceID(), previous) << name;
        previous = t->GetInstanceID();
    }
}

// With 3D textures the dither mask also exists as a 4x4x16 volume holding
// the 2D mask's 256 bytes; the device binds it as "_DitherMaskLOD"
// (3D) and the black cube as "blackCube" and "orvex_SpecCube0" (cube).
// The cube default is a mid-grey cube map clamped at its edges; each
// dimension's default property value carries the id that dimension had when
// the values were made (dimension 1 still none: it takes the 2D id later).
TEST_F(BuiltinTexturesTest, TheCubeDefaultAndTheDefaultPropertyValues)
{
    auto* cube = dynamic_cast<Cubemap*>(FindBuiltinTextureOfAnyKind("OrvexDefaultCube"));
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->GetHideFlags(), 61u);
    EXPECT_EQ(cube->GetSettings().m_WrapU, kTexWrapClamp);
    ASSERT_NE(cube->GetSharedData(), nullptr);
    for (int face = 0; face < 6; ++face)
    {
        const uint8_t* p = cube->GetSharedData()->GetImageData(face, 0);
        ASSERT_NE(p, nullptr);
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(p[c], 128) << face;
    }
    EXPECT_EQ(GetDefaultTextureID(kTexDimCUBE), cube->GetTextureID());
    Texture* flat = FindBuiltinTextureOfAnyKind("OrvexDefault2D");
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(GetDefaultTextureID(kTexDimAny), flat->GetTextureID());
    struct Case
    {
        int32_t dimension;
        int32_t id;
    };
    const Case cases[] = {
        {0, 0}, {kTexDimAny, 0}, {kTexDim2D, flat->GetTextureID().m_ID}, {kTexDimCUBE, cube->GetTextureID().m_ID}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetDefaultTextureIDSlot(c.dimension).textureID, c.id) << c.dimension;
        EXPECT_EQ(GetDefaultTextureIDSlot(c.dimension).textureDimension, c.dimension) << c.dimension;
    }
}

TEST_F(BuiltinTexturesTest, TheVolumeDitherMaskAndTheCubeDefaultsAreBound)
{
    CleanupBuiltinTextures();
    if (!AreFastPropertyNamesInitialized())
        InitFastPropertyNames();
    GraphicsCaps& caps = GetGfxCaps();
    caps.has3DTextures = true;
    caps.max3DTextureSize = 256;
    InitGlobalShaderPassContext();
    // The slots are the device's: one for this thread while they are made.
    GfxDevice device;
    SetThreadGfxDevice(&device);
    InitBuiltinTextures();
    SetThreadGfxDevice(nullptr);
    auto* volume = dynamic_cast<Texture3D*>(FindBuiltinTextureOfAnyKind("OrvexDitherMask3D"));
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->GetHideFlags(), 61u);
    EXPECT_EQ(volume->GetSettings().m_FilterMode, kTexFilterNearest);
    ASSERT_NE(volume->GetData(), nullptr);
    EXPECT_EQ(std::memcmp(volume->GetData(), Bytes("OrvexDitherMask2D"), 256), 0);
    struct Case
    {
        const char* property;
        TextureID expected;
        int32_t dimension;
    };
    Texture* cube = FindBuiltinTextureOfAnyKind("OrvexBlackCube");
    ASSERT_NE(cube, nullptr);
    const Case cases[] = {{"_DitherMaskLOD", volume->GetTextureID(), kTexDim3D},
                          {"blackCube", cube->GetTextureID(), kTexDimCUBE},
                          {"orvex_SpecCube0", cube->GetTextureID(), kTexDimCUBE}};
    // Bound in the device's builtin texture slots of those names.
    for (const Case& c : cases)
    {
        const int32_t slot = FindBuiltinTextureName(c.property);
        ASSERT_GE(slot, 0) << c.property;
        const BuiltinTextureValue bound = device.GetBuiltinTextureParam(slot);
        EXPECT_EQ(bound.texture, c.expected) << c.property;
        EXPECT_EQ(bound.dimension, c.dimension) << c.property;
    }
    CleanupBuiltinTextures();
    CleanupGlobalShaderPassContext();
    InitBuiltinTextures();
}

// The cube-array default is a texture like the others: a search of every
// texture finds it beside the 2D, 3D and 2D-array defaults, and it is of its
// own class and of the texture class.
TEST_F(BuiltinTexturesTest, TextureSearchFindsTheCubeArrayDefault)
{
    CleanupBuiltinTextures();
    RegisterTextureClasses();
    RegisterAllNativeClasses();
    TypeRegistry::BuildRuntimeTypeIndices();
    GraphicsCaps& caps = GetGfxCaps();
    caps.has3DTextures = caps.has2DArrayTextures = caps.hasCubeArrayTextures = true;
    caps.max3DTextureSize = 256;
    caps.maxTextureArraySlices = 256;
    InitBuiltinTextures();

    Texture* cubeArray = FindBuiltinTextureOfAnyKind("OrvexDefaultCubeArray");
    ASSERT_NE(cubeArray, nullptr);
    EXPECT_TRUE(cubeArray->Is<Texture>());
    EXPECT_TRUE(cubeArray->Is<CubemapArray>());
    EXPECT_FALSE(cubeArray->Is<Texture2D>());

    dynamic_array<Object*> found;
    Object::FindAllObjectsOfType(&Texture::s_TypeRecord, found, false);
    for (const char* name : {"OrvexDefaultCubeArray", "OrvexDefault3D", "OrvexDefault2DArray", "OrvexWhite"})
    {
        Object* texture = FindBuiltinTextureOfAnyKind(name);
        ASSERT_NE(texture, nullptr) << name;
        EXPECT_NE(std::find(found.begin(), found.end(), texture), found.end()) << name;
    }
    found.clear();
    Object::FindAllObjectsOfType(&CubemapArray::s_TypeRecord, found, false);
    EXPECT_EQ(std::vector<Object*>(found.begin(), found.end()), std::vector<Object*>{cubeArray});
}

TEST_F(BuiltinTexturesTest, HaloAttenuationRampAndDither)
{
    const uint8_t* halo = Bytes("OrvexHalo");
    ASSERT_NE(halo, nullptr);
    EXPECT_EQ(halo[31 * 64 + 31], 255);
    EXPECT_EQ(halo[32 * 64 + 32], 255);
    EXPECT_EQ(halo[0], 0);
    EXPECT_EQ(halo[63 * 64 + 63], 0);
    EXPECT_EQ(halo[0 * 64 + 32], 8);

    // The spot cookie: texel (x, 32) lies (x - 31.5) / 32 from the centre.
    // Texel 32 (1/64): 255; texel 58 (0.828): (1 - 0.828) / 0.3 = 0.573,
    // 146; texel 63 (0.984): 0.052, 13; the corner (beyond the rim): 0.
    const uint8_t* cookie = Bytes("Soft.psd");
    ASSERT_NE(cookie, nullptr);
    EXPECT_EQ(cookie[32 * 64 + 32], 255);
    EXPECT_EQ(cookie[32 * 64 + 58], 146);
    EXPECT_EQ(cookie[32 * 64 + 63], 13);
    EXPECT_EQ(cookie[0], 0);

    const uint8_t* att = Bytes("OrvexAttenuation");
    ASSERT_NE(att, nullptr);
    auto at = [&](int x)
    {
        uint16_t v;
        std::memcpy(&v, att + 2 * x, 2);
        return v;
    };
    EXPECT_EQ(at(0), 65535);
    EXPECT_EQ(at(1), 63973);
    EXPECT_EQ(at(512), 4854);
    EXPECT_EQ(at(1022), 14);
    EXPECT_EQ(at(1023), 0);

    const uint8_t* ramp = Bytes("OrvexGrayscaleRamp");
    EXPECT_EQ(ramp[4 * 200 + 3], 200);
    EXPECT_EQ(ramp[256 * 4 + 4 * 17], 17);

    // Level 0 is empty, level 15 full, level 1 has only the pattern's first texel.
    const uint8_t* dither = Bytes("OrvexDitherMask2D");
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(dither[i], 0) << i;
        EXPECT_EQ(dither[15 * 16 + i], 255) << i;
        EXPECT_EQ(dither[16 + i], i == 0 ? 255 : 0) << i;
    }
}

TEST_F(BuiltinTexturesTest, RandomRotationIsTheSameEveryRunAndInitRunsOnce)
{
    const uint8_t* first = Bytes("OrvexRandomRotation");
    ASSERT_NE(first, nullptr);
    const std::vector<uint8_t> copy(first, first + 16 * 16 * 4);
    // Each texel is (c, -s, s, c) of one angle: R equals A, G and B mirror around 127.5.
    for (size_t i = 0; i < copy.size(); i += 4)
    {
        EXPECT_EQ(copy[i], copy[i + 3]);
        EXPECT_NEAR(int(copy[i + 1]) + int(copy[i + 2]), 255, 1);
    }
    Texture2D* white = GetWhiteTexture();
    InitBuiltinTextures();
    EXPECT_EQ(GetWhiteTexture(), white);
    CleanupBuiltinTextures();
    InitBuiltinTextures();
    const uint8_t* second = Bytes("OrvexRandomRotation");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(std::memcmp(second, copy.data(), copy.size()), 0);
}
} // namespace
