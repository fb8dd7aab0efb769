// The scripts' compute buffers and compute shaders, and the command-buffer
// members that record compute work and draws sized by a buffer. A managed
// compute buffer owns its engine buffer through its native pointer field; a
// managed compute shader points at an engine shader it does not own.
#include <cstdint>
#include <cstring>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingExceptions.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "engine/camera/commandbuffers/RenderingCommandBuffer.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/graphics-bindings/ArgumentChecks.h"
#include "engine/graphics-bindings/BindingHelpers.h"
#include "engine/graphics-bindings/GraphicsBindings.h"
#include "engine/meshes/Mesh.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/compute/ComputeShader.h"
#include "engine/shaders/materials/Material.h"
#include "engine/textures/RenderTexture.h"

namespace
{
using graphicsbindings::Argument;
using graphicsbindings::Fn;
using graphicsbindings::PluginCallbackArgument;
using graphicsbindings::Resolve;

// The largest element size in bytes that CBuf_InitBuffer accepts.
constexpr int32_t kMaxStride = 2048;

// Used for a compute buffer that is the receiver of a call. A null wrapper and a released buffer
// raise the same null-reference exception, whereas BufferArgument reports a buffer passed as a
// parameter with the argument-null exception.
ComputeBuffer& BufferOf(ScriptingObjectPtr self)
{
    ComputeBuffer* buffer = self ? GetHandleNativePtr<ComputeBuffer>(self) : nullptr;
    if (buffer == nullptr)
        RaiseNullReferenceException("%s", "GetRef");
    return *buffer;
}
// A null or released buffer argument is refused under its parameter name.
ComputeBuffer& BufferArgument(ScriptingObjectPtr buffer, const char* name)
{
    ComputeBuffer* b = buffer ? GetHandleNativePtr<ComputeBuffer>(buffer) : nullptr;
    if (b == nullptr)
        RaiseArgumentNullException(name);
    return *b;
}
// The managed shader's field is only read here and not cleared or freed, as the engine shader
// belongs to someone else.
ComputeShader& ShaderOf(ScriptingObjectPtr self)
{
    ComputeShader* shader = self ? GetHandleNativePtr<ComputeShader>(self) : nullptr;
    if (shader == nullptr)
        RaiseNullReferenceException("%s", "");
    return *shader;
}
// The parameter name is fixed because the members that take a shader argument all report it under
// this one name.
ComputeShader& ShaderArgument(ScriptingObjectPtr shader)
{
    ComputeShader* s = shader ? GetHandleNativePtr<ComputeShader>(shader) : nullptr;
    if (s == nullptr)
        RaiseArgumentNullException("computeShader");
    return *s;
}
// Valid kernels run from 0 to the kernel count minus 1, so a shader without kernels refuses every
// index. Callers run this before passing the index to the shader or recording it.
void CheckKernel(ComputeShader& shader, int32_t kernel)
{
    if (kernel < 0 || kernel >= shader.GetKernelCount())
        RaiseArgumentException("Kernel index (%d) out of range", kernel);
}
void CheckGroups(int32_t x, int32_t y, int32_t z)
{
    // The counts are later cast to unsigned, where -1 would become 4294967295 groups. Zero is let
    // through.
    if (x < 0 || y < 0 || z < 0)
        RaiseArgumentException("Thread group counts must not be negative (%d, %d, %d)", x, y, z);
}
// Indirect arguments: the offset must be 4-aligned and leave `bytes` inside the buffer.
void CheckArguments(const ComputeBuffer& args, uint32_t offset, uint32_t bytes)
{
    if (offset % 4 != 0)
        RaiseArgumentException("Indirect argument offset (%u) must be a multiple of 4", offset);
    // Sizes are computed in 64 bits so that neither the product nor offset + bytes can wrap. For a
    // buffer of 5 elements of 4 bytes, 20 in all, 12 bytes at offset 8 end exactly at 20 and pass;
    // at offset 12 they would end at 24 and are refused.
    const uint64_t size = uint64_t(args.GetCount()) * args.GetStride();
    if (uint64_t(offset) + bytes > size)
        RaiseArgumentException("Indirect arguments at offset %u need %u bytes but the buffer holds %llu", offset, bytes,
                               static_cast<unsigned long long>(size));
}

// ---- ComputeBuffer

void CBuf_InitBuffer(ScriptingObjectPtr self, int32_t count, int32_t stride, int32_t type)
{
    // All checks run before the allocation, so a refused call leaves the managed object's field as
    // it was.
    if (self == nullptr)
        RaiseNullReferenceException("%s", "");
    if (count <= 0)
        RaiseArgumentException("Attempting to create a zero length compute buffer (count %d)", count);
    // A stride of 12 passes, 10 fails for not being a multiple of 4, and 2052 fails for exceeding
    // the maximum.
    if (stride <= 0 || stride % 4 != 0 || stride > kMaxStride)
        RaiseArgumentException(
            "Invalid stride %d for a compute buffer: it must be a positive multiple of 4, at most %d", stride,
            kMaxStride);
    // The product is taken in 64 bits, since in 32 bits it could overflow before the comparison.
    // 1048576 elements of 2048 bytes make 2147483648, one more than INT32_MAX, and are refused;
    // one element fewer passes.
    if (int64_t(count) * stride > INT32_MAX)
        RaiseArgumentException("A compute buffer of %d elements of %d bytes is too large", count, stride);
    // From here the managed object owns the buffer through its field, until CBuf_DestroyBuffer
    // takes it back.
    SetHandleNativePtr(self,
                       NewWithLabel(ComputeBuffer, kMemRenderer, uint32_t(count), uint32_t(stride), uint32_t(type)));
}
void CBuf_DestroyBuffer(ScriptingObjectPtr self)
{
    // Taking the pointer also clears the field, so destroying twice, or destroying a null wrapper,
    // does nothing. The label must be the one the buffer was allocated with.
    if (ComputeBuffer* buffer = self ? TakeHandleNativePtr<ComputeBuffer>(self) : nullptr)
        DeleteWithLabel(buffer, kMemRenderer);
}
int32_t CBuf_get_count(ScriptingObjectPtr self)
{
    return int32_t(BufferOf(self).GetCount());
}
int32_t CBuf_get_stride(ScriptingObjectPtr self)
{
    return int32_t(BufferOf(self).GetStride());
}
void CBuf_SetCounterValue(ScriptingObjectPtr self, uint32_t value)
{
    ComputeBuffer::SetCounterValue(BufferOf(self), value);
}
// Array elements [managedStart, +count) against buffer bytes from
// bufferStart elements (of the array's element size) on.
void* CheckedRange(ComputeBuffer& buffer, ScriptingArrayPtr data, int32_t managedStart, int32_t bufferStart,
                   int32_t count, int32_t elementSize, uint32_t* offset, uint32_t* bytes)
{
    // Checks a transfer between an array and a buffer and works out its byte offset and size.
    // `bufferStart` counts in array elements, not in the buffer's stride: in a buffer of 10
    // elements of 16 bytes, with 4-byte array elements, start 30 and count 10 end at byte 160 and
    // fit, while count 11 would end at 164 and raise.
    if (data == nullptr)
        RaiseArgumentNullException("data");
    const int64_t length = ScriptingArrayGetLength(data);
    const int64_t size = int64_t(buffer.GetCount()) * buffer.GetStride();
    // The sums are widened to 64 bits, because two large ints could otherwise overflow to a
    // negative number and pass the test.
    if (managedStart < 0 || bufferStart < 0 || count < 0 || managedStart + int64_t(count) > length ||
        (int64_t(bufferStart) + count) * elementSize > size)
        RaiseArgumentException("Bad indices/count arguments (managedStart:%d computeBufferStartIndex:%d count:%d)",
                               managedStart, bufferStart, count);
    *offset = uint32_t(int64_t(bufferStart) * elementSize);
    *bytes = uint32_t(int64_t(count) * elementSize);
    // With a count of 0, `managedStart` may equal the array's length, where there is no element to
    // take the address of. The null is not used, because both callers skip the transfer when the
    // byte size is 0.
    return count == 0 ? nullptr : ScriptingArrayElementAddress(data, size_t(managedStart), size_t(elementSize));
}
void CBuf_InternalSetData(ScriptingObjectPtr self, ScriptingArrayPtr data, int32_t managedStart, int32_t bufferStart,
                          int32_t count, int32_t elementSize)
{
    ComputeBuffer& buffer = BufferOf(self);
    uint32_t offset = 0, bytes = 0;
    const void* from = CheckedRange(buffer, data, managedStart, bufferStart, count, elementSize, &offset, &bytes);
    // A size of 0 would mean the whole buffer to the device.
    if (bytes != 0)
        buffer.SetData(from, bytes, offset);
}
void CBuf_InternalGetData(ScriptingObjectPtr self, ScriptingArrayPtr data, int32_t managedStart, int32_t bufferStart,
                          int32_t count, int32_t elementSize)
{
    // The reverse of CBuf_InternalSetData: the checked range of the array is now the destination,
    // and the buffer bytes are the source.
    ComputeBuffer& buffer = BufferOf(self);
    uint32_t offset = 0, bytes = 0;
    void* to = CheckedRange(buffer, data, managedStart, bufferStart, count, elementSize, &offset, &bytes);
    // The same guard as for setting data; an empty request leaves the array untouched.
    if (bytes != 0)
        buffer.GetData(to, bytes, offset);
}
void CBuf_CopyCount(ScriptingObjectPtr src, ScriptingObjectPtr dst, int32_t offset)
{
    ComputeBuffer& from = BufferArgument(src, "src");
    ComputeBuffer& to = BufferArgument(dst, "dst");
    // The counter takes 4 bytes, so the last valid offset is the buffer's size minus 4. A 16-byte
    // destination accepts 0, 4, 8 and 12.
    if (offset < 0 || offset % 4 != 0 || uint64_t(offset) + 4 > uint64_t(to.GetCount()) * to.GetStride())
        RaiseArgumentException("Counter destination offset (%d) must be a multiple of 4 inside the buffer", offset);
    ComputeBuffer::CopyCount(&from, &to, uint32_t(offset));
}

// ---- ComputeShader

int32_t CS_FindKernel(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    // An unknown kernel raises here and is not returned as a negative index. Scripts that just
    // want to ask use HasKernel, which answers false instead.
    ComputeShader& shader = ShaderOf(self);
    if (name == nullptr)
        RaiseArgumentNullException("name");
    // The converted name is kept in a local because both the lookup and the error message read its
    // characters.
    const CoreString text = ScriptingStringToCoreString(&name);
    const int kernel = shader.FindKernel(text.c_str());
    if (kernel < 0)
        RaiseArgumentException("Kernel '%s' not found", text.c_str());
    return kernel;
}
bool CS_HasKernel(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    ComputeShader& shader = ShaderOf(self);
    // Even the yes-or-no query refuses a null name; false is kept for names that were looked up
    // and not found.
    if (name == nullptr)
        RaiseArgumentNullException("name");
    return shader.FindKernel(ScriptingStringToCoreString(&name).c_str()) >= 0;
}
void CS_SetFloat(ScriptingObjectPtr self, int32_t nameId, float value)
{
    // The second argument is the value's size in bytes: 4 for a single float or int, 16 for a
    // vector and 64 for a matrix.
    ShaderOf(self).SetValueParam(nameId, 4, &value);
}
void CS_SetInt(ScriptingObjectPtr self, int32_t nameId, int32_t value)
{
    ShaderOf(self).SetValueParam(nameId, 4, &value);
}
void CS_SetVector(ScriptingObjectPtr self, int32_t nameId, const float* value)
{
    ShaderOf(self).SetValueParam(nameId, 16, value);
}
// Arrays go to the parameter whole, `elementSize` bytes an element; the
// device says when the parameter takes more or fewer elements.
void SetArrayParam(ScriptingObjectPtr self, int32_t nameId, ScriptingArrayPtr values, size_t elementSize)
{
    ComputeShader& shader = ShaderOf(self);
    if (values == nullptr)
        RaiseArgumentNullException("values");
    const int64_t length = ScriptingArrayGetLength(values);
    // The byte size is narrowed to 32 bits below, so it is bounded here first. For 16-byte vectors
    // the limit is reached at 134217728 elements, which make exactly 2147483648 bytes and are
    // refused.
    if (length * int64_t(elementSize) > INT32_MAX)
        RaiseArgumentException("An array of %lld elements is too large for a compute shader parameter",
                               static_cast<long long>(length));
    static const uint32_t kNothing = 0;
    // An empty array has no element 0 to point at, so a static zero stands in for it. The
    // parameter call is still made, with a size of 0 and a pointer that is not null.
    const void* data = length > 0 ? ScriptingArrayElementAddress(values, 0, elementSize) : &kNothing;
    shader.SetValueParam(nameId, uint32_t(length * int64_t(elementSize)), data);
}
void CS_SetFloats(ScriptingObjectPtr self, int32_t nameId, ScriptingArrayPtr values)
{
    // The element size must match the managed array's element type, because it sets both the
    // stride and the total size: 4 for floats and ints, 16 for vectors, 64 for matrices.
    SetArrayParam(self, nameId, values, 4);
}
void CS_SetInts(ScriptingObjectPtr self, int32_t nameId, ScriptingArrayPtr values)
{
    SetArrayParam(self, nameId, values, 4);
}
void CS_SetVectorArray(ScriptingObjectPtr self, int32_t nameId, ScriptingArrayPtr values)
{
    SetArrayParam(self, nameId, values, 16);
}
void CS_SetMatrix(ScriptingObjectPtr self, int32_t nameId, const float* value)
{
    ShaderOf(self).SetValueParam(nameId, 64, value);
}
void CS_SetMatrixArray(ScriptingObjectPtr self, int32_t nameId, ScriptingArrayPtr values)
{
    SetArrayParam(self, nameId, values, 64);
}
void CS_GetKernelThreadGroupSizes(ScriptingObjectPtr self, int32_t kernel, uint32_t* x, uint32_t* y, uint32_t* z)
{
    ComputeShader& shader = ShaderOf(self);
    // Checked before the query, so a bad kernel raises and the three outputs are not written.
    CheckKernel(shader, kernel);
    // Starting from zeros means the outputs hold defined values whatever the query fills in.
    uint32_t sizes[3] = {};
    shader.GetKernelThreadGroupSizes(kernel, sizes);
    *x = sizes[0];
    *y = sizes[1];
    *z = sizes[2];
}
void CS_SetBuffer(ScriptingObjectPtr self, int32_t kernel, int32_t nameId, ScriptingObjectPtr buffer)
{
    ComputeShader& shader = ShaderOf(self);
    CheckKernel(shader, kernel);
    // The immediate call binds the buffer by its handle, while the command-buffer version,
    // CB_SetComputeBufferParam, records the buffer object itself.
    shader.SetBufferParam(kernel, nameId, BufferArgument(buffer, "buffer").GetHandle());
}
void CS_SetTexture(ScriptingObjectPtr self, int32_t kernel, int32_t nameId, ScriptingObjectPtr texture, int32_t mip)
{
    ComputeShader& shader = ShaderOf(self);
    CheckKernel(shader, kernel);
    Texture* t = Argument<Texture>(texture, "texture");
    // The texture has to be resolved first because its own mip count sets the limit: one with a
    // single mip level accepts only 0.
    if (mip < 0 || mip >= t->GetMipmapCount())
        RaiseArgumentException("Mip level (%d) is out of range for a texture of %d mip levels", mip,
                               t->GetMipmapCount());
    shader.SetTextureParam(kernel, nameId, t->GetTextureID(), mip);
}
void CS_Dispatch(ScriptingObjectPtr self, int32_t kernel, int32_t x, int32_t y, int32_t z)
{
    ComputeShader& shader = ShaderOf(self);
    CheckKernel(shader, kernel);
    // Kernel and counts are both checked before the casts, so the shader sees a valid kernel and
    // unsigned counts that equal the script's numbers.
    CheckGroups(x, y, z);
    shader.Dispatch(kernel, uint32_t(x), uint32_t(y), uint32_t(z));
}
void CS_DispatchIndirect(ScriptingObjectPtr self, int32_t kernel, ScriptingObjectPtr args, uint32_t offset)
{
    ComputeShader& shader = ShaderOf(self);
    CheckKernel(shader, kernel);
    ComputeBuffer& arguments = BufferArgument(args, "argsBuffer");
    // An indirect dispatch reads three 32-bit group counts, hence 12 bytes. Their values lie in
    // the buffer, so CheckGroups cannot be applied; only their position is checked.
    CheckArguments(arguments, offset, 12);
    shader.DispatchIndirect(kernel, arguments.GetHandle(), offset);
}

// ---- the command-buffer members taking compute shaders and buffers

RenderingCommandBuffer& CommandsOf(ScriptingObjectPtr self)
{
    // The receiver check for the command-buffer members below. It has a name of its own because
    // BufferOf already means the compute buffer here.
    RenderingCommandBuffer* buffer = self ? GetHandleNativePtr<RenderingCommandBuffer>(self) : nullptr;
    if (buffer == nullptr)
        RaiseNullReferenceException("%s", "GetRef");
    return *buffer;
}
void CB_SetComputeParamBytes(ScriptingObjectPtr self, ScriptingObjectPtr shader, int32_t nameId, const void* data,
                             int32_t bytes)
{
    // The shared tail of the float, int and vector setters; it is not registered for scripts
    // itself. The command buffer is checked before the shader, so a released buffer is the error
    // reported when both are bad.
    RenderingCommandBuffer& commands = CommandsOf(self);
    commands.SetComputeParamBytes(&ShaderArgument(shader), nameId, data, uint32_t(bytes));
}
void CB_SetComputeFloatParam(ScriptingObjectPtr self, ScriptingObjectPtr shader, int32_t nameId, float value)
{
    // `&value` points at this call's own parameter, so the address is valid only until the call
    // returns.
    CB_SetComputeParamBytes(self, shader, nameId, &value, 4);
}
void CB_SetComputeIntParam(ScriptingObjectPtr self, ScriptingObjectPtr shader, int32_t nameId, int32_t value)
{
    CB_SetComputeParamBytes(self, shader, nameId, &value, 4);
}
void CB_SetComputeVectorParam(ScriptingObjectPtr self, ScriptingObjectPtr shader, int32_t nameId, const float* value)
{
    CB_SetComputeParamBytes(self, shader, nameId, value, 16);
}
void CB_SetComputeBufferParam(ScriptingObjectPtr self, ScriptingObjectPtr shader, int32_t kernel, int32_t nameId,
                              ScriptingObjectPtr buffer)
{
    RenderingCommandBuffer& commands = CommandsOf(self);
    ComputeShader& s = ShaderArgument(shader);
    // The kernel can be checked only after the shader is resolved, as the shader supplies the
    // count. The other compute members that take a kernel follow this order too.
    CheckKernel(s, kernel);
    commands.SetComputeBufferParam(&s, kernel, nameId, &BufferArgument(buffer, "buffer"));
}
void CB_SetComputeTextureParam(ScriptingObjectPtr self, ScriptingObjectPtr shader, int32_t kernel, int32_t nameId,
                               ScriptingObjectPtr texture)
{
    RenderingCommandBuffer& commands = CommandsOf(self);
    ComputeShader& s = ShaderArgument(shader);
    CheckKernel(s, kernel);
    // Accepts a texture of any class although the parameter is called "rt". The variant that takes
    // a render-target identifier is CB_SetComputeTextureParamTarget.
    Texture* t = Argument<Texture>(texture, "rt");
    commands.SetComputeTextureParam(&s, kernel, nameId, t);
}
void CB_DispatchCompute(ScriptingObjectPtr self, ScriptingObjectPtr shader, int32_t kernel, int32_t x, int32_t y,
                        int32_t z)
{
    RenderingCommandBuffer& commands = CommandsOf(self);
    ComputeShader& s = ShaderArgument(shader);
    CheckKernel(s, kernel);
    CheckGroups(x, y, z);
    commands.DispatchCompute(&s, kernel, uint32_t(x), uint32_t(y), uint32_t(z));
}
void CB_DispatchComputeIndirect(ScriptingObjectPtr self, ScriptingObjectPtr shader, int32_t kernel,
                                ScriptingObjectPtr args, uint32_t offset)
{
    RenderingCommandBuffer& commands = CommandsOf(self);
    ComputeShader& s = ShaderArgument(shader);
    CheckKernel(s, kernel);
    ComputeBuffer& arguments = BufferArgument(args, "indirectBuffer");
    CheckArguments(arguments, offset, 12);
    // The three zeros fill the direct group counts, which an indirect dispatch takes from
    // `arguments` at `offset` instead.
    commands.DispatchCompute(&s, kernel, 0, 0, 0, &arguments, offset);
}
void CB_DrawProceduralIndirect(ScriptingObjectPtr self, const float* matrix, ScriptingObjectPtr material, int32_t pass,
                               int32_t topology, ScriptingObjectPtr args, int32_t offset)
{
    RenderingCommandBuffer& commands = CommandsOf(self);
    Material* mat = Argument<Material>(material, "material");
    ComputeBuffer& arguments = BufferArgument(args, "bufferWithArgs");
    // The offset is signed here but unsigned in CheckArguments. Testing it first lets the message
    // show the script's own number: -4 would otherwise be reported as 4294967292.
    if (offset < 0)
        RaiseArgumentException("Indirect argument offset (%d) must not be negative", offset);
    // A non-indexed indirect draw reads four 32-bit values, 16 bytes, from the argument buffer.
    CheckArguments(arguments, uint32_t(offset), 16);
    Matrix4x4f world;
    std::memcpy(world.m_Data, matrix, sizeof(world.m_Data));
    commands.DrawProceduralIndirect(world, mat, pass, topology, &arguments, uint32_t(offset));
}
void CB_DrawMeshInstancedIndirect(ScriptingObjectPtr self, ScriptingObjectPtr mesh, int32_t subMesh,
                                  ScriptingObjectPtr material, int32_t pass, ScriptingObjectPtr args, int32_t offset)
{
    RenderingCommandBuffer& commands = CommandsOf(self);
    Mesh* m = Argument<Mesh>(mesh, "mesh");
    Material* mat = Argument<Material>(material, "material");
    ComputeBuffer& arguments = BufferArgument(args, "bufferWithArgs");
    if (offset < 0)
        RaiseArgumentException("Indirect argument offset (%d) must not be negative", offset);
    // A mesh is drawn with indices, and an indexed indirect draw reads five 32-bit values, so 20
    // bytes must fit and not 16.
    CheckArguments(arguments, uint32_t(offset), 20);
    commands.DrawMeshInstancedIndirect(m, subMesh, mat, pass, &arguments, uint32_t(offset));
}
void CB_SetGlobalBuffer(ScriptingObjectPtr self, int32_t nameId, ScriptingObjectPtr buffer)
{
    RenderingCommandBuffer& commands = CommandsOf(self);
    commands.SetGlobalBuffer(nameId, &BufferArgument(buffer, "value"));
}
// The global properties every later draw and dispatch reads.
void Shader_SetGlobalBuffer(int32_t nameId, ScriptingObjectPtr buffer)
{
    // This acts at once on the global properties, whereas CB_SetGlobalBuffer records the change
    // into a command buffer. The argument is checked even when there is no global context, in
    // which case nothing is stored.
    ComputeBuffer& b = BufferArgument(buffer, "buffer");
    FastPropertyName name;
    // The script passes a name that is already an index, so it is placed in the property name
    // directly, with no lookup by string.
    name.index = nameId;
    if (ShaderPassContext* context = GetGlobalShaderPassContextPtr())
        context->properties.SetBuffer(name, b.GetHandle());
}
void CB_SetRandomWriteTargetBuffer(ScriptingObjectPtr self, int32_t index, ScriptingObjectPtr buffer,
                                   bool preserveCounterValue)
{
    RenderingCommandBuffer& commands = CommandsOf(self);
    // The counterpart of CB_SetRandomWriteTarget for buffers. The extra flag travels with the
    // command and says whether the buffer's counter keeps its value.
    commands.SetRandomWriteTarget(index, &BufferArgument(buffer, "buffer"), preserveCounterValue);
}
void CB_CopyCounterValue(ScriptingObjectPtr self, ScriptingObjectPtr src, ScriptingObjectPtr dst, uint32_t offset)
{
    RenderingCommandBuffer& commands = CommandsOf(self);
    ComputeBuffer& from = BufferArgument(src, "src");
    ComputeBuffer& to = BufferArgument(dst, "dst");
    // The same rule as in CBuf_CopyCount, but this offset is unsigned, so no test for negative
    // values is needed. The sum is widened so that an offset near the top of 32 bits cannot wrap
    // round to a small number.
    if (offset % 4 != 0 || uint64_t(offset) + 4 > uint64_t(to.GetCount()) * to.GetStride())
        RaiseArgumentException("Counter destination offset (%u) must be a multiple of 4 inside the buffer", offset);
    commands.CopyCounterValue(&from, &to, offset);
}
} // namespace

