/*
 * Overrides of the device interface reduce their arguments to plain values and pass them to Note,
 * which appends one line of text to a single growing log. Calls that change device state also go
 * to the base class, so that later draws can read the matrices back from it and log them. Buffers
 * get a number on creation and are looked up by it until deletion, which keeps addresses out of
 * the log. The log, the maps and the plain fields have no lock, so a test reads them only when no
 * worker can still be calling the device.
 */
#pragma once
// A test double of an API device: it logs every call that reaches it with
// its arguments byte for byte (buffers by their creation order, surfaces by
// their size), so the same calls made directly, through the client on this
// thread and through the threaded client give the same log.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/GfxThreadableDevice.h"
#include "Runtime/GfxDevice/RenderPass.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

class RecordingDevice final : public GfxThreadableDevice
{
public:
    // Stands in for the Metal device, the one renderer that runs behind the client.
    RecordingDevice() { m_Renderer = 16; }
    // Grows for the life of the device and is never cleared here, so two runs compare equal only
    // if each starts on a new device or the test empties it.
    std::string log;
    // Written by Note alone, so it names the thread of the latest logged call; calls that log
    // nothing leave it as it was.
    std::thread::id lastThread;
    // Counts DeleteBuffer calls that arrived here, so a test can tell a deletion still queued from
    // one carried out.
    int deletedBuffers = 0;
    // The program bytes each creation was handed, in order.
    std::vector<const char*> programSources;

    // Each entry is the name, the bytes as two lower-case hex digits each, high half first, and a
    // line end. A byte of 0x1f becomes "1f", and a call without bytes gives "name()". Size 0 never
    // touches the pointer, so null is fine then.
    void Note(const char* name, const void* bytes = nullptr, size_t size = 0)
    {
        lastThread = std::this_thread::get_id();
        log += name;
        log += '(';
        static const char* kHex = "0123456789abcdef";
        for (size_t i = 0; i < size; ++i)
        {
            const uint8_t b = static_cast<const uint8_t*>(bytes)[i];
            log += kHex[b >> 4];
            log += kHex[b & 15];
        }
        log += ")\n";
    }
    // Logs the object's own memory, padding and pointers included. Two runs therefore match only
    // for types whose bytes are fully determined by their values, which is why callers pass ints,
    // ordinals and plain structs.
    template <typename T> void NoteValue(const char* name, const T& value) { Note(name, &value, sizeof(T)); }
    int Ordinal(const GfxBuffer* buffer) const
    {
        // A buffer not in the map gives -1, and so does null. Using find rather than operator[]
        // keeps a lookup from adding an entry.
        auto it = m_Ordinals.find(buffer);
        return it == m_Ordinals.end() ? -1 : it->second;
    }

