// Cube maps: square faces, their mip chains, their stored form with the
// source list, and the sampler record's first form.
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/textures/Cubemap.h"
#include "engine/textures/SharedTextureData.h"
#include "engine/textures/Texture2D.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
// Puts one non-power-of-two support level in force for a scope. The destructor resets the caps
// instead of putting back the earlier value, so a scope inside another would also undo the outer
// one's setting.
struct CapsScope
{
    explicit CapsScope(int npot) { GetGfxCaps().npotTextureSupport = npot; }
    ~CapsScope() { ResetGfxCaps(); }
};

TEST(Cubemap, FacesMustBeSquareAndPowerOfTwoWhereTheDeviceAsks)
{
    struct Case
    {
        int npot, w, h;
        bool ok;
    };
    // 100 is no power of two, so it passes with level 2 and fails with level 0. 64 x 32 fails even
    // at level 2, because its sides differ although both are powers of two.
    const Case cases[] = {{2, 100, 100, true}, {0, 100, 100, false}, {2, 64, 32, false}, {0, 64, 64, true}};
    for (const Case& c : cases)
    {
        CapsScope caps(c.npot);
        ObjectPtr<Cubemap> cube = MakeObject<Cubemap>();
        cube->Reset();
        EXPECT_EQ(cube->InitTexture(c.w, c.h, kTexFormatRGBA32, 0, 1, 1), c.ok) << c.npot << " " << c.w << "x" << c.h;
        if (c.ok)
        {
            ASSERT_NE(cube->GetSharedData(), nullptr);
            // The fifth argument above is 1, where the other tests pass 6, and six images are
            // still expected. Each holds one level: 100 x 100 at 4 bytes a texel gives 40000
            // bytes.
            EXPECT_EQ(cube->GetSharedData()->GetImageCount(), 6);
            EXPECT_EQ(cube->GetSharedData()->GetImageSize(), int64_t(c.w) * c.w * 4);
        }
    }
}

TEST(Cubemap, MipsRebuildPerFaceAndCompressedFacesAreRefused)
{
    CapsScope caps(2);
    ObjectPtr<Cubemap> cube = MakeObject<Cubemap>();
    cube->Reset();
    ASSERT_TRUE(cube->InitTexture(2, 2, kTexFormatAlpha8, kTextureInitMipmap, 6, -1));
    SharedTextureData* data = cube->GetSharedData();
    ASSERT_EQ(data->GetImageSize(), 5); // 2x2 + 1x1
    // Each face gets one flat value of its own, 0 to 200 in steps of 40, which fits a byte. A flat
    // 2x2 level averages to itself, so the 1x1 level shows which face it was built from: face 3
    // must give 120.
    for (int face = 0; face < 6; ++face)
        for (int i = 0; i < 4; ++i)
            data->GetImageData(face, 0)[i] = uint8_t(face * 40);
    cube->RebuildMipMaps();
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(data->GetImageData(face, 1)[0], face * 40) << face;

    ObjectPtr<Cubemap> etc = MakeObject<Cubemap>();
    etc->Reset();
    ASSERT_TRUE(etc->InitTexture(4, 4, kTexFormatETC2RGB, kTextureInitMipmap, 6, -1));
    // Read before the rebuild, as the test compares against the contents the texture started with.
    // Only the first byte is compared.
    const uint8_t before = etc->GetSharedData()->GetData()[0];
    etc->RebuildMipMaps();
    EXPECT_EQ(etc->GetSharedData()->GetData()[0], before);
}

