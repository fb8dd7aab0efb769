// The scripts' command buffers: a managed buffer holds one reference on the
// engine's buffer in its native pointer field and records into it; cameras
// take further references when scripts add the buffer to one of their
// events. A released buffer raises "GetRef" on every later call.
#include <cstdint>
#include <cstring>

#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingExceptions.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "engine/camera/Camera.h"
#include "engine/camera/commandbuffers/RenderingCommandBuffer.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/graphics-bindings/ArgumentChecks.h"
#include "engine/graphics-bindings/BindingHelpers.h"
#include "engine/graphics-bindings/GraphicsBindings.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/renderers/Renderer.h"
#include "engine/shaders/materials/Material.h"
#include "engine/textures/RenderTexture.h"

namespace
{
using graphicsbindings::Argument;
using graphicsbindings::Fn;
using graphicsbindings::PluginCallbackArgument;
using graphicsbindings::Resolve;
using graphicsbindings::Self;

// The receiver check for the command-buffer members: it turns a cleared native pointer field into
// the exception, so callers can use the reference without a test of their own.
RenderingCommandBuffer& BufferOf(ScriptingObjectPtr self)
{
    RenderingCommandBuffer* buffer = GetHandleNativePtr<RenderingCommandBuffer>(self);
    if (buffer == nullptr)
        RaiseNullReferenceException("%s", "GetRef");
    return *buffer;
}

// Copies the script's matrix into an engine matrix by raw bytes. `values` must therefore address
// as many floats as m_Data holds, in the same element order.
Matrix4x4f MatrixFrom(const float* values)
{
    Matrix4x4f m;
    std::memcpy(m.m_Data, values, sizeof(m.m_Data));
    return m;
}

// Stores the new buffer in the managed object's native pointer field, and that field's reference
// is the one CB_ReleaseBuffer later drops. The null check comes first, so a refused call allocates
// nothing.
void CB_InitBuffer(ScriptingObjectPtr self)
{
    if (self == nullptr)
        RaiseNullReferenceException("%s", "");
    SetHandleNativePtr(self, NewWithLabel(RenderingCommandBuffer, kMemRenderer, ""));
}

// The field is cleared with the release, so a second release finds nothing.
void CB_ReleaseBuffer(ScriptingObjectPtr self)
{
    // Drops only the managed object's reference, so a buffer that a camera still holds stays
    // alive. Unlike the other members, this one does not raise on a buffer that was already
    // released.
    if (RenderingCommandBuffer* buffer = TakeHandleNativePtr<RenderingCommandBuffer>(self))
        buffer->Release();
}

ScriptingStringPtr CB_get_name(ScriptingObjectPtr self)
{
    return ScriptingStringNew(BufferOf(self).GetName().c_str());
}
void CB_set_name(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    RenderingCommandBuffer& buffer = BufferOf(self);
    // A null name is stored as an empty one. The converted string is a temporary that lives until
    // the end of this statement, long enough for SetName to read it.
    buffer.SetName(name ? ScriptingStringToCoreString(&name).c_str() : "");
}
// Reports the size of the recorded command stream, narrowed to the signed int that scripts use.
int32_t CB_get_sizeInBytes(ScriptingObjectPtr self)
{
    return int32_t(BufferOf(self).GetStreamSize());
}
void CB_Clear(ScriptingObjectPtr self)
{
    BufferOf(self).Clear();
}

// Draws of objects that no longer exist are refused as the engine's own
// calls refuse them: a null mesh, renderer or material raises.
void CB_DrawMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh, const float* matrix, ScriptingObjectPtr material,
                 int32_t subMesh, int32_t pass)
{
    // The receiver is checked before the arguments, and the arguments before the draw, so a call
    // that raises has recorded nothing. The other draw members keep this order.
    RenderingCommandBuffer& buffer = BufferOf(self);
    Mesh* m = Argument<Mesh>(mesh, "mesh");
    Material* mat = Argument<Material>(material, "material");
    buffer.DrawMesh(m, MatrixFrom(matrix), mat, subMesh, pass);
}
void CB_DrawRenderer(ScriptingObjectPtr self, ScriptingObjectPtr renderer, ScriptingObjectPtr material, int32_t subMesh,
                     int32_t pass)
{
    RenderingCommandBuffer& buffer = BufferOf(self);
    Renderer* r = Argument<Renderer>(renderer, "renderer");
    Material* mat = Argument<Material>(material, "material");
    buffer.DrawRenderer(r, mat, subMesh, pass);
}
void CB_DrawProcedural(ScriptingObjectPtr self, const float* matrix, ScriptingObjectPtr material, int32_t pass,
                       int32_t topology, int32_t vertexCount, int32_t instanceCount)
{
    // There is no mesh to resolve here: the topology and the two counts describe the draw and go
    // to the recorder as given.
    RenderingCommandBuffer& buffer = BufferOf(self);
    Material* mat = Argument<Material>(material, "material");
    buffer.DrawProcedural(MatrixFrom(matrix), mat, pass, topology, vertexCount, instanceCount);
}
void CB_DrawMeshInstanced(ScriptingObjectPtr self, ScriptingObjectPtr mesh, int32_t subMesh,
                          ScriptingObjectPtr material, int32_t pass, ScriptingArrayPtr matrices, int32_t count)
{
    RenderingCommandBuffer& buffer = BufferOf(self);
    Mesh* m = Argument<Mesh>(mesh, "mesh");
    Material* mat = Argument<Material>(material, "material");
    if (matrices == nullptr)
        RaiseArgumentNullException("matrices");
    const int64_t length = ScriptingArrayGetLength(matrices);
    // The count must fit both limits. With 10 matrices a count of 12 is refused; with 2000
    // matrices a count of 2000 is refused as well, since it exceeds 1023.
    if (count < 0 || count > length || count > 1023)
        RaiseArgumentException("count must be between 0 and the number of matrices, at most 1023");
    // Zero instances is a valid request that records nothing. It returns after the argument
    // checks, so a dead mesh or material is still reported, and before the address of element 0 is
    // asked of an array that may be empty.
    if (count == 0)
        return;
    // 64 is the byte size of one matrix, sixteen floats. The pointer leads straight into the
    // managed array, whose elements are read as engine matrices.
    buffer.DrawMeshInstanced(m, subMesh, mat, pass,
                             static_cast<const Matrix4x4f*>(ScriptingArrayElementAddress(matrices, 0, 64)), count);
}
void CB_SetGlobalFloat(ScriptingObjectPtr self, int32_t nameID, float value)
{
    BufferOf(self).SetGlobalFloat(nameID, value);
}
// Takes a render texture: a texture of another class raises under the name "rt", just as a null
// one does. Buffers have their own call, Internal_SetRandomWriteTargetBuffer.
void CB_SetRandomWriteTarget(ScriptingObjectPtr self, int32_t index, ScriptingObjectPtr texture)
{
    RenderingCommandBuffer& buffer = BufferOf(self);
    RenderTexture* rt = Argument<RenderTexture>(texture, "rt");
    buffer.SetRandomWriteTarget(index, rt);
}
void CB_ClearRandomWriteTargets(ScriptingObjectPtr self)
{
    BufferOf(self).ClearRandomWriteTargets();
}
void CB_CopyTexture(ScriptingObjectPtr self, ScriptingObjectPtr src, int32_t srcElement, int32_t srcMip, int32_t srcX,
                    int32_t srcY, int32_t srcWidth, int32_t srcHeight, ScriptingObjectPtr dst, int32_t dstElement,
                    int32_t dstMip, int32_t dstX, int32_t dstY, int32_t mode)
{
    RenderingCommandBuffer& buffer = BufferOf(self);
    Texture* from = Argument<Texture>(src, "src");
    Texture* to = Argument<Texture>(dst, "dst");
    // The mode tells how many of the arguments count: 1 copies whole textures, 2 one element, 3
    // one mip of one element, and any other value a region. With mode 2, for example, the mips,
    // offsets and sizes are ignored.
    if (mode == 1)
        buffer.CopyTexture(from, to);
    else if (mode == 2)
        buffer.CopyTexture(from, srcElement, to, dstElement);
    else if (mode == 3)
        buffer.CopyTexture(from, srcElement, srcMip, to, dstElement, dstMip);
    else
        buffer.CopyTexture(from, srcElement, srcMip, srcX, srcY, srcWidth, srcHeight, to, dstElement, dstMip, dstX,
                           dstY);
}

