/*
 * Moves fixed-size messages between threads through pools, node-based queues, and a manager that
 * owns hosts, connections and configurations. A message is acquired from one of the pools, pushed
 * on a queue, popped by a reader and handed back with ReleaseMessage. The queues draw their nodes
 * from one spare list in the manager, so that list must outlive them. Create builds everything the
 * worker shares before starting it, and Shutdown stops the worker before taking anything apart;
 * the pools go last because every drain returns messages to them.
 */
#include "engine/network/TransportManager.h"

#include <cstring>
#include <new>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/time/EngineClock.h"

namespace
{
constexpr size_t kWorkBufferBytes = 4096;
constexpr size_t kLinearAllocatorBytes = 16384;
} // namespace

// Shared by all managers: the number of worker loops running at the moment.
std::atomic<int32_t> TransportManager::s_LiveWorkers{0};

MemoryLabel GetOrvexNetMemoryLabel()
{
    static const MemoryLabel label = CreateMemoryLabel("OrvexNet");
    return label;
}

// ---- pools and allocators

TransportMessagePool::TransportMessagePool(uint8_t index, uint32_t count)
    : m_Index(index), m_Count(count), m_Free(GetOrvexNetMemoryLabel())
{
    // Room for at least one message, so that a count of 0 does not ask for an empty block and look
    // like a failed allocation.
    m_Nodes = static_cast<TransportMessage*>(
        ORVEX_MALLOC(GetOrvexNetMemoryLabel(), sizeof(TransportMessage) * (count ? count : 1)));
    if (!m_Nodes)
    {
        // With a count of 0 the destructor has nothing to destroy, and Acquire finds the free list
        // empty and returns null.
        m_Count = 0;
        return;
    }
    // Reserved for the full count, so giving messages back does not need to grow the list.
    m_Free.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        TransportMessage* node = new (&m_Nodes[i]) TransportMessage();
        // ReleaseMessage uses this index to find the way back to the right pool.
        node->pool = m_Index;
        m_Free.push_back(node);
    }
}

TransportMessagePool::~TransportMessagePool()
{
    // Destroys messages still handed out as well, so none may be in use by now.
    for (uint32_t i = 0; i < m_Count; ++i)
        m_Nodes[i].~TransportMessage();
    ORVEX_FREE(GetOrvexNetMemoryLabel(), m_Nodes);
}

TransportMessage* TransportMessagePool::Acquire()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    if (m_Free.empty())
        return nullptr;
    TransportMessage* node = m_Free.back();
    m_Free.pop_back();
    // The taker starts with the single reference; the size and data are whatever the last user
    // left until NewMessage fills them.
    node->references = 1;
    return node;
}

// Does not look at the reference count: the caller must have dropped the last one, or the same
// message could be handed out twice.
void TransportMessagePool::Release(TransportMessage* message)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Free.push_back(message);
}

uint32_t TransportMessagePool::GetFreeCount() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return uint32_t(m_Free.size());
}

TransportLinearAllocator::TransportLinearAllocator(size_t capacity) : m_Capacity(capacity)
{
    m_Block = static_cast<uint8_t*>(ORVEX_MALLOC(GetOrvexNetMemoryLabel(), capacity));
    if (!m_Block)
        m_Capacity = 0;
}

TransportLinearAllocator::~TransportLinearAllocator()
{
    ORVEX_FREE(GetOrvexNetMemoryLabel(), m_Block);
}

void* TransportLinearAllocator::Allocate(size_t size)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    // Rounds up to a multiple of 16, so 20 bytes take 32 and the next offset stays aligned. Single
    // blocks are not given back; the memory goes with the allocator.
    size = (size + 15) & ~size_t(15);
    if (m_Used + size > m_Capacity)
        return nullptr;
    void* p = m_Block + m_Used;
    m_Used += size;
    return p;
}

// ---- queues

TransportNodeList::~TransportNodeList()
{
    TransportQueueNode* node = m_Top.exchange(nullptr);
    while (node)
    {
        TransportQueueNode* next = node->next.load(std::memory_order_relaxed);
        node->~TransportQueueNode();
        ORVEX_FREE(GetOrvexNetMemoryLabel(), node);
        node = next;
    }
}

