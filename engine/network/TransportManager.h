#pragma once
// The low-level transport's manager: a worker thread (unless it runs in mode
// 2), a table of hosts each with the queue of messages it received, and the
// pools the message nodes come from. Every block of the transport lives
// under the "OrvexNet" label. The tear-down stops and joins the worker
// before anything shared goes, then hands every queued message back to its
// pool.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/memory/MemoryLabel.h"
#include "engine/core/threads/Semaphore.h"

MemoryLabel GetOrvexNetMemoryLabel();

constexpr uint32_t kTransportMessageBytes = 64;

struct TransportMessage
{
    std::atomic<int32_t> references{0};
    uint8_t pool = 0;
    uint32_t size = 0;
    uint8_t data[kTransportMessageBytes];
};

// Fixed-size message nodes, handed out and back under a lock.
class TransportMessagePool
{
public:
    TransportMessagePool(uint8_t index, uint32_t count);
    ~TransportMessagePool();
    TransportMessagePool(const TransportMessagePool&) = delete;
    TransportMessagePool& operator=(const TransportMessagePool&) = delete;
    TransportMessage* Acquire();
    void Release(TransportMessage* message);
    uint32_t GetFreeCount() const;
    uint32_t GetCapacity() const { return m_Count; }

private:
    uint8_t m_Index;
    uint32_t m_Count;
    TransportMessage* m_Nodes = nullptr;
    dynamic_array<TransportMessage*> m_Free;
    mutable std::mutex m_Lock;
};

// Blocks handed out one after another and freed all at once.
class TransportLinearAllocator
{
public:
    explicit TransportLinearAllocator(size_t capacity);
    ~TransportLinearAllocator();
    TransportLinearAllocator(const TransportLinearAllocator&) = delete;
    TransportLinearAllocator& operator=(const TransportLinearAllocator&) = delete;
    void* Allocate(size_t size);

private:
    uint8_t* m_Block = nullptr;
    size_t m_Capacity;
    size_t m_Used = 0;
    std::mutex m_Lock;
};

class TransportManager
{
public:
    static constexpr int32_t kModeNoWorker = 2;
    static constexpr int kPoolCount = 3;

    // Allocated under "OrvexNet"; mode 2 runs without a worker thread.
    static TransportManager* Create(int32_t mode, uint32_t hostCount, uint32_t messagesPerPool);
    // Tears the manager down and frees it.
    static void Destroy(TransportManager* manager);

    // A free host slot, or -1.
    int32_t OpenHost();
    // Queues a received message (as the worker does) from the pool; false
    // for an unknown host, a closed one, an empty pool or too many bytes.
    bool Deliver(int32_t host, int pool, const void* bytes, uint32_t size);
    // The oldest received message of the host, or null; the caller releases it.
    TransportMessage* Receive(int32_t host);
    // Drops one reference; the node goes back to its pool at zero.
    void ReleaseMessage(TransportMessage* message);
    const TransportMessagePool& GetPool(int index) const { return *m_Pools[index]; }
    size_t GetQueuedCount(int32_t host);

    // Steps of the tear-down before the pools go: the worker stopped and
    // joined, every queued message back in its pool, the buffers, hosts and
    // host table freed.
    void Shutdown();

    bool running = false;
    int32_t mode = 0;
    // Workers alive in the process (for the tests of the tear-down).
    static std::atomic<int32_t> s_LiveWorkers;

private:
    struct Host
    {
        bool inUse = false;
        std::mutex lock;
        dynamic_array<TransportMessage*> received = dynamic_array<TransportMessage*>(kMemDefault);
    };
    struct Worker
    {
        std::atomic<bool> quit{false};
        std::atomic<uint64_t> wakeTimeMs{0};
        Semaphore semaphore;
        std::thread thread;
    };

    TransportManager() = default;
    ~TransportManager();
    void WorkerLoop();
    void DrainHost(Host& host);

    Worker m_Worker;
    dynamic_array<Host*> m_Hosts = dynamic_array<Host*>(kMemDefault);
    std::mutex m_HostLock;
    TransportMessagePool* m_Pools[kPoolCount] = {};
    TransportLinearAllocator* m_Allocators[2] = {};
    void* m_WorkBuffers[2] = {};
    bool m_ShutDown = false;
};