// Despite its pointer-sized type, `callback` is an id. It is checked while recording, so an
// unregistered one raises in the script's own call.
void CB_IssuePluginEvent(ScriptingObjectPtr self, intptr_t callback, int32_t eventId)
{
    RenderingCommandBuffer& buffer = BufferOf(self);
    buffer.IssuePluginEvent(PluginCallbackArgument(callback), eventId);
}
void CB_IssuePluginEventAndData(ScriptingObjectPtr self, intptr_t callback, int32_t eventId, intptr_t data)
{
    RenderingCommandBuffer& buffer = BufferOf(self);
    // `data` is carried along as an opaque address; nothing here reads what it points to.
    buffer.IssuePluginEventAndData(PluginCallbackArgument(callback), eventId, reinterpret_cast<void*>(data));
}
void CB_IssuePluginCustomTextureUpdate(ScriptingObjectPtr self, intptr_t callback, ScriptingObjectPtr texture,
                                       uint32_t userData)
{
    RenderingCommandBuffer& buffer = BufferOf(self);
    Texture* target = Argument<Texture>(texture, "targetTexture");
    // The texture is recorded by its texture id and not as an object, which is why it has to be
    // resolved to a live texture first.
    buffer.IssuePluginCustomTextureUpdate(PluginCallbackArgument(callback), target->GetTextureID().m_ID, userData);
}

