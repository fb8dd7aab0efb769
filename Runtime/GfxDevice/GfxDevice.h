#pragma once
// The graphics device as the player core and the platform glue see it.
//
// This build carries the device without a rendering back-end: it keeps the
// frame bookkeeping (device frame open/closed, statistics, validity), and
// presents by handing its statistics record to the present hook the platform
// layer installed, which shows whatever the shell's surface holds. The back-ends derive from
// this class and take over the drawing; callers do not change.
#include <cstdint>

struct OrvexFrameStats;

// The statistics record handed to the shell's present: the player's 64-byte
// frame statistics first, then the device's per-frame counts (reset by
// ResetFrameStats).
struct GfxDeviceFrameStats
{
    uint8_t playerFrameStats[64];
    uint32_t drawCalls;
    uint32_t renderTargetChanges;
};

// Running totals over the device's life (never reset).
struct GfxDeviceCounters
{
    uint32_t framesBegun = 0;
    uint32_t framesEnded = 0;
    uint32_t renderingFramesEnded = 0;
    uint32_t presents = 0;
    uint32_t frameStatsResets = 0;
};

class GfxDevice
{
public:
    GfxDevice();
    virtual ~GfxDevice();

    // Validity: a lost device refuses to render until it recovers.
    virtual bool IsValidState() const { return m_ValidState; }
    virtual bool HandleInvalidState();
    // 1 normal; 0 not presenting on its own.
    virtual int IsRenderingAllowed() const { return 1; }

    virtual void BeginFrame();
    virtual void EndFrame();
    bool IsInsideFrame() const { return m_InsideFrame; }

    virtual void SetCurrentDisplay(int displayIndex) { m_CurrentDisplay = displayIndex; }
    int GetCurrentDisplay() const { return m_CurrentDisplay; }
    virtual void SetStereoTarget(int eye) { m_StereoEye = eye; }
    virtual bool GetSRGBWrite() const { return m_SRGBWrite; }
    virtual void SetSRGBWrite(bool on) { m_SRGBWrite = on; }
    virtual void EndRenderingFrame();
    virtual bool ShouldAdvanceDynamicVBOFrame() const { return true; }
    virtual bool NeedsJobWaitAtFrameEnd() const { return false; }
    virtual void WaitForPendingJobs() {}
    virtual void AdvanceDynamicVBOFrame(uint32_t frame) { m_DynamicVBOFrame = frame; }
    virtual void SetInvertProjectionMatrix(bool invert) { m_InvertProjection = invert; }
    bool GetInvertProjectionMatrix() const { return m_InvertProjection; }
    // Presents through the present hook (display -1: every display).
    virtual void PresentFrame(int displayIndex);
    virtual void ResetFrameStats();
    virtual void InvalidateState() {}
    virtual void SetAsyncUploadSettings(int timeSliceMs, int bufferSizeMB, int reserved);
    virtual void BeginStatsTimer() { m_StatsTimerRunning = true; }

    const GfxDeviceFrameStats& GetFrameStats() const { return m_Stats; }
    const GfxDeviceCounters& GetCounters() const { return m_Counters; }
    uint32_t GetDynamicVBOFrame() const { return m_DynamicVBOFrame; }
    bool IsStatsTimerRunning() const { return m_StatsTimerRunning; }
    int GetAsyncUploadTimeSlice() const { return m_AsyncUploadTimeSlice; }
    int GetAsyncUploadBufferSize() const { return m_AsyncUploadBufferSize; }

    // Test hook: a device that is lost (and whether it can recover).
    void SimulateDeviceLoss(bool recoverable)
    {
        m_ValidState = false;
        m_CanRecover = recoverable;
    }

protected:
    GfxDeviceFrameStats m_Stats;
    GfxDeviceCounters m_Counters;
    bool m_InsideFrame = false;
    bool m_ValidState = true;
    bool m_CanRecover = true;
    bool m_SRGBWrite = false;
    bool m_InvertProjection = false;
    bool m_StatsTimerRunning = false;
    int m_CurrentDisplay = 0;
    int m_StereoEye = 0;
    int m_AsyncUploadTimeSlice = 2;
    int m_AsyncUploadBufferSize = 4;
    uint32_t m_DynamicVBOFrame = 0;
};

// The back-end that CreateGfxDevice makes (null: the device without a
// rendering back-end). A factory answering null fails the creation; the
// device it makes is allocated under kMemGfxDevice (NewWithLabel).
void SetGfxDeviceFactory(GfxDevice* (*factory)());

// Creates the device for the rendering API the shell selected and tells the
// shell that graphics are initialised. False when no device could be created,
// also when the shell selected no API (0).
bool CreateGfxDevice(int flags = 0);
// Destroys the device when one exists.
void DestroyGfxDevice();
bool IsGfxDeviceCreated();
// The device; only valid while one exists.
GfxDevice& GetGfxDevice();
GfxDevice* GetGfxDevicePtr();

// What the device needs of the application shell. The device never calls the
// shell itself: the platform layer, the one layer that speaks to the shell,
// installs these before graphics start (tests install their own). Missing
// entries act as a shell that selected no API and ignores the calls.
struct GfxDeviceShellHooks
{
    // Shows the frame; receives the device's statistics record.
    void (*present)(const void* frameStats) = nullptr;
    // Tells the shell that graphics are initialised.
    void (*notifyGfxInited)() = nullptr;
    // The shell's rendering-API choice: 0 none, 2 OpenGL ES 2, 3 OpenGL ES 3, 4 Metal.
    int (*selectedRenderingAPI)() = nullptr;
};
void SetGfxDeviceShellHooks(const GfxDeviceShellHooks& hooks);
const GfxDeviceShellHooks& GetGfxDeviceShellHooks();
