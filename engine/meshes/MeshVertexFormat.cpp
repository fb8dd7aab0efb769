/*
 * Turns vertex layouts into shared formats and device declarations, and manages the buffers that
 * draws bind. A layout goes to the manager, which returns the one format for it; the format then
 * builds a declaration for the channels a shader reads and caches it. Streams are numbered in a
 * fixed order, the mesh's own, then a second format's, then the device's constant ones, and the
 * code that binds streams must follow the same order. GPU buffer records are reference-counted and
 * need the device to delete their buffers. The last part rewrites strips and quads as triangle
 * lists.
 */
#include "engine/meshes/MeshVertexFormat.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/RuntimeInitializeAndCleanup.h"
#include "engine/meshes/SubMesh.h"

// ---- VertexFormat

VertexFormat::VertexFormat(int32_t id, const VertexChannelsLayout& layout)
    : m_ID(id), m_ChannelMask(0), m_Layout(layout)
{
    // A dimension of 0 marks an absent channel, here and throughout the layout code.
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (layout.channels[c].dimension != 0)
            m_ChannelMask |= 1u << c;
}

uint32_t VertexFormat::GetStreamCount() const
{
    uint32_t count = 0;
    for (const ChannelInfo& c : m_Layout.channels)
        if (c.dimension != 0)
            count = std::max<uint32_t>(count, c.stream + 1u);
    return count;
}

// Decides for each requested channel where its data comes from: the second format if it has the
// channel, else this one, else a lower texture-coordinate set, else a constant stream. A channel
// with none of these keeps dimension 0.
VertexChannelsLayout VertexFormat::BuildDeclarationLayout(uint32_t channelMask, const VertexFormat* second,
                                                          bool floatDefaults) const
{
    uint32_t streamCount = GetStreamCount();
    VertexChannelsLayout secondLayout;
    if (second)
    {
        // A copy is renumbered so that the second format's streams follow the first's: if this
        // format uses 2 streams, the other's stream 0 becomes 2. The shared original must stay as
        // it is.
        secondLayout = second->m_Layout;
        for (ChannelInfo& c : secondLayout.channels)
            if (c.dimension != 0)
                c.stream = static_cast<uint8_t>(c.stream + streamCount);
        streamCount += second->GetStreamCount();
    }
    int defaultSlots[3] = {-1, -1, -1};
    VertexChannelsLayout out;
    int lastTexCoord = -1;
    // The loop ends at the highest requested bit, as no channel beyond it can be asked for.
    for (int i = 0; i < kShaderChannelCount && (1u << i) <= channelMask; ++i)
    {
        const ChannelInfo* source = &m_Layout.channels[i];
        if (second && secondLayout.channels[i].dimension != 0)
            source = &secondLayout.channels[i];
        const bool requested = (channelMask & (1u << i)) != 0;
        const bool texCoord = i >= kShaderChannelTexCoord0 && i <= kShaderChannelTexCoord3;
        if (requested && source->dimension != 0)
            out.channels[i] = *source;
        else if (requested && texCoord && lastTexCoord >= 0)
            // A shader that reads a texture-coordinate set the mesh lacks
            // gets the last set below it.
            out.channels[i] = out.channels[lastTexCoord];
        else if (requested && (GfxDevice::kDefaultStreamChannels & (1u << i)))
        {
            // Fed from one of the device's constant streams, which follow the mesh's own.
            const bool normalOrTangent = i == kShaderChannelNormal || i == kShaderChannelTangent;
            // Slot 0 is the colour stream, 1 the packed normal and tangent, 2 their float form. A
            // slot takes its stream number when first met, so a one-stream mesh lacking both
            // normal and colour gets streams 1 and 2 in channel order. AddDefaultVertexStreams
            // appends in that order as well; changing one alone would bind the wrong data.
            const int slot = normalOrTangent ? (floatDefaults ? 2 : 1) : 0;
            if (defaultSlots[slot] < 0)
                defaultSlots[slot] = static_cast<int>(streamCount++);
            ChannelInfo& c = out.channels[i];
            c.stream = static_cast<uint8_t>(defaultSlots[slot]);
            const bool floats = floatDefaults && normalOrTangent;
            // Normal and tangent share a stream. The tangent lies behind the normal, at 12 after
            // three 4-byte floats or at 4 after a packed 4-byte value.
            c.offset = i == kShaderChannelNormal || i == kShaderChannelColor
                           ? 0
                           : (i == kShaderChannelTangent && floatDefaults ? 12 : 4);
            c.format = floats ? kVertexFormatFloat : kVertexFormatColor;
            c.dimension = floats && i == kShaderChannelNormal ? 3 : 4;
        }
        // Only sets that made it into the result count as a fallback. If the mesh has sets 0 and 1
        // but the request is for 0 and 2, set 2 repeats set 0, not set 1. A repeated set can in
        // turn serve the next one.
        if (texCoord && out.channels[i].dimension != 0)
            lastTexCoord = i;
    }
    return out;
}

