// The device's compute entry points: each hands over to the compute state,
// and whatever program a kernel bound is forgotten so the next draw binds its own.
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "engine/core/memory/MemoryManager.h"

// Most calls here pass their arguments straight to m_Compute, and those that can leave another GL
// program current end with ForgetBoundProgram. The skinning calls do more: they check the request,
// turn vertex buffers into GL names and hand the work to m_Skinning, which queues it or runs it at
// once. A pose is created first, then filled by UpdateSkinPoseBuffer, then named in SkinOnGPU. A
// pose that was never updated has no upload method yet, so a request using it is dropped.
ComputeBufferID GfxDeviceGLES::CreateComputeBuffer(uint32_t size, uint32_t stride, uint32_t flags)
{
    return m_Compute.CreateBuffer(size, stride, flags);
}

void GfxDeviceGLES::DestroyComputeBuffer(ComputeBufferID buffer)
{
    m_Compute.DestroyBuffer(buffer);
}

void GfxDeviceGLES::SetComputeBufferData(ComputeBufferID buffer, const void* data, uint32_t size, uint32_t offset)
{
    m_Compute.SetBufferData(buffer, data, size, offset);
}

void GfxDeviceGLES::GetComputeBufferData(ComputeBufferID buffer, void* destination, uint32_t size, uint32_t offset)
{
    m_Compute.GetBufferData(buffer, destination, size, offset);
}

void GfxDeviceGLES::SetComputeBufferCounterValue(ComputeBufferID buffer, uint32_t value)
{
    m_Compute.SetCounterValue(buffer, value);
}

void GfxDeviceGLES::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t offset)
{
    m_Compute.CopyCount(source, destination, offset);
}

uintptr_t GfxDeviceGLES::GetNativeComputeBufferPointer(ComputeBufferID buffer)
{
    return m_Compute.NativeBuffer(buffer);
}

ComputeProgramHandle GfxDeviceGLES::CreateComputeProgram(const CoreString& source)
{
    return m_Compute.CreateProgram(source);
}

void GfxDeviceGLES::DestroyComputeProgram(ComputeProgramHandle& program)
{
    // GL may give a deleted program's name to a new program, so the remembered name must go too,
    // or the new program could be taken for one that is already bound.
    m_Compute.DestroyProgram(program);
    ForgetBoundProgram();
}

void GfxDeviceGLES::ResolveComputeProgramResources(ComputeProgramHandle program, ComputeKernelResources& resources,
                                                   dynamic_array<ComputeConstantBufferLayout>& layouts,
                                                   dynamic_array<ComputeUniform>& uniforms, bool patch)
{
    // The handle is a pointer to the GL program name and is dereferenced below, so a null handle
    // has to leave here. The output arrays then stay untouched.
    if (!program)
        return;
    // Current while it is reflected (its samplers get their units); the
    // next draw sets its own program in full.
    SetProgramState(m_State, *static_cast<GLuint*>(program), false, 0, 0);
    m_Compute.ResolveResources(program, resources, layouts, uniforms, patch);
    ForgetBoundProgram();
}

void GfxDeviceGLES::CreateComputeConstantBuffers(int count, const uint32_t* sizes, ComputeConstantBufferID* ids)
{
    m_Compute.CreateConstantBuffers(count, sizes, ids);
}

void GfxDeviceGLES::DestroyComputeConstantBuffers(int count, ComputeConstantBufferID* ids)
{
    m_Compute.DestroyConstantBuffers(count, ids);
}

void GfxDeviceGLES::UpdateComputeConstantBuffers(int count, const ComputeConstantBufferID* ids, uint32_t dirtyMask,
                                                 const uint8_t* data, const uint32_t* sizes, const uint32_t* offsets,
                                                 const int32_t* bindIndices)
{
    m_Compute.UpdateConstantBuffers(count, ids, dirtyMask, data, sizes, offsets, bindIndices);
}

void GfxDeviceGLES::SetComputeUniform(ComputeProgramHandle program, const ComputeUniform& uniform, uint32_t size,
                                      const void* data)
{
    m_Compute.SetUniform(program, uniform, size, data);
}

void GfxDeviceGLES::UpdateComputeResources(const ComputeResourceBindings& bindings)
{
    m_Compute.UpdateResources(bindings);
}

void GfxDeviceGLES::DispatchComputeProgram(ComputeProgramHandle program, uint32_t x, uint32_t y, uint32_t z)
{
    m_Compute.Dispatch(program, x, y, z);
    ForgetBoundProgram();
}

