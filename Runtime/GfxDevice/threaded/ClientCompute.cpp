// The client's compute and GPU skinning calls: each runs on the real device while the client
// waits, after every command queued before it.
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

#include "Runtime/GfxDevice/threaded/GfxDeviceCommandRecords.h"
#include "Runtime/GfxDevice/threaded/ThreadedVertexDeclaration.h"
#include <cstddef>
#include <cstring>

// Carries compute, skinning, geometry-job, random-write and plug-in calls from the client to the
// real device by two routes. The compute, random-write-target and plug-in calls give
// RunOnRealDevice a lambda that captures by reference, which is valid because the call has
// finished when it returns. Skinning, shared-data releases, geometry jobs, shader buffers and the
// indexed indirect draw are written as a command id followed by operands in a fixed order, closed
// by Done or DoneAndWait. Without a real device the geometry-job and shared-data calls fall back
// to the base class, and the pose and skinning calls do nothing.
ComputeBufferID GfxDeviceClient::CreateComputeBuffer(uint32_t size, uint32_t stride, uint32_t flags)
{
    // Zero is what the caller gets when the lambda does not run; the other calls here that return
    // an id, a pointer or a program start from 0 or null for the same reason.
    ComputeBufferID id = 0;
    RunOnRealDevice([&](GfxDevice& d) { id = d.CreateComputeBuffer(size, stride, flags); });
    return id;
}

void GfxDeviceClient::DestroyComputeBuffer(ComputeBufferID buffer)
{
    RunOnRealDevice([&](GfxDevice& d) { d.DestroyComputeBuffer(buffer); });
}

void GfxDeviceClient::SetComputeBufferData(ComputeBufferID buffer, const void* data, uint32_t size, uint32_t offset)
{
    RunOnRealDevice([&](GfxDevice& d) { d.SetComputeBufferData(buffer, data, size, offset); });
}

void GfxDeviceClient::GetComputeBufferData(ComputeBufferID buffer, void* destination, uint32_t size, uint32_t offset)
{
    // The destination is the caller's memory and must hold size bytes until this returns. The wait
    // is what makes the bytes readable straight after the call.
    RunOnRealDevice([&](GfxDevice& d) { d.GetComputeBufferData(buffer, destination, size, offset); });
}

void GfxDeviceClient::SetComputeBufferCounterValue(ComputeBufferID buffer, uint32_t value)
{
    RunOnRealDevice([&](GfxDevice& d) { d.SetComputeBufferCounterValue(buffer, value); });
}

void GfxDeviceClient::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t offset)
{
    RunOnRealDevice([&](GfxDevice& d) { d.CopyComputeBufferCount(source, destination, offset); });
}

uintptr_t GfxDeviceClient::GetNativeComputeBufferPointer(ComputeBufferID buffer)
{
    uintptr_t native = 0;
    RunOnRealDevice([&](GfxDevice& d) { native = d.GetNativeComputeBufferPointer(buffer); });
    return native;
}

ComputeProgramHandle GfxDeviceClient::CreateComputeProgram(const CoreString& source)
{
    ComputeProgramHandle program = nullptr;
    RunOnRealDevice([&](GfxDevice& d) { program = d.CreateComputeProgram(source); });
    return program;
}

void GfxDeviceClient::DestroyComputeProgram(ComputeProgramHandle& program)
{
    // The device call receives the caller's handle by reference and may change it. When
    // RunOnRealDevice returns false the handle is cleared here, so on that path the caller is left
    // with null and not with the old handle.
    if (!RunOnRealDevice([&](GfxDevice& d) { d.DestroyComputeProgram(program); }))
        program = nullptr;
}

void GfxDeviceClient::ResolveComputeProgramResources(ComputeProgramHandle program, ComputeKernelResources& resources,
                                                     dynamic_array<ComputeConstantBufferLayout>& layouts,
                                                     dynamic_array<ComputeUniform>& uniforms, bool patch)
{
    RunOnRealDevice([&](GfxDevice& d)
                    { d.ResolveComputeProgramResources(program, resources, layouts, uniforms, patch); });
}

