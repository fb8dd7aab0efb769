#pragma once
// Texture: the abstract base of every texture kind. It owns the sampler
// settings and their resolution against the device, the texture's device id,
// usage mode, colour space, texel size and mip count, and the engine-wide
// texture settings (quality, anisotropic filtering). The texture-id map finds
// texture objects from their device ids.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "engine/core/math/Vector2f.h"
#include "engine/objects/NamedObject.h"
#include "engine/textures/TextureSettings.h"
#include "engine/transfer/SerializeValueTypes.h"

class GfxDevice;
class ImageReference;
class Texture;
struct AsyncUploadRequest;

enum : int32_t
{
    kAnisoDisable = 0,
    kAnisoEnable = 1,
    kAnisoForceEnable = 2,
};

// Usage mode whose pixels must never be resampled for the device.
constexpr int32_t kTexUsageNoResample = 6;

// Engine-wide texture settings (main thread).
extern int32_t gTextureQuality;
extern int32_t gAnisoMode;
extern int32_t gForceAnisoMin;
extern int32_t gForceAnisoMax;
extern int32_t gUserMinAniso;
extern int32_t gUserMaxAniso;

void SetAnisoLimits(int32_t minimum, int32_t maximum);
// The upload flag that marks a texture's data as sRGB: set for a texture
// stored in sRGB (colour space 1) while the content renders in linear colour
// space; in gamma colour space every texture is sampled as stored.
uint32_t TextureUploadSRGBFlag(int32_t colorSpace);
// The graphics format a texture format uploads as: its sRGB entry when `sRGB`
// is set and it has one, else its plain entry. The device takes this format
// and never chooses the sRGB variant itself.
GraphicsFormat GetUploadGraphicsFormat(int32_t textureFormat, bool sRGB);
// ApplyTextureSettings on the current device (nothing without one).
void ApplyTextureSettingsOnDevice(const GLTextureSettings& settings, TextureID id, int32_t dimension, bool hasMipMap,
                                  int32_t colorSpace, int32_t shadowMode, bool npot);
// Resolves the settings against the device's capabilities (wraps clamped to
// the supported modes, trilinear without mips made bilinear, anisotropy
// within the user limits) into the sampler record and hands it to `device`.
void ApplyTextureSettings(const GLTextureSettings& settings, GfxDevice& device, TextureID id, int32_t dimension,
                          bool hasMipMap, int32_t colorSpace, int32_t shadowMode, bool npot);