// Declared ahead because RegisterComputeInternalCalls ends by calling it, while its definition
// follows the render-target members at the end.
void RegisterRenderTargetInternalCalls();

// Registers three managed classes' members, each through a short-lived macro that supplies the
// class prefix. The command-buffer names here must differ from those that
// RegisterCommandBufferInternalCalls has already registered for the same class.
void RegisterComputeInternalCalls()
{
#define CBUF(name, fn) RegisterInternalCall("OrvexEngine.ComputeBuffer::" name, Fn(&fn))
    CBUF("InitBuffer", CBuf_InitBuffer);
    CBUF("DestroyBuffer", CBuf_DestroyBuffer);
    CBUF("get_count", CBuf_get_count);
    CBUF("get_stride", CBuf_get_stride);
    CBUF("SetCounterValue", CBuf_SetCounterValue);
    CBUF("InternalSetData", CBuf_InternalSetData);
    CBUF("InternalGetData", CBuf_InternalGetData);
    CBUF("CopyCount", CBuf_CopyCount);
#undef CBUF
#define CS(name, fn) RegisterInternalCall("OrvexEngine.ComputeShader::" name, Fn(&fn))
    CS("FindKernel", CS_FindKernel);
    CS("HasKernel", CS_HasKernel);
    CS("SetFloat", CS_SetFloat);
    CS("SetInt", CS_SetInt);
    CS("INTERNAL_CALL_SetVector", CS_SetVector);
    CS("Internal_SetFloats", CS_SetFloats);
    CS("Internal_SetInts", CS_SetInts);
    CS("Internal_SetVectorArray", CS_SetVectorArray);
    CS("INTERNAL_CALL_SetMatrix", CS_SetMatrix);
    CS("Internal_SetMatrixArray", CS_SetMatrixArray);
    CS("GetKernelThreadGroupSizes", CS_GetKernelThreadGroupSizes);
    CS("SetBuffer", CS_SetBuffer);
    CS("SetTexture", CS_SetTexture);
    CS("Dispatch", CS_Dispatch);
    CS("Internal_DispatchIndirect", CS_DispatchIndirect);
#undef CS
#define CB(name, fn) RegisterInternalCall("OrvexEngine.Rendering.CommandBuffer::" name, Fn(&fn))
    CB("SetComputeFloatParam", CB_SetComputeFloatParam);
    CB("SetComputeIntParam", CB_SetComputeIntParam);
    CB("INTERNAL_CALL_SetComputeVectorParam", CB_SetComputeVectorParam);
    CB("Internal_SetComputeBufferParam", CB_SetComputeBufferParam);
    CB("Internal_SetComputeTextureParam", CB_SetComputeTextureParam);
    CB("Internal_DispatchCompute", CB_DispatchCompute);
    CB("Internal_DispatchComputeIndirect", CB_DispatchComputeIndirect);
    CB("INTERNAL_CALL_Internal_DrawProceduralIndirect", CB_DrawProceduralIndirect);
    CB("Internal_DrawMeshInstancedIndirect", CB_DrawMeshInstancedIndirect);
    CB("Internal_SetRandomWriteTargetBuffer", CB_SetRandomWriteTargetBuffer);
    CB("SetGlobalBuffer", CB_SetGlobalBuffer);
    CB("CopyCounterValue", CB_CopyCounterValue);
#undef CB
    RegisterInternalCall("OrvexEngine.Shader::SetGlobalBuffer", Fn(&Shader_SetGlobalBuffer));
    RegisterRenderTargetInternalCalls();
}