void GfxDeviceClient::CreateComputeConstantBuffers(int count, const uint32_t* sizes, ComputeConstantBufferID* ids)
{
    // The ids are zeroed before the device is asked, so an entry the device does not fill reads as
    // 0 and not as whatever the caller's array held.
    for (int i = 0; i < count; ++i)
        ids[i] = 0;
    RunOnRealDevice([&](GfxDevice& d) { d.CreateComputeConstantBuffers(count, sizes, ids); });
}

void GfxDeviceClient::DestroyComputeConstantBuffers(int count, ComputeConstantBufferID* ids)
{
    RunOnRealDevice([&](GfxDevice& d) { d.DestroyComputeConstantBuffers(count, ids); });
}

void GfxDeviceClient::UpdateComputeConstantBuffers(int count, const ComputeConstantBufferID* ids, uint32_t dirtyMask,
                                                   const uint8_t* data, const uint32_t* sizes, const uint32_t* offsets,
                                                   const int32_t* bindIndices)
{
    RunOnRealDevice([&](GfxDevice& d)
                    { d.UpdateComputeConstantBuffers(count, ids, dirtyMask, data, sizes, offsets, bindIndices); });
}

void GfxDeviceClient::SetComputeUniform(ComputeProgramHandle program, const ComputeUniform& uniform, uint32_t size,
                                        const void* data)
{
    RunOnRealDevice([&](GfxDevice& d) { d.SetComputeUniform(program, uniform, size, data); });
}

void GfxDeviceClient::UpdateComputeResources(const ComputeResourceBindings& bindings)
{
    RunOnRealDevice([&](GfxDevice& d) { d.UpdateComputeResources(bindings); });
}

void GfxDeviceClient::SetComputeProgram(ComputeProgramHandle program)
{
    RunOnRealDevice([&](GfxDevice& d) { d.SetComputeProgram(program); });
}

void GfxDeviceClient::DispatchComputeProgram(ComputeProgramHandle program, uint32_t x, uint32_t y, uint32_t z)
{
    RunOnRealDevice([&](GfxDevice& d) { d.DispatchComputeProgram(program, x, y, z); });
}

void GfxDeviceClient::DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID arguments,
                                                     uint32_t offset)
{
    RunOnRealDevice([&](GfxDevice& d) { d.DispatchComputeProgramIndirect(program, arguments, offset); });
}

// Pose buffers are proxies handed out at once; their commands queue like
// any other and the worker attaches, updates and deletes the API buffers.
GPUSkinPoseBuffer* GfxDeviceClient::CreateGPUSkinPoseBuffer()
{
    // Without a device no command could ever give the proxy its API buffer, so the caller gets
    // null, which the delete and update calls below accept and ignore.
    if (!m_Real)
        return nullptr;
    ThreadedGPUSkinPoseBuffer* proxy = NewWithLabel(ThreadedGPUSkinPoseBuffer, kMemGfxThread);
    PutCommand(GfxCmdCreateGPUSkinPoseBuffer);
    Put(proxy);
    Done(true);
    return proxy;
}

void GfxDeviceClient::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* pose)
{
    if (!pose || !m_Real)
        return;
    // The proxy is not freed here, since commands already queued, such as a skinning call, may
    // still name it. The caller must not use the pointer after this call.
    PutCommand(GfxCmdDeleteGPUSkinPoseBuffer);
    Put(static_cast<ThreadedGPUSkinPoseBuffer*>(pose));
    Done(true);
}

void GfxDeviceClient::ReleaseSharedMeshData(SharedMeshData* data)
{
    if (!data)
        return;
    if (!m_Real)
    {
        GfxDevice::ReleaseSharedMeshData(data);
        return;
    }
    // The commands before may still read the data.
    PutCommand(GfxCmdReleaseSharedMeshData);
    Put(data);
    // In the ring this stays unpublished until a later command publishes it. The order in the
    // stream is what keeps the data alive for the commands written earlier.
    Done(false);
}

void GfxDeviceClient::ReleaseSharedTextureData(SharedTextureData* data)
{
    if (!data)
        return;
    if (!m_Real)
    {
        GfxDevice::ReleaseSharedTextureData(data);
        return;
    }
    PutCommand(GfxCmdReleaseSharedTextureData);
    Put(data);
    Done(false);
}