class Texture : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(Texture, NamedObject)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    Texture(MemoryLabel label, ObjectCreationMode mode);
    ~Texture() override;

    void CleanupBeforeDestroy() override;
    void CheckConsistency() override;
    void Reset() override;

    virtual void ApplySettings();
    virtual TextureID GetTextureID() const { return m_TexID; }
    virtual int32_t GetGLWidth() const { return GetDataWidth(); }
    virtual int32_t GetGLHeight() const { return GetDataHeight(); }
    virtual Vector2f GetTexelSize() const { return m_TexelSize; }
    virtual bool HasMipMap() const { return m_MipCount > 1; }
    virtual int32_t GetMipmapCount() const { return m_MipCount; }
    virtual int32_t GetShadowSamplingMode() const { return 2; }
    virtual bool HasDepthFormat() const { return false; }
    virtual bool CanUseNonPowerOfTwo() const { return false; }
    virtual bool HasDataOnDiskOrInMemory() const { return true; }
    virtual int32_t GetDataWidth() const = 0;
    virtual int32_t GetDataHeight() const = 0;
    virtual int32_t GetDataDepth() const { return 1; }
    // Cube faces, array layers (a volume counts as one element).
    virtual int32_t GetElementCount() const { return 1; }
    // Sampled as depth (render textures of a depth format).
    virtual bool IsDepthTexture() const { return false; }
    // True only for a render texture whose colour buffer is memoryless.
    virtual bool IsColorMemoryless() const { return false; }
    virtual int32_t GetDimension() const = 0;
    virtual bool GetIsReadable() const { return true; }
    virtual void UnloadFromGfxDevice(bool forced) = 0;
    virtual void UploadToGfxDevice() = 0;
    // Copies one image into `destination` (converted, and scaled by the blit
    // mode): mip 0, or with `matchSize` the mip nearest the destination's
    // size; false when the texture keeps no pixels it can read.
    virtual bool ExtractImage(ImageReference& /*destination*/, int32_t /*blitMode*/, bool /*matchSize*/ = false,
                              int32_t /*image*/ = 0)
    {
        return false;
    }

    const GLTextureSettings& GetSettings() const { return m_TextureSettings; }
    GLTextureSettings& GetSettingsForWrite() { return m_TextureSettings; }
    void SetFilterMode(int32_t mode);
    void SetAnisoLevel(int32_t level);
    void SetWrapMode(int32_t mode);
    void SetUsageMode(int32_t mode);
    int32_t GetUsageMode() const { return m_LightmapFormat; }
    void SetStoredColorSpace(int32_t space);
    void SetStoredColorSpaceNoApply(int32_t space) { m_ColorSpace = space; }
    int32_t GetStoredColorSpace() const { return m_ColorSpace; }

    // Pixels kept in a resource file (an empty path: in the object itself),
    // read and uploaded by the device's upload manager after loading.
    const StreamingInfo& GetStreamData() const { return m_StreamData; }
    void SetStreamData(uint32_t offset, uint32_t size, const char* path);
    // Run by the after-load step on the loading thread: queues the streamed
    // pixels' upload with the upload manager, touching only this texture and
    // the manager's queue. `kindFlag` is 1 for 2D kinds, 0 for arrays and
    // volumes; `count` 0 for 2D kinds, else the mip count.
    void QueueAsyncUpload(int32_t kindFlag, int32_t count);
    // The kind's part of a queued upload; the base adds nothing.
    virtual void FillAsyncUploadCommand(AsyncUploadRequest& /*command*/) {}
    // Main thread: false when nothing is streamed; else the id is registered
    // and a pending upload finished ("No texture data available..." when none
    // was ever queued), true.
    virtual bool AwaitAsyncUpload();
    // The queued upload and its generation while it is still pending.
    bool GetPendingAsyncUpload(AsyncUploadRequest** command, int32_t* fence) const;

    static Texture* FindTextureByID(TextureID id);
    // Persistent, and its serialized file can still be read again.
    bool IsStoredOnDisk() const;
    // A new name labels the device texture too (debuggers show it).
    void SetName(const char* name) override;
    static void RegisterTextureIDOwner(TextureID id, Texture* texture);
    static void UnregisterTextureIDOwner(TextureID id);
    static void DestroyTextureIDMap();

    static int32_t GetTextureQuality() { return gTextureQuality; }
    static void SetTextureQuality(int32_t level, bool reload);
    static void SetAnisotropicFilteringMode(int32_t mode, bool forced = false);
    static void ReloadAllTextures(bool unload, bool load, bool forced);

protected:
    // For a texture without pixels in memory that is not readable: reads it
    // from its file again (which uploads it) when it is stored on disk, keeping
    // the sampler settings it has now. False, doing nothing, when the texture
    // has pixels in memory or is readable: the kind uploads those itself.
    bool ReloadSettingsFromDisk(bool hasData, bool readable);
    // Whether the kind can describe its streamed pixels to the upload
    // manager now (the device takes the kind, the stream holds what the
    // description claims; a short stream is reported).
    virtual bool CanQueueAsyncUpload() { return true; }
    // Finishes a pending upload without any report (destruction, reloads).
    void FinishPendingAsyncUpload();

    GLTextureSettings m_TextureSettings;
    TextureID m_TexID;
    int32_t m_LightmapFormat = 0;
    int32_t m_ColorSpace = 0;
    Vector2f m_TexelSize{1.0f, 1.0f};
    int32_t m_MipCount = 1;
    StreamingInfo m_StreamData;
    AsyncUploadRequest* m_AsyncUploadCommand = nullptr;
    int32_t m_AsyncUploadFence = 0;
};

// Called after textures were reloaded (every texture, or all of them for a
// new texture quality), so that what caches their device sizes rebuilds:
// the sprites install it.
void SetTextureReloadListener(void (*listener)());
