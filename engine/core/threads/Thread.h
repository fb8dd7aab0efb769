#pragma once
// An engine thread: a name, a priority 0..5, the size of its own scratch
// allocator and the quit/running flags its entry polls. The full name stays in
// the record; the OS only gets the first 15 characters (its limit).
#include "engine/core/time/EngineClock.h" // ThreadSleep
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <pthread.h>

class Thread
{
public:
    typedef void* (*EntryFunc)(void* userData);

    enum
    {
        kPriorityLow = 0,
        kPriorityBelowNormal = 1,
        kPriorityNormal = 2,
        kPriorityHigh = 4,
        kPriorityHighest = 5,
    };
    static constexpr size_t kMaxOSNameLength = 15;
    static constexpr int64_t kAnyProcessor = -1;

    Thread();
    // Joins a thread that is still running (a record never outlives its thread).
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the thread. stackSize 0 takes the platform default; processorMask -1
    // lets it run anywhere, otherwise bit i allows processor i.
    void Run(EntryFunc entry, void* userData, uint32_t stackSize = 0, int64_t processorMask = kAnyProcessor);

    // Sets the quit flag behind a full barrier; the entry is expected to poll it.
    void SignalQuit();
    bool IsQuitSignaled() const { return m_QuitRequested.load(std::memory_order_acquire); }
    bool IsRunning() const { return m_Running.load(std::memory_order_acquire); }
    // Optionally signals quit, joins and clears the running flag. Joining oneself
    // is reported and refused.
    void WaitForExit(bool signalQuit = true);

    // The name is copied (any length); set it before Run so the OS sees it.
    void SetName(const char* name);
    const char* GetName() const { return m_Name; }

    // Stores the priority and applies it at once when the thread runs.
    void SetPriority(int priority);
    int GetPriority() const { return m_Priority.load(std::memory_order_relaxed); }
    // Creation-time quality-of-service class of a priority (kept as data: 9, 17,
    // 21, 21, 25, 33 for 0..5).
    static int QualityOfServiceClass(int priority);
    int GetQualityOfServiceClass() const { return m_QoSClass; }
    // The nice value a priority maps to on this platform.
    static int NiceValueForPriority(int priority);

    void SetScratchSize(size_t bytes) { m_ScratchSize = bytes; }
    size_t GetScratchSize() const { return m_ScratchSize; }

    void* GetUserData() const { return m_UserData; }
    // True on the thread this record runs.
    bool IsCurrentThread() const;

private:
    static void* ThreadEntry(void* self);
    void ApplyPriority();

    pthread_t m_Thread;
    bool m_Joinable;
    std::atomic<bool> m_QuitRequested;
    std::atomic<bool> m_Running;
    std::atomic<int> m_Priority;
    std::atomic<int> m_SystemThreadId; // kernel id once the thread has started, else 0
    int m_QoSClass;
    size_t m_ScratchSize;
    EntryFunc m_Entry;
    void* m_UserData;
    char* m_Name;
};

// Gives up the rest of the calling thread's time slice.
void ThreadYield();
// Number of processors the process may run on (at least 1).
int GetProcessorCount();