// The nodes from first to last must already be linked and belong to this thread. When another
// thread changes the top in between, the exchange fails, reloads it and the tail is linked anew.
// The release order lets the next taker see those links.
void TransportNodeList::GiveChain(TransportQueueNode* first, TransportQueueNode* last)
{
    TransportQueueNode* top = m_Top.load(std::memory_order_relaxed);
    do
        last->next.store(top, std::memory_order_relaxed);
    while (!m_Top.compare_exchange_weak(top, first, std::memory_order_release, std::memory_order_relaxed));
}

void TransportNodeList::Give(TransportQueueNode* node)
{
    if (node)
        GiveChain(node, node);
}

TransportQueueNode* TransportNodeList::Take()
{
    // Detaching the whole list avoids the ABA problem of popping one node by compare-and-swap.
    // Another thread that comes while the list is detached finds it empty and allocates a node of
    // its own.
    TransportQueueNode* all = m_Top.exchange(nullptr, std::memory_order_acquire);
    if (all)
    {
        // The whole list is this thread's now: keep the first, give the rest back.
        TransportQueueNode* rest = all->next.load(std::memory_order_relaxed);
        if (rest)
        {
            // Walks to the end so that the rest goes back in one exchange instead of one per node.
            TransportQueueNode* last = rest;
            while (TransportQueueNode* next = last->next.load(std::memory_order_relaxed))
                last = next;
            GiveChain(rest, last);
        }
        all->next.store(nullptr, std::memory_order_relaxed);
        all->message = nullptr;
        return all;
    }
    static_assert(sizeof(TransportQueueNode) == 16, "a queue node is one 16-byte block");
    void* block = ORVEX_MALLOC(GetOrvexNetMemoryLabel(), sizeof(TransportQueueNode));
    if (!block)
        return nullptr;
    ++m_Blocks;
    TransportQueueNode* node = new (block) TransportQueueNode();
    node->next.store(nullptr, std::memory_order_relaxed);
    node->message = nullptr;
    return node;
}

TransportMessageQueue::TransportMessageQueue(TransportNodeList& nodes) : m_Nodes(nodes)
{
    // A queue always holds one spent node; a failed block leaves it unusable (pushes refused).
    m_Head = nodes.Take();
    m_Usable = m_Head != nullptr;
    // Head and tail start on the same spent node, so Push always has a predecessor to link from.
    m_Tail.store(m_Head, std::memory_order_relaxed);
}

TransportMessageQueue::~TransportMessageQueue()
{
    // The owner drains it first; what is left is the spent node.
    while (Pop())
    {
    }
    // Give ignores null, which covers a queue that never got its first node.
    m_Nodes.Give(m_Head);
}

// May be called from several threads at once. On false the message still belongs to the caller.
bool TransportMessageQueue::Push(TransportMessage* message)
{
    if (!m_Usable)
        return false;
    TransportQueueNode* node = m_Nodes.Take();
    if (!node)
        return false;
    node->message = message;
    node->next.store(nullptr, std::memory_order_relaxed);
    // Counted before the node can be seen; otherwise a quick Pop could subtract first and take the
    // count below zero.
    m_Count.fetch_add(1, std::memory_order_relaxed);
    // Publish: the node joins the end, then its predecessor links to it.
    TransportQueueNode* previous = m_Tail.exchange(node, std::memory_order_acq_rel);
    // Until this store the reader sees the queue end at the predecessor, so even messages pushed
    // after this one stay hidden for a moment.
    previous->next.store(node, std::memory_order_release);
    return true;
}

// The head is advanced without a compare-and-swap, so only one thread at a time may pop from a
// queue.
TransportMessage* TransportMessageQueue::Pop()
{
    if (!m_Head)
        return nullptr;
    TransportQueueNode* next = m_Head->next.load(std::memory_order_acquire);
    if (!next)
        return nullptr;
    // The message sits in the node after the head. With spent node S and a pushed node A, Pop
    // returns A's message, makes A the new spent node and gives S back.
    TransportMessage* message = next->message;
    next->message = nullptr;
    TransportQueueNode* spent = m_Head;
    m_Head = next;
    m_Nodes.Give(spent);
    m_Count.fetch_sub(1, std::memory_order_relaxed);
    return message;
}

// ---- manager

