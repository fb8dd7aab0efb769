#pragma once
// The base of the API devices: a device that can be driven from the worker
// thread of a threaded client as well as from the thread that made it.
#include <atomic>

#include "Runtime/GfxDevice/GfxDevice.h"

class GfxThreadableDevice : public GfxDevice
{
public:
    using GfxDevice::GfxDevice;
    // Told by the client when the worker takes the device over or gives it back.
    virtual void SetRunningOnWorkerThread(bool running) { m_RunningOnWorkerThread.store(running); }
    bool IsRunningOnWorkerThread() const { return m_RunningOnWorkerThread.load(); }
    // Both back-ends bind programs from value streams prepared on the caller's thread.
    virtual bool IsShaderBindingThreadable() const { return true; }

private:
    std::atomic<bool> m_RunningOnWorkerThread{false};
};