void GfxDeviceClient::ScheduleGeometryJobs(JobFunc job, const GeometryJobDesc* descs, int count)
{
    if (!job || !descs || count <= 0)
        return;
    if (!m_Real)
    {
        GfxDevice::ScheduleGeometryJobs(job, descs, count);
        return;
    }
    // The descriptors are written by value behind their count, so the caller's array may go once
    // this returns. Two jobs give the id, the function, the number 2 and then two descriptors.
    PutCommand(GfxCmdScheduleGeometryJobs);
    Put(job);
    Put<int32_t>(count);
    for (int i = 0; i < count; ++i)
        Put(descs[i]);
    Done(true);
}

void GfxDeviceClient::EndGeometryJob(uint32_t handle)
{
    if (!m_Real)
    {
        GfxDevice::EndGeometryJob(handle);
        return;
    }
    HandleTable& handles = GetGeometryJobHandles();
    // A handle that is no longer live is ignored, so ending the same job twice, or ending it after
    // FinishGeometryJobsForFrame has freed the handles, sends nothing.
    if (!handles.IsLive(handle))
        return;
    handles.FreeHandle(handle);
    // Ended when this returns, as on the API device: the caller may then
    // reuse or free the job's record.
    PutCommand(GfxCmdEndGeometryJob);
    // The handle has just been freed in the table, so the bare index travels: it still names the
    // job's slot when the worker reads it.
    Put<int32_t>(int32_t(HandleTable::IndexOf(handle)));
    DoneAndWait();
}

void GfxDeviceClient::FinishGeometryJobsForFrame()
{
    if (!m_Real)
    {
        GfxDevice::FinishGeometryJobsForFrame();
        return;
    }
    // Jobs filling the client's own dynamic store end here (their chunk's
    // release streams the bytes); the mapped-buffer jobs end on the worker.
    FinishDynamicVBOGeometryJob();
    // The client's handles are all given up before the command is written; from here on
    // EndGeometryJob returns early for them, and the worker's command ends the jobs themselves.
    GetGeometryJobHandles().FreeAll();
    PutCommand(GfxCmdFinishGeometryJobsForFrame);
    Done(true);
}

void GfxDeviceClient::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* pose, const Matrix4x4f* bones, int boneCount)
{
    if (!pose || !m_Real)
        return;
    // A negative count or a null array becomes 0 bones. The command is still sent, with the count
    // 0 telling the reader that no block of matrices follows.
    if (boneCount < 0 || !bones)
        boneCount = 0;
    // The rounding goes up to the next multiple of eight: 13 bones give (13 + 7) / 8 * 8 = 16, 16
    // bones stay at 16 and 0 bones give 0. The count sent to the worker is the unrounded one.
    auto* proxy = static_cast<ThreadedGPUSkinPoseBuffer*>(pose);
    // Room for the bones in eights, as the device keeps it.
    proxy->capacity = (boneCount + 7) / 8 * 8;
    PutCommand(GfxCmdUpdateSkinPoseBuffer);
    Put(proxy);
    Put<int32_t>(boneCount);
    if (boneCount)
        WriteBufferData(bones, uint32_t(boneCount) * uint32_t(sizeof(Matrix4x4f)));
    Done(true);
}

void GfxDeviceClient::SkinOnGPU(const GPUSkinVertexStream& input, GfxBuffer* boneData, GPUSkinPoseBuffer* pose,
                                GfxBuffer* output, int vertexCount, int bonesPerVertex, uint32_t channels,
                                bool flushNow)
{
    if (!m_Real)
        return;
    // Queued like a draw: the worker hands the API objects to the device.
    SkinOnGPURecord r{static_cast<ThreadedBuffer*>(input.buffer),
                      input.stride,
                      static_cast<ThreadedBuffer*>(boneData),
                      static_cast<ThreadedGPUSkinPoseBuffer*>(pose),
                      static_cast<ThreadedBuffer*>(output),
                      vertexCount,
                      bonesPerVertex,
                      channels,
                      uint8_t(flushNow ? 1 : 0)};
    PutCommand(GfxCmdSkinOnGPU);
    Put(r);
    Done(true);
}

