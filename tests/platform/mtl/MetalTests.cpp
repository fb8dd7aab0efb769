/*
 * Checks the Metal wrapper classes against a device that the fixture creates anew for each test,
 * and the pixel buffer on its own. Framework presence, the present handler, the command executor
 * and the assertion handler are set through free functions and outlive a test, so the fixture puts
 * them back afterwards. Textures come from the device directly, from a layer's drawables or from a
 * cache over a pixel buffer. Drawables travel from the layer through a command buffer's commit and
 * back to the layer.
 */
#include "platform/core/AssertionHandler.h"
#include "platform/corevideo/MetalTextureCache.h"
#include "platform/corevideo/PixelBuffer.h"
#include "platform/frameworks/FrameworkRegistry.h"
#include "platform/mtl/CommandQueue.h"
#include "platform/mtl/Device.h"
#include "platform/mtl/Drawable.h"
#include "platform/mtl/Texture.h"
#include "platform/quartzcore/Layer.h"

#include <gtest/gtest.h>

using namespace plat;
using namespace plat::mtl;

namespace
{
class Metal : public ::testing::Test
{
protected:
    // The framework has to be marked present before it can load, and loaded before a device can be
    // made. A failed ASSERT here makes gtest skip the test body, so the tests use device without
    // checking it.
    void SetUp() override
    {
        frameworks::SetPresent({"Metal"});
        ASSERT_TRUE(frameworks::Load("Metal"));
        device = CreateSystemDefaultDevice();
        ASSERT_TRUE(device);
    }
    void TearDown() override
    {
        // The handlers set by a test capture its local vectors by reference, and those are gone by
        // now. Left in place, a later present or commit would write through dangling references.
        SetPresentHandler(nullptr);
        SetCommandExecutor(nullptr);
        SetAssertionHandler(nullptr);
        frameworks::SetPresent({"GameKit", "GameController"});
    }
    std::shared_ptr<Device> device;
};
} // namespace

TEST_F(Metal, TheDeviceExistsOnlyWhileTheFrameworkIsLoaded)
{
    EXPECT_EQ(LookUpFunction("MTLCreateSystemDefaultDevice"), &CreateSystemDefaultDevice);
    EXPECT_EQ(LookUpFunction("MTLCopyAllDevices"), nullptr);
    // The fixture still holds its device here; what ends with the unload is the making of new ones
    // and the lookup of the function by name.
    frameworks::Unload("Metal");
    EXPECT_EQ(CreateSystemDefaultDevice(), nullptr);
    EXPECT_EQ(LookUpFunction("MTLCreateSystemDefaultDevice"), nullptr);
    frameworks::SetPresent({});
    EXPECT_FALSE(frameworks::Load("Metal")) << "absent by default, as the shell's fallback expects";
}

