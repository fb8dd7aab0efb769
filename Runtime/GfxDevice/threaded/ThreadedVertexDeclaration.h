#pragma once
// The vertex declarations the threaded client hands out: proxies that carry
// the channel layout at once and receive the API device's declaration when
// the worker first draws with them. One cache of proxies serves every client
// of the process; new ones become visible to lock-free lookups at the
// frame's sync point.
#include <atomic>
#include <cstdint>

#include "Runtime/GfxDevice/VertexDeclarationCache.h"

class GfxDevice;

class ThreadedVertexDeclaration final : public VertexDeclaration
{
public:
    explicit ThreadedVertexDeclaration(const VertexChannelsLayout& l) { layout = l; }
    // The API device's declaration for the layout, made on first use by the
    // device that draws (worker side only); a proxy met by another API
    // device asks that device again.
    VertexDeclaration* Resolve(GfxDevice& api);

private:
    VertexDeclaration* m_Api = nullptr;
    GfxDevice* m_ApiOwner = nullptr;
};

class ThreadedVertexDeclarationCache final : public VertexDeclarationCache
{
public:
    // The process's cache with one more reference (made on first use).
    static ThreadedVertexDeclarationCache* Acquire();
    // Drops a reference; the last one destroys the cache and its proxies.
    static void Release(ThreadedVertexDeclarationCache* cache);
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsLayout& layout) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;

    // Made and destroyed through Acquire and Release only.
    ThreadedVertexDeclarationCache() = default;
    ~ThreadedVertexDeclarationCache() override;

private:
    std::atomic<int32_t> m_RefCount{1};
};

// The declaration an API device draws with: a proxy's API declaration, or
// the declaration itself when it is already the API device's own.
VertexDeclaration* ResolveAPIDeclaration(GfxDevice& api, VertexDeclaration* declaration);
