#pragma once
// The device a render job draws into on a job worker: it keeps the state a
// job reads (matrices, builtin values, viewport, scissor) like any device,
// and writes every call that would reach the graphics API into a command
// list, which the main thread later plays on the real device in order. Draws
// carry the transforms and builtin values they were made under; dynamic
// geometry and instance data are copied into the recording and uploaded when
// played. State objects and vertex declarations are the real device's.
// What only the real device can do (programs, buffers) is run on the main
// thread while the job waits (RunOnRenderThread).
#include <cstdint>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/core/containers/dynamic_array.h"

class GfxDeviceRecorder final : public GfxDevice
{
public:
    // Starts from the real device's transforms, builtin values, viewport,
    // scissor and render targets.
    explicit GfxDeviceRecorder(GfxDevice& real);
    ~GfxDeviceRecorder() override;

    // Plays the recording on `target` (the real device); main thread.
    void Replay(GfxDevice& target);
    size_t GetCommandBytes() const { return m_Commands.size(); }
    bool IsRecordingDevice() const override { return true; }
    GfxDevice& GetRealDevice() const { return m_Real; }
    bool UsesPerStagePrograms() const override { return m_Real.UsesPerStagePrograms(); }

    void SetBlendState(const DeviceBlendState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetStencilRefOnly(int reference) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetInvertCulling(bool invert) override;
    void SetForcedCullMode(int mode) override;
    void SetMirroredFrontFace(bool mirrored) override;
    void SetWireframe(bool on) override;
    void SetViewport(const RectInt& rect) override;
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    void Clear(uint32_t flags, const float color[4], float depth, uint32_t stencil) override;

    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData, uint32_t flags = 0) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags = 0) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration) override;
    void DrawBuffersInstanced(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                              const DrawBuffersRange& range, VertexDeclaration* declaration,
                              uint32_t instanceChannels) override;
    GfxBuffer* UploadInstanceData(const void* data, uint32_t bytes) override;

    void SetTextures(int shaderStage, int count, const GfxTextureParam* textures) override;
    GpuProgram* CreateGpuProgram(int programType, const CoreString& source, CreateGpuProgramOutput& output) override;
    void SetShadersThreadable(GpuProgram* program, const GpuProgramParameters* params, const uint8_t* valueStream,
                              size_t valueStreamSize) override;
    bool IsShaderStageActive(int stage) const override { return stage >= 0 && stage < 6 && m_StageActive[stage]; }

    // The recording's dynamic geometry (DynamicVBO below).
    void RecordChunkDraw(const VertexChannelsLayout& layout, uint32_t instanceCount, uint32_t stride,
                         uint32_t vertexOffset, uint32_t vertexCount, uint32_t indexOffset, uint32_t indexCount,
                         int32_t topology);
    dynamic_array<uint8_t>& GetChunkBytes() { return m_ChunkBytes; }
    // A draw of a chunk of the real device's store, played as that draw.
    void RecordHandleChunkDraw(const DynamicVBOChunkHandle& handle, uint32_t shaderChannels, uint32_t chunkChannels,
                               VertexDeclaration* declaration, const DynamicVBODrawRange* ranges, int rangeCount);

protected:
    DynamicVBO* CreateDynamicVBO() override;
    // Immediate geometry goes into the recording's dynamic geometry, so a
    // job draws it in its place among the job's other draws.
    void DrawImmediate(int primitiveType, const float* vertices, uint32_t vertexCount, uint32_t channelMask) override;

private:
    template <class T> void Put(uint32_t kind, const T& body, const void* extra = nullptr, uint32_t extraBytes = 0);
    // Before a draw: the transforms and builtin values it is made under, when
    // they differ from those the recording last carried.
    void RecordDrawState();
    void RecordDepthBias();

    GfxDevice& m_Real;
    dynamic_array<uint8_t> m_Commands;
    dynamic_array<uint8_t> m_ChunkBytes;
    dynamic_array<uint8_t> m_InstanceBytes;
    dynamic_array<GfxBuffer*> m_InstancePlaceholders;
    Matrix4x4f m_RecordedWorld;
    Matrix4x4f m_RecordedView;
    Matrix4x4f m_RecordedProjection;
    // The depth bias the recording has set on the target (at the first raster
    // state or draw, then at each change).
    float m_RecordedDepthBias[2] = {0, 0};
    bool m_DepthBiasRecorded = false;
    bool m_DrawStateRecorded = false;
    // The stages a bound program covers, as the real device will have them.
    bool m_StageActive[6] = {};
};

// Runs `function` on the thread that executes the render jobs' recordings
// (the main thread), waiting for it; at once when called there or when no
// render jobs run.
void RunOnRenderThread(void (*function)(void* user), void* user);
