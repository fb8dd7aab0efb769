#pragma once
// The device's vertex declarations, one per channel layout. Meshes ask for
// one every time they set up vertex input, from render jobs as well as the
// device thread, so a hit must cost no lock: declarations published at the
// frame's sync point are read from a map nobody writes while lookups run;
// those made since wait in a second map behind the lock until the next
// publication. Each back-end derives only to make and free its own objects.
#include <cstddef>
#include <cstring>
#include <map>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Mutex.h"

// Map nodes under the vertex-data label.
template <typename T> struct VertexDataNodeAllocator
{
    using value_type = T;
    VertexDataNodeAllocator() = default;
    template <typename U> VertexDataNodeAllocator(const VertexDataNodeAllocator<U>&) noexcept {}
    T* allocate(size_t n)
    {
        return static_cast<T*>(
            AllocateWithLabel(n * sizeof(T), alignof(T) > 16 ? alignof(T) : 16, kMemVertexData, 0, __FILE__, __LINE__));
    }
    void deallocate(T* p, size_t) noexcept { FreeWithLabel(p, kMemVertexData); }
    template <typename U> bool operator==(const VertexDataNodeAllocator<U>&) const noexcept { return true; }
};

class VertexDeclarationCache
{
public:
    // Byte-wise order of two layouts, channel by channel and field by field
    // (the layout is plain bytes, without padding).
    struct LayoutLess
    {
        bool operator()(const VertexChannelsLayout& a, const VertexChannelsLayout& b) const
        {
            return std::memcmp(&a, &b, sizeof(VertexChannelsLayout)) < 0;
        }
    };
    using Map = std::map<VertexChannelsLayout, VertexDeclaration*, LayoutLess,
                         VertexDataNodeAllocator<std::pair<const VertexChannelsLayout, VertexDeclaration*>>>;

    VertexDeclarationCache() = default;
    // Frees the maps' nodes, not the declarations: the owner clears first.
    virtual ~VertexDeclarationCache() = default;
    VertexDeclarationCache(const VertexDeclarationCache&) = delete;
    VertexDeclarationCache& operator=(const VertexDeclarationCache&) = delete;

    // Any thread: a published layout without the lock, else the pending one
    // or a new declaration under it.
    virtual VertexDeclaration* GetVertexDeclaration(const VertexChannelsLayout& layout);
    virtual VertexDeclaration* CreateVertexDeclaration(const VertexChannelsLayout& layout) = 0;
    virtual void DestroyVertexDeclaration(VertexDeclaration* declaration) = 0;

    // Only while no lookup is in flight (the frame's sync point, teardown):
    // the pending declarations join the published ones.
    void Publish();
    // Publishes, then destroys every declaration through the back-end.
    void Clear();

    size_t PublishedCount() const { return m_Published.size(); }
    size_t PendingCount() const;

private:
    Map m_Published;
    Map m_Pending;
    mutable Mutex m_Lock;
};

// The front end's own declarations: the layout alone, under a device label.
class BasicVertexDeclarationCache : public VertexDeclarationCache
{
public:
    explicit BasicVertexDeclarationCache(MemoryLabel label) : m_Label(label) {}
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsLayout& layout) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;

private:
    MemoryLabel m_Label;
};
