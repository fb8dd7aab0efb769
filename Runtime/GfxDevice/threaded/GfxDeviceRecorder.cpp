// Sections: the command encoding, recording, the dynamic geometry of a
// recording, playing it back.
#include "Runtime/GfxDevice/threaded/GfxDeviceRecorder.h"

#include <cstring>

namespace
{
// ---------------------------------------------------------------- the command encoding

// Each command: a header, its body, then its variable part, padded to 16 bytes.
struct CommandHeader
{
    // Selects the case in Replay. A kind without a case there is stepped over by its size.
    uint32_t kind;
    // Bytes from this header to the next one, counting the header, body, variable part and all
    // padding.
    uint32_t size;
};

// The values live in memory between recording and Replay. A new kind needs a case in Replay that
// reads the same body type its Put call wrote.
enum CommandKind : uint32_t
{
    kCmdBlend,
    kCmdDepth,
    kCmdStencil,
    kCmdStencilRef,
    kCmdRaster,
    kCmdInvertCulling,
    kCmdForcedCull,
    kCmdMirrored,
    kCmdWireframe,
    kCmdViewport,
    kCmdScissor,
    kCmdDisableScissor,
    kCmdClear,
    kCmdDrawState,
    kCmdDrawBuffers,
    kCmdDrawInstanced,
    kCmdUploadInstances,
    kCmdChunk,
    kCmdTextures,
    kCmdShaders,
    kCmdDepthBias,
    kCmdHandleChunk,
};

// Shared by the commands that carry a state pointer, a small integer, both or neither. The pointer
// is stored as an address, so the state object has to stay alive until the recording has been
// played.
struct PointerBody
{
    const void* state;
    int32_t value;
};
struct DepthBiasBody
{
    float bias;
    float slopeBias;
};
struct RectBody
{
    RectInt rect;
};
struct ClearBody
{
    uint32_t flags;
    float color[4];
    float depth;
    uint32_t stencil;
};
// Bits of DrawStateBody::what.
constexpr uint32_t kDrawStateView = 1, kDrawStateProjection = 2, kDrawStateWorld = 4, kDrawStateBuiltins = 8;
// All three matrices are filled in whichever bits are set, since Replay may have to set the view
// and world again after a projection change. With kDrawStateBuiltins set, a BuiltinShaderValues
// block follows as the variable part.
struct DrawStateBody
{
    Matrix4x4f world;
    Matrix4x4f view;
    Matrix4x4f projection;
    uint32_t what;
};
// Followed by streamCount stream sources and then rangeCount ranges, with no padding between the
// two arrays.
struct DrawBuffersBody
{
    GfxBuffer* indexBuffer;
    VertexDeclaration* declaration;
    int32_t streamCount;
    int32_t rangeCount;
};
// The single range sits in the body, so the variable part holds nothing but the stream sources.
struct DrawInstancedBody
{
    GfxBuffer* indexBuffer;
    VertexDeclaration* declaration;
    int32_t streamCount;
    uint32_t instanceChannels;
    DrawBuffersRange range;
};
// The instance data itself lies in m_InstanceBytes. It is named by an offset because that array
// can move when a later upload grows it.
struct UploadBody
{
    GfxBuffer* placeholder;
    uint32_t offset;
    uint32_t bytes;
};
// Both offsets count from the start of m_ChunkBytes, and the counts are those given to
// ReleaseChunk, which may be below what was reserved.
struct ChunkBody
{
    VertexChannelsLayout layout;
    uint32_t instanceCount;
    uint32_t stride;
    uint32_t vertexOffset;
    uint32_t vertexCount;
    uint32_t indexOffset;
    uint32_t indexCount;
    int32_t topology;
};
// A draw of a chunk of the real device's store that only that store can
// draw (the threaded client's): `rangeCount` ranges follow.
struct HandleChunkBody
{
    DynamicVBOChunkHandle handle;
    VertexDeclaration* declaration;
    uint32_t shaderChannels;
    uint32_t chunkChannels;
    int32_t rangeCount;
};
struct TexturesBody
{
    int32_t stage;
    int32_t count;
};
// The value stream follows as the variable part, and size is its length before padding. The
// program and parameters are borrowed pointers that must last until playback.
struct ShadersBody
{
    GpuProgram* program;
    const GpuProgramParameters* params;
    uint32_t size;
};

// Rounds up to the next multiple of 16 and leaves exact multiples alone: 8 gives 16, 16 stays 16,
// 17 gives 32.
constexpr uint32_t Padded(uint32_t bytes)
{
    return (bytes + 15u) & ~15u;
}

// Copies the value out of the byte stream instead of casting the pointer, so neither alignment nor
// aliasing rules matter at the place it is read from.
template <class T> T Read(const uint8_t* at)
{
    T value;
    std::memcpy(static_cast<void*>(&value), at, sizeof(T));
    return value;
}

// ---------------------------------------------------------------- the dynamic geometry of a recording

// Chunks are written into the recording and copied into the real device's
// store when played.
class RecordingDynamicVBO final : public DynamicVBO
{
public:
    explicit RecordingDynamicVBO(GfxDeviceRecorder& recorder) : m_Recorder(recorder) {}

