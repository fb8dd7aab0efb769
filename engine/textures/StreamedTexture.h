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

    // Streamed pixels wait for the upload queued on the loading thread;
    // pixels in memory are uploaded. A texture made from code without pixels
    // waits for its owner to fill it.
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

    bool IsUploaded() const { return m_Uploaded; }
    // Streamed pixels: queued from the loading thread.
    void AwakeFromLoadOnLoadingThread() override;

protected:
    virtual bool HasPixelsInMemory() const = 0;
    // The kinds' CanQueueAsyncUpload: true when the device takes the kind and
    // the stream holds `bytes` (what the description claims); nothing while
    // pixels are in memory. A stream shorter than the claim is reported.
    bool StreamCoversUpload(bool deviceTakesKind, uint64_t bytes);

    bool m_Uploaded = false;
    bool m_IsReadable = true;
    bool m_IsUnreloadable = false;
};
