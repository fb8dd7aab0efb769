#pragma once
// Texture2DArray: equally sized 2D slices sampled as one texture, kept in
// one plain byte block (each slice its whole mip chain) and uploaded whole.
#include <cstdint>

#include "engine/textures/StreamedTexture.h"

struct AsyncUploadRequest;

class Texture2DArray : public StreamedTexture
{
    ORVEX_DECLARE_OBJECT_CLASS(Texture2DArray, StreamedTexture)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    Texture2DArray(MemoryLabel label, ObjectCreationMode mode);
    ~Texture2DArray() override;

    void Reset() override;
    size_t GetMemoryFootprint() const override { return size_t(m_DataSize); }

    bool HasDataOnDiskOrInMemory() const override
    {
        return m_Data != nullptr || m_StreamData.size > 0 || IsStoredOnDisk();
    }
    int32_t GetDataWidth() const override { return m_Width; }
    int32_t GetDataHeight() const override { return m_Height; }
    int32_t GetDataDepth() const override { return m_Depth; }
    int32_t GetDimension() const override { return kTexDim2DArray; }
    int32_t GetElementCount() const override { return m_Depth; }
    bool GetIsReadable() const override { return m_IsReadable; }
    // The top level of the first slice; false without a pixel block.
    bool ExtractImage(ImageReference& destination, int32_t blitMode, bool matchSize = false,
                      int32_t image = 0) override;

    bool InitTexture(int32_t width, int32_t height, int32_t depth, int32_t format, bool mipmap);
    void Apply(bool updateMipmaps);
    void RebuildMipMaps();
    void UploadToGPU() override;

    int32_t GetFormat() const { return m_Format; }
    uint8_t* GetData() { return m_Data; }
    uint64_t GetDataSize() const { return m_DataSize; }
    uint64_t GetSliceSize() const { return m_SliceSize; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }

    // The upload manager's request for the streamed pixels.
    void FillAsyncUploadCommand(AsyncUploadRequest& request) override;

private:
    bool HasPixelsInMemory() const override { return m_Data != nullptr; }
    void FreeData();
    bool CanQueueAsyncUpload() override;
    // Bytes of the pixels the description claims in the stream file; 0 when
    // no pixels could match it.
    uint64_t StreamedBytes() const;

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Depth = 0;
    int32_t m_Format = kTexFormatARGB32;
    uint8_t* m_Data = nullptr;
    uint64_t m_DataSize = 0;
    uint64_t m_SliceSize = 0;
};
