// The stored form of Texture2D: what is written reads back with its pixels,
// in the field order data files hold, and a hostile description leaves the
// texture empty instead of reading past its bytes.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/textures/SharedTextureData.h"
#include "engine/textures/Texture2D.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
std::vector<std::string> TopFields(const TypeTree& tree)
{
    std::vector<std::string> names;
    for (uint32_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        TypeTreeIterator it(&tree, i);
        if (it.GetNode().depth == 1)
            names.push_back(it.Name());
    }
    return names;
}

TEST(Texture2DStoredForm, RoundTripKeepsDescriptionSettingsAndPixels)
{
    ObjectPtr<Texture2D> stored = MakeObject<Texture2D>();
    stored->Reset();
    ASSERT_TRUE(stored->InitTexture(2, 2, kTexFormatRGB24, kTextureInitMipmap, 1, -1));
    // 2x2 + 1x1 RGB24 = 15 bytes.
    ASSERT_EQ(stored->GetSharedData()->GetImageSize(), 15);
    for (int i = 0; i < 15; ++i)
        stored->GetSharedData()->GetData()[i] = uint8_t(i * 3);
    stored->GetSettingsForWrite().m_FilterMode = kTexFilterNearest;
    stored->GetSettingsForWrite().m_WrapU = kTexWrapRepeat;
    stored->SetUsageMode(6);

    const std::vector<uint8_t> bytes = WriteObject(*stored);
    ObjectPtr<Texture2D> loaded = MakeObject<Texture2D>();
    EXPECT_EQ(ReadObject(*loaded, bytes), bytes.size());
    EXPECT_EQ(loaded->GetDataWidth(), 2);
    EXPECT_EQ(loaded->GetDataHeight(), 2);
    EXPECT_EQ(loaded->GetTextureFormat(), kTexFormatRGB24);
    EXPECT_EQ(loaded->GetMipmapCount(), 2);
    EXPECT_EQ(loaded->GetSettings().m_FilterMode, kTexFilterNearest);
    EXPECT_EQ(loaded->GetUsageMode(), 6);
    ASSERT_NE(loaded->GetSharedData(), nullptr);
    ASSERT_GE(loaded->GetSharedData()->GetDataSize(), 15u);
    EXPECT_EQ(std::memcmp(loaded->GetSharedData()->GetData(), stored->GetSharedData()->GetData(), 15), 0);

    const std::vector<std::string> expected = {
        "m_Name",           "m_Width",      "m_Height",     "m_CompleteImageSize", "m_TextureFormat",
        "m_MipCount",       "m_IsReadable", "m_ImageCount", "m_TextureDimension",  "m_TextureSettings",
        "m_LightmapFormat", "m_ColorSpace", "image data",   "m_StreamData"};
    EXPECT_EQ(TopFields(BuildTree(*stored)), expected);
}

TEST(Texture2DStoredForm, HostileDescriptionsLeaveTheTextureEmpty)
{
    ObjectPtr<Texture2D> stored = MakeObject<Texture2D>();
    stored->Reset();
    ASSERT_TRUE(stored->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, 1));
    const std::vector<uint8_t> good = WriteObject(*stored);
    // m_Width sits after the name (length 0: 4 bytes).
    struct Case
    {
        const char* what;
        size_t offset;
        int32_t value;
    };
    const Case cases[] = {
        {"huge width", 4, 1 << 20},
        {"negative height", 8, -4},
        {"image size below the chain", 12, 8},
        {"invalid format", 16, 38},
        {"image count beyond the bytes", 28, 6},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = good;
        std::memcpy(&bytes[c.offset], &c.value, 4);
        ObjectPtr<Texture2D> loaded = MakeObject<Texture2D>();
        ReadObject(*loaded, bytes);
        ColorRGBA32 pixel;
        // Whatever survived, no access reads past the stored bytes.
        if (loaded->GetSharedData())
        {
            EXPECT_LE(int64_t(loaded->GetSharedData()->GetImageSize()) * loaded->GetSharedData()->GetImageCount(),
                      int64_t(loaded->GetSharedData()->GetDataSize()))
                << c.what;
        }
        loaded->GetPixels32(0, 0, 1, 1, 0, 0, &pixel);
    }
}

TEST(Texture2DStoredForm, ReadableTextureWithShortSizeGetsRoomForItsWholeChain)
{
    // A readable 4x2 RGBA32 texture with three levels: 32 + 8 + 4 = 44 bytes.
    // Its stored size claims 40 and its pixels are dropped as short; the
    // filled buffer it gets instead must still hold every level.
    ObjectPtr<Texture2D> stored = MakeObject<Texture2D>();
    stored->Reset();
    stored->SetIsReadable(true);
    ASSERT_TRUE(stored->InitTexture(4, 2, kTexFormatRGBA32, kTextureInitMipmap, 1, -1));
    ASSERT_EQ(stored->GetSharedData()->GetImageSize(), 44);
    std::vector<uint8_t> bytes = WriteObject(*stored);
    const int32_t shortSize = 40;
    std::memcpy(&bytes[12], &shortSize, 4);

    ObjectPtr<Texture2D> loaded = MakeObject<Texture2D>();
    ReadObject(*loaded, bytes);
    ASSERT_NE(loaded->GetSharedData(), nullptr);
    EXPECT_EQ(loaded->GetMipmapCount(), 3);
    EXPECT_GE(loaded->GetSharedData()->GetDataSize(), 44u);
    loaded->RebuildMipMaps();
    ColorRGBA32 pixel;
    loaded->GetPixels32(0, 0, 1, 1, 2, 0, &pixel);
}
} // namespace

TEST(SharedTextureDataRelease, TheDeviceDropsOneReference)
{
    // Three references: the device drops one a call; the record lives
    // until the owner drops the last.
    GfxDevice device;
    SharedTextureData* data =
        SharedTextureData::Create(kMemTexture, 4, 4, kTexFormatRGBA32, 64, 1, 1, SharedTextureData::kAllocateBytes);
    ASSERT_NE(data, nullptr);
    data->Acquire();
    data->Acquire();
    ASSERT_EQ(data->GetRefCount(), 3);
    device.ReleaseSharedTextureData(data);
    EXPECT_EQ(data->GetRefCount(), 2);
    device.ReleaseSharedTextureData(data);
    EXPECT_EQ(data->GetRefCount(), 1);
    device.ReleaseSharedTextureData(nullptr);
    data->Release();
}
