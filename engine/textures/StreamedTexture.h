#pragma once
// The texture kinds whose pixels may stay in a resource file after loading
// (volumes, 2D arrays and cube arrays): where the pixels lie, the upload
// queued for them with the device's upload manager, and what such a texture
// does after loading and before it is destroyed. Not an object class of its
// own: the kinds keep the texture base's type record.
#include <cstdint>

#include "engine/textures/Texture.h"
#include "engine/transfer/SerializeValueTypes.h"

struct AsyncUploadRequest;

class StreamedTexture : public Texture
{
public:
    StreamedTexture(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {}

    // Loaded pixels are uploaded from memory; streamed ones go through the
    // upload manager unless an upload already under way takes care of them.
    // A texture made from code without pixels waits for its owner to fill it.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    // A queued upload would create the device texture after it was deleted:
    // it finishes first.
    void CleanupBeforeDestroy() override;

    // Nothing when the texture is unreloadable and the unload not forced.
    void UnloadFromGfxDevice(bool forced) override;
    // Streamed pixels, and pixels let go after an upload, are read from their
    // file again; pixels in memory are uploaded.
    void UploadToGfxDevice() override;
    virtual void UploadToGPU() = 0;

    const StreamingInfo& GetStreamData() const { return m_StreamData; }
    void SetStreamData(uint32_t offset, uint32_t size, const char* path);
    bool GetPendingAsyncUpload(AsyncUploadRequest** request, int32_t* ticket) const;
    // Finishes a queued upload; false when the pixels are not streamed.
    bool WaitForAsyncUpload();
    bool IsUploaded() const { return m_Uploaded; }

protected:
    virtual bool HasPixelsInMemory() const = 0;
    // Queues the stream's pixels with the upload manager (nothing when the
    // stream cannot describe the texture).
    virtual void CreateAsyncUploadRequest() = 0;
    // The kind's request for the streamed pixels.
    virtual void FillAsyncUploadRequest(AsyncUploadRequest& request) = 0;
    // The kinds' CreateAsyncUploadRequest: queues the streamed pixels (`bytes`,
    // what the description claims) when the device takes the kind. Nothing
    // while pixels are in memory, the stream is empty or an upload of it is
    // under way; a stream shorter than the claim is reported.
    void QueueStreamedUpload(bool deviceTakesKind, uint64_t bytes);

    bool m_Uploaded = false;
    bool m_IsReadable = true;
    bool m_IsUnreloadable = false;
    StreamingInfo m_StreamData;
    AsyncUploadRequest* m_AsyncRequest = nullptr;
    int32_t m_AsyncTicket = 0;
};