    // Reserves room at the end of the recording's chunk bytes and hands out pointers into it. The
    // pointers hold until the next GetChunk, whose resize may move the array. The members describe
    // one chunk at a time, so a chunk has to be filled, released and drawn before the next is
    // requested.
    bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, int32_t topology, void** vertices,
                  uint16_t** indices) override
    {
        dynamic_array<uint8_t>& bytes = m_Recorder.GetChunkBytes();
        // Computed in 64 bits so that the products cannot wrap: a stride of 65536 with 65536
        // vertices would come out as 0 in 32 bits and pass the limit below.
        const uint64_t vertexBytes = uint64_t(stride) * vertexCount, indexBytes = uint64_t(indexCount) * 2;
        // Vertices and indices of one chunk together may take up to 1 GiB. A larger request fails
        // before the array or any member is touched.
        if (vertexBytes + indexBytes > 0x40000000u)
            return false;
        // Both blocks start on a multiple of 16 within the array. With 100 bytes in use, 10
        // vertices of stride 12 and 6 indices, the vertices start at 112, the indices at 240 (232
        // padded), and the array ends at 252.
        m_VertexOffset = Padded(uint32_t(bytes.size()));
        m_IndexOffset = Padded(uint32_t(m_VertexOffset + vertexBytes));
        bytes.resize_uninitialized(size_t(m_IndexOffset + indexBytes));
        m_Stride = stride;
        m_Topology = topology;
        // The counts stay zero until ReleaseChunk reports them. A draw made before that records
        // nothing, because RecordChunkDraw drops empty chunks.
        m_VertexCount = m_IndexCount = 0;
        *vertices = bytes.data() + m_VertexOffset;
        // A caller that passes an index pointer gets null back for a chunk without indices, not
        // the address of an empty block.
        if (indices)
            *indices = indexCount ? reinterpret_cast<uint16_t*>(bytes.data() + m_IndexOffset) : nullptr;
        return true;
    }
    // Takes the counts really written. The reserved bytes are not trimmed; the smaller counts just
    // limit what Replay copies.
    void ReleaseChunk(uint32_t actualVertices, uint32_t actualIndices) override
    {
        m_VertexCount = actualVertices;
        m_IndexCount = actualIndices;
    }
    // The same chunk may be drawn more than once. Each draw becomes its own command with the same
    // offsets, and Replay copies the bytes into the target's store again for each.
    void DrawChunk(const VertexChannelsLayout& layout, uint32_t instanceCount) override
    {
        m_Recorder.RecordChunkDraw(layout, instanceCount, m_Stride, m_VertexOffset, m_VertexCount, m_IndexOffset,
                                   m_IndexCount, m_Topology);
    }

    // Chunks named by handles belong to the real device's store (geometry
    // jobs filled them there): their draws are recorded with its buffers,
    // or, where that store keeps no record of its own (the threaded
    // client's, whose chunks live behind it), as draws of the handle.
    using DynamicVBO::DrawChunk;
    void DrawChunk(const DynamicVBOChunkHandle& handle, uint32_t shaderChannels, uint32_t chunkChannels,
                   VertexDeclaration* declaration, const DynamicVBODrawRange* ranges, int rangeCount) override
    {
        // The base class path is taken for a negative chunk index and for a chunk that this store
        // or the real device's store has a record of. A valid index that neither knows is recorded
        // by handle and left for the target's store to resolve.
        if (handle.chunkIndex < 0 || DynamicVBO::GetChunkInfo(handle, false) ||
            m_Recorder.GetRealDevice().GetDynamicVBO().GetChunkInfo(handle, false))
        {
            DynamicVBO::DrawChunk(handle, shaderChannels, chunkChannels, declaration, ranges, rangeCount);
            return;
        }
        m_Recorder.RecordHandleChunkDraw(handle, shaderChannels, chunkChannels, declaration, ranges, rangeCount);
    }
    DynamicVBOChunkInfo* GetChunkInfo(const DynamicVBOChunkHandle& handle, bool create) override
    {
        // This store is asked first. A request to create ends here even when the result is null,
        // so the real device's store is only ever searched from this method, never asked to add a
        // record.
        if (DynamicVBOChunkInfo* own = DynamicVBO::GetChunkInfo(handle, create); own || create)
            return own;
        return m_Recorder.GetRealDevice().GetDynamicVBO().GetChunkInfo(handle, false);
    }

protected:
    void DrawChunkImpl(const DynamicVBOChunkHandle& handle, uint32_t, uint32_t, VertexDeclaration* declaration,
                       const DrawBuffersRange* records, int count, uint32_t vertexStride) override
    {
        // The recorder is passed as the device to draw on, so the draws made from the record land
        // in the recording and not on the real device. Without a record nothing is drawn.
        if (const DynamicVBOChunkInfo* info = GetChunkInfo(handle, false))
            DrawChunkFromRecord(m_Recorder, *info, declaration, records, count, vertexStride);
    }

private:
    GfxDeviceRecorder& m_Recorder;
    // These fields describe the chunk of the latest GetChunk call and are overwritten by the next
    // one. Commands already recorded hold their own copies.
    uint32_t m_Stride = 0;
    uint32_t m_VertexOffset = 0;
    uint32_t m_VertexCount = 0;
    uint32_t m_IndexOffset = 0;
    uint32_t m_IndexCount = 0;
    int32_t m_Topology = kPrimitiveTriangles;
};
} // namespace

