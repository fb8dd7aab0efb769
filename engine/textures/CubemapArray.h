#pragma once
// CubemapArray: cube maps sampled as one device texture. One pixel block
// holds, for every cube, its six faces, each face a full mip chain of a
// square image: face f of cube c starts at (c x 6 + f) x image size. Made
// from code only (the builtin default cube array among them).
#include <cstdint>

#include "engine/textures/StreamedTexture.h"

struct AsyncUploadRequest;

class CubemapArray : public StreamedTexture
{
    ORVEX_DECLARE_OBJECT_CLASS(CubemapArray, StreamedTexture)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    CubemapArray(MemoryLabel label, ObjectCreationMode mode);
    ~CubemapArray() override;

    void Reset() override;
    size_t GetMemoryFootprint() const override { return size_t(m_DataSize); }

    bool HasDataOnDiskOrInMemory() const override { return m_Data != nullptr || IsPersistent(); }
    int32_t GetDataWidth() const override { return m_Width; }
    int32_t GetDataHeight() const override { return m_Width; }
    int32_t GetElementCount() const override { return m_CubemapCount * 6; }
    int32_t GetDimension() const override { return kTexDimCubeArray; }
    bool GetIsReadable() const override { return m_IsReadable; }

    bool InitTexture(int32_t width, int32_t height, int32_t cubemapCount, int32_t format, bool mipmap);
    void Apply(bool updateMipmaps);
    void RebuildMipMaps();
    void UploadToGPU() override;

    int32_t GetFormat() const { return m_Format; }
    int32_t GetCubemapCount() const { return m_CubemapCount; }
    uint8_t* GetData() { return m_Data; }
    uint64_t GetDataSize() const { return m_DataSize; }
    uint64_t GetImageSize() const { return m_ImageSize; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }

    // The upload manager's request for the streamed pixels.
    void FillAsyncUploadCommand(AsyncUploadRequest& request) override;

private:
    bool HasPixelsInMemory() const override { return m_Data != nullptr; }
    int32_t m_Width = 0;
    int32_t m_CubemapCount = 0;
    int32_t m_Format = kTexFormatARGB32;
    uint8_t* m_Data = nullptr;
    uint64_t m_DataSize = 0;
    uint64_t m_ImageSize = 0;

    bool CanQueueAsyncUpload() override;
};
