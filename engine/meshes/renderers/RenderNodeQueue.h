#pragma once
// The flat list of everything one camera draws, with the pages that hold the
// builders' variable-sized per-node data. Each preparation job owns one page
// cursor, so concurrent builders meet only at the page counter.
#include <cstddef>
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/memory/PageAllocator.h"
#include "engine/meshes/renderers/RenderNode.h"

// A bump cursor over one custom-data page of a queue.
struct RenderNodePages
{
    static constexpr size_t kPageSize = 32768;
    explicit RenderNodePages(PageAllocator& allocator) : allocator(&allocator) {}
    // Starts over on a fresh page of `size` bytes (false when refused).
    bool Reset(size_t size);

    void* page = nullptr;
    uint32_t used = 0;
    uint32_t pageSize = 0;
    PageAllocator* allocator;
};

// Queues take their node storage from one spare store and give it back when
// they release their nodes: a camera renders a queue of about the same size
// every frame, and the store it left needs no new allocation and is still in
// the caches. Only storage under the store's label (the renderer's) is kept;
// a queue that finds the store taken (queues alive at once) makes its own.
// Frees the kept storage (module shut-down).
void ReleaseSpareRenderNodeStorage();

struct RenderNodeQueue
{
    explicit RenderNodeQueue(MemoryLabel label);
    ~RenderNodeQueue();
    RenderNodeQueue(const RenderNodeQueue&) = delete;
    RenderNodeQueue& operator=(const RenderNodeQueue&) = delete;

    // A block that stays valid until the queue is destroyed; null when the
    // page allocator is exhausted.
    static void* AllocateCustomData(RenderNodePages& pages, size_t size);
    // Runs every node's clean-up, drops its sheet and material references,
    // then gives the node storage up (to the spare store below, or freed).
    void ReleaseNodes();

    // Adds a callback node (kind 1) that the render loops run when they reach
    // `renderQueue` in their sorted lists. Callback nodes follow the renderer
    // nodes, sorted by render queue, later additions after earlier ones of the
    // same queue. Returns its index, or -1 when renderer nodes were appended
    // after the callback range (the range must stay last).
    int32_t AddCallbackNode(int32_t renderQueue, RenderNodeRenderCallback render, RenderNodeCleanupCallback cleanup,
                            void* customData);
    // The callback range [first, end).
    uint32_t GetCallbackNodeFirst() const { return callbackNodeCount ? callbackNodeFirst : uint32_t(nodes.size()); }
    uint32_t GetCallbackNodeEnd() const { return GetCallbackNodeFirst() + callbackNodeCount; }
    // The nodes before the callback range: what the draw lists are built from.
    size_t GetRendererNodeCount() const { return GetCallbackNodeFirst(); }
    int32_t GetCallbackNodeQueue(uint32_t index) const { return int32_t(nodes[index].layer); }

    size_t GetNodeCount() const { return nodes.size(); }
    RenderNode& GetNode(size_t i) { return nodes[i]; }
    const RenderNode& GetNode(size_t i) const { return nodes[i]; }

    dynamic_array<RenderNode> nodes;
    PageAllocator customDataPages;
    int32_t jobNodeCount = 0;
    // The callback nodes: first index and count (projectors make them).
    uint32_t callbackNodeFirst = 0;
    uint32_t callbackNodeCount = 0;
    // What whoever built the nodes derived from them beside them (a camera's
    // draw lists, made by its preparation jobs), freed with the nodes.
    void* derivedData = nullptr;
    void (*destroyDerivedData)(void* data) = nullptr;
};