// ---- render-target identifiers and the command-buffer members taking them

namespace
{
// The managed identifier's layout.
struct ScriptTarget
{
    // Arrays of this struct are copied byte by byte from managed memory, so the order and size of
    // the fields must stay equal to the managed side. A type of 0 together with a name of -1 names
    // no target.
    int32_t type;
    int32_t nameId;
    // 0 means that no texture object is named. Any other value takes precedence over `type` and
    // `nameId` in TargetOf.
    int32_t instanceId;
};

// A null or destroyed texture gives 0 and not an exception, since this only builds an identifier.
// The error comes later, when TargetOf is given an identifier that names nothing.
int32_t RTI_GetTextureInstanceID(ScriptingObjectPtr texture)
{
    Texture* t = Resolve<Texture>(texture);
    return t ? t->GetInstanceID() : 0;
}

// A texture object must be a render texture still alive; the rest name
// built-in targets or temporaries resolved at replay.
RenderTargetIdentifier TargetOf(RenderingCommandBuffer& commands, const ScriptTarget& target, const char* name)
{
    // Turns a script identifier into the recorder's form, with the texture object taking priority.
    // {0, -1, 0} names nothing and raises; {0, 42, 0} has no texture object and becomes {-1, 0,
    // 42}, its type and name passed on unchanged.
    if (target.instanceId != 0)
    {
        // The id is looked up at recording time. The cast gives null both for an object that is
        // gone and for a texture of another class, so one test covers the two cases.
        RenderTexture* rt = dynamic_object_cast<RenderTexture>(PPtrToObject(target.instanceId));
        if (rt == nullptr)
            RaiseArgumentException("%s names a texture that is not a live render texture", name);
        return commands.Target(rt);
    }
    if (target.type == 0 && target.nameId == -1)
        RaiseArgumentException("%s names no render target", name);
    return {-1, target.type, target.nameId};
}

void CB_ClearRenderTarget(ScriptingObjectPtr self, bool clearDepth, bool clearColor, const float* color, float depth)
{
    RenderingCommandBuffer& commands = CommandsOf(self);
    // Clearing depth also clears the stencil; there is no separate switch for it. With both
    // arguments false the flags are 0 and the command is still recorded.
    const uint32_t flags =
        (clearColor ? kGfxClearColor : 0u) | (clearDepth ? uint32_t(kGfxClearDepth | kGfxClearStencil) : 0u);
    commands.ClearRenderTarget(flags, color, depth, 0);
}
void CB_SetRenderTargetSingle(ScriptingObjectPtr self, const ScriptTarget* target, int32_t mip, int32_t face,
                              int32_t slice)
{
    RenderingCommandBuffer& commands = CommandsOf(self);
    if (mip < 0)
        RaiseArgumentException("Mip level (%d) must not be negative", mip);
    commands.SetRenderTarget(TargetOf(commands, *target, "rt"), mip, face, slice);
}
void CB_SetRenderTargetMultiple(ScriptingObjectPtr self, ScriptingArrayPtr colors, const ScriptTarget* depth,
                                int32_t mip, int32_t face, int32_t slice)
{
    RenderingCommandBuffer& commands = CommandsOf(self);
    if (colors == nullptr)
        RaiseArgumentNullException("colors");
    const int64_t count = ScriptingArrayGetLength(colors);
    // The limit is the smaller of the device's own and 8, the size of the local array below. A
    // device that allows 4 targets gives 4; one that allowed 16 would still give 8.
    const int32_t most = GetGfxCaps().maxMRTs < 8 ? GetGfxCaps().maxMRTs : 8;
    // At least one colour target is required, so an empty array raises and is not read as depth
    // only.
    if (count < 1 || count > most)
        RaiseArgumentException("colors holds %lld render targets; this device draws to 1 to %d at once",
                               static_cast<long long>(count), most);
    if (mip < 0)
        RaiseArgumentException("Mip level (%d) must not be negative", mip);
    // The check on `count` above is what keeps the loop inside these eight entries; raising the 8
    // there means enlarging this array as well.
    RenderTargetIdentifier targets[8];
    for (int64_t i = 0; i < count; ++i)
    {
        ScriptTarget t;
        // The element is copied into a local struct first, so TargetOf reads a native copy and not
        // managed memory.
        std::memcpy(&t, ScriptingArrayElementAddress(colors, size_t(i), sizeof(ScriptTarget)), sizeof t);
        targets[i] = TargetOf(commands, t, "colors");
    }
    // The depth target is resolved after all the colours. A bad identifier among them raises
    // before the set-target command is recorded, so the earlier targets stay in force.
    commands.SetRenderTarget(targets, int32_t(count), TargetOf(commands, *depth, "depth"), mip, face, slice);
}
void CB_BlitIdentifier(ScriptingObjectPtr self, const ScriptTarget* source, const ScriptTarget* dest,
                       ScriptingObjectPtr material, int32_t pass)
{
    RenderingCommandBuffer& commands = CommandsOf(self);
    // The material is optional: a null one is passed on as null. One that was given but no longer
    // resolves raises, so a destroyed material is not silently treated as none.
    Material* mat = material ? Resolve<Material>(material) : nullptr;
    if (material != nullptr && mat == nullptr)
        RaiseArgumentNullException("mat");
    // Resolved in a statement of its own because C++ does not fix the order in which arguments are
    // evaluated. This way a bad source is reported before a bad destination.
    const RenderTargetIdentifier from = TargetOf(commands, *source, "source");
    commands.Blit(from, TargetOf(commands, *dest, "dest"), mat, pass);
}
void CB_BlitTexture(ScriptingObjectPtr self, ScriptingObjectPtr source, const ScriptTarget* dest,
                    ScriptingObjectPtr material, int32_t pass)
{
    // Called only for its check: a released command buffer is reported before a bad source
    // texture. CB_BlitIdentifier fetches the reference again for its own use.
    CommandsOf(self);
    Texture* t = Argument<Texture>(source, "source");
    // Wraps the texture as an identifier so that both blits share one path. Type 0 and name -1
    // name nothing by themselves, so TargetOf goes by the instance id.
    const ScriptTarget from{0, -1, t->GetInstanceID()};
    CB_BlitIdentifier(self, &from, dest, material, pass);
}
void CB_GetTemporaryRT(ScriptingObjectPtr self, int32_t nameId, int32_t width, int32_t height, int32_t depth,
                       int32_t filter, int32_t format)
{
    RenderingCommandBuffer& commands = CommandsOf(self);
    // Only these three depth sizes are accepted, with 0 for no depth buffer; a value such as 32
    // raises. The check runs while recording, so the error appears in the script's own call.
    if (depth != 0 && depth != 16 && depth != 24)
        RaiseArgumentException("Depth buffer bits (%d) must be 0, 16 or 24", depth);
    commands.GetTemporaryRT(nameId, width, height, depth, filter, format);
}
void CB_ReleaseTemporaryRT(ScriptingObjectPtr self, int32_t nameId)
{
    // The name is the one given to GetTemporaryRT; it is passed on as it is, with no check here
    // that such a temporary was requested.
    CommandsOf(self).ReleaseTemporaryRT(nameId);
}
void CB_SetGlobalTextureImpl(ScriptingObjectPtr self, int32_t nameId, const ScriptTarget* target)
{
    RenderingCommandBuffer& commands = CommandsOf(self);
    commands.SetGlobalTexture(nameId, TargetOf(commands, *target, "value"));
}
void CB_SetComputeTextureParamTarget(ScriptingObjectPtr self, ScriptingObjectPtr shader, int32_t kernel, int32_t nameId,
                                     const ScriptTarget* target)
{
    RenderingCommandBuffer& commands = CommandsOf(self);
    ComputeShader& s = ShaderArgument(shader);
    CheckKernel(s, kernel);
    // Unlike CB_SetComputeTextureParam, this can also bind built-in targets and temporaries by
    // name, but a texture object given here must be a live render texture.
    commands.SetComputeTextureParam(&s, kernel, nameId, TargetOf(commands, *target, "rt"));
}
void CB_IssuePluginCustomBlit(ScriptingObjectPtr self, intptr_t callback, uint32_t command, const ScriptTarget* source,
                              const ScriptTarget* dest, uint32_t param, uint32_t flags)
{
    RenderingCommandBuffer& commands = CommandsOf(self);
    // The callback, source and destination are checked in that order, each before the command is
    // recorded. The source has its own statement for the same reason as in CB_BlitIdentifier.
    const int32_t id = PluginCallbackArgument(callback);
    const RenderTargetIdentifier from = TargetOf(commands, *source, "source");
    commands.IssuePluginCustomBlit(id, command, from, TargetOf(commands, *dest, "dest"), param, flags);
}
} // namespace

