#pragma once
// A GPU buffer (vertex, index or constant data) made by a device; the
// back-end derives its own record. The device that made it deletes it.
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxBuffer
{
public:
    explicit GfxBuffer(const GfxBufferDesc& desc) : m_Desc(desc) {}
    virtual ~GfxBuffer() = default;
    const GfxBufferDesc& GetDesc() const { return m_Desc; }
    uint32_t GetSize() const { return m_Desc.size; }

protected:
    GfxBufferDesc m_Desc;
};
