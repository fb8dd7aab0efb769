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
#include "engine/core/strings/CoreString.h"
#include "engine/core/threads/LockFreeQueue.h"
#include "engine/core/threads/Semaphore.h"
#include "engine/core/threads/Thread.h"

class GfxDeviceClient;
class ThreadedDisplayList;
class ThreadedStreamBuffer;

// A program made on the main thread while the worker drives the API device.
// The client allocates it under "TempJobAlloc" with its own copy of the
// program's bytes, so nothing of the caller's is read on the worker; the
// worker stores the program through `result` and signals `done`.
struct GpuProgramCreationRequest
{
    int32_t programType = 0;
    CoreString bytes{kMemTempJobAlloc};
    CreateGpuProgramOutput* output = nullptr;
    GpuProgram** result = nullptr;
    Semaphore* done = nullptr;
};

class GfxDeviceWorker
{
public:
    static constexpr int kPriority = Thread::kPriorityHighest;
    static constexpr const char* kThreadName = "OrvexGfxDeviceWorker";
    static constexpr size_t kScratchSize = 0x40000;

    GfxDeviceWorker(GfxDeviceClient& client, ThreadedStreamBuffer* ring);
    virtual ~GfxDeviceWorker();
    // Reports a command id no command has; the loop over that stream ends.
    virtual void OnUnhandledCommand(int32_t id, ThreadedStreamBuffer& stream);
    // The worker thread runs on any processor at the highest priority.
    virtual int64_t GetThreadProcessorMask() const { return Thread::kAnyProcessor; }
    virtual int GetThreadPriority() const { return kPriority; }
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
    void SetFenceCounterForTests(uint32_t passed) { m_FenceCounter.store(passed, std::memory_order_release); }
    // Copies the API device's statistics as of the worker's last snapshot
    // into `destination`, under the statistics lock.
    void CopyStats(GfxDeviceFrameStats& destination);
    // Time the worker slept waiting for commands.
    uint64_t GetWaitNanoseconds() const { return m_WaitNanoseconds.load(); }
    uint32_t GetCommandsRun() const { return m_CommandsRun.load(); }
    // Appends a program creation to the request queue (any thread) in a
    // node of its own; the next GfxCmdProcessCreationRequests drains it.
    void QueueCreationRequest(GpuProgramCreationRequest* request);
    // Creates the program of every queued request on the API device, stores
    // it through the request, signals the request and frees its node.
    void ProcessCreationRequests();
    // The worker sleeps (true) or wakes (false) on the empty ring.
    void NoteReaderWait(bool waiting);

private:
    static void* ThreadEntry(void* self);
    void RunLoop();
    void SnapshotStats();
    // A client handle as the API device knows it.
    GfxBuffer* RealBuffer(GfxBuffer* buffer) const;
    RenderSurfaceBase* RealSurface(RenderSurfaceBase* surface) const;

public:
    // One data block of the current command: read piecewise into the
    // temporary data when it is more than half the ring, else in place after
    // the consumed space is handed back (so the writer can refill while the
    // worker waits for the block).
    // With `pointerOnly` the stream holds the address of the caller's bytes.
    const void* ReadStreamData(ThreadedStreamBuffer& stream, bool ring, uint32_t size, bool pointerOnly = false);
    // Hands the consumed space back to the writer, waking it when it waits,
    // and frees the temporary data.
    void ReleaseStreamData(ThreadedStreamBuffer& stream);
    // The temporary data's storage (0 after ReleaseStreamData).
    size_t GetTemporaryDataCapacity() const { return m_Scratch.capacity(); }

private:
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
    // Slept since the last statistics-timer start (this thread only).
    uint64_t m_TimerWaitNanoseconds = 0;
    std::mutex m_StatsLock;
    GfxDeviceFrameStats m_Stats{};
    LockFreeQueue* m_CreationRequests;
    dynamic_array<uint8_t> m_Scratch = dynamic_array<uint8_t>(kMemDynamicArray);
    int32_t m_LastCommand = 0;
};
