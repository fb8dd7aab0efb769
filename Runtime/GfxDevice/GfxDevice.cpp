#include "Runtime/GfxDevice/GfxDevice.h"

#include <cstring>

#include "engine/core/memory/MemoryManager.h"

namespace
{
GfxDevice* s_Device = nullptr;
GfxDevice* (*s_Factory)() = nullptr;
GfxDeviceShellHooks s_ShellHooks;
} // namespace

GfxDevice::GfxDevice()
{
    std::memset(&m_Stats, 0, sizeof(m_Stats));
}

GfxDevice::~GfxDevice() = default;

bool GfxDevice::HandleInvalidState()
{
    if (m_CanRecover)
        m_ValidState = true;
    return m_ValidState;
}

void GfxDevice::BeginFrame()
{
    m_InsideFrame = true;
    ++m_Counters.framesBegun;
}

void GfxDevice::EndFrame()
{
    if (!m_InsideFrame)
        return;
    m_InsideFrame = false;
    ++m_Counters.framesEnded;
}

void GfxDevice::EndRenderingFrame()
{
    ++m_Counters.renderingFramesEnded;
}

void GfxDevice::PresentFrame(int displayIndex)
{
    ++m_Counters.presents;
    if (s_ShellHooks.present)
        s_ShellHooks.present(&m_Stats);
}

void GfxDevice::ResetFrameStats()
{
    std::memset(&m_Stats, 0, sizeof(m_Stats));
    ++m_Counters.frameStatsResets;
}

void GfxDevice::SetAsyncUploadSettings(int timeSliceMs, int bufferSizeMB, int reserved)
{
    m_AsyncUploadTimeSlice = timeSliceMs;
    m_AsyncUploadBufferSize = bufferSizeMB;
}

void SetGfxDeviceShellHooks(const GfxDeviceShellHooks& hooks)
{
    s_ShellHooks = hooks;
}

const GfxDeviceShellHooks& GetGfxDeviceShellHooks()
{
    return s_ShellHooks;
}

void SetGfxDeviceFactory(GfxDevice* (*factory)())
{
    s_Factory = factory;
}

bool CreateGfxDevice(int flags)
{
    if (!s_ShellHooks.selectedRenderingAPI || s_ShellHooks.selectedRenderingAPI() == 0)
        return false;
    if (s_Device == nullptr)
        s_Device = s_Factory ? s_Factory() : NewWithLabel(GfxDevice, kMemGfxDevice);
    if (s_Device == nullptr)
        return false;
    if (s_ShellHooks.notifyGfxInited)
        s_ShellHooks.notifyGfxInited();
    return true;
}

void DestroyGfxDevice()
{
    DeleteWithLabel(s_Device, kMemGfxDevice);
    s_Device = nullptr;
}

bool IsGfxDeviceCreated()
{
    return s_Device != nullptr;
}

GfxDevice& GetGfxDevice()
{
    return *s_Device;
}

GfxDevice* GetGfxDevicePtr()
{
    return s_Device;
}
