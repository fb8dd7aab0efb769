#pragma once
// CubemapArray: cube maps sampled as one device texture. One pixel block
// holds, for every cube, its six faces, each face a full mip chain of a
// square image: face f of cube c starts at (c x 6 + f) x image size. Made
// from code only (the builtin default cube array among them).
#include <cstdint>

#include "engine/textures/Texture.h"
#include "engine/transfer/SerializeValueTypes.h"

struct AsyncUploadRequest;

class CubemapArray : public Texture
{
    ORVEX_DECLARE_OBJECT_CLASS(CubemapArray, Texture)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    CubemapArray(MemoryLabel label, ObjectCreationMode mode);
    ~CubemapArray() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    size_t GetMemoryFootprint() const override { return size_t(m_DataSize); }

    bool HasDataOnDiskOrInMemory() const override { return m_Data != nullptr || IsPersistent(); }
    int32_t GetDataWidth() const override { return m_Width; }
    int32_t GetDataHeight() const override { return m_Width; }
    int32_t GetElementCount() const override { return m_CubemapCount * 6; }
    int32_t GetDimension() const override { return kTexDimCubeArray; }
    bool GetIsReadable() const override { return m_IsReadable; }
    void UnloadFromGfxDevice(bool forced) override;
    void UploadToGfxDevice() override;

    bool InitTexture(int32_t width, int32_t height, int32_t cubemapCount, int32_t format, bool mipmap);
    void Apply(bool updateMipmaps);
    void RebuildMipMaps();
    void UploadToGPU();

    int32_t GetFormat() const { return m_Format; }
    int32_t GetCubemapCount() const { return m_CubemapCount; }
    uint8_t* GetData() { return m_Data; }
    uint64_t GetDataSize() const { return m_DataSize; }
    uint64_t GetImageSize() const { return m_ImageSize; }
    bool IsUploaded() const { return m_Uploaded; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }

    // Pixels kept in a separate resource file: uploaded through the device's
    // upload manager after loading instead of from memory.
    const StreamingInfo& GetStreamData() const { return m_StreamData; }
    void SetStreamData(uint32_t offset, uint32_t size, const char* path);
    void FillAsyncUploadRequest(AsyncUploadRequest& request);
    bool GetPendingAsyncUpload(AsyncUploadRequest** request, int32_t* ticket) const;
    // Finishes a queued upload; false when the pixels are not streamed.
    bool WaitForAsyncUpload();

private:
    int32_t m_Width = 0;
    int32_t m_CubemapCount = 0;
    int32_t m_Format = kTexFormatARGB32;
    uint8_t* m_Data = nullptr;
    uint64_t m_DataSize = 0;
    uint64_t m_ImageSize = 0;
    bool m_Uploaded = false;
    bool m_IsReadable = true;
    bool m_KeepOnUnload = false;
    StreamingInfo m_StreamData;
    AsyncUploadRequest* m_AsyncRequest = nullptr;
    int32_t m_AsyncTicket = 0;

    void CreateAsyncUploadRequest();
};
