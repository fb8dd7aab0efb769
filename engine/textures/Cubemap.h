#pragma once
// Cubemap: a two-dimensional texture whose pixels hold six square faces
// (each a full mip chain, face i at i x image size), uploaded as one cube,
// with the list of 2D textures its faces came from.
#include "engine/core/containers/dynamic_array.h"
#include "engine/objects/persistence/PPtr.h"
#include "engine/textures/Texture2D.h"

class Cubemap : public Texture2D
{
    ORVEX_DECLARE_OBJECT_CLASS(Cubemap, Texture2D)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    Cubemap(MemoryLabel label, ObjectCreationMode mode);

    int32_t GetDimension() const override { return kTexDimCUBE; }
    int32_t GetElementCount() const override { return 6; }
    // Six square faces; the image count argument is ignored.
    bool InitTexture(int32_t width, int32_t height, int32_t format, uint32_t flags, int32_t imageCount,
                     int32_t mipCount) override;
    void UploadToGPU() override;
    void RebuildMipMaps() override;
    // A streamed cube: uploaded as one, its faces clamped at their edges.
    void FillAsyncUploadCommand(AsyncUploadRequest& request) override;

    dynamic_array<PPtr<Texture2D>>& GetSourceTextures() { return m_SourceTextures; }

private:
    dynamic_array<PPtr<Texture2D>> m_SourceTextures;
};