TransportManager* TransportManager::Create(int32_t mode, uint32_t hostCount, uint32_t messagesPerPool,
                                           uint32_t connectionsPerHost, uint32_t configurationCount)
{
    void* memory = ORVEX_MALLOC_ALIGNED(GetOrvexNetMemoryLabel(), sizeof(TransportManager), 16);
    if (!memory)
        return nullptr;
    auto* m = new (memory) TransportManager();
    m->mode = mode;
    m->m_Hosts = dynamic_array<Host*>(GetOrvexNetMemoryLabel());
    for (uint32_t i = 0; i < hostCount; ++i)
    {
        // Each host's queue keeps a reference to the manager's node list.
        Host* host = NewWithLabel(Host, GetOrvexNetMemoryLabel(), m->m_Nodes);
        host->slots = dynamic_array<Connection*>(GetOrvexNetMemoryLabel());
        host->linked = dynamic_array<Connection*>(GetOrvexNetMemoryLabel());
        // The connections are made up front, but their queues only when a slot is first opened.
        for (uint32_t c = 0; c < connectionsPerHost; ++c)
            host->slots.push_back(NewWithLabel(Connection, GetOrvexNetMemoryLabel()));
        m->m_Hosts.push_back(host);
    }
    m->m_Configurations = dynamic_array<Configuration*>(GetOrvexNetMemoryLabel());
    for (uint32_t i = 0; i < configurationCount; ++i)
        m->m_Configurations.push_back(NewWithLabel(Configuration, GetOrvexNetMemoryLabel(), m->m_Nodes));
    for (int i = 0; i < kPoolCount; ++i)
        m->m_Pools[i] = NewWithLabel(TransportMessagePool, GetOrvexNetMemoryLabel(), uint8_t(i), messagesPerPool);
    for (auto& a : m->m_Allocators)
        a = NewWithLabel(TransportLinearAllocator, GetOrvexNetMemoryLabel(), kLinearAllocatorBytes);
    for (void*& b : m->m_WorkBuffers)
        b = ORVEX_MALLOC(GetOrvexNetMemoryLabel(), kWorkBufferBytes);
    // Set before the thread starts, like everything else the worker may look at. The thread keeps
    // a plain pointer to the manager, which therefore has to be joined before the manager goes.
    m->running = true;
    if (mode != kModeNoWorker)
        m->m_Worker.thread = std::thread([m] { m->WorkerLoop(); });
    return m;
}

void TransportManager::Destroy(TransportManager* manager)
{
    if (!manager)
        return;
    // The destructor calls Shutdown again; the m_ShutDown flag turns that second call into a
    // no-op.
    manager->Shutdown();
    manager->~TransportManager();
    ORVEX_FREE(GetOrvexNetMemoryLabel(), manager);
}

TransportManager::~TransportManager()
{
    // Comes before the pools are deleted because draining the queues puts messages back into them.
    Shutdown();
    running = false;
    for (TransportMessagePool*& p : m_Pools)
    {
        DeleteWithLabel(p, GetOrvexNetMemoryLabel());
        p = nullptr;
    }
    for (TransportLinearAllocator*& a : m_Allocators)
    {
        DeleteWithLabel(a, GetOrvexNetMemoryLabel());
        a = nullptr;
    }
}

void TransportManager::WorkerLoop()
{
    ++s_LiveWorkers;
    // The worker's sends and receives belong to a transport that is not in
    // this engine; it waits to be woken and leaves when told to.
    while (!m_Worker.quit.load())
        m_Worker.semaphore.WaitForSignal();
    --s_LiveWorkers;
}

void TransportManager::DrainQueue(TransportMessageQueue& queue)
{
    while (TransportMessage* message = queue.Pop())
        ReleaseMessage(message);
}

void TransportManager::DrainHost(Host& host)
{
    while (TransportMessage* message = host.received.Pop())
        ReleaseMessage(message);
}