TEST_F(Metal, TexturesAreValidatedStrictly)
{
    // Takes the sample count and the texture type separately, so that a row can make them
    // disagree, such as 4 samples on a plain 2D type.
    auto ms = [](uint32_t samples, uint32_t type)
    {
        TextureDescriptor d = TextureDescriptor::Texture2D(kPixelFormatBGRA8Unorm, 64, 32, false);
        d.sampleCount = samples;
        d.textureType = type;
        d.usage = kTextureUsageRenderTarget;
        return d;
    };
    struct Case
    {
        const char* what;
        TextureDescriptor d;
        bool made;
    };
    TextureDescriptor mip = TextureDescriptor::Texture2D(kPixelFormatRGBA8Unorm, 256, 64, true);
    TextureDescriptor tooManyMips = mip;
    // A 256x64 texture halves its longer side from 256 down to 1, which gives 9 levels; 10 is one
    // more than the chain can have.
    tooManyMips.mipmapLevelCount = 10;
    TextureDescriptor empty = TextureDescriptor::Texture2D(kPixelFormatBGRA8Unorm, 0, 32, false);
    TextureDescriptor huge = TextureDescriptor::Texture2D(kPixelFormatBGRA8Unorm, 16385, 32, false);
    TextureDescriptor unknown = TextureDescriptor::Texture2D(12345, 8, 8, false);
    TextureDescriptor msMips = ms(4, kTextureType2DMultisample);
    msMips.mipmapLevelCount = 2;
    const Case cases[] = {
        {"plain", TextureDescriptor::Texture2D(kPixelFormatBGRA10_XR_sRGB, 64, 32, false), true},
        {"full mip chain", mip, true},
        {"depth", TextureDescriptor::Texture2D(kPixelFormatDepth32Float, 8, 8, false), true},
        {"4x multisample", ms(4, kTextureType2DMultisample), true},
        {"8x unsupported", ms(8, kTextureType2DMultisample), false},
        {"samples on a 2D type", ms(4, kTextureType2D), false},
        {"multisample type with one sample", ms(1, kTextureType2DMultisample), false},
        {"multisample with mips", msMips, false},
        {"too many mips", tooManyMips, false},
        {"empty", empty, false},
        {"oversized", huge, false},
        {"unknown format", unknown, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(device->newTexture(c.d) != nullptr, c.made) << c.what;
    EXPECT_EQ(mip.mipmapLevelCount, 9u);
    EXPECT_TRUE(TextureDescriptor::HasProperty("usage"));
    EXPECT_FALSE(TextureDescriptor::HasProperty("swizzle"));
    auto t = device->newTexture(TextureDescriptor::Texture2D(kPixelFormatBGRA8Unorm, 4, 2, false));
    // This has to come before bytes(), because that call is what brings the storage into being.
    // The size is then 4 x 2 pixels of 4 bytes, 32 in total.
    EXPECT_FALSE(t->hasStorage()) << "no memory until the bytes are touched";
    EXPECT_EQ(t->bytes().size(), 32u);
}

TEST_F(Metal, ThreeDrawablesCirculateThroughPresentedCommandBuffers)
{
    auto layer = std::static_pointer_cast<ca::MetalLayer>(ca::CreateLayer("CAMetalLayer"));
    EXPECT_EQ(Drawable::Next(*layer), nullptr) << "no device or size yet";
    layer->setDevice(device.get());
    layer->setDrawableSize({750, 1334});
    layer->setPixelFormat(kPixelFormatBGRA8Unorm_sRGB);
    std::vector<std::shared_ptr<Drawable>> out;
    // The vector keeps the three drawables alive; letting one go would return it to the layer and
    // the fourth request below would succeed.
    for (int i = 0; i < 3; ++i)
        out.push_back(Drawable::Next(*layer));
    ASSERT_TRUE(out[2]);
    EXPECT_EQ(Drawable::Next(*layer), nullptr) << "all three are out";
    EXPECT_EQ(out[1]->texture()->width(), 750u);
    EXPECT_EQ(out[1]->texture()->pixelFormat(), kPixelFormatBGRA8Unorm_sRGB);
    EXPECT_EQ(out[1]->texture()->usage(), uint32_t(kTextureUsageRenderTarget)) << "framebuffer-only";

    auto queue = device->newCommandQueue();
    std::vector<uint64_t> presented;
    std::vector<size_t> executed;
    // Serials start at 1 for this layer's first drawable, so presenting out[0] records 1. The
    // executor sees one command, since the present is the one thing put in the buffer.
    SetPresentHandler([&](const Drawable& d) { presented.push_back(d.serial()); });
    SetCommandExecutor([&](const CommandBuffer& b) { executed.push_back(b.commands().size()); });
    auto buffer = queue->commandBuffer();
    bool completed = false;
    buffer->presentDrawable(out[0]);
    buffer->addCompletedHandler([&](CommandBuffer& b) { completed = b.status() == CommandBufferStatus::Completed; });
    buffer->commit();
    // Read straight after commit() with no wait: the test relies on the completed handler running
    // before commit() returns, with the status already Completed.
    EXPECT_TRUE(completed);
    EXPECT_EQ(presented, (std::vector<uint64_t>{1}));
    EXPECT_EQ(executed, (std::vector<size_t>{1}));
    EXPECT_EQ(queue->committedCount(), 1);
    // out[0] is still held by the vector, so it is the present and not the release that freed its
    // buffer. The new drawable reuses the same buffer index.
    auto again = Drawable::Next(*layer);
    ASSERT_TRUE(again) << "the presented drawable went back to the layer";
    EXPECT_EQ(again->bufferIndex(), out[0]->bufferIndex());
    // At this point again and out[2] hold the other two buffers, so the next request can succeed
    // only through the one given up here.
    out[1].reset();
    EXPECT_TRUE(Drawable::Next(*layer)) << "a dropped drawable goes back too";

    SetAssertionHandler(ThrowingAssertionHandler);
    // out[2] has not been presented, so the assertion comes from the buffer, which is already
    // committed and takes no more commands.
    EXPECT_THROW(buffer->presentDrawable(out[2]), AssertionFailed);
}

TEST_F(Metal, TheTextureCacheWrapsPixelBufferMemory)
{
    std::shared_ptr<cv::PixelBuffer> buffer;
    ASSERT_EQ(cv::PixelBuffer::Create(4, 2, cv::kPixelFormat32BGRA, {true, false, true}, &buffer), cv::kReturnSuccess);
    std::shared_ptr<cv::MetalTextureCache> cache;
    EXPECT_EQ(cv::MetalTextureCache::Create(nullptr, &cache), cv::kReturnInvalidArgument);
    ASSERT_EQ(cv::MetalTextureCache::Create(device, &cache), cv::kReturnSuccess);
    std::shared_ptr<cv::MetalTexture> tex;
    ASSERT_EQ(cache->createTextureFromImage(buffer, kPixelFormatBGRA8Unorm, 4, 2, 0, &tex), cv::kReturnSuccess);
    // Byte 5 is the second byte of the second pixel, the green of pixel 1 in BGRA. It is written
    // after the texture was made, so a copy would still show the old value.
    buffer->baseAddress()[5] = 77;
    EXPECT_EQ(tex->texture()->bytes()[5], 77) << "no copy: the texture sees later writes";
    // Asks for 3 rows of a buffer that has 2. tex still holds the earlier texture, so the null
    // check that follows shows that a failed call clears its output.
    EXPECT_EQ(cache->createTextureFromImage(buffer, kPixelFormatBGRA8Unorm, 4, 3, 0, &tex), cv::kReturnInvalidArgument);
    EXPECT_EQ(tex, nullptr);
    EXPECT_EQ(cache->createTextureFromImage(buffer, kPixelFormatRGBA8Unorm, 4, 2, 0, &tex),
              cv::kReturnInvalidPixelFormat);
    std::shared_ptr<cv::PixelBuffer> glOnly;
    ASSERT_EQ(cv::PixelBuffer::Create(4, 2, cv::kPixelFormat32BGRA, {false, true, true}, &glOnly), cv::kReturnSuccess);
    EXPECT_EQ(cache->createTextureFromImage(glOnly, kPixelFormatBGRA8Unorm, 4, 2, 0, &tex),
              cv::kReturnPixelBufferNotMetalCompatible);
}

TEST(PixelBuffer, SizesAndFormatsAreChecked)
{
    struct Case
    {
        uint32_t w, h, format;
        cv::Return expected;
    };
    // Both sides of the limits are covered: 1 and 16384 pass, 0 and 16385 fail. The last row has a
    // valid size, so its format alone decides the result.
    const Case cases[] = {
        {1, 1, cv::kPixelFormat32BGRA, cv::kReturnSuccess},
        {16384, 1, cv::kPixelFormat32BGRA, cv::kReturnSuccess},
        {0, 5, cv::kPixelFormat32BGRA, cv::kReturnInvalidSize},
        {5, 16385, cv::kPixelFormat32BGRA, cv::kReturnInvalidSize},
        {5, 5, 0x34323076, cv::kReturnInvalidPixelFormat},
    };
    for (const Case& c : cases)
    {
        std::shared_ptr<cv::PixelBuffer> b;
        EXPECT_EQ(cv::PixelBuffer::Create(c.w, c.h, c.format, {}, &b), c.expected) << c.w << "x" << c.h;
        EXPECT_EQ(b != nullptr, c.expected == cv::kReturnSuccess);
        if (b)
        {
            // Rows are packed without padding at 4 bytes a pixel: width 1 gives 4 bytes and width
            // 16384 gives 65536.
            EXPECT_EQ(b->bytesPerRow(), size_t(c.w) * 4);
        }
    }
}
