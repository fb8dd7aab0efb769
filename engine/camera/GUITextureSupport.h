#pragma once
// What the drawing of GUI textures shares: the shader property names it
// fills, the vertex format it draws with, the ordered set of GUI elements a
// GUI layer keeps, and a property sheet handed to the device in one go.
#include <cstddef>
#include <cstdint>
#include <new>
#include <set>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/memory/FixedSizePool.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/objects/InstanceIDMap.h"
#include "engine/shaders/materials/DynamicPropertySheet.h"

class GfxDevice;
class Object;

struct GUITexturePropertyNames
{
    FastPropertyName mainTex, mainTexST, mainTexTexelSize, mainTexHDR;
    FastPropertyName rect, borderWidths, cornerRadius, pixelScale;
};
// Made on first use and kept.
const GUITexturePropertyNames& GetGUITexturePropertyNames();

// Position, colour and first texture coordinate; the format exists once
// graphics start.
inline constexpr uint32_t kGUITextureChannelMask = 13;
const StaticVertexFormat& GetGUITextureVertexFormat();

// Set nodes come from one pool per node size, "mempoolalloc", in 32768-byte
// bubbles, each block 16-byte aligned; the pool is made on first use (from
// any thread) and listed in the pool statistics.
template <class T> struct GUIPoolAllocator
{
    typedef T value_type;
    GUIPoolAllocator() = default;
    template <class U> GUIPoolAllocator(const GUIPoolAllocator<U>&) {}

    static FixedSizePool& Pool()
    {
        static FixedSizePool pool(kMemPoolAlloc, false, "mempoolalloc", sizeof(T), 32768, 16);
        [[maybe_unused]] static const bool listed = (RegisterPoolForStatistics(&pool), true);
        return pool;
    }
    T* allocate(size_t n)
    {
        void* block = n == 1 ? Pool().Allocate(sizeof(T)) : nullptr;
        if (block == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* p, size_t) { Pool().Deallocate(p); }
    template <class U> bool operator==(const GUIPoolAllocator<U>&) const { return true; }
};

// The elements that exist (an ordered set of ids whose nodes come from the
// pool above), and the membership changes not yet applied, in the order they
// were asked for.
class GUIElementSet
{
public:
    using Elements = std::set<InstanceID, std::less<InstanceID>, GUIPoolAllocator<InstanceID>>;
    bool Insert(InstanceID id) { return m_Set.insert(id).second; }
    // False when the id is not in the set.
    bool Remove(InstanceID id);
    size_t GetCount() const { return m_Set.size(); }
    // The first (smallest) id, 0 when empty.
    InstanceID GetFirst() const { return m_Set.empty() ? 0 : *m_Set.begin(); }
    // The elements in id order: each the object of its id (loaded when
    // needed), null where it does not resolve.
    void List(dynamic_array<Object*>& out) const;
    const Elements& GetElements() const { return m_Set; }

    void QueueInsert(InstanceID element) { m_Pending.push_back({true, element}); }
    void QueueErase(InstanceID element) { m_Pending.push_back({false, element}); }
    // Applies the queued changes in order (an insert of a member or an erase
    // of a non-member changes nothing), then empties the queue.
    void ApplyPendingChanges();
    size_t GetPendingCount() const { return m_Pending.size(); }

private:
    struct Change
    {
        bool add;
        InstanceID element;
    };
    Elements m_Set;
    dynamic_array<Change> m_Pending{kMemRenderer};
};
// The pool the set's nodes come from.
FixedSizePool& GetGUIElementNodePool();

// A property sheet built on the stack and handed to the device at once.
class DevicePropertySheetApplier
{
public:
    explicit DevicePropertySheetApplier(GfxDevice& device) : m_Device(device) {}
    DynamicPropertySheet& GetSheet() { return m_Sheet; }
    // Merges the queued changes, applies the sheet and empties it, keeping its storage.
    void Apply();

private:
    GfxDevice& m_Device;
    DynamicPropertySheet m_Sheet;
};