TEST(Cubemap, UploadClampsEveryAxisAndKeepsReadablePixels)
{
    CapsScope caps(2);
    ObjectPtr<Cubemap> cube = MakeObject<Cubemap>();
    cube->Reset();
    ASSERT_TRUE(cube->InitTexture(4, 4, kTexFormatRGBA32, 0, 6, 1));
    // U and W get two different modes other than clamp, so the checks below show that the upload
    // itself overwrites them.
    cube->GetSettingsForWrite().m_WrapU = kTexWrapRepeat;
    cube->GetSettingsForWrite().m_WrapW = kTexWrapMirror;
    cube->UploadToGPU();
    EXPECT_EQ(cube->GetSettings().m_WrapU, kTexWrapClamp);
    EXPECT_EQ(cube->GetSettings().m_WrapV, kTexWrapClamp);
    EXPECT_EQ(cube->GetSettings().m_WrapW, kTexWrapClamp);
    EXPECT_NE(cube->GetSharedData(), nullptr);
    EXPECT_EQ(cube->GetDimension(), kTexDimCUBE);
    // The first upload kept the pixels with no call to make the cube readable. Once the flag is
    // off, the next upload drops them and the shared data becomes null.
    cube->SetIsReadable(false);
    cube->UploadToGPU();
    EXPECT_EQ(cube->GetSharedData(), nullptr);
    Texture::UnregisterTextureIDOwner(cube->GetTextureID());
}

// Kept outside the device because the factory creates that object and the test holds no pointer to
// it. It is set to zero right before each upload that is measured.
int s_DeviceReleases = 0;
class ReleaseCountingDevice final : public GfxDevice
{
public:
    void ReleaseSharedTextureData(SharedTextureData* data) override
    {
        ++s_DeviceReleases;
        // The base call does the actual release. With counting alone, the reference count of 1
        // checked after the upload would not be reached.
        GfxDevice::ReleaseSharedTextureData(data);
    }
};

TEST(Cubemap, TheUploadReleasesItsPixelsThroughTheDevice)
{
    // The upload holds a reference for the device's copy; the device drops
    // it (after the upload it recorded, when a client drives it).
    CapsScope caps(2);
    const GfxDeviceShellHooks saved = GetGfxDeviceShellHooks();
    GfxDeviceShellHooks hooks;
    hooks.selectedRenderingAPI = [] { return 4; };
    SetGfxDeviceShellHooks(hooks);
    SetGfxDeviceFactory([]() -> GfxDevice* { return NewWithLabel(ReleaseCountingDevice, kMemGfxDevice); });
    const int mode = GetGfxThreadingMode();
    // The hooks, the factory and this mode must all be set before the device is created. Mode 0
    // leaves no client in between, so the count can be read as soon as the upload returns.
    SetGfxThreadingMode(0);
    ASSERT_TRUE(CreateGfxDevice());
    ObjectPtr<Cubemap> cube = MakeObject<Cubemap>();
    cube->Reset();
    ASSERT_TRUE(cube->InitTexture(4, 4, kTexFormatRGBA32, 0, 6, 1));
    s_DeviceReleases = 0;
    cube->UploadToGPU();
    EXPECT_EQ(s_DeviceReleases, 1);
    ASSERT_NE(cube->GetSharedData(), nullptr);
    EXPECT_EQ(cube->GetSharedData()->GetRefCount(), 1) << "only the texture's own reference is left";
    Texture::UnregisterTextureIDOwner(cube->GetTextureID());
    // Dropped while the device still exists, as is the 2D texture below, before the device is
    // destroyed.
    cube = ObjectPtr<Cubemap>();

    // A 2D texture's upload does the same with its pixels.
    ObjectPtr<Texture2D> flat = MakeObject<Texture2D>();
    flat->Reset();
    ASSERT_TRUE(flat->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, 1));
    // Keeps the pixels after the upload, so that their reference count can still be read.
    flat->SetIsReadable(true);
    s_DeviceReleases = 0;
    flat->UploadToGPU();
    EXPECT_EQ(s_DeviceReleases, 1);
    ASSERT_NE(flat->GetSharedData(), nullptr);
    EXPECT_EQ(flat->GetSharedData()->GetRefCount(), 1);
    Texture::UnregisterTextureIDOwner(flat->GetTextureID());
    flat = ObjectPtr<Texture2D>();
    DestroyGfxDevice();
    SetGfxThreadingMode(mode);
    SetGfxDeviceFactory(nullptr);
    SetGfxDeviceShellHooks(saved);
}

