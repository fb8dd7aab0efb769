/*
 * Checks how texture data reaches a destination: the choice of mip level, the raw copy, the
 * conversion to RGBA32 with edge padding, and the arguments handed to the graphics device. The
 * copy and convert tests fill the destination with a known pattern or zeroes, then compare bytes,
 * so both written and untouched areas show. The device tests replace GfxDevice with recorders,
 * passed in directly or installed through the global factory. The test that installs one must
 * remove it again, since another requires that no device exists.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/textures/AsyncTextureUpload.h"
#include "engine/textures/Texture.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/images/ImageRecords.h"

namespace
{
// Starts at 1 so that source bytes differ from zero padding. Values wrap after 255, so index 255
// holds 0; the tests that compare single bytes stay below that.
std::vector<uint8_t> Counting(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i + 1);
    return bytes;
}

TEST(AsyncTextureUpload, FitLevelIsTheFirstLevelNotLargerThanTheDestination)
{
    // The tighter side decides: 256 x 64 into 64 x 64 needs two halvings for the width, and 64 x
    // 256 into 64 x 32 needs three for the height. A 1024 image with three levels stops at its
    // last, level 2, although 256 is still larger than 16. A destination larger than the image
    // takes level 0.
    struct Case
    {
        int32_t w, h, mips, dw, dh, level;
    } cases[] = {
        {1024, 1024, 11, 256, 256, 2}, {64, 64, 7, 128, 128, 0},      {256, 64, 9, 64, 64, 2},
        {1024, 1024, 3, 16, 16, 2},    {1000, 1000, 10, 256, 256, 1}, {64, 256, 9, 64, 32, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeAsyncUploadFitLevel(c.w, c.h, c.mips, c.dw, c.dh), c.level)
            << c.w << "x" << c.h << " into " << c.dw << "x" << c.dh;
}

TEST(AsyncTextureUpload, CopyTakesTheFittingLevelOfTheImageAndZeroesTheRest)
{
    // Two 4x4 RGBA32 images with three levels each: 64 + 16 + 4 bytes.
    const std::vector<uint8_t> pixels = Counting(2 * 84);
    // In order: data, bytes per image, width, height, format and level count. The size per image
    // is the stride from one image to the next.
    AsyncUploadSource source{pixels.data(), 84, 4, 4, kTexFormatRGBA32, 3};
    // 4x2 fits level 1 (2x2): image 1 starts at 84, its level 1 at 84 + 64.
    std::array<uint8_t, 32> out;
    // A fill that is neither zero nor the expected data, so the zeroes checked below must have
    // been written by the copy.
    out.fill(0xEE);
    ASSERT_TRUE(CopyMipForAsyncUpload(source, out.data(), 4, 2, 1));
    // A destination row is 16 bytes and the level's row is 8. Row 0 therefore holds 149 to 156 and
    // then eight zeroes; row 1 starts at 157.
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(out[size_t(row * 16 + i)], i < 8 ? uint8_t(84 + 64 + row * 8 + i + 1) : 0)
                << "row " << row << " byte " << i;

    // A source whose images are too short for the level: refused, untouched.
    AsyncUploadSource shortSource{pixels.data(), 70, 4, 4, kTexFormatRGBA32, 3};
    out.fill(0xEE);
    EXPECT_FALSE(CopyMipForAsyncUpload(shortSource, out.data(), 2, 2, 0));
    EXPECT_EQ(out[0], 0xEE);
}

TEST(AsyncTextureUpload, CopyOfABlockFormatCopiesBlockRows)
{
    // 8x8 ETC2 RGB: 2x2 blocks of 8 bytes; into 12x4: one row of three blocks.
    const std::vector<uint8_t> pixels = Counting(32);
    // There is just one level, so it is used even though it is 8 high and the destination only 4.
    // Its first block row is copied and the second doesn't fit.
    AsyncUploadSource source{pixels.data(), 32, 8, 8, kTexFormatETC2RGB, 1};
    std::array<uint8_t, 24> out;
    out.fill(0xEE);
    ASSERT_TRUE(CopyMipForAsyncUpload(source, out.data(), 12, 4, 0));
    // Two blocks of 8 bytes come from the source, and the third block of the row is zeroed.
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(out[size_t(i)], i < 16 ? uint8_t(i + 1) : 0) << i;
}

TEST(AsyncTextureUpload, ConvertPadsASmallerSourceWithItsEdgePixels)
{
    // 2x2 RGBA32: pixels A B / C D (bytes in memory order).
    const uint8_t pixels[16] = {10, 11, 12, 13, 20, 21, 22, 23, 30, 31, 32, 33, 40, 41, 42, 43};
    AsyncUploadSource source{pixels, 16, 2, 2, kTexFormatRGBA32, 1};
    std::array<uint8_t, 4 * 3 * 4> out{};
    // The third argument is the row size in bytes: 4 pixels of 4 bytes.
    ImageReference destination(4, 3, 16, kTexFormatRGBA32, out.data());
    ASSERT_TRUE(ConvertMipForAsyncUpload(source, destination, 0, false, 0));
    // The first byte of each pixel: A is 10, B 20, C 30 and D 40. Columns 2 and 3 repeat the last
    // source column, and row 2 repeats the last source row.
    const int expected[3][4] = {{10, 20, 20, 20}, {30, 40, 40, 40}, {30, 40, 40, 40}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(out[size_t(y * 16 + x * 4)], expected[y][x]) << x << "," << y;
}

TEST(AsyncTextureUpload, ConvertRefusesFormatsWithoutADecoder)
{
    const std::vector<uint8_t> pixels = Counting(256);
    for (int32_t format : {10, 12, 24, 29, 35, 36, 41, 44})
    {
        AsyncUploadSource source{pixels.data(), 256, 8, 8, format, 1};
        std::array<uint8_t, 8 * 8 * 4> out;
        out.fill(0xAB);
        ImageReference destination(8, 8, 32, kTexFormatRGBA32, out.data());
        EXPECT_FALSE(ConvertMipForAsyncUpload(source, destination, 0, false, 0)) << format;
        // A refusal must leave the whole destination as it was, so all 256 bytes still hold the
        // fill.
        EXPECT_EQ(std::count(out.begin(), out.end(), 0xAB), long(out.size())) << format;
    }
}

TEST(AsyncTextureUpload, ConvertDecodesETC2AndPassesOnlyTheImagePart)
{
    // A 6x6 ETC2 RGB image: four blocks in individual mode, codeword table 0
    // (modifiers +2, +8, -2, -8). Top blocks: base 0x88; bottom: 0x44. The
    // top-right block's last two columns use modifier +8: they lie at x 6, 7,
    // outside the 6x6 image, and must not reach the destination.
    const uint8_t blocks[32] = {
        0x88, 0x88, 0x88, 0, 0, 0, 0x00, 0x00, // top left: 136 + 2
        0x88, 0x88, 0x88, 0, 0, 0, 0xFF, 0x00, // top right: columns 2, 3 at 136 + 8
        0x44, 0x44, 0x44, 0, 0, 0, 0x00, 0x00, // bottom left: 68 + 2
        0x44, 0x44, 0x44, 0, 0, 0, 0x00, 0x00, // bottom right
    };
    // 6 x 6 takes up 2 x 2 whole blocks, so the size is 4 x 8 = 32 bytes.
    AsyncUploadSource source{blocks, 32, 6, 6, kTexFormatETC2RGB, 1};
    std::array<uint8_t, 8 * 8 * 4> out{};
    ImageReference destination(8, 8, 32, kTexFormatRGBA32, out.data());
    ASSERT_TRUE(ConvertMipForAsyncUpload(source, destination, 0, false, 0));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const uint8_t* p = &out[size_t(y * 32 + x * 4)];
            // 136 + 2 = 138 above and 68 + 2 = 70 below. Columns 6 and 7 repeat column 5, so they
            // show 138; a decoder that let the whole block through would give 144 there.
            const int expected = y < 4 ? 138 : 70;
            EXPECT_EQ(p[0], expected) << x << "," << y;
            // The source has no alpha, so it must come out opaque.
            EXPECT_EQ(p[3], 255) << x << "," << y;
        }
}

// Records cube uploads instead of performing them. The data pointer is stored without copying the
// bytes, so a test can check that the caller's own buffer was passed on, and must keep that buffer
// alive to read through it.
class CubeRecordingDevice : public GfxDevice
{
public:
    void UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, size_t faceDataSize, int size,
                           GraphicsFormat format, int mipCount, uint32_t uploadFlags) override
    {
        calls.push_back({texture.m_ID, data, dataSize, faceDataSize, size, format, mipCount, uploadFlags});
    }
    struct Call
    {
        int32_t id;
        const uint8_t* data;
        size_t size, face;
        int edge;
        GraphicsFormat format;
        int mips;
        uint32_t flags;
    };
    std::vector<Call> calls;
};

TEST(AsyncTextureUpload, CubeUploadPassesTheFacesToTheDevice)
{
    // The sRGB selector picks the format's sRGB graphics format, and sets
    // flag 0x100 beside the caller's own flags.
    for (const bool sRGB : {false, true})
    {
        SCOPED_TRACE(sRGB);
        // A new device for each pass, so the single expected call belongs to this pass alone.
        CubeRecordingDevice device;
        const std::vector<uint8_t> pixels = Counting(6 * 84);
        TextureID id;
        id.m_ID = 77;
        // Each face has 84 bytes, 4 x 4 with three levels: 64 + 16 + 4. Six of them make up the
        // whole buffer.
        EXPECT_TRUE(
            UploadCubeForAsyncRequest(id, pixels.data(), pixels.size(), 84, 4, 3, kTexFormatRGBA32, 5, sRGB, device));
        ASSERT_EQ(device.calls.size(), 1u);
        const CubeRecordingDevice::Call& c = device.calls[0];
        EXPECT_EQ(c.id, 77);
        EXPECT_EQ(c.data, pixels.data());
        EXPECT_EQ(c.size, 6u * 84u);
        EXPECT_EQ(c.face, 84u);
        EXPECT_EQ(c.edge, 4);
        EXPECT_EQ(c.format, sRGB ? 4u : 8u) << "R8G8B8A8 sRGB or UNorm";
        EXPECT_EQ(c.mips, 3);
        // The caller's 5 has to survive beside the added bit: 5 | 0x100 = 0x105.
        EXPECT_EQ(c.flags, sRGB ? 0x105u : 5u);
    }
}

class FlagRecordingDevice final : public GfxDevice
{
public:
    void UploadTexture2D(TextureID, int, const uint8_t*, size_t, int, int, GraphicsFormat format, int,
                         uint32_t uploadFlags) override
    {
        flags.push_back(uploadFlags);
        formats.push_back(format);
    }
    std::vector<uint32_t> flags;
    std::vector<GraphicsFormat> formats;
};

// Gives the test access to the recorder that the factory made. It is valid only from
// CreateGfxDevice to DestroyGfxDevice.
FlagRecordingDevice* s_FlagDevice = nullptr;

GfxDevice* MakeFlagRecordingDevice()
{
    s_FlagDevice = new FlagRecordingDevice();
    return s_FlagDevice;
}

// A request names its device: the upload reaches it with no current device,
// from the level the texture quality starts at, in the graphics format of
// the texture format (RGBA32 linear: R8G8B8A8 UNorm, 8).
TEST(TextureUploadFlags, ARequestUploadsToItsOwnDevice)
{
    struct Recording final : GfxDevice
    {
        void UploadTexture2D(TextureID texture, int dimension, const uint8_t*, size_t size, int width, int height,
                             GraphicsFormat format, int mipCount, uint32_t) override
        {
            calls.push_back({texture.m_ID, dimension, size, width, height, format, mipCount});
        }
        struct Call
        {
            int32_t id, dimension;
            size_t size;
            int width, height;
            GraphicsFormat format;
            int mips;
        };
        std::vector<Call> calls;
    } device;
    // Without this the test would prove little, since an upload could reach a current device
    // instead of the one the request names.
    ASSERT_FALSE(IsGfxDeviceCreated());
    // 32 x 32 with levels of 4096, 1024 and 256 bytes; quality 1 starts at 16 x 16.
    const std::vector<uint8_t> pixels(4096 + 1024 + 256, 0x80);
    TextureUploadDesc desc;
    desc.id.m_ID = 41;
    desc.data = pixels.data();
    desc.dataSize = int64_t(pixels.size());
    desc.width = desc.height = 32;
    desc.format = kTexFormatRGBA32;
    desc.mipCount = 3;
    // Skips one level: the 4096 bytes of 32 x 32 are left out, and 1024 + 256 bytes in two levels
    // remain.
    desc.textureQuality = 1;
    desc.device = &device;
    UploadTexture2DData(desc);
    ASSERT_EQ(device.calls.size(), 1u);
    const auto& c = device.calls[0];
    EXPECT_EQ(c.id, 41);
    EXPECT_EQ(c.dimension, 2);
    EXPECT_EQ(c.size, 1024u + 256u);
    EXPECT_EQ(c.width, 16);
    EXPECT_EQ(c.height, 16);
    EXPECT_EQ(c.format, 8u);
    EXPECT_EQ(c.mips, 2);
}

TEST(TextureUploadFlags, SRGBTexturesAskForTheSRGBVariantInLinearColourSpace)
{
    GfxDeviceShellHooks hooks;
    // A lambda without captures converts to a plain function pointer, as do the colour space
    // queries in the cases below.
    hooks.selectedRenderingAPI = [] { return 3; };
    SetGfxDeviceShellHooks(hooks);
    // The hooks and the factory have to be in place before CreateGfxDevice, which builds the
    // device through them.
    SetGfxDeviceFactory(&MakeFlagRecordingDevice);
    ASSERT_TRUE(CreateGfxDevice());
    struct Case
    {
        const char* what;
        int (*shaderColorSpace)();
        int32_t textureColorSpace;
        uint32_t flags;        // the caller's 1, and 0x100 for sRGB
        GraphicsFormat format; // RGBA32 as R8G8B8A8 sRGB (4) or UNorm (8)
    } cases[] = {
        {"sRGB texture, linear", [] { return 1; }, 1, 0x101, 4},
        {"linear texture, linear", [] { return 1; }, 0, 0x1, 8},
        {"sRGB texture, gamma", [] { return 0; }, 1, 0x1, 8},
    };
    const std::vector<uint8_t> pixels(4 * 4 * 4, 0x80);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetShaderColorSpaceQuery(c.shaderColorSpace);
        // The same device serves all cases, so its records are emptied before each one.
        s_FlagDevice->flags.clear();
        s_FlagDevice->formats.clear();
        TextureUploadDesc desc;
        desc.id = GfxDevice::CreateTextureID();
        desc.data = pixels.data();
        desc.dataSize = int64_t(pixels.size());
        desc.width = desc.height = 4;
        desc.format = kTexFormatRGBA32;
        desc.uploadFlags = 1;
        desc.colorSpace = c.textureColorSpace;
        UploadTexture2DData(desc);
        // Comparing with a one-element list also checks that the request caused exactly one
        // upload.
        EXPECT_EQ(s_FlagDevice->flags, std::vector<uint32_t>{c.flags});
        EXPECT_EQ(s_FlagDevice->formats, std::vector<GraphicsFormat>{c.format});
        // The helper has to agree with the upload. It is asked while this case's colour space
        // query is still installed, because the answer depends on it.
        EXPECT_EQ(TextureUploadSRGBFlag(c.textureColorSpace), c.flags & 0x100u);
    }
    // Puts the global state back. A device left behind would break the test that asserts none
    // exists, and the recorder pointer would outlive its object.
    SetShaderColorSpaceQuery(nullptr);
    DestroyGfxDevice();
    s_FlagDevice = nullptr;
    SetGfxDeviceFactory(nullptr);
    SetGfxDeviceShellHooks(GfxDeviceShellHooks());
}
} // namespace