// ---------------------------------------------------------------- recording

GfxDeviceRecorder::GfxDeviceRecorder(GfxDevice& real)
    : GfxDevice(kMemTempJobAlloc), m_Real(real), m_Commands(kMemTempJobAlloc), m_ChunkBytes(kMemTempJobAlloc),
      m_InstanceBytes(kMemTempJobAlloc), m_InstancePlaceholders(kMemTempJobAlloc)
{
    // The recorder starts from the real device's present state, so code that queries it while
    // recording sees what it would have seen on the real device.
    m_Renderer = real.GetRenderer();
    m_SharedObjectOwner = &real;
    m_DeclarationOwner = &real;
    m_InsideFrame = real.IsInsideFrame();
    m_WorldMatrix = real.GetWorldMatrix();
    m_ViewMatrix = real.GetViewMatrix();
    m_ProjectionMatrix = real.GetProjectionMatrix();
    // The matrices were written straight into their fields, so anything combined from them has to
    // be worked out again.
    m_WorldViewDirty = true;
    m_BuiltinValues = real.GetBuiltinValues();
    m_Viewport = real.GetViewportRect();
    m_Scissor = real.GetScissorRect();
    m_ScissorEnabled = real.IsScissorEnabled();
    // Fills the colour and depth targets and returns how many colour targets are active.
    m_ActiveColorCount = real.GetActiveRenderTargets(m_ActiveColor, &m_ActiveDepth);
    for (int stage = 0; stage < 6; ++stage)
        m_StageActive[stage] = real.IsShaderStageActive(stage);
    // Room for 16 KiB of commands up front. The stream grows past that when needed.
    m_Commands.reserve(16 * 1024);
}

GfxDeviceRecorder::~GfxDeviceRecorder()
{
    // The dynamic store and default streams are released here, while the
    // device parts they use still exist.
    ReleaseDeviceHeldResources();
    // The placeholders live as long as the recorder, so no two uploads share an address and Replay
    // can tell them apart by pointer. They are freed with the label they were allocated with.
    for (GfxBuffer* placeholder : m_InstancePlaceholders)
        DeleteWithLabel(placeholder, kMemTempJobAlloc);
}

// Appends one command. A depth bias body of 8 bytes goes at 16, after the padded header, and the
// command is 32 bytes long; with 20 extra bytes those start at 32 and the size is 64. Replay finds
// the variable part by the same arithmetic, so the two must change together.
template <class T> void GfxDeviceRecorder::Put(uint32_t kind, const T& body, const void* extra, uint32_t extraBytes)
{
    const uint32_t bodyAt = Padded(sizeof(CommandHeader));
    const uint32_t extraAt = Padded(bodyAt + uint32_t(sizeof(T)));
    const uint32_t size = Padded(extraAt + extraBytes);
    const size_t at = m_Commands.size();
    // Growing may move the stream, so the write pointer is taken afterwards and extra must not
    // point into m_Commands. Padding bytes are left unset.
    m_Commands.resize_uninitialized(at + size);
    uint8_t* out = m_Commands.data() + at;
    const CommandHeader header = {kind, size};
    std::memcpy(out, &header, sizeof header);
    std::memcpy(out + bodyAt, static_cast<const void*>(&body), sizeof(T));
    // Commands without a variable part may pass a null pointer here.
    if (extraBytes)
        std::memcpy(out + extraAt, extra, extraBytes);
}

// Writes the bias only when it differs from the last one recorded. If 0 was recorded, setting 1
// and then 0 again before the next draw adds no command.
void GfxDeviceRecorder::RecordDepthBias()
{
    if (m_DepthBiasRecorded && m_RecordedDepthBias[0] == m_DepthBias && m_RecordedDepthBias[1] == m_SlopeDepthBias)
        return;
    m_DepthBiasRecorded = true;
    m_RecordedDepthBias[0] = m_DepthBias;
    m_RecordedDepthBias[1] = m_SlopeDepthBias;
    Put(kCmdDepthBias, DepthBiasBody{m_DepthBias, m_SlopeDepthBias});
}