void TransportManager::Shutdown()
{
    if (m_ShutDown)
        return;
    m_ShutDown = true;
    // 1. The worker stops before anything it shares goes.
    if (mode != kModeNoWorker && m_Worker.thread.joinable())
    {
        // A sequentially consistent store: the worker sees it before the wake.
        m_Worker.quit.store(true, std::memory_order_seq_cst);
        // Seconds from the engine clock become milliseconds, stored before the signal so that the
        // woken worker can read them.
        m_Worker.wakeTimeMs = uint64_t(ReadEngineClock() * 1000.0);
        m_Worker.semaphore.Signal();
        m_Worker.thread.join();
    }
    // 2. What the hosts received goes back to its pools.
    for (Host* host : m_Hosts)
        if (host->inUse)
            DrainHost(*host);
    // 3. The buffers, the worker's semaphore, the hosts and the host table.
    for (void*& b : m_WorkBuffers)
    {
        ORVEX_FREE(GetOrvexNetMemoryLabel(), b);
        b = nullptr;
    }
    // Only after the join, since the worker may be waiting on it until then.
    m_Worker.semaphore.Destroy();
    // The per-configuration records hand back what they still queue.
    for (Configuration*& configuration : m_Configurations)
    {
        // Drained first because a queue's destructor pops what is left without returning it to a
        // pool.
        while (TransportMessage* message = configuration->queue.Pop())
            ReleaseMessage(message);
        DeleteWithLabel(configuration, GetOrvexNetMemoryLabel());
    }
    m_Configurations.clear();
    {
        std::lock_guard<std::mutex> guard(m_HostLock);
        for (Host*& host : m_Hosts)
        {
            // Step 2 passed over hosts not in use; this drains every host, and finds nothing more
            // in those already emptied.
            DrainHost(*host);
            {
                std::lock_guard<std::mutex> hostGuard(host->lock);
                // Every connection in use leaves the host's list with its
                // queued, in-flight and channel messages back in their pools.
                for (Connection* connection : host->linked)
                {
                    for (TransportMessageQueue*& queue : connection->queues)
                    {
                        if (!queue)
                            continue;
                        // As with the configurations, the messages must be back in their pools
                        // before the queue is deleted.
                        DrainQueue(*queue);
                        DeleteWithLabel(queue, GetOrvexNetMemoryLabel());
                        queue = nullptr;
                    }
                    connection->state = 0;
                    connection->inUse.store(false, std::memory_order_relaxed);
                }
                // The linked list only borrows its connections while the slots own them, so the
                // borrowed pointers are dropped before the connections are deleted.
                host->linked.clear();
                for (Connection* connection : host->slots)
                    DeleteWithLabel(connection, GetOrvexNetMemoryLabel());
                host->slots.clear();
            }
            // The inner scope has ended by now: the host's lock is part of the host and must be
            // released before the host is deleted.
            host->inUse = false;
            DeleteWithLabel(host, GetOrvexNetMemoryLabel());
        }
        // With the table empty, the range checks in the other methods turn away any host number
        // used after shutdown.
        m_Hosts.clear();
    }
    // 4. Not running any more; the pools and allocators go with the manager.
    running = false;
}

// Returns the lowest host index not in use, or -1 when all are taken. The index is what the other
// methods expect as their host.
int32_t TransportManager::OpenHost()
{
    std::lock_guard<std::mutex> guard(m_HostLock);
    for (size_t i = 0; i < m_Hosts.size(); ++i)
        if (!m_Hosts[i]->inUse)
        {
            m_Hosts[i]->inUse = true;
            return int32_t(i);
        }
    return -1;
}

TransportMessage* TransportManager::NewMessage(int pool, const void* bytes, uint32_t size)
{
    // A size of 0 is allowed, and bytes is not read then. Null comes back for a bad pool index,
    // for an oversized message and when the pool has run dry.
    if (pool < 0 || pool >= kPoolCount || size > kTransportMessageBytes)
        return nullptr;
    TransportMessage* message = m_Pools[pool]->Acquire();
    if (!message)
        return nullptr;
    message->size = size;
    if (size)
        std::memcpy(message->data, bytes, size);
    return message;
}

int32_t TransportManager::OpenConnection(int32_t host)
{
    if (host < 0 || size_t(host) >= m_Hosts.size() || !m_Hosts[size_t(host)]->inUse)
        return -1;
    Host& h = *m_Hosts[size_t(host)];
    std::lock_guard<std::mutex> guard(h.lock);
    for (size_t i = 0; i < h.slots.size(); ++i)
    {
        Connection& c = *h.slots[i];
        // A relaxed load is enough because slots are claimed under the host's lock.
        if (c.inUse.load(std::memory_order_relaxed))
            continue;
        // Its queues draw their nodes from the manager's spare list.
        for (TransportMessageQueue*& queue : c.queues)
            if (!queue)
                queue = NewWithLabel(TransportMessageQueue, GetOrvexNetMemoryLabel(), m_Nodes);
        c.state = 1;
        h.linked.push_back(&c);
        // Last, and with release order: FindConnection takes no lock, so its acquire load is what
        // guarantees that the queues are seen complete once the slot shows as in use.
        c.inUse.store(true, std::memory_order_release);
        return int32_t(i);
    }
    return -1;
}