// The last link of the registration chain, reached through RegisterComputeInternalCalls. It
// defines the CB macro again because the earlier definition was removed after use.
void RegisterRenderTargetInternalCalls()
{
    RegisterInternalCall("OrvexEngine.Rendering.RenderTargetIdentifier::GetTextureInstanceID",
                         Fn(&RTI_GetTextureInstanceID));
#define CB(name, fn) RegisterInternalCall("OrvexEngine.Rendering.CommandBuffer::" name, Fn(&fn))
    CB("INTERNAL_CALL_ClearRenderTarget", CB_ClearRenderTarget);
    CB("SetRenderTarget_Single", CB_SetRenderTargetSingle);
    CB("SetRenderTarget_Multiple", CB_SetRenderTargetMultiple);
    CB("Blit_Identifier", CB_BlitIdentifier);
    CB("Blit_Texture", CB_BlitTexture);
    CB("GetTemporaryRT", CB_GetTemporaryRT);
    CB("ReleaseTemporaryRT", CB_ReleaseTemporaryRT);
    CB("SetGlobalTexture_Impl", CB_SetGlobalTextureImpl);
    CB("Internal_SetComputeTextureParamTarget", CB_SetComputeTextureParamTarget);
    CB("IssuePluginCustomBlitInternal", CB_IssuePluginCustomBlit);
#undef CB
}