void GfxDeviceGLES::DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID arguments,
                                                   uint32_t offset)
{
    m_Compute.DispatchIndirect(program, arguments, offset);
    ForgetBoundProgram();
}

void GfxDeviceGLES::SetShaderBuffers(int count, const GfxBufferParam* buffers)
{
    // Buffers are bound one by one in array order, each with its own counter binding and offset. A
    // count of zero binds nothing.
    for (int i = 0; i < count; ++i)
        m_Compute.BindDrawBuffer(buffers[i].buffer, buffers[i].binding,
                                 ComputeKernelResources::Counter{buffers[i].counterBinding, buffers[i].counterOffset});
}

void GfxDeviceGLES::SetRandomWriteTargetTexture(int slot, TextureID texture)
{
    m_Compute.SetRandomWriteTexture(slot, texture);
}

void GfxDeviceGLES::SetRandomWriteTargetBuffer(int slot, ComputeBufferID buffer)
{
    m_Compute.SetRandomWriteBuffer(slot, buffer);
}

void GfxDeviceGLES::ClearRandomWriteTargets()
{
    m_Compute.ClearRandomWrites();
}

GPUSkinPoseBuffer* GfxDeviceGLES::CreateGPUSkinPoseBuffer()
{
    // Transform feedback needs both the context level and the entry point. Callers must be ready
    // for null, which UpdateSkinPoseBuffer, SkinOnGPU and DeleteGPUSkinPoseBuffer all accept.
    if (m_Level < kGLESApiLevelES30 || !m_Api.glBeginTransformFeedback)
        return nullptr;
    // The pose keeps a reference to m_Api and deletes its GL objects through it, so it has to be
    // deleted before the device goes.
    return NewWithLabel(TransformFeedbackSkinPoseBuffer, kMemGfxDevice, m_Api);
}

void GfxDeviceGLES::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* pose)
{
    if (pose)
        DeleteWithLabel(pose, kMemGfxDevice);
}

void GfxDeviceGLES::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* pose, const Matrix4x4f* bones, int boneCount)
{
    // The cast relies on the pose coming from CreateGPUSkinPoseBuffer. With null bones the pose
    // keeps its previous matrices.
    if (pose && bones)
        static_cast<TransformFeedbackSkinPoseBuffer*>(pose)->Update(bones, boneCount);
}

void GfxDeviceGLES::SkinOnGPU(const GPUSkinVertexStream& input, GfxBuffer* boneData, GPUSkinPoseBuffer* pose,
                              GfxBuffer* output, int vertexCount, int bonesPerVertex, uint32_t channels, bool flushNow)
{
    if (!pose)
        return;
    // The output must hold every skinned vertex.
    const uint32_t floats = 3 + ((channels & kGPUSkinNormal) ? 3 : 0) + ((channels & kGPUSkinTangent) ? 4 : 0);
    // A positive vertexCount also keeps the (count - 1) below from wrapping around.
    if (!output || !input.buffer || !boneData || vertexCount <= 0 || input.stride < 12)
        return;
    // Every buffer must hold what the request reads or writes.
    const uint64_t count = uint64_t(vertexCount);
    // Bytes of bone data per vertex: four weights and four indices take 32, two of each take 16, a
    // lone index takes 4. Other bone counts fall into the last case here and are turned away by
    // Skin.
    const uint64_t boneStride = bonesPerVertex == 4 ? 32 : bonesPerVertex == 2 ? 16 : 4;
    const uint64_t inputFloats = floats;
    // The sums are 64-bit so large counts cannot wrap. With 100 vertices, all channels (10
    // floats), four bones and stride 48, the output needs 4000 bytes, the bone data 3200 and the
    // input 99 * 48 + 40 = 4792, as the last vertex needs no padding after it.
    if (output->GetSize() < count * floats * 4 || boneData->GetSize() < count * boneStride ||
        input.buffer->GetSize() < (count - 1) * input.stride + inputFloats * 4 || input.stride < inputFloats * 4)
        return;
    m_Skinning.Skin(m_Level, GLuint(GetNativeVertexBufferPointer(input.buffer)), input.stride,
                    GLuint(GetNativeVertexBufferPointer(boneData)), static_cast<TransformFeedbackSkinPoseBuffer*>(pose),
                    GLuint(GetNativeVertexBufferPointer(output)), vertexCount, bonesPerVertex, channels, flushNow);
    // Needed even when the job is only queued, because building a program for the texture method
    // makes it current.
    ForgetBoundProgram();
}