// Called ahead of each recorded draw to write what changed since the previous one. Matrices set
// several times between draws therefore cost one command. For a second object under the same
// camera, what is 4 and playback sets just the world matrix.
void GfxDeviceRecorder::RecordDrawState()
{
    RecordDepthBias();
    DrawStateBody body;
    body.what = 0;
    // The first draw records everything, since nothing is known yet about what the target will
    // hold. Later comparisons are bitwise, so 0 and -0 count as a change, which costs a redundant
    // set and nothing more.
    if (!m_DrawStateRecorded || std::memcmp(&m_RecordedView, &m_ViewMatrix, sizeof(Matrix4x4f)) != 0)
        body.what |= kDrawStateView;
    if (!m_DrawStateRecorded || std::memcmp(&m_RecordedProjection, &m_ProjectionMatrix, sizeof(Matrix4x4f)) != 0)
        body.what |= kDrawStateProjection;
    if (!m_DrawStateRecorded || std::memcmp(&m_RecordedWorld, &m_WorldMatrix, sizeof(Matrix4x4f)) != 0)
        body.what |= kDrawStateWorld;
    if (!m_DrawStateRecorded || m_BuiltinValues.changed)
        body.what |= kDrawStateBuiltins;
    if (body.what == 0)
        return;
    // Matrices whose bit is clear equal their recorded copy already, so updating all three is
    // harmless and keeps the body complete.
    body.world = m_RecordedWorld = m_WorldMatrix;
    body.view = m_RecordedView = m_ViewMatrix;
    body.projection = m_RecordedProjection = m_ProjectionMatrix;
    m_DrawStateRecorded = true;
    if (body.what & kDrawStateBuiltins)
    {
        // Cleared before the block is copied, so the copy carries a clear flag too, and the next
        // draw adds no values unless something sets the flag again.
        m_BuiltinValues.changed = false;
        Put(kCmdDrawState, body, &m_BuiltinValues, uint32_t(sizeof(BuiltinShaderValues)));
    }
    else
        Put(kCmdDrawState, body);
}

// The base call keeps the recorder's own idea of the bound state up to date, and the command
// repeats the call at playback. The other state setters follow the same pattern.
void GfxDeviceRecorder::SetBlendState(const DeviceBlendState* state)
{
    GfxDevice::SetBlendState(state);
    Put(kCmdBlend, PointerBody{state, 0});
}

void GfxDeviceRecorder::SetDepthState(const DeviceDepthState* state)
{
    GfxDevice::SetDepthState(state);
    Put(kCmdDepth, PointerBody{state, 0});
}

void GfxDeviceRecorder::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    GfxDevice::SetStencilState(state, stencilRef);
    Put(kCmdStencil, PointerBody{state, stencilRef});
}

// Updates the field directly and leaves the bound stencil state alone, so the command has no
// pointer to carry.
void GfxDeviceRecorder::SetStencilRefOnly(int reference)
{
    m_StencilRef = reference;
    Put(kCmdStencilRef, PointerBody{nullptr, reference});
}

void GfxDeviceRecorder::SetRasterState(const DeviceRasterState* state)
{
    // A device folds its depth bias into the raster state it applies: the
    // bias goes first.
    RecordDepthBias();
    GfxDevice::SetRasterState(state);
    Put(kCmdRaster, PointerBody{state, 0});
}

void GfxDeviceRecorder::SetInvertCulling(bool invert)
{
    GfxDevice::SetInvertCulling(invert);
    Put(kCmdInvertCulling, PointerBody{nullptr, invert ? 1 : 0});
}

void GfxDeviceRecorder::SetForcedCullMode(int mode)
{
    GfxDevice::SetForcedCullMode(mode);
    Put(kCmdForcedCull, PointerBody{nullptr, mode});
}

void GfxDeviceRecorder::SetMirroredFrontFace(bool mirrored)
{
    GfxDevice::SetMirroredFrontFace(mirrored);
    Put(kCmdMirrored, PointerBody{nullptr, mirrored ? 1 : 0});
}

void GfxDeviceRecorder::SetWireframe(bool on)
{
    GfxDevice::SetWireframe(on);
    Put(kCmdWireframe, PointerBody{nullptr, on ? 1 : 0});
}

void GfxDeviceRecorder::SetViewport(const RectInt& rect)
{
    GfxDevice::SetViewport(rect);
    Put(kCmdViewport, RectBody{rect});
}

void GfxDeviceRecorder::SetScissorRect(const RectInt& rect)
{
    GfxDevice::SetScissorRect(rect);
    Put(kCmdScissor, RectBody{rect});
}

