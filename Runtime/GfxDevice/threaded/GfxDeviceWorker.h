#pragma once
// The worker: reads the client's commands in order and performs each on the
// API device, on its own thread "OrvexGfxDeviceWorker" (threaded client) or
// on the caller's thread (a client that is not threaded). Results travel
// back through memory named in the commands and the reply semaphore;
// presents and CPU fences have semaphores of their own.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/threads/Semaphore.h"
#include "engine/core/threads/Thread.h"

class GfxDeviceClient;
class ThreadedDisplayList;
class ThreadedStreamBuffer;

// A program made on the main thread while the worker drives the API device.
struct GpuProgramCreationRequest
{
    int32_t programType = 0;
    const CoreString* source = nullptr;
    CreateGpuProgramOutput* output = nullptr;
    GpuProgram* result = nullptr;
    Semaphore done;
};

class GfxDeviceWorker
{
public:
    static constexpr int kPriority = Thread::kPriorityHighest;
    static constexpr const char* kThreadName = "OrvexGfxDeviceWorker";

    GfxDeviceWorker(GfxDeviceClient& client, ThreadedStreamBuffer* ring);
    ~GfxDeviceWorker();
    void SetRealDevice(GfxDevice* device) { m_Real = device; }
    // The API device gives up this thread; the worker thread takes it.
    void StartThread();
    // After the quit command was answered.
    void WaitForThreadExit();
    bool IsThreadRunning() const { return m_Thread.IsRunning(); }
    const Thread& GetThread() const { return m_Thread; }

    // Reads and performs one command: true when it ends the loop reading
    // the stream (the quit command, the end of a display list, or an id no
    // command has, after which nothing can be read), false otherwise.
    bool RunCommand(ThreadedStreamBuffer& stream, bool ring);
    // Runs the commands of a read-only stream here, to its end.
    void RunCommands(ThreadedStreamBuffer& stream, uint32_t size);
    // Runs a display list's recorded commands on the API device.
    void PlayDisplayList(ThreadedDisplayList& list);

    Semaphore& GetReplySemaphore() { return m_Reply; }
    Semaphore& GetPresentSemaphore() { return m_Present; }
    Semaphore& GetFenceSemaphore() { return m_Fence; }
    uint32_t GetFenceCounter() const { return m_FenceCounter.load(std::memory_order_acquire); }
    // The API device's statistics as of the worker's last snapshot.
    GfxDeviceFrameStats GetStatsSnapshot();
    // Time the worker slept waiting for commands.
    uint64_t GetWaitNanoseconds() const { return m_WaitNanoseconds.load(); }
    uint32_t GetCommandsRun() const { return m_CommandsRun.load(); }
    // Queues a program creation; the next GfxCmdProcessCreationRequests runs it.
    void QueueCreationRequest(GpuProgramCreationRequest* request);
    // The worker sleeps (true) or wakes (false) on the empty ring.
    void NoteReaderWait(bool waiting);

private:
    static void* ThreadEntry(void* self);
    void RunLoop();
    void SnapshotStats();
    // A client handle as the API device knows it.
    GfxBuffer* RealBuffer(GfxBuffer* buffer) const;
    RenderSurfaceBase* RealSurface(RenderSurfaceBase* surface) const;
    const void* ReadData(ThreadedStreamBuffer& stream, bool ring, uint32_t size);

    GfxDeviceClient& m_Client;
    GfxDevice* m_Real = nullptr;
    ThreadedStreamBuffer* m_Ring;
    Thread m_Thread;
    Semaphore m_Reply;
    Semaphore m_Present;
    Semaphore m_Fence;
    std::atomic<uint32_t> m_FenceCounter{0};
    std::atomic<uint64_t> m_WaitNanoseconds{0};
    std::atomic<uint32_t> m_CommandsRun{0};
    uint64_t m_WaitStart = 0;
    std::mutex m_StatsLock;
    GfxDeviceFrameStats m_Stats{};
    std::mutex m_RequestLock;
    dynamic_array<GpuProgramCreationRequest*> m_Requests{kMemThread};
    dynamic_array<uint8_t> m_Scratch = dynamic_array<uint8_t>(kMemGfxThread);
    int32_t m_LastCommand = 0;
};
