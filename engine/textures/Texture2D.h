#pragma once
// Texture2D: the two-dimensional texture with CPU-side pixels (one or more
// images with optional mip chains) that scripts read and write and that
// uploads to the device, converted or decoded first when the device cannot
// take its format as it is.
#include <cstdint>

#include "engine/core/math/Color.h"
#include "engine/textures/Texture.h"
#include "engine/transfer/SerializeValueTypes.h"

struct AsyncUploadRequest;
class GfxDevice;

class ImageReference;
class SharedTextureData;

// Creation flags of Texture2D::InitTexture.
enum : uint32_t
{
    kTextureInitMipmap = 1u << 0,
    kTextureInitNoFill = 1u << 2,
    kTextureInitKeepDeviceTexture = 1u << 3,
    kTextureInitExternal = 1u << 4,
};

// What one upload of 2D texture data needs.
struct TextureUploadDesc
{
    TextureID id;
    const uint8_t* data = nullptr;
    int64_t dataSize = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t format = 0;
    int32_t mipCount = 1;
    uint32_t uploadFlags = 0;
    int32_t usageMode = 0;
    int32_t colorSpace = 0;
    int32_t textureQuality = 0;
    GfxDevice* device = nullptr; // null: the current device
};

// Skips the mip levels the quality setting and the device's size limit drop,
// converts or decodes what the device cannot sample, maps the format and
// colour space to the graphics format the device takes, and uploads. Falls
// back to a 1x1 grey when no level fits the device.
void UploadTexture2DData(const TextureUploadDesc& desc);

class Texture2D : public Texture
{
    ORVEX_DECLARE_OBJECT_CLASS(Texture2D, Texture)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    Texture2D(MemoryLabel label, ObjectCreationMode mode);
    ~Texture2D() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;

    void ApplySettings() override;
    // The unscaled copy's id while it exists: its texels match the data's.
    TextureID GetTextureID() const override { return m_UnscaledTextureUploaded ? m_UnscaledTexID : m_TexID; }
    Vector2f GetTexelSize() const override
    {
        return m_UnscaledTextureUploaded && m_Width > 0 && m_Height > 0
                   ? Vector2f(1.0f / float(m_Width), 1.0f / float(m_Height))
                   : m_TexelSize;
    }
    // The device texture of the main (scaled) copy.
    TextureID GetScaledTextureID() const { return m_TexID; }
    bool IsUnscaledTextureUploaded() const { return m_UnscaledTextureUploaded; }
    int32_t GetGLWidth() const override { return m_GLWidth; }
    int32_t GetGLHeight() const override { return m_GLHeight; }
    bool CanUseNonPowerOfTwo() const override;
    bool HasDataOnDiskOrInMemory() const override;
    int32_t GetDataWidth() const override { return m_Width; }
    int32_t GetDataHeight() const override { return m_Height; }
    int32_t GetDimension() const override { return m_TextureDimension; }
    bool GetIsReadable() const override { return m_IsReadable; }
    void UnloadFromGfxDevice(bool forced) override;
    void UploadToGfxDevice() override;
    // Block-compressed data is decoded to RGBA32 first; a plain copy smaller
    // than the destination repeats its last column and row.
    bool ExtractImage(ImageReference& destination, int32_t blitMode, bool matchSize = false,
                      int32_t image = 0) override;

    virtual bool InitTexture(int32_t width, int32_t height, int32_t format, uint32_t flags, int32_t imageCount,
                             int32_t mipCount);
    int32_t GetTextureFormat() const { return m_TextureFormat < 0 ? kTexFormatARGB32 : m_TextureFormat; }
    int32_t GetImageCount() const;
    bool IsUploaded() const { return m_TextureUploaded; }
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool IsUnreloadable() const { return m_IsUnreloadable; }
    void MarkUnreloadable()
    {
        m_IsReadable = false;
        m_IsUnreloadable = true;
    }
    uint32_t GetInitFlags() const { return m_InitFlags; }

    void Apply(bool updateMipmaps, bool makeNoLongerReadable);
    virtual void UploadToGPU();
    virtual void RebuildMipMaps();
    void RebuildMipMapsAndUpload()
    {
        RebuildMipMaps();
        UploadToGPU();
    }

    // Pixel API (rows bottom-up; the texture's wrap modes apply to single pixels).
    ColorRGBAf GetPixel(int32_t image, int32_t x, int32_t y);
    ColorRGBAf GetPixelBilinear(int32_t image, float u, float v);
    void SetPixel(int32_t image, int32_t x, int32_t y, const ColorRGBAf& color);
    bool GetPixels(int32_t x, int32_t y, int32_t width, int32_t height, int32_t mip, int32_t image, ColorRGBAf* colors);
    bool GetPixels32(int32_t x, int32_t y, int32_t width, int32_t height, int32_t mip, int32_t image,
                     ColorRGBA32* colors);
    void SetPixels(int32_t x, int32_t y, int32_t width, int32_t height, int64_t pixelCount, const ColorRGBAf* pixels,
                   int32_t mip, int32_t image);
    bool SetPixels32(int32_t mip, const ColorRGBA32* pixels, int64_t count);
    // Copies the rectangle (x, y, width, height) of the device's current
    // colour target into image `image` at (destX, destY). Flags: bit 0 flips
    // the written rows, bit 8 rebuilds the mips of a mipmapped texture.
    enum : uint32_t
    {
        kReadPixelsFlip = 1u << 0,
        kReadPixelsRebuildMips = 1u << 8,
    };
    void ReadPixels(int32_t image, int32_t x, int32_t y, int32_t width, int32_t height, int32_t destX, int32_t destY,
                    uint32_t flags);
    // Image `image`, mip `mip` as an image record; false without bytes or for
    // block-compressed data.
    bool GetImageReference(ImageReference& out, int32_t image, int32_t mip);

    SharedTextureData* GetSharedData() const { return m_TexData; }

    // Streamed pixels: queued from the loading thread with the image
    // description and the stream's file range.
    void AwakeFromLoadOnLoadingThread() override;
    void FillAsyncUploadCommand(AsyncUploadRequest& command) override;
    // The base's, and the unscaled copy's id registered with it.
    bool AwaitAsyncUpload() override;

    // Gives the texture a private copy of shared pixels before writing them.
    void UnshareTextureData();

protected:
    bool CheckReadable();
    void DestroyTexture();
    void MarkUploaded() { m_TextureUploaded = true; }
    bool CanQueueAsyncUpload() override;

    SharedTextureData* m_TexData = nullptr;
    int32_t m_TextureDimension = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_TextureFormat = -1;
    int32_t m_CompleteImageSize = 0;
    int32_t m_ImageCount = 0;
    int32_t m_GLWidth = 0;
    int32_t m_GLHeight = 0;
    uint32_t m_InitFlags = 0;
    bool m_IsPowerOfTwo = true;
    bool m_TextureUploaded = false;
    bool m_IsReadable = true;
    bool m_IsUnreloadable = false;
    bool m_UnscaledTextureUploaded = false;
    TextureID m_UnscaledTexID;
};

// A 2D texture made by engine code: allocated under `label`, given a new
// run-time id, reset and awoken with `mode`. The caller gives it a size and
// format.
Texture2D* CreateTexture2DObject(AwakeFromLoadMode mode, MemoryLabel label);
