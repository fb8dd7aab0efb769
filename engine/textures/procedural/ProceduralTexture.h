#pragma once
// ProceduralTexture: the texture that receives one output of a procedural
// material. It has no image of its own: a one-pixel placeholder until it has
// pixels, then pixels stored with it (baked data) or computed by the kit and
// handed over by the SubstanceSystem. A readable material's RGBA outputs
// keep their top level on the CPU for GetPixels32.
#include <cstdint>
#include <vector>

#include "engine/core/math/Color.h"
#include "engine/objects/ClassIDs.h"
#include "engine/textures/Texture.h"
#include "engine/textures/procedural/GeneratedTextureCache.h"
#include "engine/textures/procedural/ProceduralRecords.h"

class ImageReference;
class ProceduralMaterial;

struct TextureParameters
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t mipLevels = 0;
    int32_t textureFormat = 64;

    static const char* GetTypeString() { return "TextureParameters"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
        transfer.Transfer(mipLevels, "mipLevels");
        transfer.Transfer(textureFormat, "textureFormat");
    }
};

struct ProceduralMaterialReference
{
    InstanceID instanceID = 0;
    static const char* GetTypeString() { return "PPtr<ProceduralMaterial>"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(instanceID); }
};

// The texture formats computed pixels upload as, by the kit's pixel format.
int32_t TextureFormatFromSubstanceFormat(int32_t kitFormat, bool report);
// The kit's pixel format for an upload format.
int32_t SubstanceFormatFromTextureFormat(int32_t uploadFormat);

class ProceduralTexture : public Texture
{
    ORVEX_DECLARE_OBJECT_CLASS(ProceduralTexture, Texture)
    ORVEX_DECLARE_TRANSFERS()
public:
    static constexpr int kClassID = kClassID_ProceduralTexture;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    ProceduralTexture(MemoryLabel label, ObjectCreationMode mode);
    ~ProceduralTexture() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadOnLoadingThread() override { UpdateUploadFormat(); }

    bool HasMipMap() const override { return m_TextureParameters.mipLevels != 1; }
    int32_t GetMipmapCount() const override { return m_TextureParameters.mipLevels; }
    int32_t GetDataWidth() const override { return m_TextureParameters.width; }
    int32_t GetDataHeight() const override { return m_TextureParameters.height; }
    int32_t GetDimension() const override { return 2; }
    void UnloadFromGfxDevice(bool) override { ReleaseGPUTexture(); }
    void UploadToGfxDevice() override { RebuildGPUTexture(); }

    // A new texture of `material` standing in for `source` (a texture of the
    // clone source).
    static ProceduralTexture* CreateForMaterial(ProceduralTexture& source, ProceduralMaterial* material);

    // Uploads computed pixels; the image's pixels stay the caller's.
    void UploadGeneratedImage(GeneratedImage& image);
    void UploadBakedData();
    void UploadPlaceholder();
    void ReleaseGPUTexture();
    void RebuildGPUTexture();
    void BindToMaterial();
    void RefreshOutputRecord(const TextureOutputRecord& record);
    void UpdateUploadFormat();

    // width x height pixels into `destination`; false with the warning the
    // material's settings call for.
    bool GetPixels32(ColorRGBA32* destination);
    // The baked pixels (one image, no mips: `matchSize` and `image` change nothing).
    bool ExtractImage(ImageReference& destination, int32_t blitMode, bool matchSize = false,
                      int32_t image = 0) override;

    const TextureOutputRecord& GetOutputRecord() const { return m_Output; }
    TextureOutputRecord& GetOutputRecordForWrite() { return m_Output; }
    const TextureParameters& GetTextureParameters() const { return m_TextureParameters; }
    const TextureParameters& GetBakedParameters() const { return m_BakedParameters; }
    void SetBakedData(const std::vector<uint8_t>& bytes, const TextureParameters& parameters)
    {
        m_BakedData = bytes;
        m_BakedParameters = parameters;
    }
    const std::vector<uint8_t>& GetBakedData() const { return m_BakedData; }
    InstanceID GetSubstanceMaterial() const { return m_SubstanceMaterial.instanceID; }
    InstanceID GetOwnerMaterial() const { return m_Owner; }
    void SetOwnerMaterial(InstanceID id) { m_Owner = id; }
    bool HasContent() const { return m_HasContent; }
    void SetHasContent(bool value) { m_HasContent = value; }
    TextureID GetSourceTextureID() const { return m_SourceTextureID; }
    int32_t GetEffectiveUsage() const { return m_EffectiveUsage; }

private:
    ProceduralMaterial* ResolveOwner() const;
    int32_t UploadColorSpace() const;

    ProceduralMaterialReference m_SubstanceMaterial;
    InstanceID m_Owner = 0;
    TextureParameters m_TextureParameters;
    std::vector<uint8_t> m_BakedData;
    TextureParameters m_BakedParameters;
    TextureID m_SourceTextureID;
    TextureOutputRecord m_Output;
    int32_t m_EffectiveUsage = 0;
    bool m_HasContent = false;
};
