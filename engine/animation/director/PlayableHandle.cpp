/*
 * Supplies the versioned nodes behind handles and recycles them. A node is popped from its kind's
 * pool, or allocated when that pool is empty or null, and then gets its target. Release
 * invalidates it first, so handles already issued stop matching, and then returns it to the pool,
 * or to the heap without one.
 */
#include "engine/animation/director/PlayableHandle.h"

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/ChangeEpoch.h"
#include "engine/core/threads/LockFreeStack.h"

ChangeEpoch g_PlayableLifetimeEpoch;

namespace
{
LockFreeStack* s_Pools[kPlayableHandleKindCount] = {};

PlayableHandleNode* NewNode(uint32_t version)
{
    void* block = AllocateWithLabel(sizeof(PlayableHandleNode), 16, kMemDirector, 0, __FILE__, __LINE__);
    PlayableHandleNode* node = static_cast<PlayableHandleNode*>(block);
    node->link = nullptr;
    node->version = version;
    node->target = nullptr;
    return node;
}

void DrainPool(LockFreeStack* pool)
{
    while (void* node = pool->Pop())
        FreeWithLabel(node, kMemDirector);
}
} // namespace

void CreatePlayableHandlePools()
{
    for (LockFreeStack*& pool : s_Pools)
        if (pool == nullptr)
            pool = LockFreeStack::Create(kMemDirector);
    for (int i = 0; i < kPreallocatedPlayableHandleNodes; ++i)
        s_Pools[kPlayableHandleKindPlayable]->Push(NewNode(kPreallocatedHandleNodeVersion));
}

void DestroyPlayableHandlePools()
{
    for (LockFreeStack*& pool : s_Pools)
    {
        if (pool == nullptr)
            continue;
        // Nodes still held by live objects are not in the pool; their later release finds a null
        // pool and frees them directly.
        DrainPool(pool);
        LockFreeStack::Destroy(pool, kMemDirector);
        pool = nullptr;
    }
}

PlayableHandleNode* AcquirePlayableHandleNode(PlayableHandleKind kind, void* target)
{
    PlayableHandleNode* node = nullptr;
    if (LockFreeStack* pool = s_Pools[kind])
        node = static_cast<PlayableHandleNode*>(pool->Pop());
    if (node == nullptr)
        node = NewNode(kFreshHandleNodeVersion);
    node->target = target;
    return node;
}

void InvalidatePlayableHandleNode(PlayableHandleNode* node)
{
    // A null target marks a node already invalidated, so invalidating early and releasing later
    // raises the version once: 11 becomes 12, not 13.
    if (node == nullptr || node->target == nullptr)
        return;
    node->target = nullptr;
    node->version += 1;
    NotePlayableLifetimeChange();
}

void ReleasePlayableHandleNode(PlayableHandleKind kind, PlayableHandleNode* node)
{
    if (node == nullptr)
        return;
    // Must precede the push: once pooled, the node can be popped and given a new target by another
    // thread.
    InvalidatePlayableHandleNode(node);
    if (LockFreeStack* pool = s_Pools[kind])
        pool->Push(node);
    else
        FreeWithLabel(node, kMemDirector);
}
