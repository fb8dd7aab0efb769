// The Metal descriptor classes: looked up by name in the shell's Metal
// bundle when the device is made, in the table's order, and without a
// class no descriptor object, so the operations that need one fail.
#include "Runtime/GfxDevice/metal/MetalClasses.h"
#include "platform/foundation/Bundle.h"
#include "tests/Runtime/GfxDevice/metal/MetalTestDevice.h"

namespace
{
// The hook below is a lambda without captures, so the bundle must live at namespace scope for it
// to reach. This pointer owns the bundle; the hook hands out only the raw address, which is good
// until TearDown resets it.
std::shared_ptr<plat::ns::Bundle> s_Bundle;

class MetalClassesTest : public MetalDeviceTest
{
protected:
    // Keeps the base fixture's hooks and replaces just the bundle lookup. The lambda reads
    // s_Bundle when it is called, not when the hooks are built.
    GfxDeviceShellHooks Hooks() override
    {
        GfxDeviceShellHooks hooks = MetalDeviceTest::Hooks();
        hooks.metalBundle = [] { return static_cast<void*>(s_Bundle.get()); };
        return hooks;
    }
    // The bundle must exist, and be loaded if the fixture wants that, before the base SetUp runs,
    // because the class table is filled when the device is made. A failed assertion returns early,
    // so the base SetUp is then skipped.
    void SetUp() override
    {
        plat::frameworks::SetPresent({"Metal"});
        s_Bundle = plat::ns::Bundle::WithPath(plat::frameworks::BundlePath("Metal"));
        ASSERT_TRUE(s_Bundle);
        // The virtual call picks the one difference between the two fixtures; the device gets a
        // bundle in both, loaded or not.
        if (LoadBundle())
        {
            ASSERT_TRUE(s_Bundle->load());
        }
        MetalDeviceTest::SetUp();
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the base fixture finishes while the bundle behind the hook's raw
        // pointer is still alive.
        MetalDeviceTest::TearDown();
        s_Bundle.reset();
    }
    virtual bool LoadBundle() const { return true; }
};

// A bundle that was never loaded answers no class.
class MetalClassesFromAnUnloadedBundleTest : public MetalClassesTest
{
protected:
    bool LoadBundle() const override { return false; }
};
} // namespace

TEST_F(MetalClassesTest, TheTableHoldsTheBundlesClassesInItsOrder)
{
    // Indexed by the MetalClass value, so the order here must match the enum. A surplus name does
    // not compile, but a forgotten one leaves a null pointer at the end.
    const char* const expected[kMetalClassCount] = {"MTLDepthStencilDescriptor",
                                                    "MTLStencilDescriptor",
                                                    "MTLRenderPipelineDescriptor",
                                                    "MTLComputePipelineDescriptor",
                                                    "MTLRenderPipelineColorAttachmentDescriptor",
                                                    "MTLRenderPassDescriptor",
                                                    "MTLRenderPassAttachmentDescriptor",
                                                    "MTLRenderPassColorAttachmentDescriptor",
                                                    "MTLRenderPassDepthAttachmentDescriptor",
                                                    "MTLRenderPassStencilAttachmentDescriptor",
                                                    "MTLSamplerDescriptor",
                                                    "MTLVertexDescriptor",
                                                    "MTLVertexAttributeDescriptor",
                                                    "MTLVertexBufferLayoutDescriptor",
                                                    "MTLTextureDescriptor",
                                                    "MTLCompileOptions"};
    for (int i = 0; i < kMetalClassCount; ++i)
    {
        const plat::frameworks::ClassObject* c = GetMetalClass(MetalClass(i));
        // Fatal, since the next checks dereference the class.
        ASSERT_NE(c, nullptr) << expected[i];
        EXPECT_EQ(c->name, expected[i]);
        // Compares addresses: an equal name on another object would not do.
        EXPECT_EQ(c, s_Bundle->classNamed(expected[i])) << "the bundle's own class object";
    }
    EXPECT_EQ(GetMetalClass(kMetalTextureDescriptor)->framework, "Metal");
    // With its classes the device makes textures.
    const uint8_t texel[4] = {1, 2, 3, 4};
    const TextureID texture = GfxDevice::CreateTextureID();
    // The smallest upload: one texel, 1 x 1, four bytes.
    device().UploadTexture2D(texture, kTexDim2D, texel, 4, 1, 1, GetGraphicsFormat(kTexFormatRGBA32, false), 1, 0);
    EXPECT_NE(device().GetNativeTexturePointer(texture), 0u);
    device().DeleteTexture(texture);
}

TEST_F(MetalClassesFromAnUnloadedBundleTest, WithoutItsClassesNoDescriptorAndNoObject)
{
    for (int i = 0; i < kMetalClassCount; ++i)
        EXPECT_EQ(GetMetalClass(MetalClass(i)), nullptr) << MetalClassName(MetalClass(i));
    const uint8_t texel[4] = {1, 2, 3, 4};
    const TextureID texture = GfxDevice::CreateTextureID();
    device().UploadTexture2D(texture, kTexDim2D, texel, 4, 1, 1, GetGraphicsFormat(kTexFormatRGBA32, false), 1, 0);
    // The upload itself reports nothing here, so the zero native pointer is what shows that no
    // texture was made.
    EXPECT_EQ(device().GetNativeTexturePointer(texture), 0u) << "no texture descriptor: no texture";
    const float red[4] = {1, 0, 0, 1};
    device().Clear(kGfxClearColor, red, 1.0f, 0);
    // The clear is what would have opened a pass, so the encoder is checked after it.
    EXPECT_EQ(device().CurrentRenderEncoder(), nullptr) << "no pass descriptor: no pass";
}
