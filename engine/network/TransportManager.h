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

// A queue node: one 16-byte block under "OrvexNet" (link and message).
struct TransportQueueNode
{
    std::atomic<TransportQueueNode*> next;
    TransportMessage* message;
};

// Spare queue nodes shared by the manager's queues. Any thread gives nodes
// back or takes one without a lock: a taker swaps the whole list out and gives
// the rest back, so no node is ever read from a list another thread changes.
// When the list is empty a new block is made; every block is freed with the
// list.
class TransportNodeList
{
public:
    TransportNodeList() = default;
    ~TransportNodeList();
    TransportNodeList(const TransportNodeList&) = delete;
    TransportNodeList& operator=(const TransportNodeList&) = delete;
    TransportQueueNode* Take();
    void Give(TransportQueueNode* node);
    // Blocks made so far.
    uint32_t GetBlockCount() const { return m_Blocks.load(); }

private:
    void GiveChain(TransportQueueNode* first, TransportQueueNode* last);
    std::atomic<TransportQueueNode*> m_Top{nullptr};
    std::atomic<uint32_t> m_Blocks{0};
};

// Messages in arrival order: any thread pushes, one thread pops; no lock.
class TransportMessageQueue
{
public:
    explicit TransportMessageQueue(TransportNodeList& nodes);
    ~TransportMessageQueue();
    TransportMessageQueue(const TransportMessageQueue&) = delete;
    TransportMessageQueue& operator=(const TransportMessageQueue&) = delete;
    // False when no node could be made.
    bool Push(TransportMessage* message);
    // The oldest message, or null (the consuming thread only).
    TransportMessage* Pop();
    size_t GetCount() const { return m_Count.load(); }

private:
    TransportNodeList& m_Nodes;
    bool m_Usable = false;                   // fixed at construction: producers read it, never m_Head
    TransportQueueNode* m_Head;              // the consumer's: a spent node before the oldest
    std::atomic<TransportQueueNode*> m_Tail; // the producers' end
    std::atomic<size_t> m_Count{0};
};

class TransportManager
{
public:
    static constexpr int32_t kModeNoWorker = 2;
    static constexpr int kPoolCount = 3;
    static constexpr int kChannelCount = 2;
    // Where a connection keeps a message: waiting to go, sent and not yet
    // acknowledged, or held by one of its channels.
    enum ConnectionQueue
    {
        kQueued = 0,
        kInFlight = 1,
        kChannel0 = 2,
    };

    // Allocated under "OrvexNet"; mode 2 runs without a worker thread. Each
    // host has `connectionsPerHost` connection slots; `configurationCount`
    // records hold the messages of their configurations.
    static TransportManager* Create(int32_t mode, uint32_t hostCount, uint32_t messagesPerPool,
                                    uint32_t connectionsPerHost = 2, uint32_t configurationCount = 1);
    // Tears the manager down and frees it.
    static void Destroy(TransportManager* manager);

    // A free host slot, or -1.
    int32_t OpenHost();
    // Queues a received message (as the worker does) from the pool; false
    // for an unknown host, a closed one, an empty pool or too many bytes.
    // Any thread may deliver.
    bool Deliver(int32_t host, int pool, const void* bytes, uint32_t size);
    // The oldest received message of the host, or null; the caller releases
    // it. One thread receives from a host.
    TransportMessage* Receive(int32_t host);
    // A free connection slot of an open host, linked into its list; -1 when none.
    int32_t OpenConnection(int32_t host);
    // Puts a message from `pool` on one of a connection's queues (or on a
    // configuration record's queue); false as Deliver is.
    // Any thread may queue on a connection; no lock is taken.
    bool QueueOnConnection(int32_t host, int32_t connection, int queue, int pool, const void* bytes, uint32_t size);
    // The oldest message of one of a connection's queues, or null; the caller
    // releases it. One thread takes from each queue.
    TransportMessage* TakeFromConnection(int32_t host, int32_t connection, int queue);
    bool QueueOnConfiguration(int32_t configuration, int pool, const void* bytes, uint32_t size);
    size_t GetConnectionCount(int32_t host);
    // Drops one reference; the node goes back to its pool at zero.
    void ReleaseMessage(TransportMessage* message);
    const TransportMessagePool& GetPool(int index) const { return *m_Pools[index]; }
    size_t GetQueuedCount(int32_t host);
    uint32_t GetQueueNodeBlockCount() const { return m_Nodes.GetBlockCount(); }
    // The worker's timing record: the engine time in milliseconds when it was last woken.
    uint64_t GetWorkerWakeTimeMs() const { return m_Worker.wakeTimeMs.load(); }

    // Steps of the tear-down before the pools go: the worker stopped and
    // joined, every queued message back in its pool, the buffers, hosts and
    // host table freed.
    void Shutdown();

    bool running = false;
    int32_t mode = 0;
    // Workers alive in the process (for the tests of the tear-down).
    static std::atomic<int32_t> s_LiveWorkers;

private:
    struct Connection
    {
        // Set (with a release) once its queues are made: senders on other
        // threads read it before they push.
        std::atomic<bool> inUse{false};
        int32_t state = 0; // 0: not connected
        // Queued, in flight, then the channels'; made when the connection opens.
        TransportMessageQueue* queues[2 + kChannelCount] = {};
    };
    struct Host
    {
        explicit Host(TransportNodeList& nodes) : received(nodes) {}
        bool inUse = false;
        std::mutex lock;
        TransportMessageQueue received;
        dynamic_array<Connection*> slots = dynamic_array<Connection*>(kMemDefault);
        // The connections in use, in the order they were opened.
        dynamic_array<Connection*> linked = dynamic_array<Connection*>(kMemDefault);
    };
    struct Configuration
    {
        explicit Configuration(TransportNodeList& nodes) : queue(nodes) {}
        TransportMessageQueue queue;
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
    void DrainQueue(TransportMessageQueue& queue);
    Connection* FindConnection(int32_t host, int32_t connection, int queue);
    TransportMessage* NewMessage(int pool, const void* bytes, uint32_t size);

    // Before the hosts: their queues give their nodes back to it.
    TransportNodeList m_Nodes;
    Worker m_Worker;
    dynamic_array<Host*> m_Hosts = dynamic_array<Host*>(kMemDefault);
    dynamic_array<Configuration*> m_Configurations = dynamic_array<Configuration*>(kMemDefault);
    std::mutex m_HostLock;
    TransportMessagePool* m_Pools[kPoolCount] = {};
    TransportLinearAllocator* m_Allocators[2] = {};
    void* m_WorkBuffers[2] = {};
    bool m_ShutDown = false;
};