void GfxDeviceRecorder::DisableScissor()
{
    GfxDevice::DisableScissor();
    Put(kCmdDisableScissor, PointerBody{nullptr, 0});
}

void GfxDeviceRecorder::Clear(uint32_t flags, const float color[4], float depth, uint32_t stencil)
{
    // A null colour is recorded as four zeros, so playback can pass a real array every time.
    ClearBody body = {flags, {0, 0, 0, 0}, depth, stencil};
    if (color)
        std::memcpy(body.color, color, sizeof body.color);
    Put(kCmdClear, body);
}

namespace
{
// Carries the arguments of one buffer call through the void pointer that RunOnRenderThread hands
// on. It lives on the caller's stack, so the call must have run before RunOnRenderThread returns.
struct BufferCall
{
    GfxDevice* real;
    const GfxBufferDesc* desc;
    const void* data;
    GfxBuffer* buffer;
    uint32_t flags;
};
} // namespace

// Buffers are created on the real device right away and not recorded. The caller gets a real
// buffer, which later draws can name and Replay passes on unchanged.
GfxBuffer* GfxDeviceRecorder::CreateBuffer(const GfxBufferDesc& desc, const void* initialData, uint32_t flags)
{
    BufferCall call = {&m_Real, &desc, initialData, nullptr, flags};
    RunOnRenderThread(
        [](void* user)
        {
            auto& c = *static_cast<BufferCall*>(user);
            c.buffer = c.real->CreateBuffer(*c.desc, c.data, c.flags);
        },
        &call);
    return call.buffer;
}

// The update is not a command: it happens ahead of playback, not between the draws recorded before
// and after it.
void GfxDeviceRecorder::UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags)
{
    BufferCall call = {&m_Real, nullptr, data, buffer, flags};
    RunOnRenderThread(
        [](void* user)
        {
            auto& c = *static_cast<BufferCall*>(user);
            c.real->UpdateBuffer(c.buffer, c.data, c.flags);
        },
        &call);
}

// Deletion is not held back until playback. Recorded draws keep bare pointers, so a buffer they
// name must not be deleted before they have been played.
void GfxDeviceRecorder::DeleteBuffer(GfxBuffer* buffer)
{
    BufferCall call = {&m_Real, nullptr, nullptr, buffer, 0};
    RunOnRenderThread(
        [](void* user)
        {
            auto& c = *static_cast<BufferCall*>(user);
            c.real->DeleteBuffer(c.buffer);
        },
        &call);
}

GpuProgram* GfxDeviceRecorder::CreateGpuProgram(int programType, const CoreString& source,
                                                CreateGpuProgramOutput& output)
{
    // Source and output are passed by address: the callback reads and fills the caller's own
    // objects, and just the program pointer comes back through this struct.
    struct Call
    {
        GfxDevice* real;
        int type;
        const CoreString* source;
        CreateGpuProgramOutput* output;
        GpuProgram* program;
    } call = {&m_Real, programType, &source, &output, nullptr};
    RunOnRenderThread(
        [](void* user)
        {
            auto& c = *static_cast<Call*>(user);
            c.program = c.real->CreateGpuProgram(c.type, *c.source, *c.output);
        },
        &call);
    return call.program;
}

void GfxDeviceRecorder::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                    const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration)
{
    // Replay copies the streams into an array of eight, so a higher count must not get into the
    // recording. No streams at all is allowed. The test stands before RecordDrawState so that a
    // rejected draw leaves no trace.
    if (!ranges || rangeCount <= 0 || streamCount < 0 || streamCount > 8)
        return;
    RecordDrawState();
    const uint32_t streamBytes = uint32_t(streamCount) * sizeof(VertexStreamSource);
    const uint32_t rangeBytes = uint32_t(rangeCount) * sizeof(DrawBuffersRange);
    dynamic_array<uint8_t> extra(kMemTempJobAlloc);
    extra.resize_uninitialized(streamBytes + rangeBytes);
    // The streams pointer may be null when the count is zero.
    if (streamBytes)
        std::memcpy(extra.data(), streams, streamBytes);
    std::memcpy(extra.data() + streamBytes, ranges, rangeBytes);
    Put(kCmdDrawBuffers, DrawBuffersBody{indexBuffer, declaration, streamCount, rangeCount}, extra.data(),
        uint32_t(extra.size()));
}

void GfxDeviceRecorder::DrawBuffersInstanced(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                             const DrawBuffersRange& range, VertexDeclaration* declaration,
                                             uint32_t instanceChannels)
{
    if (streamCount < 0 || streamCount > 8)
        return;
    // The state goes first because Replay runs commands strictly in order and the draw has to find
    // its matrices and bias already set.
    RecordDrawState();
    Put(kCmdDrawInstanced, DrawInstancedBody{indexBuffer, declaration, streamCount, instanceChannels, range}, streams,
        uint32_t(streamCount) * uint32_t(sizeof(VertexStreamSource)));
}