// Random-write targets, draws with arguments in compute buffers and plug-in
// callbacks run on the real device's thread in queue order; a draw sends the
// draw state first, as every draw does.
void GfxDeviceClient::SetShaderBuffers(int count, const GfxBufferParam* buffers)
{
    // A count outside 0 to 64 drops the whole call, so the bindings made before stay as they were.
    if (count < 0 || count > 64)
        return;
    // A command of its own, so that a display list records it (and patches
    // the buffer values its sheet gave).
    PutCommand(GfxCmdSetShaderBuffers);
    Put<int32_t>(count);
    // A size that is a multiple of 4 and an alignment of at most 4 let the array lie in the stream
    // as one block placed on a 4-byte boundary, without padding between its elements.
    static_assert(sizeof(GfxBufferParam) % 4 == 0 && alignof(GfxBufferParam) <= 4);
    uint8_t* at =
        count ? static_cast<uint8_t*>(m_Stream->GetWriteDataPointer(uint32_t(count * sizeof(GfxBufferParam)), 4))
              : nullptr;
    if (at)
        std::memcpy(at, buffers, size_t(count) * sizeof(GfxBufferParam));
    Done(false);
}

void GfxDeviceClient::SetRandomWriteTargetTexture(int slot, TextureID texture)
{
    RunOnRealDevice(
        [&](GfxDevice& d)
        {
            d.SetRandomWriteTargetTexture(slot, texture);
            // The client's flag is the device's own answer, asked for right after the change.
            // Setting one slot does not tell whether other slots still hold a target, so the flag
            // cannot be derived from this call's arguments.
            m_HasRandomWrites = d.HasRandomWriteTargets();
        });
}

void GfxDeviceClient::SetRandomWriteTargetBuffer(int slot, ComputeBufferID buffer)
{
    RunOnRealDevice(
        [&](GfxDevice& d)
        {
            d.SetRandomWriteTargetBuffer(slot, buffer);
            m_HasRandomWrites = d.HasRandomWriteTargets();
        });
}

void GfxDeviceClient::ClearRandomWriteTargets()
{
    RunOnRealDevice(
        [&](GfxDevice& d)
        {
            d.ClearRandomWriteTargets();
            m_HasRandomWrites = d.HasRandomWriteTargets();
        });
}

void GfxDeviceClient::DrawNullGeometryFromComputeArgs(int topology, ComputeBufferID arguments, uint32_t offset)
{
    // The matrices and other draw state kept in the client are queued first. RunOnRealDevice lets
    // the queue run before its lambda, so the draw is made under them.
    SendDrawState();
    RunOnRealDevice([&](GfxDevice& d) { d.DrawNullGeometryFromComputeArgs(topology, arguments, offset); });
}

void GfxDeviceClient::DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                          const DrawBuffersRange& range, VertexDeclaration* declaration,
                                          ComputeBufferID arguments, uint32_t offset)
{
    // More than 16 streams, or a negative count, drops the draw before anything is written; a
    // command cut short in the stream would make the reader take the next command's bytes for
    // operands.
    if (streamCount < 0 || streamCount > 16)
        return;
    // A draw like the others: queued (and recordable), its arguments read by
    // the API device when it runs; the compute work that fills them has run
    // by then, since compute calls wait for the worker.
    SendDrawState();
    PutCommand(GfxCmdDrawBuffersIndirect);
    Put(DrawIndirectRecord{
        static_cast<ThreadedBuffer*>(indexBuffer), streamCount, 0, declaration, arguments, offset, {0, 0}});
    for (int i = 0; i < streamCount; ++i)
        Put(streams[i]);
    // The single range follows the streams without a count of its own; the reader finds it by the
    // stream count in the record.
    Put(range);
    Done(true);
}

void GfxDeviceClient::InvokeRenderEventCallback(int32_t eventId)
{
    // The plug-ins render on the real device's thread.
    RunOnRealDevice([&](GfxDevice& d) { d.InvokeRenderEventCallback(eventId); });
}

void GfxDeviceClient::RunPluginCallback(RenderingPluginCallback callback, int32_t eventId, void* data)
{
    RunOnRealDevice([&](GfxDevice& d) { d.RunPluginCallback(callback, eventId, data); });
}

void GfxDeviceClient::InvokePluginTextureUpdate(RenderingPluginCallback callback,
                                                RenderingPluginTextureUpdateData& update)
{
    // The update record is passed by reference, so what the callback writes into it is there for
    // the caller when this returns.
    RunOnRealDevice([&](GfxDevice& d) { d.InvokePluginTextureUpdate(callback, update); });
}
