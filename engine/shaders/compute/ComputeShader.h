#pragma once
// Compute shaders: per graphics platform a variant of kernels and the
// constant buffers their parameters live in; per kernel the bindings of
// textures and buffers of the variant in use. Callers set values, textures
// and buffers by property-name id and dispatch thread groups on the device.
// Compute shaders have no stored form: they are built from GLSL kernel
// sources (AddKernel), and a kernel's resources come from the device's
// reflection of its linked program when the variant is first used.
#include <cstdint>

#include "Runtime/GfxDevice/ComputeTypes.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/strings/CoreString.h"

// Renderer ids of the variants (23: the current device's).
constexpr int32_t kComputeRendererGLES2 = 8;
constexpr int32_t kComputeRendererGLES3 = 11;
constexpr int32_t kComputeRendererMetal = 16;
constexpr int32_t kComputeRendererGL = 17;
constexpr int32_t kComputeRendererCurrent = 23;

struct ComputeParamDesc
{
    int32_t nameId;
    int32_t type;
    int32_t offset;    // byte offset in its constant buffer
    int32_t arraySize; // 0 or less: not an array
    int32_t rowCount;
    int32_t columnCount;
};

struct ComputeConstantBufferDesc
{
    int32_t nameId;
    int32_t byteSize;
    dynamic_array<ComputeParamDesc> params = dynamic_array<ComputeParamDesc>(kMemShader);
};

// One binding record of a kernel: the property id of the bound name and
// where the device binds it (constant buffers: the index of the buffer
// among the variant's, `bindPoint` its binding slot).
struct ComputeBindingDesc
{
    int32_t nameId;
    int32_t bindPoint;
    int32_t bufferIndex;
    ComputeKernelResources::Counter counter;
};

struct ComputeKernelDesc
{
    int32_t nameId;
    dynamic_array<ComputeBindingDesc> constantBuffers = dynamic_array<ComputeBindingDesc>(kMemShader);
    dynamic_array<ComputeBindingDesc> textures = dynamic_array<ComputeBindingDesc>(kMemShader);
    dynamic_array<ComputeBindingDesc> samplers = dynamic_array<ComputeBindingDesc>(kMemShader);
    dynamic_array<ComputeBindingDesc> inBuffers = dynamic_array<ComputeBindingDesc>(kMemShader);
    dynamic_array<ComputeBindingDesc> outputs = dynamic_array<ComputeBindingDesc>(kMemShader);
    CoreString code{kMemShader};
    int32_t threadGroupSize[3] = {0, 0, 0};
};

struct ComputeShaderVariant
{
    int32_t renderer = 0;
    int32_t level = 0;
    dynamic_array<ComputeKernelDesc> kernels = dynamic_array<ComputeKernelDesc>(kMemShader);
    dynamic_array<ComputeConstantBufferDesc> constantBuffers = dynamic_array<ComputeConstantBufferDesc>(kMemShader);
    bool resourcesResolved = false;
};

// Output flag word: bit 31 set for a texture, clear for a buffer.
constexpr uint32_t kComputeOutputTexture = 0x80000000u;
constexpr int kComputeMaxConstantBuffers = 16;

struct ComputeKernelBindings
{
    ComputeProgramHandle program = nullptr;
    int32_t constantBufferSlots[kComputeMaxConstantBuffers];
    TextureID textures[ComputeResourceBindings::kMax] = {};
    int32_t textureMips[ComputeResourceBindings::kMax] = {};
    ComputeBufferID inBuffers[ComputeResourceBindings::kMax] = {};
    ComputeBufferID outputBuffers[ComputeResourceBindings::kMax] = {};
    TextureID outputTextures[ComputeResourceBindings::kMax] = {};
    int32_t outputMips[ComputeResourceBindings::kMax] = {};
    uint32_t outputFlags[ComputeResourceBindings::kMax] = {};
    dynamic_array<ComputeUniform> uniforms = dynamic_array<ComputeUniform>(kMemShader);
};

