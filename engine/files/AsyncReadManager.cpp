/*
 * Reads byte ranges of files into the requesters' buffers, on one worker thread or directly on the
 * calling thread. A submitted request goes into a queue; the worker takes the whole queue, reads
 * request by request and records each status, waking a requester that sleeps on it. m_FileMutex
 * covers the open files and the reads from them, m_QueueMutex the queue and the request's status
 * and waiting fields, and no method holds both at once. The free functions forward to a single
 * manager, which must exist before requests are submitted, waited for or read.
 */
#include "engine/files/AsyncReadManager.h"

#include <atomic>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/text/FormatString.h"
#include "engine/core/threads/Mutex.h"
#include "engine/core/threads/Thread.h"
#include "engine/files/FileHelpers.h"

namespace
{
// Keeps recently read files open so that repeated reads of a path skip the open. It has no lock of
// its own: callers hold m_FileMutex, and must keep it while they use the returned File, since a
// later Get may close that file to reuse its slot.
class OpenFileCache
{
public:
    static constexpr int kSlots = 10;

    File* Get(const CoreString& path)
    {
        // Stamps come from this counter, so the smallest stamp marks the slot unused for longest.
        // It is raised first, which keeps 0 for empty slots.
        ++m_Counter;
        for (int i = 0; i < kSlots; ++i)
        {
            if (!m_Slots[i].path.empty() && m_Slots[i].path == path)
            {
                m_Slots[i].stamp = m_Counter;
                return &m_Slots[i].file;
            }
        }
        // Empty slots have stamp 0 and are therefore taken before an open file is evicted.
        int victim = 0;
        for (int i = 1; i < kSlots; ++i)
            if (m_Slots[i].stamp < m_Slots[victim].stamp)
                victim = i;
        Slot& slot = m_Slots[victim];
        slot.file.Close();
        if (slot.file.Open(path.c_str(), kFileRead))
        {
            slot.stamp = m_Counter;
            slot.path = path;
            return &slot.file;
        }
        CoreString message = FormatString("Could not open file %s for read", path.c_str());
        LogReport(message.c_str(), 0, __FILE__, __LINE__, kLogModeError);
        // The old file is already closed, so the slot is marked empty; otherwise its former path
        // would still match.
        slot.stamp = 0;
        slot.path.clear();
        return nullptr;
    }

    void Close(const CoreString& path)
    {
        for (Slot& slot : m_Slots)
        {
            if (!slot.path.empty() && slot.path == path)
            {
                slot.file.Close();
                slot.path.clear();
                slot.stamp = 0;
            }
        }
    }

private:
    struct Slot
    {
        File file;
        CoreString path{kMemFile};
        uint32_t stamp = 0;
    };
    Slot m_Slots[kSlots];
    uint32_t m_Counter = 0;
};

class AsyncReadManager
{
public:
    AsyncReadManager() : m_Queue(kMemFile)
    {
        m_Queue.reserve(16);
        m_Worker.SetName("AsyncReadManager");
        // Started in the body, when the members declared after m_Worker, which the loop uses, are
        // constructed too.
        m_Worker.Run(&AsyncReadManager::ThreadEntry, this);
    }

    ~AsyncReadManager()
    {
        // The flag is set before the signal so that the woken loop finds it at its next test.
        // Joining here keeps the members alive until the worker has left them.
        m_Quit.store(true, std::memory_order_seq_cst);
        m_Worker.SignalQuit();
        m_ThreadSemaphore.Signal();
        m_Worker.WaitForExit(false);
    }

    void Submit(AsyncReadRequest* request)
    {
        {
            MutexLockGuard guard(m_QueueMutex);
            request->status = kAsyncReadInFlight;
            m_Queue.push_back(request);
        }
        m_ThreadSemaphore.Signal();
    }

    // Testing the status and setting waiting under one lock rules out a lost wake-up: either the
    // completion is already visible here, or Complete sees waiting and signals.
    void Wait(AsyncReadRequest* request)
    {
        m_QueueMutex.Lock();
        if (request->status == kAsyncReadInFlight)
        {
            request->waiting = 1;
            m_QueueMutex.Unlock();
            request->doneSignal.WaitForSignal();
            // Complete signals while holding this mutex, so once it is acquired here the worker
            // has finished with the request.
            MutexLockGuard guard(m_QueueMutex);
            request->waiting = 0;
            return;
        }
        m_QueueMutex.Unlock();
    }

    uint32_t GetStatus(AsyncReadRequest* request)
    {
        MutexLockGuard guard(m_QueueMutex);
        return request->status;
    }

    void ReadNow(AsyncReadRequest* request)
    {
        uint32_t status = ReadLocked(request);
        MutexLockGuard guard(m_QueueMutex);
        request->status = status;
    }

