// A destroyed texture must not stay bound in the global values: its device id
// may be handed to another texture later, which would then be drawn in its
// place.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/materials/TextureBinding.h"
#include "engine/textures/RenderTexture.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TexturesModule.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
// Two textures are cleaned up while bound and a third stays alive as the control, so clearing too
// many bindings fails the test just as clearing too few does.
TEST(TextureReferences, ADestroyedTextureLeavesTheGlobalValuesWithIdZero)
{
    InitFastPropertyNames();
    // The context is process-wide. Noting whether it already existed lets the end of the test tear
    // down only a context made here.
    const bool hadContext = GetGlobalShaderPassContextPtr() != nullptr;
    InitGlobalShaderPassContext();
    ShaderPropertySheet& global = GetGlobalShaderPassContext().properties;

    ObjectPtr<Texture2D> plain = MakeObject<Texture2D>();
    ObjectPtr<RenderTexture> target = MakeObject<RenderTexture>();
    ObjectPtr<Texture2D> kept = MakeObject<Texture2D>();
    const struct
    {
        const char* property;
        Texture* texture;
        bool destroyed;
    } cases[] = {
        {"_DestroyedPlain", plain.get(), true},
        {"_DestroyedTarget", target.get(), true},
        {"_KeptTexture", kept.get(), false},
    };
    // The ids are kept apart from the textures because the comparison comes after cleanup, when a
    // destroyed texture no longer reports its old id.
    TextureID ids[3];
    for (size_t i = 0; i < 3; ++i)
    {
        ids[i] = cases[i].texture->GetTextureID();
        ASSERT_TRUE(ids[i].IsValid()) << cases[i].property;
        global.SetTexture(FastPropertyName(cases[i].property), ids[i], kTexDim2D);
    }
    // Cleanup starts only after all three bindings are in place, so each one runs against a sheet
    // that also holds the others' ids.
    for (const auto& c : cases)
        if (c.destroyed)
            c.texture->CleanupBeforeDestroy();
    for (size_t i = 0; i < 3; ++i)
    {
        TextureID bound;
        int32_t dimension = -1;
        // The lookup has to succeed even for a destroyed texture: the property stays in the sheet
        // and only its id drops to 0.
        ASSERT_TRUE(global.GetTexture(FastPropertyName(cases[i].property), &bound, &dimension)) << cases[i].property;
        EXPECT_EQ(bound.m_ID, cases[i].destroyed ? 0 : ids[i].m_ID) << cases[i].property;
    }
    kept->CleanupBeforeDestroy();
    if (!hadContext)
        CleanupGlobalShaderPassContext();
}

// A render texture whose colour buffer is memoryless cannot be read: materials
// bind it as no texture and compute kernels bind nothing for it.
TEST(TextureReferences, AMemorylessColourBufferIsReportedToShaders)
{
    InitFastPropertyNames();
    RegisterTextureClasses();
    RegisterAllNativeClasses();
    TypeRegistry::BuildRuntimeTypeIndices();
    // Only the colour flag counts: a render texture with just a memoryless depth buffer is still
    // reported as readable.
    const struct
    {
        uint32_t memorylessMode;
        bool memoryless;
    } cases[] = {{0, false}, {kRTMemorylessColor, true}, {kRTMemorylessDepth, false}};
    for (const auto& c : cases)
    {
        RenderTexture* texture = CreateObjectFromCode<RenderTexture>(kMemTexture);
        RenderTextureDesc desc;
        desc.memorylessMode = c.memorylessMode;
        texture->SetRenderTextureDesc(desc);
        TextureBindingInfo info;
        ASSERT_TRUE(ResolveTextureBindingForMaterials(texture->GetInstanceID(), &info)) << c.memorylessMode;
        EXPECT_EQ(info.memoryless, c.memoryless) << c.memorylessMode;
        // The shader-side query is given only an id, so the id must be mapped to its texture
        // before the query can see the descriptor.
        Texture::RegisterTextureIDOwner(texture->GetTextureID(), texture);
        EXPECT_EQ(IsMemorylessTextureForShaders(texture->GetTextureID()), c.memoryless) << c.memorylessMode;
        // Copied out first, because the texture pointer must not be used once DestroyObject has
        // run.
        const TextureID id = texture->GetTextureID();
        Object::DestroyObject(texture);
        EXPECT_FALSE(IsMemorylessTextureForShaders(id)) << "a destroyed texture leaves the map";
    }
    EXPECT_FALSE(IsMemorylessTextureForShaders(TextureID()));
}
// A destroyed texture hands its id back to the device.
class IdFreeingDevice final : public GfxDevice
{
public:
    void FreeTextureID(TextureID texture) override { s_Freed.push_back(texture.m_ID); }
    // Static because CreateGfxDevice builds the device through the factory and the test never
    // holds a pointer to it.
    static std::vector<int32_t> s_Freed;
};
std::vector<int32_t> IdFreeingDevice::s_Freed;
GfxDevice* MakeIdFreeingDevice()
{
    return NewWithLabel(IdFreeingDevice, kMemGfxDevice);
}

TEST(TextureReferences, ADestroyedTextureFreesItsDeviceId)
{
    // Hooks, threading mode and factory are all set before CreateGfxDevice, which makes the device
    // through that factory.
    GfxDeviceShellHooks hooks;
    hooks.selectedRenderingAPI = [] { return 3; };
    SetGfxDeviceShellHooks(hooks);
    SetGfxThreadingMode(0);
    SetGfxDeviceFactory(&MakeIdFreeingDevice);
    ASSERT_TRUE(CreateGfxDevice());
    // Emptied after the device exists, so that only ids freed from here on are counted.
    IdFreeingDevice::s_Freed.clear();
    ObjectPtr<Texture2D> texture = MakeObject<Texture2D>();
    const TextureID id = texture->GetTextureID();
    ASSERT_TRUE(id.IsValid());
    texture->CleanupBeforeDestroy();
    // Comparing the whole list checks that the id came back exactly once and that no other id was
    // freed with it.
    EXPECT_EQ(IdFreeingDevice::s_Freed, std::vector<int32_t>{id.m_ID});
    EXPECT_FALSE(texture->GetTextureID().IsValid());
    // The device goes first, while its factory and hooks are still installed; then both are reset
    // so later tests do not get this recording device.
    DestroyGfxDevice();
    SetGfxDeviceFactory(nullptr);
    SetGfxThreadingMode(3);
    SetGfxDeviceShellHooks(GfxDeviceShellHooks());
}
} // namespace