class ComputeShader
{
public:
    // `instanceId`: the object reports name (0: none).
    explicit ComputeShader(int32_t instanceId = 0);
    ~ComputeShader();
    ComputeShader(const ComputeShader&) = delete;
    ComputeShader& operator=(const ComputeShader&) = delete;

    // Adds a kernel (GLSL compute source) to the variant of (renderer,
    // level), made when new; kernels keep the order they were added in.
    void AddKernel(int32_t renderer, int32_t level, const char* kernelName, const CoreString& source);

    // The variant for a renderer and level (23: the current device's, with
    // the nearest lower level of its family accepted); an empty variant is
    // added when none fits.
    ComputeShaderVariant& GetPlatformVariant(int32_t renderer, int32_t level);
    size_t GetVariantCount() const { return m_Variants.size(); }

    // The kernel with that name in the current device's variant, or -1.
    int FindKernel(const char* name);
    int GetKernelCount();
    // Threads per group of a kernel as the linked program declares them (0s when unknown).
    void GetKernelThreadGroupSizes(int kernel, uint32_t sizes[3]);

    bool SetValueParam(int32_t nameId, uint32_t byteCount, const void* data);
    bool SetTextureParam(int kernel, int32_t nameId, TextureID texture, int mip);
    bool SetBufferParam(int kernel, int32_t nameId, ComputeBufferID buffer);
    bool Dispatch(int kernel, uint32_t x, uint32_t y, uint32_t z);
    bool DispatchIndirect(int kernel, ComputeBufferID arguments, uint32_t offset);

    // Which constant buffers changed since they were last sent (bit i: buffer i).
    uint32_t GetDirtyMask() const { return m_DirtyMask; }
    const uint8_t* GetConstantData() const { return m_Data.data(); }
    int32_t GetConstantBufferOffset(int i) const { return i >= 0 && i < kComputeMaxConstantBuffers ? m_Offsets[i] : 0; }

private:
    // Builds the kernels' programs and bindings of the current device's variant (once).
    ComputeShaderVariant& CurrentVariant();
    void ReleaseBindings();
    bool PrepareDispatch(int kernel);

    int32_t m_InstanceId;
    dynamic_array<ComputeShaderVariant*> m_Variants = dynamic_array<ComputeShaderVariant*>(kMemShader);
    ComputeShaderVariant* m_InUse = nullptr;
    dynamic_array<ComputeKernelBindings> m_Kernels = dynamic_array<ComputeKernelBindings>(kMemShader);
    dynamic_array<uint8_t> m_Data = dynamic_array<uint8_t>(kMemShader);
    int32_t m_DataSize = 0;
    uint32_t m_DirtyMask = 0;
    int32_t m_Offsets[kComputeMaxConstantBuffers] = {};
    uint32_t m_Sizes[kComputeMaxConstantBuffers] = {};
    ComputeConstantBufferID m_Buffers[kComputeMaxConstantBuffers] = {};
};

// A GPU buffer for compute work, with a hidden counter when its type flags
// have bit 1 or 2.
class ComputeBuffer
{
public:
    // Made on the current device; `count` elements of `stride` bytes.
    ComputeBuffer(uint32_t count, uint32_t stride, uint32_t flags);
    ~ComputeBuffer();
    ComputeBuffer(const ComputeBuffer&) = delete;
    ComputeBuffer& operator=(const ComputeBuffer&) = delete;

    ComputeBufferID GetHandle() const { return m_Handle; }
    uint32_t GetFlags() const { return m_Flags; }
    uint32_t GetCount() const { return m_Count; }
    uint32_t GetStride() const { return m_Stride; }
    void SetData(const void* data, uint32_t bytes, uint32_t offset = 0);
    void GetData(void* destination, uint32_t bytes, uint32_t offset = 0) const;

    static void SetCounterValue(ComputeBuffer& buffer, uint32_t value);
    static void CopyCount(ComputeBuffer* source, ComputeBuffer* destination, uint32_t destinationOffset);

private:
    uint32_t m_Count;
    uint32_t m_Stride;
    uint32_t m_Flags;
    ComputeBufferID m_Handle = 0;
};