    // Returns true when the request is finished, whether done or failed. False leaves its status
    // untouched, so the caller can still submit it.
    bool ReadNowIfResident(AsyncReadRequest* request)
    {
        // The read manager's thread holds the file mutex through whole
        // device reads: rather than wait behind one, the caller queues.
        if (!m_FileMutex.TryLock())
            return false;
        File* file = m_Files.Get(request->path);
        // A file that does not open is a finished, failed read (reported
        // once, by the open).
        uint32_t status = kAsyncReadFailed;
        if (file != nullptr)
        {
            if (!file->ReadIfResident(request->offset, request->buffer, request->size))
            {
                m_FileMutex.Unlock();
                return false;
            }
            status = kAsyncReadDone;
        }
        m_FileMutex.Unlock();
        MutexLockGuard guard(m_QueueMutex);
        request->status = status;
        return true;
    }

    void CloseFile(const char* path)
    {
        MutexLockGuard guard(m_FileMutex);
        m_Files.Close(CoreString(path));
    }

private:
    uint32_t ReadLocked(AsyncReadRequest* request)
    {
        MutexLockGuard guard(m_FileMutex);
        File* file = m_Files.Get(request->path);
        if (file == nullptr)
            return kAsyncReadFailed;
        uint64_t read = file->Read(request->offset, request->buffer, request->size);
        // A short read fails: 1000 bytes delivered for a request of 4096 gives kAsyncReadFailed,
        // though the buffer may be partly written.
        return read == request->size ? kAsyncReadDone : kAsyncReadFailed;
    }

    void Complete(AsyncReadRequest* request, uint32_t status)
    {
        MutexLockGuard guard(m_QueueMutex);
        request->status = status;
        if (request->waiting)
            request->doneSignal.Signal();
    }

    static void* ThreadEntry(void* user)
    {
        static_cast<AsyncReadManager*>(user)->Loop();
        return nullptr;
    }

    void Loop()
    {
        dynamic_array<AsyncReadRequest*> work(kMemFile);
        work.reserve(16);
        while (!m_Quit.load(std::memory_order_acquire))
        {
            // One round may take several submissions, so a later wake-up can find the queue empty
            // and simply goes round again.
            m_ThreadSemaphore.WaitForSignal();
            {
                MutexLockGuard guard(m_QueueMutex);
                // Moved to a local list so that the queue mutex is free during the reads and
                // others can submit or query meanwhile.
                for (AsyncReadRequest* r : m_Queue)
                    work.push_back(r);
                m_Queue.clear();
            }
            for (AsyncReadRequest* r : work)
            {
                bool cancelled;
                {
                    MutexLockGuard guard(m_QueueMutex);
                    // Sampled once, just before the read; setting it later does not stop that
                    // read.
                    cancelled = r->cancelled != 0;
                }
                // A cancelled request is completed as well, without touching the file, because a
                // requester may be sleeping on it. ReadLocked returns, and so drops the file
                // mutex, before Complete takes the queue mutex.
                Complete(r, cancelled ? kAsyncReadFailed : ReadLocked(r));
            }
            work.clear();
        }
    }

    dynamic_array<AsyncReadRequest*> m_Queue;
    Mutex m_QueueMutex;
    Thread m_Worker;
    Semaphore m_ThreadSemaphore;
    OpenFileCache m_Files;
    Mutex m_FileMutex;
    std::atomic<bool> m_Quit{false};
};

AsyncReadManager* s_Manager = nullptr;
} // namespace

void CreateAsyncReadManager()
{
    if (s_Manager == nullptr)
        s_Manager = NewWithLabel(AsyncReadManager, kMemFile);
}

void DestroyAsyncReadManager()
{
    DeleteWithLabel(s_Manager, kMemFile);
    s_Manager = nullptr;
}

bool AsyncReadManagerExists()
{
    return s_Manager != nullptr;
}
void AsyncReadManagerSubmit(AsyncReadRequest* request)
{
    s_Manager->Submit(request);
}
void AsyncReadManagerWait(AsyncReadRequest* request)
{
    // Only the requester writes the status while idle, so the unlocked test
    // cannot miss a completion (the locked test decides).
    s_Manager->Wait(request);
}
void AsyncReadManagerReadNow(AsyncReadRequest* request)
{
    s_Manager->ReadNow(request);
}
bool AsyncReadManagerReadNowIfResident(AsyncReadRequest* request)
{
    return s_Manager->ReadNowIfResident(request);
}
void AsyncReadManagerCloseFile(const char* path)
{
    // Without a manager there are no cached files to close, so the call does nothing.
    if (s_Manager)
        s_Manager->CloseFile(path);
}
uint32_t AsyncReadManagerGetStatus(AsyncReadRequest* request)
{
    return s_Manager->GetStatus(request);
}
