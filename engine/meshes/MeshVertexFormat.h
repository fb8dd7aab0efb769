#pragma once
// Vertex formats and draw bindings. Equal vertex layouts share one
// VertexFormat, interned process-wide by the MeshVertexFormatManager; a
// format caches its device declarations by requested channel set. Modules
// that draw fixed layouts register them statically and get their formats
// once graphics start. A mesh keeps its GPU buffers in a reference-counted
// MeshGPUBuffers record that render nodes hold while they draw.
#include <atomic>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/meshes/VertexData.h"

#include "engine/meshes/SubMesh.h"

class GfxBuffer;
class GfxDevice;

class VertexFormat
{
public:
    VertexFormat(int32_t id, const VertexChannelsLayout& layout);
    int32_t GetID() const { return m_ID; }
    uint32_t GetChannelMask() const { return m_ChannelMask; }
    const VertexChannelsLayout& GetLayout() const { return m_Layout; }
    // 1 + the largest stream index among the present channels (0 when none).
    uint32_t GetStreamCount() const;
    // The device declaration for the channels a shader reads, with an
    // optional second format whose streams follow this one's. Cached.
    VertexDeclaration* GetVertexDeclaration(uint32_t channelMask, const VertexFormat* second = nullptr,
                                            bool floatDefaults = false);
    // The channel records the declaration for a request is made of.
    VertexChannelsLayout BuildDeclarationLayout(uint32_t channelMask, const VertexFormat* second,
                                                bool floatDefaults = false) const;
    // Drops the cached declarations (their device is going away).
    void ForgetDeclarations() { m_Declarations.clear(); }

private:
    struct CacheEntry
    {
        uint64_t key;
        VertexDeclaration* declaration;
    };
    int32_t m_ID;
    uint32_t m_ChannelMask;
    VertexChannelsLayout m_Layout;
    dynamic_array<CacheEntry> m_Declarations = dynamic_array<CacheEntry>(kMemGeometry);
};

class MeshVertexFormatManager
{
public:
    MeshVertexFormatManager() = default;
    ~MeshVertexFormatManager();
    MeshVertexFormatManager(const MeshVertexFormatManager&) = delete;
    MeshVertexFormatManager& operator=(const MeshVertexFormatManager&) = delete;

    VertexFormat* GetVertexFormat(const VertexChannelsLayout& layout);
    size_t GetFormatCount() const { return m_Formats.size(); }
    // Declarations belong to a device: when it is destroyed, every format forgets them.
    void ForgetDeclarations();

private:
    struct Entry
    {
        VertexChannelsLayout layout;
        VertexFormat* format;
    };
    dynamic_array<Entry> m_Formats = dynamic_array<Entry>(kMemGeometry); // sorted by VertexChannelsLayoutLess
    int32_t m_NextID = 1;
};

MeshVertexFormatManager& GetMeshVertexFormatManager();

// A fixed layout a module draws with; its format exists once graphics start.
struct StaticVertexFormat
{
    uint32_t channelMask = 0;
    VertexFormat* format = nullptr;
};
void RegisterStaticVertexFormat(StaticVertexFormat& record, uint32_t channelMask);
// Lays each registered mask out in one stream with the default formats and
// stores the manager's format in its record.
void CreateRegisteredVertexFormats();

// The buffers of one draw: index buffer, up to four streams, the declaration.
struct MeshVertexStreams
{
    GfxBuffer* indexBuffer = nullptr;
    int streamCount = 0;
    VertexStreamSource streams[kMaxVertexStreams];
    VertexDeclaration* declaration = nullptr;
};

// Appends the device's constant streams for the requested channels that the
// available ones lack (normal and tangent share one, colour another), in the
// stream order the declarations number them.
void AddDefaultVertexStreams(GfxDevice& device, MeshVertexStreams& bindings, uint32_t vertexCount, uint32_t requested,
                             uint32_t available);

struct MeshGPUBuffers
{
    explicit MeshGPUBuffers(MemoryLabel label) : label(label) {}

    struct Stream
    {
        GfxBuffer* buffer = nullptr;
        uint32_t stride = 0;
    };
    MemoryLabel label;
    std::atomic<int32_t> refCount{1};
    GfxBuffer* indexBuffer = nullptr;
    Stream streams[kMaxVertexStreams];
    VertexFormat* vertexFormat = nullptr;

    void ReleaseIndexBuffer(GfxDevice* device);
    void ReleaseVertexBuffer(GfxDevice* device, int slot);
    // Index buffer and every stream; the format pointer is cleared, not freed.
    void ReleaseAll(GfxDevice* device);
    // A dynamic buffer with an equal description is rewritten; otherwise a new one is made.
    void SetIndexBuffer(GfxDevice* device, const GfxBufferDesc& desc, const void* data);
    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    // Frees the record when the last reference goes.
    static void Release(MeshGPUBuffers* buffers);
    // Drops `count` references at once; the last deletes the buffers.
    static void ReleaseRefs(MeshGPUBuffers* buffers, int32_t count);
};

// A device buffer kept alive across frames by whoever holds a reference.
struct SharedGfxBuffer
{
    std::atomic<int32_t> refCount{1};
    GfxBuffer* buffer = nullptr;

    // The caller's holder when only it holds it and its buffer has the
    // description (or, allowing larger, at least its size); otherwise the
    // caller's reference is given up and a new holder with a new buffer
    // (made without data) is answered. Null when the device gives no buffer.
    static SharedGfxBuffer* Require(SharedGfxBuffer* holder, const GfxBufferDesc& desc, bool allowLarger);
    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    // Deletes the buffer and the holder with the last reference.
    static void Release(SharedGfxBuffer* holder);
};

// Appends triangle-list copies of the strip and quad sub-meshes to `indices`
// and records where they went.
void AppendTriangleListRanges(dynamic_array<SubMesh>& subMeshes, dynamic_array<uint16_t>& indices);
