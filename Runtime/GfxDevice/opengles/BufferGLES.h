#pragma once
// The OpenGL ES device's buffer record: pooled storage, or for a transient
// record (the dynamic vertex buffer's) a GL buffer named directly.
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"

class BufferGLES final : public GfxBuffer
{
public:
    BufferGLES(const GfxBufferDesc& desc) : GfxBuffer(desc) {}
    DataBufferGLES* data = nullptr;
    GLuint name = 0;
    // The open write maps the storage.
    bool mapped = false;
    GLuint GetName() const { return data ? data->GetName() : name; }
    void MarkUsed()
    {
        if (data)
            data->MarkUsed();
    }
};
