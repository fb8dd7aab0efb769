/*
 * Stands in for API vertex declarations with proxies that keep only a layout until a device needs
 * the real one. ResolveAPIDeclaration turns a proxy into the API's declaration and passes other
 * declarations through unchanged. The proxies come from one shared, reference-counted cache, whose
 * pointer and count change under s_CacheLock; each Acquire needs a matching Release.
 */
#include "Runtime/GfxDevice/threaded/ThreadedVertexDeclaration.h"

#include <mutex>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/core/memory/MemoryManager.h"

namespace
{
// Clients come and go on the main thread, but tests make them elsewhere too.
std::mutex s_CacheLock;
ThreadedVertexDeclarationCache* s_Cache = nullptr;
} // namespace

VertexDeclaration* ThreadedVertexDeclaration::Resolve(GfxDevice& api)
{
    // The answer is kept per device: a proxy met by another device asks again.
    if (!m_Api || m_ApiOwner != &api)
    {
        m_Api = api.GetVertexDeclaration(layout);
        m_ApiOwner = &api;
    }
    return m_Api;
}

ThreadedVertexDeclarationCache* ThreadedVertexDeclarationCache::Acquire()
{
    std::lock_guard<std::mutex> hold(s_CacheLock);
    if (s_Cache)
        s_Cache->m_RefCount.fetch_add(1, std::memory_order_relaxed);
    else
        s_Cache = NewWithLabel(ThreadedVertexDeclarationCache, kMemGfxDevice);
    return s_Cache;
}

void ThreadedVertexDeclarationCache::Release(ThreadedVertexDeclarationCache* cache)
{
    if (!cache)
        return;
    std::lock_guard<std::mutex> hold(s_CacheLock);
    // Counting down under the lock keeps Acquire from handing out a cache about to be deleted. The
    // destructor also runs with the lock held, so it must not call Acquire or Release.
    if (cache->m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    if (s_Cache == cache)
        s_Cache = nullptr;
    DeleteWithLabel(cache, kMemGfxDevice);
}

ThreadedVertexDeclarationCache::~ThreadedVertexDeclarationCache()
{
    Clear();
}

VertexDeclaration* ThreadedVertexDeclarationCache::CreateVertexDeclaration(const VertexChannelsLayout& layout)
{
    return NewWithLabel(ThreadedVertexDeclaration, kMemGfxThread, layout);
}

void ThreadedVertexDeclarationCache::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    // The API declaration stays with the API device's own cache.
    DeleteWithLabel(static_cast<ThreadedVertexDeclaration*>(declaration), kMemGfxThread);
}

VertexDeclaration* ResolveAPIDeclaration(GfxDevice& api, VertexDeclaration* declaration)
{
    if (auto* proxy = dynamic_cast<ThreadedVertexDeclaration*>(declaration))
        return proxy->Resolve(api);
    return declaration;
}
