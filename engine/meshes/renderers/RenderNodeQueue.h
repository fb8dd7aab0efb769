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
    // then frees the node storage.
    void ReleaseNodes();

    size_t GetNodeCount() const { return nodes.size(); }
    RenderNode& GetNode(size_t i) { return nodes[i]; }
    const RenderNode& GetNode(size_t i) const { return nodes[i]; }

    dynamic_array<RenderNode> nodes;
    PageAllocator customDataPages;
    int32_t jobNodeCount = 0;
    int32_t projectorNodeCount = 0;
};