// Null for any index out of range or slot not open, so callers can index the queues without
// further checks. The queue number covers the fixed queues and the channels in one range.
TransportManager::Connection* TransportManager::FindConnection(int32_t host, int32_t connection, int queue)
{
    if (host < 0 || size_t(host) >= m_Hosts.size() || !m_Hosts[size_t(host)]->inUse || queue < 0 ||
        queue >= kChannel0 + kChannelCount)
        return nullptr;
    Host& h = *m_Hosts[size_t(host)];
    if (connection < 0 || size_t(connection) >= h.slots.size())
        return nullptr;
    Connection* c = h.slots[size_t(connection)];
    return c->inUse.load(std::memory_order_acquire) ? c : nullptr;
}

bool TransportManager::QueueOnConnection(int32_t host, int32_t connection, int queue, int pool, const void* bytes,
                                         uint32_t size)
{
    Connection* c = FindConnection(host, connection, queue);
    if (!c)
        return false;
    TransportMessage* message = NewMessage(pool, bytes, size);
    if (!message)
        return false;
    // A successful push passes the message's reference to the queue; on failure it is still held
    // here and has to go back to the pool.
    if (!c->queues[queue]->Push(message))
    {
        ReleaseMessage(message);
        return false;
    }
    return true;
}

// The caller owns the returned message and must pass it to ReleaseMessage. Null means either no
// such connection or an empty queue.
TransportMessage* TransportManager::TakeFromConnection(int32_t host, int32_t connection, int queue)
{
    Connection* c = FindConnection(host, connection, queue);
    return c ? c->queues[queue]->Pop() : nullptr;
}

bool TransportManager::QueueOnConfiguration(int32_t configuration, int pool, const void* bytes, uint32_t size)
{
    if (configuration < 0 || size_t(configuration) >= m_Configurations.size())
        return false;
    TransportMessage* message = NewMessage(pool, bytes, size);
    if (!message)
        return false;
    if (!m_Configurations[size_t(configuration)]->queue.Push(message))
    {
        ReleaseMessage(message);
        return false;
    }
    return true;
}

size_t TransportManager::GetConnectionCount(int32_t host)
{
    if (host < 0 || size_t(host) >= m_Hosts.size())
        return 0;
    Host& h = *m_Hosts[size_t(host)];
    std::lock_guard<std::mutex> guard(h.lock);
    return h.linked.size();
}

// Puts a message on the host's received queue, from which Receive takes it in order of arrival.
bool TransportManager::Deliver(int32_t host, int pool, const void* bytes, uint32_t size)
{
    if (host < 0 || size_t(host) >= m_Hosts.size() || !m_Hosts[size_t(host)]->inUse)
        return false;
    TransportMessage* message = NewMessage(pool, bytes, size);
    if (!message)
        return false;
    if (!m_Hosts[size_t(host)]->received.Push(message))
    {
        ReleaseMessage(message);
        return false;
    }
    return true;
}

TransportMessage* TransportManager::Receive(int32_t host)
{
    if (host < 0 || size_t(host) >= m_Hosts.size())
        return nullptr;
    return m_Hosts[size_t(host)]->received.Pop();
}

void TransportManager::ReleaseMessage(TransportMessage* message)
{
    // Only the last reference sends the message back; a null message is ignored. The pool test
    // covers the time after the destructor has cleared the pointers.
    if (message && --message->references == 0 && message->pool < kPoolCount && m_Pools[message->pool])
        m_Pools[message->pool]->Release(message);
}

size_t TransportManager::GetQueuedCount(int32_t host)
{
    if (host < 0 || size_t(host) >= m_Hosts.size())
        return 0;
    // A snapshot: it may include a message whose push is still being linked and which Receive
    // cannot return yet.
    return m_Hosts[size_t(host)]->received.GetCount();
}