// ---- the camera's events

void Camera_AddCommandBuffer(ScriptingObjectPtr self, int32_t event, ScriptingObjectPtr buffer)
{
    // The checks run from camera to buffer to event. A null buffer argument raises the
    // argument-null exception, while a buffer that was already released passes that test and
    // raises "GetRef" from BufferOf in the last statement.
    Camera& camera = Self<Camera>(self);
    if (buffer == nullptr)
        RaiseArgumentNullException("buffer");
    // Events index the camera's lists, so the valid range is 0 to kCameraEvents - 1.
    if (event < 0 || event >= RenderEventCommandBuffers::kCameraEvents)
        RaiseArgumentException("Invalid CameraEvent value");
    GetCameraCommandBuffers(camera).AddCommandBuffer(event, &BufferOf(buffer));
}
void Camera_RemoveCommandBuffers(ScriptingObjectPtr self, int32_t event)
{
    Camera& camera = Self<Camera>(self);
    if (event < 0 || event >= RenderEventCommandBuffers::kCameraEvents)
        RaiseArgumentException("Invalid CameraEvent value");
    // An event with a bad number raises even on a camera without buffers, because the range test
    // comes first. The query then keeps GetCameraCommandBuffers from being called for a camera
    // that has none.
    if (CameraHasCommandBuffers(camera))
        GetCameraCommandBuffers(camera).RemoveAll(event);
}
// Empties the lists of all events at once; for a camera without command buffers it does nothing.
void Camera_RemoveAllCommandBuffers(ScriptingObjectPtr self)
{
    Camera& camera = Self<Camera>(self);
    if (CameraHasCommandBuffers(camera))
        GetCameraCommandBuffers(camera).RemoveAllEvents();
}
// Returns one total for the camera, not a count per event, and 0 when it has no command buffers.
int32_t Camera_get_commandBufferCount(ScriptingObjectPtr self)
{
    Camera& camera = Self<Camera>(self);
    return CameraHasCommandBuffers(camera) ? GetCameraCommandBuffers(camera).CountBuffers() : 0;
}
} // namespace

// Registers the command-buffer and camera-event calls, then hands over to the compute bindings,
// which add further members to the same managed CommandBuffer class.
void RegisterCommandBufferInternalCalls()
{
#define CB(name, fn) RegisterInternalCall("OrvexEngine.Rendering.CommandBuffer::" name, Fn(&fn))
    CB("InitBuffer", CB_InitBuffer);
    CB("ReleaseBuffer", CB_ReleaseBuffer);
    CB("get_name", CB_get_name);
    CB("set_name", CB_set_name);
    CB("get_sizeInBytes", CB_get_sizeInBytes);
    CB("Clear", CB_Clear);
    CB("INTERNAL_CALL_Internal_DrawMesh", CB_DrawMesh);
    CB("Internal_DrawRenderer", CB_DrawRenderer);
    CB("INTERNAL_CALL_Internal_DrawProcedural", CB_DrawProcedural);
    CB("Internal_DrawMeshInstanced", CB_DrawMeshInstanced);
    CB("SetGlobalFloat", CB_SetGlobalFloat);
    CB("Internal_SetRandomWriteTarget", CB_SetRandomWriteTarget);
    CB("ClearRandomWriteTargets", CB_ClearRandomWriteTargets);
    CB("CopyTexture_Internal", CB_CopyTexture);
    CB("IssuePluginEventInternal", CB_IssuePluginEvent);
    CB("IssuePluginEventAndDataInternal", CB_IssuePluginEventAndData);
    CB("IssuePluginCustomTextureUpdateInternal", CB_IssuePluginCustomTextureUpdate);
#undef CB
    RegisterInternalCall("OrvexEngine.Camera::AddCommandBuffer", Fn(&Camera_AddCommandBuffer));
    RegisterInternalCall("OrvexEngine.Camera::RemoveCommandBuffers", Fn(&Camera_RemoveCommandBuffers));
    RegisterInternalCall("OrvexEngine.Camera::RemoveAllCommandBuffers", Fn(&Camera_RemoveAllCommandBuffers));
    RegisterInternalCall("OrvexEngine.Camera::get_commandBufferCount", Fn(&Camera_get_commandBufferCount));
    RegisterComputeInternalCalls();
}