// Expects the mesh's own streams to be in the bindings already, since the constant ones are placed
// behind them.
void AddDefaultVertexStreams(GfxDevice& device, MeshVertexStreams& bindings, uint32_t vertexCount, uint32_t requested,
                             uint32_t available)
{
    const uint32_t missing = requested & ~available & GfxDevice::kDefaultStreamChannels;
    bool added[2] = {false, false};
    for (int i = 0; i < kShaderChannelCount; ++i)
    {
        if (!(missing & (1u << i)))
            continue;
        const int kind = i == kShaderChannelNormal || i == kShaderChannelTangent ? 1 : 0;
        // One stream serves all channels of its kind, so a missing normal and a missing tangent
        // add a single entry. Once the stream array is full nothing more is added.
        if (added[kind] || bindings.streamCount >= kMaxVertexStreams)
            continue;
        added[kind] = true;
        bindings.streams[bindings.streamCount++] = VertexStreamSource{device.GetDefaultVertexStream(kind, vertexCount),
                                                                      GfxDevice::DefaultVertexStreamStride(kind), 0};
    }
}

namespace
{
// Render jobs ask for declarations from their workers.
std::mutex s_DeclarationCacheLock;
} // namespace

VertexDeclaration* VertexFormat::GetVertexDeclaration(uint32_t channelMask, const VertexFormat* second,
                                                      bool floatDefaults)
{
    std::lock_guard<std::mutex> guard(s_DeclarationCacheLock);
    // Channels that cannot be supplied are masked off before the key is made, so requests
    // differing only in those share one cache entry.
    channelMask &= m_ChannelMask | (second ? second->m_ChannelMask : 0) | GfxDevice::kDefaultStreamChannels | 0x78u;
    // The mask fills the low bits, the float choice bit 24, and the second format's ID the upper
    // 32. Mask 0x0B with float defaults and second ID 5 gives 0x50100000B. The manager numbers
    // formats from 1, so 0 there means no second format.
    uint64_t key =
        channelMask | (uint64_t(floatDefaults ? 1 : 0) << 24) | (second ? uint64_t(uint32_t(second->m_ID)) << 32 : 0);
    auto it = std::lower_bound(m_Declarations.begin(), m_Declarations.end(), key,
                               [](const CacheEntry& e, uint64_t k) { return e.key < k; });
    if (it != m_Declarations.end() && it->key == key)
        return it->declaration;
    // The real device's declarations: a render job's device hands out those too.
    GfxDevice* device = IsGfxDeviceCreated() ? &GetRealGfxDevice() : nullptr;
    // This null is not cached, so the same request succeeds once a device exists.
    if (!device)
        return nullptr;
    VertexDeclaration* declaration =
        device->GetVertexDeclaration(BuildDeclarationLayout(channelMask, second, floatDefaults));
    // The position is the one the search found, which keeps the array sorted for the next binary
    // search. It is taken as an index because insertion may move the storage.
    size_t at = static_cast<size_t>(it - m_Declarations.begin());
    m_Declarations.insert(m_Declarations.begin() + at, CacheEntry{key, declaration});
    return declaration;
}

// ---- MeshVertexFormatManager

MeshVertexFormatManager::~MeshVertexFormatManager()
{
    // The manager owns its formats, so pointers it handed out, including those in static records,
    // end with it.
    for (Entry& e : m_Formats)
        DeleteWithLabel(e.format, kMemGeometry);
}

void MeshVertexFormatManager::ForgetDeclarations()
{
    for (Entry& e : m_Formats)
        e.format->ForgetDeclarations();
}