    void BeginFrame() override
    {
        // The base opens the frame first, so its frame state is already set when the line is
        // logged.
        GfxDevice::BeginFrame();
        Note("BeginFrame");
    }
    void EndFrame() override
    {
        // Asked before the base call below, which can change the answer. An EndFrame outside a
        // frame leaves no line but still reaches the base.
        if (IsInsideFrame())
            Note("EndFrame");
        GfxDevice::EndFrame();
    }
    void PresentFrame(int displayIndex) override
    {
        // Both present paths raise the same counter, while their different names in the log tell
        // which one was taken.
        ++m_Counters.presents;
        NoteValue("PresentFrame", displayIndex);
    }
    void PresentFrameImpl() override
    {
        ++m_Counters.presents;
        Note("PresentFrameImpl");
    }
    void SetBlendState(const DeviceBlendState* state) override
    {
        // The base receives the state object itself; the log takes the description inside it,
        // because the object's address differs from run to run. The state must not be null, as it
        // is read here.
        GfxDevice::SetBlendState(state);
        NoteValue("SetBlendState", state->sourceState);
    }
    void SetDepthState(const DeviceDepthState* state) override
    {
        GfxDevice::SetDepthState(state);
        NoteValue("SetDepthState", state->sourceState);
    }
    void SetStencilState(const DeviceStencilState* state, int ref) override
    {
        GfxDevice::SetStencilState(state, ref);
        // Only the reference value is logged, so two stencil states set with the same reference
        // look alike in the log.
        NoteValue("SetStencilState", ref);
    }
    void SetRasterState(const DeviceRasterState* state) override
    {
        GfxDevice::SetRasterState(state);
        // Only the cull mode is logged, widened to an int; raster states that differ in anything
        // else give the same line.
        NoteValue("SetRasterState", int(state->sourceState.cullMode));
    }
    void SetViewport(const RectInt& rect) override
    {
        GfxDevice::SetViewport(rect);
        NoteValue("SetViewport", rect);
    }
    void SetScissorRect(const RectInt& rect) override
    {
        GfxDevice::SetScissorRect(rect);
        NoteValue("SetScissorRect", rect);
    }
    void DisableScissor() override { Note("DisableScissor"); }
    void Clear(uint32_t flags, const float color[4], float depth, uint32_t stencil) override
    {
        // The flags travel as a float beside the colour and depth, so that one array of six floats
        // makes the whole entry.
        const float values[6] = {float(flags), color[0], color[1], color[2], color[3], depth};
        Note("Clear", values, sizeof values);
    }
    // Non-zero: buffers are made at most this large (a back-end that gave
    // less than asked); set before the buffer is made.
    uint32_t bufferSizeCap = 0;
    // What the last creation and update were handed: the data's address and flags.
    const void* lastBufferData = nullptr;
    // Kept beside the log and not in it, so a test can check how data was handed over without
    // making the logs of different modes differ.
    uint32_t lastBufferFlags = 0;
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* data, uint32_t flags) override
    {
        lastBufferData = data;
        lastBufferFlags = flags;
        // The cap is applied to a copy, so the log still shows what was asked. With a cap of 64
        // and a request for 100 bytes, the buffer is made with 64 while the entry and the data
        // line cover 100.
        GfxBufferDesc made = desc;
        if (bufferSizeCap && made.size > bufferSizeCap)
            made.size = bufferSizeCap;
        GfxBuffer* b = GfxDevice::CreateBuffer(made, data);
        // The first buffer is 0, and the counter only goes up, so a number is not given out again
        // after a deletion even if the new buffer lands on the old address.
        m_Ordinals[b] = m_NextOrdinal++;
        NoteValue("CreateBuffer", desc);
        // The data must hold the full requested size, not the capped one. Null data gives no data
        // line, which separates an empty creation from a filled one.
        if (data)
            Note("  data", data, desc.size);
        return b;
    }
    void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override
    {
        lastBufferData = data;
        lastBufferFlags = flags;
        NoteValue("UpdateBuffer", Ordinal(buffer));
        // The length comes from the buffer and not the caller, so the data must cover the buffer's
        // whole size.
        Note("  data", data, buffer->GetSize());
    }
    void DeleteBuffer(GfxBuffer* buffer) override
    {
        // The number is looked up before the entry is erased, otherwise the line would show -1.
        // The entry goes before the base deletes the buffer, so no stale address stays in the map
        // to be matched by a later buffer.
        NoteValue("DeleteBuffer", Ordinal(buffer));
        m_Ordinals.erase(buffer);
        ++deletedBuffers;
        GfxDevice::DeleteBuffer(buffer);
    }
    void DrawBuffers(GfxBuffer* index, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration) override
    {
        // A draw without an index buffer shows -1 here.
        NoteValue("DrawBuffers.index", Ordinal(index));
        for (int i = 0; i < streamCount; ++i)
        {
            const int v[3] = {Ordinal(streams[i].buffer), int(streams[i].stride), int(streams[i].offset)};
            Note("  stream", v, sizeof v);
        }
        Note("  ranges", ranges, sizeof(DrawBuffersRange) * size_t(rangeCount));
        // The layout's contents are logged instead of the declaration's address, since a
        // declaration object belongs to one device. The declaration is read, so it must not be
        // null.
        Note("  layout", &declaration->layout, sizeof(declaration->layout));
        // The matrices are not arguments of the draw; they are read from the base's state at this
        // moment. A matrix that arrived late or not at all therefore changes the entry of the draw
        // it should have affected.
        NoteValue("  world", GetWorldMatrix());
        NoteValue("  view", GetViewMatrix());
        NoteValue("  projection", GetProjectionMatrix());
    }
    void DrawBuffersIndirect(GfxBuffer* index, const VertexStreamSource* streams, int streamCount,
                             const DrawBuffersRange& range, VertexDeclaration* declaration, ComputeBufferID arguments,
                             uint32_t offset) override
    {
        // The stream count is logged here as well as the streams, and the argument buffer appears
        // as its id, not as an ordinal.
        const int v[4] = {Ordinal(index), streamCount, int(arguments), int(offset)};
        Note("DrawBuffersIndirect", v, sizeof v);
        for (int i = 0; i < streamCount; ++i)
        {
            const int w[3] = {Ordinal(streams[i].buffer), int(streams[i].stride), int(streams[i].offset)};
            Note("  stream", w, sizeof w);
        }
        Note("  range", &range, sizeof range);
        Note("  layout", &declaration->layout, sizeof(declaration->layout));
        NoteValue("  world", GetWorldMatrix());
    }
    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, size_t dataSize, int width, int height,
                         GraphicsFormat format, int mipCount, uint32_t flags) override
    {
        // The data size is part of the entry, and the pixels follow on their own line, so a wrong
        // length and wrong contents can be told apart.
        const int v[7] = {texture.m_ID, dimension, int(dataSize), width, height, int(format), mipCount};
        Note("UploadTexture2D", v, sizeof v);
        Note("  data", data, dataSize);
    }
    void CopyTexture(TextureID source, TextureID destination) override
    {
        const int v[2] = {source.m_ID, destination.m_ID};
        Note("CopyTexture", v, sizeof v);
    }
    void SetTextureParams(TextureID texture, int dimension, const TextureSamplerDesc& params) override
    {
        NoteValue("SetTextureParams", texture.m_ID);
        NoteValue("  params", params);
    }
    void DeleteTexture(TextureID texture) override { NoteValue("DeleteTexture", texture.m_ID); }
    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override
    {
        // Absent surfaces show as -1. One colour target 64 wide with no depth at mip 0 gives 1,
        // 64, -1, 0. Only the first colour target's width is noted; further ones show in the count
        // alone.
        const int v[4] = {setup.colorCount, setup.color[0] ? setup.color[0]->width : -1,
                          setup.depth ? setup.depth->height : -1, setup.mipLevel};
        Note("SetRenderTargets", v, sizeof v);
    }
    // Passes as they reach a device with native ones: the sub-passes' lists
    // and flags, each attachment's surface size, actions and clear value,
    // and the depth attachment index.
    void BeginRenderPassImpl(const RenderPassSetup& setup) override
    {
        // Reads the pass the base keeps rather than the setup argument, so the log shows the pass
        // as the base stored it. The details come first and the BeginRenderPass line closes them.
        for (const RenderSubPass& sub : m_RenderPass.subPasses)
        {
            Note("  inputs", sub.inputAttachments.data(), sub.inputAttachments.size() * sizeof(int32_t));
            Note("  colors", sub.colorAttachments.data(), sub.colorAttachments.size() * sizeof(int32_t));
            NoteValue("  flag", sub.flag);
        }
        for (const RenderPassAttachment& a : m_RenderPass.attachments)
        {
            // An attachment without a surface gives -1 for both width and height.
            const int v[4] = {a.surface ? a.surface->width : -1, a.surface ? a.surface->height : -1, a.loadAction,
                              a.storeAction};
            Note("  attachment", v, sizeof v);
            Note("  clear", a.clearValue, sizeof a.clearValue);
            NoteValue("  position", a.targetPosition);
        }
        NoteValue("BeginRenderPass", m_RenderPass.depthAttachment);
    }
    // This and the end of the pass log the index the base holds when it calls the hook, so they
    // also show how far the pass had advanced.
    void NextSubPassImpl() override { NoteValue("NextSubPass", m_RenderPass.currentSubPass); }
    void EndRenderPassImpl() override { NoteValue("EndRenderPass", m_RenderPass.currentSubPass); }
    // Set: surface creations fail.
    bool failSurfaces = false;
    bool CreateColorSurfacePlatform(RenderSurfaceBase* s, uint32_t flags) override
    {
        const int v[3] = {s->width, s->height, int(flags)};
        Note("CreateColorSurface", v, sizeof v);
        // The attempt is logged before the result is chosen, so a failed creation leaves the same
        // line as a successful one.
        return !failSurfaces;
    }
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* s) override
    {
        const int v[2] = {s->width, s->height};
        Note("DestroyRenderSurface", v, sizeof v);
    }
    GpuProgram* CreateGpuProgram(int type, const CoreString& source, CreateGpuProgramOutput& output) override
    {
        Note("CreateGpuProgram", source.c_str(), source.size());
        // Keeps the address, not a copy. It can be compared to see whether the bytes were passed
        // along or duplicated, but must not be read once the source string is gone.
        programSources.push_back(source.c_str());
        output.channelMask = 7;
        // The caller owns the program until it hands it to DestroyGpuProgram, which deletes it.
        return new GpuProgram();
    }
    void DestroyGpuProgram(GpuProgram* program) override
    {
        Note("DestroyGpuProgram");
        delete program;
    }
    void SetShadersThreadable(GpuProgram* program, const GpuProgramParameters* params, const uint8_t* values,
                              size_t size) override
    {
        // The raw value bytes are logged whole before anything is decoded, and a call without
        // parameters stops after this line.
        Note("SetShaders", values, size);
        // As a back-end does: the stream's textures and buffers are bound.
        if (!params)
            return;
        GpuProgramParameters::StreamContents contents;
        // The callback for plain values does nothing, because their bytes are already in the log;
        // only the textures and buffers collected in contents are used.
        params->ReadValueStream(values, size, contents, false,
                                [](size_t, const GpuProgramParameters::ValueParameter&, const float*, int32_t) {});
        // Goes through this class's own overrides, so the bindings add their own lines after
        // SetShaders. Empty lists are skipped and leave no line.
        if (!contents.textures.empty())
            SetTextures(1, int(contents.textures.size()), contents.textures.data());
        if (!contents.buffers.empty())
            SetShaderBuffers(int(contents.buffers.size()), contents.buffers.data());
    }
    // The sheet as it arrives (its flat image), then applied as any device does.
    void ApplyShaderProperties(const ShaderPropertySheet& sheet) override
    {
        // The image is sized by the sheet before it writes itself, and logged before the base
        // applies the sheet, so any override the base calls adds its lines after it.
        std::vector<uint8_t> image(sheet.GetFlatSize());
        sheet.WriteFlat(image.data());
        Note("ApplyShaderProperties", image.data(), image.size());
        GfxThreadableDevice::ApplyShaderProperties(sheet);
    }
    void SetShaderBuffers(int count, const GfxBufferParam* buffers) override
    {
        Note("SetShaderBuffers", buffers, sizeof(GfxBufferParam) * size_t(count));
    }
    void SetTextures(int stage, int count, const GfxTextureParam* textures) override
    {
        NoteValue("SetTextures", stage);
        Note("  textures", textures, sizeof(GfxTextureParam) * size_t(count));
    }
    void BeforePluginEvent() override
    {
        GfxThreadableDevice::BeforePluginEvent();
        Note("BeforePluginEvent");
    }
    void AfterPluginEvent() override
    {
        GfxThreadableDevice::AfterPluginEvent();
        Note("AfterPluginEvent");
    }
    void SetComputeProgramName(ComputeProgramHandle program, const char* name) override
    {
        NoteValue("SetComputeProgramName", program);
        // The name must end in a zero byte; the terminator itself is not logged.
        Note("  name", name, std::strlen(name));
    }
    void UpdateBufferRange(GfxBuffer* buffer, uint32_t offset, uint32_t size, const void* data) override
    {
        const int v[3] = {Ordinal(buffer), int(offset), int(size)};
        // The entry is called WriteBuffer, not UpdateBufferRange, so a test searching the log must
        // look for that name.
        Note("WriteBuffer", v, sizeof v);
        Note("  data", data, size);
    }
    void DrawImmediate(int primitive, const float* vertices, uint32_t count, uint32_t channels) override
    {
        NoteValue("DrawImmediate", primitive);
        NoteValue("  channels", channels);
        // The count is in vertices, each one an ImmediateVertexData, so the float array must hold
        // that many whole records.
        Note("  vertices", vertices, count * sizeof(ImmediateVertexData));
        NoteValue("  world", GetWorldMatrix());
    }
    bool CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba) override
    {
        const int v[4] = {x, y, width, height};
        Note("CaptureScreenshot", v, sizeof v);
        // Fills a pattern that depends on the position, so a reader can check that the bytes came
        // back from here. For x 2 and y 3 the bytes start 5, 6, 7 and wrap to 0 at index 251. The
        // target needs width * height * 4 bytes.
        for (int i = 0; i < width * height * 4; ++i)
            rgba[i] = uint8_t(x + y + i);
        return true;
    }
    void FinishCommands() override { Note("FinishCommands"); }
    void ScheduleGeometryJobs(JobFunc job, const GeometryJobDesc* descs, int count) override
    {
        // The whole batch is logged before the base class receives it, with the handle cut to its
        // low 24 bits.
        NoteValue("ScheduleGeometryJobs", count);
        for (int i = 0; i < count; ++i)
        {
            // Buffers by ordinal: a proxy the device never made shows as -1.
            const int v[5] = {int(descs[i].handle & 0xFFFFFF), Ordinal(descs[i].vertexBuffer),
                              int(descs[i].vertexOffset), int(descs[i].vertexSize), Ordinal(descs[i].indexBuffer)};
            Note("  job", v, sizeof v);
        }
        GfxThreadableDevice::ScheduleGeometryJobs(job, descs, count);
    }
    void FinishGeometryJobsForFrame() override
    {
        Note("FinishGeometryJobsForFrame");
        GfxThreadableDevice::FinishGeometryJobsForFrame();
    }
    void SetWireframe(bool on) override
    {
        // The base keeps the flag; the log shows it as one byte, 00 or 01.
        GfxDevice::SetWireframe(on);
        NoteValue("SetWireframe", on);
    }
    // Asked on the client's thread even while the worker drives the device.
    std::atomic<uint64_t> identity{0};
    // Read inverted by ShouldAdvanceDynamicVBOFrame: setting it makes that method answer false.
    std::atomic<bool> graphicsJobs{false};
    uint64_t GetDeviceIdentityValue() const override { return identity.load(); }
    bool ShouldAdvanceDynamicVBOFrame() const override { return !graphicsJobs.load(); }

private:
    // Holds only live buffers made through CreateBuffer, keyed by address for lookup and never
    // dereferenced.
    std::map<const GfxBuffer*, int> m_Ordinals;
    int m_NextOrdinal = 0;
};