GfxBuffer* GfxDeviceRecorder::UploadInstanceData(const void* data, uint32_t bytes)
{
    if (!data || bytes == 0)
        return nullptr;
    // A stand-in buffer the recorded draws name; playing the upload maps it
    // to the real device's instance buffer.
    GfxBufferDesc desc;
    desc.size = bytes;
    GfxBuffer* placeholder = NewWithLabel(GfxBuffer, kMemTempJobAlloc, desc);
    // The order matters: the placeholder at index i belongs to the i-th upload command, and Replay
    // pairs them by counting.
    m_InstancePlaceholders.push_back(placeholder);
    const uint32_t offset = uint32_t(m_InstanceBytes.size());
    m_InstanceBytes.resize_uninitialized(size_t(offset) + bytes);
    // The data is copied, so the caller may reuse its memory at once. Uploads are packed without
    // padding: after a first one of 100 bytes the second starts at offset 100.
    std::memcpy(m_InstanceBytes.data() + offset, data, bytes);
    Put(kCmdUploadInstances, UploadBody{placeholder, offset, bytes});
    return placeholder;
}

void GfxDeviceRecorder::SetTextures(int shaderStage, int count, const GfxTextureParam* textures)
{
    if (count <= 0 || !textures)
        return;
    // The parameter array is copied into the command, but whatever its entries refer to is not.
    Put(kCmdTextures, TexturesBody{shaderStage, count}, textures, uint32_t(count) * sizeof(GfxTextureParam));
}

void GfxDeviceRecorder::SetShadersThreadable(GpuProgram* program, const GpuProgramParameters* params,
                                             const uint8_t* valueStream, size_t valueStreamSize)
{
    Put(kCmdShaders, ShadersBody{program, params, uint32_t(valueStreamSize)}, valueStream, uint32_t(valueStreamSize));
    // A fragment program joins the bound vertex program; any other binding starts anew.
    const int stage = program ? program->GetStage() : -1;
    // Binding stage 1 and then 2 leaves both active, and another 2 keeps them. Binding 1 again
    // clears 2. A null program has stage -1, so it clears every stage and sets none.
    if (stage != 2 || !m_StageActive[1])
        for (bool& active : m_StageActive)
            active = false;
    // A program of stage 6 covers both stages 1 and 2, so a later stage 2 binding joins it.
    if (stage == 6)
        m_StageActive[1] = m_StageActive[2] = true;
    else if (stage >= 0 && stage < 6)
        m_StageActive[stage] = true;
}

void GfxDeviceRecorder::RecordChunkDraw(const VertexChannelsLayout& layout, uint32_t instanceCount, uint32_t stride,
                                        uint32_t vertexOffset, uint32_t vertexCount, uint32_t indexOffset,
                                        uint32_t indexCount, int32_t topology)
{
    // An empty chunk records neither a draw nor the state for it.
    if (vertexCount == 0)
        return;
    RecordDrawState();
    Put(kCmdChunk,
        ChunkBody{layout, instanceCount, stride, vertexOffset, vertexCount, indexOffset, indexCount, topology});
}

void GfxDeviceRecorder::RecordHandleChunkDraw(const DynamicVBOChunkHandle& handle, uint32_t shaderChannels,
                                              uint32_t chunkChannels, VertexDeclaration* declaration,
                                              const DynamicVBODrawRange* ranges, int rangeCount)
{
    // No ranges stands for the whole chunk, so a null array or negative count becomes 0. Replay
    // turns that back into a null pointer with count 0.
    if (!ranges || rangeCount < 0)
        rangeCount = 0;
    RecordDrawState();
    Put(kCmdHandleChunk, HandleChunkBody{handle, declaration, shaderChannels, chunkChannels, rangeCount}, ranges,
        uint32_t(rangeCount) * uint32_t(sizeof(DynamicVBODrawRange)));
}

DynamicVBO* GfxDeviceRecorder::CreateDynamicVBO()
{
    // The store gets this recorder by reference and writes its chunks and draws back into it, so
    // it must not outlive the recorder.
    return NewWithLabel(RecordingDynamicVBO, m_Label, *this);
}

// There is no command kind for immediate geometry; the vertices are passed on as a chunk.
void GfxDeviceRecorder::DrawImmediate(int primitiveType, const float* vertices, uint32_t vertexCount,
                                      uint32_t channelMask)
{
    DrawImmediateAsChunk(primitiveType, vertices, vertexCount, channelMask);
}

// ---------------------------------------------------------------- playing it back