// Equal layouts get the same pointer, so callers can compare formats by address. The sorted array
// holds pointers, so an insertion moves entries but not the formats themselves.
VertexFormat* MeshVertexFormatManager::GetVertexFormat(const VertexChannelsLayout& layout)
{
    VertexChannelsLayoutLess less;
    auto it = std::lower_bound(m_Formats.begin(), m_Formats.end(), layout,
                               [&](const Entry& e, const VertexChannelsLayout& l) { return less(e.layout, l); });
    if (it != m_Formats.end() && it->layout == layout)
        return it->format;
    VertexFormat* format = NewWithLabel(VertexFormat, kMemGeometry, m_NextID++, layout);
    size_t at = static_cast<size_t>(it - m_Formats.begin());
    m_Formats.insert(m_Formats.begin() + at, Entry{layout, format});
    return format;
}

namespace
{
MeshVertexFormatManager* s_Manager = nullptr;

void CreateManager(void*)
{
    // Both the start-up and the getter come through here, and whichever is first creates the
    // manager.
    if (!s_Manager)
        s_Manager = NewWithLabel(MeshVertexFormatManager, kMemDefault);
}

void DestroyManager(void*)
{
    if (s_Manager)
        DeleteWithLabel(s_Manager, kMemDefault);
    // Cleared so that a later request creates a new manager instead of using the deleted one.
    s_Manager = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_ManagerRegistration(&CreateManager, &DestroyManager, 0);

// Registrations happen in static initialisation, before any allocator label
// is guaranteed; a plain vector of pointers is all they need.
std::vector<StaticVertexFormat*>& StaticFormats()
{
    // Created on first use, so registrations from other files work whatever order their static
    // initialisers run in.
    static std::vector<StaticVertexFormat*> s_Formats;
    return s_Formats;
}
} // namespace

MeshVertexFormatManager& GetMeshVertexFormatManager()
{
    // Code that runs without the runtime's start-up (tools, tests) still
    // gets a manager; the clean-up destroys it either way.
    CreateManager(nullptr);
    return *s_Manager;
}

// The record is kept by address and must stay in place for later use. Its format is null until
// CreateRegisteredVertexFormats has run.
void RegisterStaticVertexFormat(StaticVertexFormat& record, uint32_t channelMask)
{
    record.channelMask = channelMask;
    record.format = nullptr;
    StaticFormats().push_back(&record);
}

// Records with the same mask end up with the same format. Calling it again is harmless: the
// manager finds the existing formats.
void CreateRegisteredVertexFormats()
{
    for (StaticVertexFormat* record : StaticFormats())
    {
        VertexChannelsLayout layout;
        BuildDefaultChannelLayout(record->channelMask, kDefaultChannelFormats, layout.channels);
        record->format = GetMeshVertexFormatManager().GetVertexFormat(layout);
    }
}

// ---- MeshGPUBuffers

void MeshGPUBuffers::ReleaseIndexBuffer(GfxDevice* device)
{
    if (indexBuffer && device)
        device->DeleteBuffer(indexBuffer);
    indexBuffer = nullptr;
}

// The whole slot is reset, so the stride goes back to 0 along with the buffer. Without a device
// the pointer is only forgotten.
void MeshGPUBuffers::ReleaseVertexBuffer(GfxDevice* device, int slot)
{
    if (streams[slot].buffer && device)
        device->DeleteBuffer(streams[slot].buffer);
    streams[slot] = Stream();
}

void MeshGPUBuffers::ReleaseAll(GfxDevice* device)
{
    ReleaseIndexBuffer(device);
    for (int s = 0; s < kMaxVertexStreams; ++s)
        ReleaseVertexBuffer(device, s);
    vertexFormat = nullptr;
}

namespace
{
// Equality in size, target, mode and stride is what allows a buffer to be reused for new contents.
bool SameDesc(const GfxBufferDesc& a, const GfxBufferDesc& b)
{
    return a.size == b.size && a.target == b.target && a.mode == b.mode && a.stride == b.stride;
}
} // namespace

void MeshGPUBuffers::SetIndexBuffer(GfxDevice* device, const GfxBufferDesc& desc, const void* data)
{
    if (!device)
        return;
    if (indexBuffer && SameDesc(indexBuffer->GetDesc(), desc) && desc.mode != kGfxBufferModeImmutable)
    {
        device->UpdateBuffer(indexBuffer, data);
        return;
    }
    ReleaseIndexBuffer(device);
    indexBuffer = device->CreateBuffer(desc, data);
}

void MeshGPUBuffers::Release(MeshGPUBuffers* buffers)
{
    ReleaseRefs(buffers, 1);
}

void MeshGPUBuffers::ReleaseRefs(MeshGPUBuffers* buffers, int32_t count)
{
    // fetch_sub returns the value before the subtraction, so the record goes only when that equals
    // the count dropped: from 3, dropping 3 frees it and dropping 2 leaves 1. Subtracting in one
    // step leaves a single caller to see the end.
    if (buffers && count > 0 && buffers->refCount.fetch_sub(count, std::memory_order_acq_rel) == count)
        DeleteWithLabel(buffers, buffers->label);
}

// ---- shared device buffers

SharedGfxBuffer* SharedGfxBuffer::Require(SharedGfxBuffer* holder, const GfxBufferDesc& desc, bool allowLarger)
{
    // A count of 1 means nobody but the caller can still be using the contents, so the buffer may
    // be overwritten. With larger ones allowed, a 4096-byte buffer serves a request for 1024, and
    // the stride is not compared.
    if (holder && holder->refCount.load(std::memory_order_acquire) == 1 && holder->buffer)
    {
        const GfxBufferDesc& have = holder->buffer->GetDesc();
        if (SameDesc(have, desc) ||
            (allowLarger && have.size >= desc.size && have.target == desc.target && have.mode == desc.mode))
            return holder;
    }
    // From here the old holder is no longer the caller's, even if null is returned, so the caller
    // must replace its pointer with the result.
    Release(holder);
    GfxDevice* device = GetGfxDevicePtr();
    GfxBuffer* buffer = device ? device->CreateBuffer(desc, nullptr) : nullptr;
    if (!buffer)
        return nullptr;
    SharedGfxBuffer* made = NewWithLabel(SharedGfxBuffer, kMemGeometry);
    made->buffer = buffer;
    return made;
}

void SharedGfxBuffer::Release(SharedGfxBuffer* holder)
{
    if (!holder || holder->refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    if (holder->buffer)
        if (GfxDevice* device = GetGfxDevicePtr())
            device->DeleteBuffer(holder->buffer);
    DeleteWithLabel(holder, kMemGeometry);
}

// ---- triangle-list copies

void AppendTriangleListRanges(dynamic_array<SubMesh>& subMeshes, dynamic_array<uint16_t>& indices)
{
    for (SubMesh& sm : subMeshes)
    {
        // Offsets in a sub-mesh are in bytes, while the array is addressed by 16-bit index: byte
        // 24 is element 12.
        size_t first = sm.firstByte / 2;
        bool inRange = first + sm.indexCount <= indices.size();
        if (sm.topology == kPrimitiveTriangleStrip && sm.indexCount >= 3 && inRange)
        {
            size_t start = indices.size();
            for (uint32_t k = 0; k + 2 < sm.indexCount; ++k)
            {
                // Copied to locals first, because appending to the same array may move its
                // storage.
                uint16_t a = indices[first + k], b = indices[first + k + 1], c = indices[first + k + 2];
                // Every second triangle of a strip runs the other way round. The strip 0 1 2 3 4
                // becomes 0 1 2, 2 1 3, 2 3 4, all facing the same way.
                if (k & 1)
                    std::swap(a, b);
                // Triangles with a repeated index, often used to join strips, have no area and are
                // left out. That is why the count below is taken from the array's growth and not
                // from the strip's length.
                if (a == b || b == c || a == c)
                    continue;
                indices.push_back(a);
                indices.push_back(b);
                indices.push_back(c);
            }
            sm.triangleListFirstByte = static_cast<uint32_t>(start * 2);
            sm.triangleListIndexCount = static_cast<uint32_t>(indices.size() - start);
        }
        else if (sm.topology == kPrimitiveQuads && sm.indexCount >= 4 && inRange)
        {
            size_t start = indices.size();
            // Indices beyond the last full quad are ignored: 10 indices make 2 quads and 12 list
            // indices. Quad 4 5 6 7 is split along its first diagonal into 4 5 6 and 4 6 7.
            uint32_t quads = sm.indexCount / 4;
            for (uint32_t q = 0; q < quads; ++q)
            {
                const size_t i = first + q * 4;
                uint16_t i0 = indices[i], i1 = indices[i + 1], i2 = indices[i + 2], i3 = indices[i + 3];
                for (uint16_t v : {i0, i1, i2, i0, i2, i3})
                    indices.push_back(v);
            }
            sm.triangleListFirstByte = static_cast<uint32_t>(start * 2);
            sm.triangleListIndexCount = quads * 6;
        }
    }
}
