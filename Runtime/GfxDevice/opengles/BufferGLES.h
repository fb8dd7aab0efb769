#pragma once
// The OpenGL ES device's buffer record: pooled storage, or for a transient
// record (the dynamic vertex buffer's) a GL buffer named directly.
#include "Runtime/GfxDevice/ComputeTypes.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"

class BufferGLES final : public GfxBuffer
{
public:
    BufferGLES(const GfxBufferDesc& desc) : GfxBuffer(desc) {}
    DataBufferGLES* data = nullptr;
    GLuint name = 0;
    // A counter kind's 4 bytes of counter storage.
    DataBufferGLES* counter = nullptr;
    // A compute kind's id in the device's compute-buffer map (0: none).
    ComputeBufferID computeID = 0;
    // The CPU copy a write goes through where storage cannot be mapped.
    dynamic_array<uint8_t> staging = dynamic_array<uint8_t>(kMemGfxDevice);
    // The open write maps the storage; where it starts.
    bool mapped = false;
    uint32_t writeOffset = 0;
    bool IsCompute() const { return (m_Desc.target & kGfxBufferTargetComputeKinds) != 0; }
    GLuint GetName() const { return data ? data->GetName() : name; }
    void MarkUsed()
    {
        if (data)
            data->MarkUsed();
    }
};