TEST(Cubemap, StoredFormCarriesTheSourceList)
{
    CapsScope caps(2);
    ObjectPtr<Cubemap> stored = MakeObject<Cubemap>();
    stored->Reset();
    ASSERT_TRUE(stored->InitTexture(2, 2, kTexFormatRGB24, 0, 6, 1));
    EXPECT_EQ(stored->GetSourceTextures().size(), 6u);
    const std::vector<uint8_t> bytes = WriteObject(*stored);
    ObjectPtr<Cubemap> loaded = MakeObject<Cubemap>();
    EXPECT_EQ(ReadObject(*loaded, bytes), bytes.size());
    ASSERT_NE(loaded->GetSharedData(), nullptr);
    EXPECT_EQ(loaded->GetSharedData()->GetImageCount(), 6);
    EXPECT_EQ(loaded->GetSourceTextures().size(), 6u);

    // An empty list is stored as its count alone.
    ObjectPtr<Cubemap> empty = MakeObject<Cubemap>();
    empty->Reset();
    ASSERT_TRUE(empty->InitTexture(2, 2, kTexFormatRGB24, 0, 6, 1));
    empty->GetSourceTextures().clear();
    const std::vector<uint8_t> shorter = WriteObject(*empty);
    // Both forms store the count, so it cancels out. The difference is the six entries of 12 bytes
    // each, 72 bytes.
    EXPECT_EQ(bytes.size() - shorter.size(), 6u * 12u);
    ObjectPtr<Cubemap> reread = MakeObject<Cubemap>();
    ReadObject(*reread, shorter);
    EXPECT_TRUE(reread->GetSourceTextures().empty());
}

// The first form of the sampler record: one wrap mode for every axis.
struct OldSamplerSettings
{
    int32_t m_FilterMode = 2;
    int32_t m_Aniso = 4;
    float m_MipBias = 0.5f;
    int32_t m_WrapMode = 2;
    // Gives the name of the current record, so the data passes as an older form of that type.
    static const char* GetTypeString() { return "GLTextureSettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Marks the data as the first form, whose single wrap mode the reader has to spread over
        // U, V and W.
        transfer.SetVersion(1);
        transfer.Transfer(m_FilterMode, "m_FilterMode");
        transfer.Transfer(m_Aniso, "m_Aniso");
        transfer.Transfer(m_MipBias, "m_MipBias");
        transfer.Transfer(m_WrapMode, "m_WrapMode");
    }
};

TEST(GLTextureSettingsStoredForm, FirstFormSpreadsItsWrapModeAndByteOrderIsHonoured)
{
    for (bool bigEndian : {false, true})
    {
        OldSamplerSettings old;
        GLTextureSettings current;
        ConvertValueThroughTree(old, current, bigEndian);
        EXPECT_EQ(current.m_FilterMode, 2) << bigEndian;
        EXPECT_EQ(current.m_Aniso, 4);
        EXPECT_EQ(current.m_MipBias, 0.5f);
        EXPECT_EQ(current.m_WrapU, 2);
        EXPECT_EQ(current.m_WrapV, 2);
        EXPECT_EQ(current.m_WrapW, 2);
    }
    GLTextureSettings written;
    // One axis differs from its default, so the comparison covers more than an untouched record.
    // The 24 bytes are six 4-byte values: filter, aniso, bias and three wrap modes.
    written.m_WrapV = 3;
    GLTextureSettings read;
    std::vector<uint8_t> bytes;
    ConvertValueThroughTree(written, read, false, &bytes);
    EXPECT_EQ(bytes.size(), 24u);
    EXPECT_EQ(read, written);
}
} // namespace
