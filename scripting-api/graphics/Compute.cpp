/*
 * Forwards scripts' compute calls to engine functions named by signature text, keeping no state of
 * its own beyond each object's m_Ptr. A ComputeBuffer is created in ctor, filled and read back
 * through InternalData, and given up in Release, which the finaliser also reaches. On a
 * ComputeShader, FindKernel supplies the index that the binding and dispatch calls take;
 * parameters and resources are set before Dispatch or DispatchIndirect runs the kernel. Ref
 * arguments cross as raw pointers, so a null Ref arrives in the engine as a null pointer.
 */
#include "graphics/Compute.h"

#include "zaltro/metadata.h"

// Adjacent string literals join at compile time, so CBUF_CALL("get_count()") is
// "OrvexEngine.ComputeBuffer::get_count()". The argument must therefore be a literal, not a
// variable.
#define CBUF_CALL(signature) "OrvexEngine.ComputeBuffer::" signature
#define CS_CALL(signature) "OrvexEngine.ComputeShader::" signature

namespace OrvexEngine
{
void ComputeBuffer::ctor(int32_t count, int32_t stride, int32_t type)
{
    // This signature lists the buffer as its first parameter, while one such as get_count() leaves
    // it out; the function pointer type takes the object first in both cases. Text and pointer
    // type are written separately, so a change to one needs the same change in the other.
    ZALTRO_ICALL(CBUF_CALL("InitBuffer(OrvexEngine.ComputeBuffer,System.Int32,System.Int32,System.Int32)"),
                 void (*)(ComputeBuffer*, int32_t, int32_t, int32_t))
    (this, count, stride, type);
}

// The base finaliser runs whatever the release does.
void ComputeBuffer::Finalize()
{
    struct Base
    {
        ComputeBuffer* self;
        // The qualified name calls the base version directly; a plain Finalize() would dispatch
        // back to ComputeBuffer and recurse. Being a destructor, it runs after Release returns and
        // also while an exception from it unwinds.
        ~Base() { self->System::Object::Finalize(); }
    } base{this};
    Release();
}

// Dispose and Finalize both end here and m_Ptr is not tested first, so DestroyBuffer can be
// reached again for a buffer that was already released.
void ComputeBuffer::Release()
{
    ZALTRO_ICALL(CBUF_CALL("DestroyBuffer(OrvexEngine.ComputeBuffer)"), void (*)(ComputeBuffer*))(this);
}
int32_t ComputeBuffer::get_count()
{
    return ZALTRO_ICALL(CBUF_CALL("get_count()"), int32_t(*)(ComputeBuffer*))(this);
}
int32_t ComputeBuffer::get_stride()
{
    return ZALTRO_ICALL(CBUF_CALL("get_stride()"), int32_t(*)(ComputeBuffer*))(this);
}
void ComputeBuffer::SetCounterValue(uint32_t counterValue)
{
    ZALTRO_ICALL(CBUF_CALL("SetCounterValue(System.UInt32)"), void (*)(ComputeBuffer*, uint32_t))(this, counterValue);
}
// Shared body of the SetData and GetData templates, which differ only in the write flag. The
// element size comes second here but last in the engine call, and since these are all int32_t, a
// swapped pair would still compile. SetData on a whole array of 10 floats arrives as (data, 4, 0,
// 0, 10, true) and goes on as (data, 0, 0, 10, 4).
void ComputeBuffer::InternalData(System::Object* data, int32_t elementSize, int32_t managedStart, int32_t bufferStart,
                                 int32_t count, bool write)
{
    if (write)
        ZALTRO_ICALL(CBUF_CALL("InternalSetData(System.Array,System.Int32,System.Int32,System.Int32,System.Int32)"),
                     void (*)(ComputeBuffer*, System::Object*, int32_t, int32_t, int32_t, int32_t))
    (this, data, managedStart, bufferStart, count, elementSize);
    else ZALTRO_ICALL(CBUF_CALL("InternalGetData(System.Array,System.Int32,System.Int32,System.Int32,System.Int32)"),
                      void (*)(ComputeBuffer*, System::Object*, int32_t, int32_t, int32_t, int32_t))(
        this, data, managedStart, bufferStart, count, elementSize);
}
// The offset counts bytes, not elements: 4 addresses the second 32-bit value of dst.
void ComputeBuffer::CopyCount(Ref<ComputeBuffer> src, Ref<ComputeBuffer> dst, int32_t dstOffsetBytes)
{
    ZALTRO_ICALL(CBUF_CALL("CopyCount(OrvexEngine.ComputeBuffer,OrvexEngine.ComputeBuffer,System.Int32)"),
                 void (*)(ComputeBuffer*, ComputeBuffer*, int32_t))
    (src.get(), dst.get(), dstOffsetBytes);
}

void Shader::SetGlobalBuffer(int32_t nameID, Ref<ComputeBuffer> buffer)
{
    ZALTRO_ICALL("OrvexEngine.Shader::SetGlobalBuffer(System.Int32,OrvexEngine.ComputeBuffer)",
                 void (*)(int32_t, ComputeBuffer*))
    (nameID, buffer.get());
}

int32_t ComputeShader::FindKernel(Ref<System::String> name)
{
    return ZALTRO_ICALL(CS_CALL("FindKernel(System.String)"), int32_t(*)(ComputeShader*, System::String*))(this,
                                                                                                           name.get());
}
bool ComputeShader::HasKernel(Ref<System::String> name)
{
    return ZALTRO_ICALL(CS_CALL("HasKernel(System.String)"), bool (*)(ComputeShader*, System::String*))(this,
                                                                                                        name.get());
}
void ComputeShader::SetFloat(int32_t nameID, float value)
{
    ZALTRO_ICALL(CS_CALL("SetFloat(System.Int32,System.Single)"), void (*)(ComputeShader*, int32_t, float))
    (this, nameID, value);
}
void ComputeShader::SetInt(int32_t nameID, int32_t value)
{
    ZALTRO_ICALL(CS_CALL("SetInt(System.Int32,System.Int32)"), void (*)(ComputeShader*, int32_t, int32_t))
    (this, nameID, value);
}
void ComputeShader::SetVector(int32_t nameID, Vector4 value)
{
    // The vector crosses by reference, hence the & in the signature. It points at this call's own
    // copy, which is gone once the method returns.
    ZALTRO_ICALL(CS_CALL("INTERNAL_CALL_SetVector(OrvexEngine.ComputeShader,System.Int32,OrvexEngine.Vector4&)"),
                 void (*)(ComputeShader*, int32_t, const Vector4*))
    (this, nameID, &value);
}
void ComputeShader::SetFloats(int32_t nameID, Ref<zaltro::Array<float>> values)
{
    // No separate length is passed; the engine gets the array object itself.
    ZALTRO_ICALL(CS_CALL("Internal_SetFloats(System.Int32,System.Single[])"),
                 void (*)(ComputeShader*, int32_t, zaltro::Array<float>*))
    (this, nameID, values.get());
}
void ComputeShader::SetInts(int32_t nameID, Ref<zaltro::Array<int32_t>> values)
{
    ZALTRO_ICALL(CS_CALL("Internal_SetInts(System.Int32,System.Int32[])"),
                 void (*)(ComputeShader*, int32_t, zaltro::Array<int32_t>*))
    (this, nameID, values.get());
}
void ComputeShader::SetVectorArray(int32_t nameID, Ref<zaltro::Array<Vector4>> values)
{
    ZALTRO_ICALL(CS_CALL("Internal_SetVectorArray(System.Int32,OrvexEngine.Vector4[])"),
                 void (*)(ComputeShader*, int32_t, zaltro::Array<Vector4>*))
    (this, nameID, values.get());
}
void ComputeShader::SetMatrix(int32_t nameID, Matrix4x4 value)
{
    ZALTRO_ICALL(CS_CALL("INTERNAL_CALL_SetMatrix(OrvexEngine.ComputeShader,System.Int32,OrvexEngine.Matrix4x4&)"),
                 void (*)(ComputeShader*, int32_t, const Matrix4x4*))
    (this, nameID, &value);
}
void ComputeShader::SetMatrixArray(int32_t nameID, Ref<zaltro::Array<Matrix4x4>> values)
{
    ZALTRO_ICALL(CS_CALL("Internal_SetMatrixArray(System.Int32,OrvexEngine.Matrix4x4[])"),
                 void (*)(ComputeShader*, int32_t, zaltro::Array<Matrix4x4>*))
    (this, nameID, values.get());
}
// The three results are written by the engine straight into the caller's variables; nothing is set
// here beforehand.
void ComputeShader::GetKernelThreadGroupSizes(int32_t kernelIndex, uint32_t& x, uint32_t& y, uint32_t& z)
{
    ZALTRO_ICALL(CS_CALL("GetKernelThreadGroupSizes(System.Int32,System.UInt32&,System.UInt32&,System.UInt32&)"),
                 void (*)(ComputeShader*, int32_t, uint32_t*, uint32_t*, uint32_t*))
    (this, kernelIndex, &x, &y, &z);
}
// Unlike SetFloat and the other value setters, buffers and textures are bound for one kernel, so a
// resource used by two kernels needs a call for each index.
void ComputeShader::SetBuffer(int32_t kernelIndex, int32_t nameID, Ref<ComputeBuffer> buffer)
{
    ZALTRO_ICALL(CS_CALL("SetBuffer(System.Int32,System.Int32,OrvexEngine.ComputeBuffer)"),
                 void (*)(ComputeShader*, int32_t, int32_t, ComputeBuffer*))
    (this, kernelIndex, nameID, buffer.get());
}
// The overloads without a mip level come here with 0.
void ComputeShader::SetTexture(int32_t kernelIndex, int32_t nameID, Ref<Texture> texture, int32_t mipLevel)
{
    ZALTRO_ICALL(CS_CALL("SetTexture(System.Int32,System.Int32,OrvexEngine.Texture,System.Int32)"),
                 void (*)(ComputeShader*, int32_t, int32_t, Texture*, int32_t))
    (this, kernelIndex, nameID, texture.get(), mipLevel);
}
// The counts are thread groups, not threads. With a kernel declared as 8 threads wide,
// threadGroupsX = 4 runs 32 threads along x; GetKernelThreadGroupSizes gives the width to divide
// by.
void ComputeShader::Dispatch(int32_t kernelIndex, int32_t threadGroupsX, int32_t threadGroupsY, int32_t threadGroupsZ)
{
    ZALTRO_ICALL(CS_CALL("Dispatch(System.Int32,System.Int32,System.Int32,System.Int32)"),
                 void (*)(ComputeShader*, int32_t, int32_t, int32_t, int32_t))
    (this, kernelIndex, threadGroupsX, threadGroupsY, threadGroupsZ);
}
void ComputeShader::DispatchIndirect(int32_t kernelIndex, Ref<ComputeBuffer> argsBuffer, uint32_t argsOffset)
{
    ZALTRO_ICALL(CS_CALL("Internal_DispatchIndirect(System.Int32,OrvexEngine.ComputeBuffer,System.UInt32)"),
                 void (*)(ComputeShader*, int32_t, ComputeBuffer*, uint32_t))
    (this, kernelIndex, argsBuffer.get(), argsOffset);
}
} // namespace OrvexEngine

namespace
{
constexpr const char* kCore = "OrvexEngine.CoreModule.dll";
} // namespace

// The registered name is a string apart from the member pointer, so renaming the C++ field does
// not change the name in the metadata.
ZALTRO_CLASS_NAMED(OrvexEngine::ComputeBuffer, "OrvexEngine", "ComputeBuffer", kCore,
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    c.Field("m_Ptr", &OrvexEngine::ComputeBuffer::m_Ptr).Private();
}
ZALTRO_CLASS_NAMED(OrvexEngine::ComputeShader, "OrvexEngine", "ComputeShader", kCore,
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    c.Field("m_Ptr", &OrvexEngine::ComputeShader::m_Ptr).Private();
}