void GfxDeviceRecorder::Replay(GfxDevice& target)
{
    // Runs parallel to m_InstancePlaceholders and holds the target's buffer for each upload played
    // so far. It is local to this call, and playback only reads the recording.
    dynamic_array<GfxBuffer*> uploaded(kMemTempJobAlloc);
    uploaded.resize_initialized(m_InstancePlaceholders.size(), nullptr);
    size_t uploads = 0;
    // Swaps a placeholder for the buffer its upload produced. Real buffers and null match no
    // placeholder and come back as they are.
    auto realBuffer = [&](GfxBuffer* buffer) -> GfxBuffer*
    {
        for (size_t i = 0; i < uploads; ++i)
            if (m_InstancePlaceholders[i] == buffer)
                return uploaded[i];
        return buffer;
    };
    // Points straight into the command stream, so nothing may be recorded on this recorder while
    // the loop runs: growth could move the bytes.
    const uint8_t* at = m_Commands.data();
    const uint8_t* end = at + m_Commands.size();
    const uint32_t bodyAt = Padded(sizeof(CommandHeader));
    while (at < end)
    {
        const CommandHeader header = Read<CommandHeader>(at);
        const uint8_t* body = at + bodyAt;
        switch (header.kind)
        {
        case kCmdBlend:
            target.SetBlendState(static_cast<const DeviceBlendState*>(Read<PointerBody>(body).state));
            break;
        case kCmdDepth:
            target.SetDepthState(static_cast<const DeviceDepthState*>(Read<PointerBody>(body).state));
            break;
        case kCmdStencil:
        {
            const PointerBody b = Read<PointerBody>(body);
            target.SetStencilState(static_cast<const DeviceStencilState*>(b.state), b.value);
            break;
        }
        case kCmdStencilRef:
            target.SetStencilRefOnly(Read<PointerBody>(body).value);
            break;
        case kCmdRaster:
            target.SetRasterState(static_cast<const DeviceRasterState*>(Read<PointerBody>(body).state));
            break;
        case kCmdInvertCulling:
            target.SetInvertCulling(Read<PointerBody>(body).value != 0);
            break;
        case kCmdForcedCull:
            target.SetForcedCullMode(Read<PointerBody>(body).value);
            break;
        case kCmdDepthBias:
        {
            const DepthBiasBody b = Read<DepthBiasBody>(body);
            target.SetDepthBias(b.bias, b.slopeBias);
            break;
        }
        case kCmdMirrored:
            target.SetMirroredFrontFace(Read<PointerBody>(body).value != 0);
            break;
        case kCmdWireframe:
            target.SetWireframe(Read<PointerBody>(body).value != 0);
            break;
        case kCmdViewport:
            target.SetViewport(Read<RectBody>(body).rect);
            break;
        case kCmdScissor:
            target.SetScissorRect(Read<RectBody>(body).rect);
            break;
        case kCmdDisableScissor:
            target.DisableScissor();
            break;
        case kCmdClear:
        {
            const ClearBody b = Read<ClearBody>(body);
            target.Clear(b.flags, b.color, b.depth, b.stencil);
            break;
        }
        case kCmdDrawState:
        {
            const DrawStateBody b = Read<DrawStateBody>(body);
            // The projection, then the view (which makes the view-projection
            // and starts from the identity world), then the world.
            const uint32_t camera = kDrawStateView | kDrawStateProjection;
            if (b.what & kDrawStateProjection)
                target.SetProjectionMatrix(b.projection);
            // A new projection alone also sets the view and the world again. With what equal to 2
            // all three calls are made; with 4 just the last.
            if (b.what & camera)
                target.SetViewMatrix(b.view);
            if (b.what & (camera | kDrawStateWorld))
                target.SetWorldMatrix(b.world);
            if (b.what & kDrawStateBuiltins)
            {
                BuiltinShaderValues* values = NewWithLabel(BuiltinShaderValues, kMemTempJobAlloc);
                std::memcpy(static_cast<void*>(values), at + Padded(bodyAt + uint32_t(sizeof(DrawStateBody))),
                            sizeof(BuiltinShaderValues));
                // The values are deleted right after this call, so the target has to take what it
                // needs before returning.
                target.SetBuiltinValues(*values);
                DeleteWithLabel(values, kMemTempJobAlloc);
            }
            break;
        }
        case kCmdDrawBuffers:
        {
            const DrawBuffersBody b = Read<DrawBuffersBody>(body);
            const uint8_t* extra = at + Padded(bodyAt + uint32_t(sizeof(DrawBuffersBody)));
            VertexStreamSource streams[8];
            std::memcpy(static_cast<void*>(streams), extra, size_t(b.streamCount) * sizeof(VertexStreamSource));
            dynamic_array<DrawBuffersRange> ranges(kMemTempJobAlloc);
            ranges.resize_uninitialized(size_t(b.rangeCount));
            // The ranges start directly behind the last stream source, which is why the offset is
            // not padded here.
            std::memcpy(static_cast<void*>(ranges.data()), extra + size_t(b.streamCount) * sizeof(VertexStreamSource),
                        size_t(b.rangeCount) * sizeof(DrawBuffersRange));
            // Stream sources may name placeholders, which the target does not know, so they are
            // replaced in the local copy and the recording stays as it was.
            for (int s = 0; s < b.streamCount; ++s)
                streams[s].buffer = realBuffer(streams[s].buffer);
            target.DrawBuffers(realBuffer(b.indexBuffer), streams, b.streamCount, ranges.data(), b.rangeCount,
                               b.declaration);
            break;
        }
        case kCmdDrawInstanced:
        {
            const DrawInstancedBody b = Read<DrawInstancedBody>(body);
            VertexStreamSource streams[8];
            std::memcpy(static_cast<void*>(streams), at + Padded(bodyAt + uint32_t(sizeof(DrawInstancedBody))),
                        size_t(b.streamCount) * sizeof(VertexStreamSource));
            for (int s = 0; s < b.streamCount; ++s)
                streams[s].buffer = realBuffer(streams[s].buffer);
            target.DrawBuffersInstanced(realBuffer(b.indexBuffer), streams, b.streamCount, b.range, b.declaration,
                                        b.instanceChannels);
            break;
        }
        case kCmdUploadInstances:
        {
            const UploadBody b = Read<UploadBody>(body);
            // Counts in step with UploadInstanceData. An upload is recorded before its placeholder
            // is returned, so draws that name it come later in the stream and find the entry
            // filled.
            if (uploads < uploaded.size())
                uploaded[uploads++] = target.UploadInstanceData(m_InstanceBytes.data() + b.offset, b.bytes);
            break;
        }
        case kCmdChunk:
        {
            const ChunkBody b = Read<ChunkBody>(body);
            DynamicVBO& vbo = target.GetDynamicVBO();
            void* vertices = nullptr;
            uint16_t* indices = nullptr;
            // When the target's store cannot supply the chunk, this draw is dropped. The break
            // leaves the switch, so playback goes on with the next command.
            if (!vbo.GetChunk(b.stride, b.vertexCount, b.indexCount, b.topology, &vertices, &indices))
                break;
            // The bytes go in between GetChunk and ReleaseChunk, while the target's pointers are
            // valid. The size_t cast does the product in the wider type where size_t has 64 bits.
            std::memcpy(vertices, m_ChunkBytes.data() + b.vertexOffset, size_t(b.stride) * b.vertexCount);
            if (b.indexCount && indices)
                std::memcpy(indices, m_ChunkBytes.data() + b.indexOffset, size_t(b.indexCount) * 2);
            // The chunk was requested at its final size, so the same counts are released.
            vbo.ReleaseChunk(b.vertexCount, b.indexCount);
            vbo.DrawChunk(b.layout, b.instanceCount);
            break;
        }
        case kCmdHandleChunk:
        {
            const HandleChunkBody b = Read<HandleChunkBody>(body);
            dynamic_array<DynamicVBODrawRange> ranges(kMemTempJobAlloc);
            ranges.resize_uninitialized(size_t(b.rangeCount));
            if (b.rangeCount)
                std::memcpy(static_cast<void*>(ranges.data()), at + Padded(bodyAt + uint32_t(sizeof(HandleChunkBody))),
                            size_t(b.rangeCount) * sizeof(DynamicVBODrawRange));
            target.GetDynamicVBO().DrawChunk(b.handle, b.shaderChannels, b.chunkChannels, b.declaration,
                                             b.rangeCount ? ranges.data() : nullptr, b.rangeCount);
            break;
        }
        case kCmdTextures:
        {
            const TexturesBody b = Read<TexturesBody>(body);
            dynamic_array<GfxTextureParam> textures(kMemTempJobAlloc);
            textures.resize_uninitialized(size_t(b.count));
            std::memcpy(static_cast<void*>(textures.data()), at + Padded(bodyAt + uint32_t(sizeof(TexturesBody))),
                        size_t(b.count) * sizeof(GfxTextureParam));
            target.SetTextures(b.stage, b.count, textures.data());
            break;
        }
        case kCmdShaders:
        {
            const ShadersBody b = Read<ShadersBody>(body);
            // The value stream is passed in place, without a copy, and starts on a multiple of 16
            // within the command stream. The pointer is good for as long as the recording is
            // neither extended nor destroyed.
            target.SetShadersPrepared(b.program, b.params, at + Padded(bodyAt + uint32_t(sizeof(ShadersBody))), b.size);
            break;
        }
        default:
            break;
        }
        // The size includes padding, so the next header is again on a multiple of 16. This also
        // runs for unknown kinds and for draws that were dropped.
        at += header.size;
    }
}
