#pragma once
// OrvexEngine.ComputeBuffer and OrvexEngine.ComputeShader: scripts' handles
// of GPU buffers for compute work and of compute shaders. A buffer owns its
// engine buffer until released (then IsValid is false and every other call
// raises the null-reference exception); a compute shader refers to an engine
// shader owned by whoever made it.
#include <cstdint>

#include "core/math/MathTypes.h"
#include "core/math/Vector.h"
#include "graphics/Material.h"
#include "zaltro/array.h"
#include "zaltro/icall.h"
#include "zaltro/object.h"
#include "zaltro/string.h"

namespace OrvexEngine
{
class ComputeBuffer : public System::Object
{
    ZALTRO_DECLARE(ComputeBuffer)
public:
    // The engine's buffer; 0 once released.
    intptr_t m_Ptr;

    // Type bits as the engine takes them (1 append, 2 counter, 256 indirect arguments).
    void ctor(int32_t count, int32_t stride, int32_t type = 0);
    void Finalize() override;
    void Release();
    void Dispose() { Release(); }
    bool IsValid() { return m_Ptr != 0; }

    int32_t get_count();
    int32_t get_stride();
    void SetCounterValue(uint32_t counterValue);

    // Whole arrays, or `count` elements from `managedStart` into the buffer at
    // element `bufferStart` (elements of the array's own size).
    template <class T> void SetData(Ref<zaltro::Array<T>> data)
    {
        SetData(data, 0, 0, data ? int32_t(data->get_Length()) : 0);
    }
    template <class T>
    void SetData(Ref<zaltro::Array<T>> data, int32_t managedStart, int32_t bufferStart, int32_t count)
    {
        InternalData(data.get(), int32_t(sizeof(T)), managedStart, bufferStart, count, true);
    }
    template <class T> void GetData(Ref<zaltro::Array<T>> data)
    {
        GetData(data, 0, 0, data ? int32_t(data->get_Length()) : 0);
    }
    template <class T>
    void GetData(Ref<zaltro::Array<T>> data, int32_t managedStart, int32_t bufferStart, int32_t count)
    {
        InternalData(data.get(), int32_t(sizeof(T)), managedStart, bufferStart, count, false);
    }

    static void CopyCount(Ref<ComputeBuffer> src, Ref<ComputeBuffer> dst, int32_t dstOffsetBytes);

private:
    void InternalData(System::Object* data, int32_t elementSize, int32_t managedStart, int32_t bufferStart,
                      int32_t count, bool write);
};

class ComputeShader : public System::Object
{
    ZALTRO_DECLARE(ComputeShader)
public:
    // The engine's compute shader (not owned).
    intptr_t m_Ptr;

    // Raises the argument exception when the shader has no kernel of that name.
    int32_t FindKernel(Ref<System::String> name);
    bool HasKernel(Ref<System::String> name);

    void SetFloat(int32_t nameID, float value);
    void SetFloat(Ref<System::String> name, float value) { SetFloat(Shader::PropertyToID(name), value); }
    void SetInt(int32_t nameID, int32_t value);
    void SetInt(Ref<System::String> name, int32_t value) { SetInt(Shader::PropertyToID(name), value); }
    void SetVector(int32_t nameID, Vector4 value);
    void SetVector(Ref<System::String> name, Vector4 value) { SetVector(Shader::PropertyToID(name), value); }
    // Arrays and matrices go to the parameter as they are laid out in
    // memory: a parameter taking fewer elements keeps the first ones (with a
    // warning), one taking more is left as it was (with an error).
    void SetFloats(int32_t nameID, Ref<zaltro::Array<float>> values);
    void SetFloats(Ref<System::String> name, Ref<zaltro::Array<float>> values)
    {
        SetFloats(Shader::PropertyToID(name), values);
    }
    void SetInts(int32_t nameID, Ref<zaltro::Array<int32_t>> values);
    void SetInts(Ref<System::String> name, Ref<zaltro::Array<int32_t>> values)
    {
        SetInts(Shader::PropertyToID(name), values);
    }
    void SetVectorArray(int32_t nameID, Ref<zaltro::Array<Vector4>> values);
    void SetVectorArray(Ref<System::String> name, Ref<zaltro::Array<Vector4>> values)
    {
        SetVectorArray(Shader::PropertyToID(name), values);
    }
    void SetMatrix(int32_t nameID, Matrix4x4 value);
    void SetMatrix(Ref<System::String> name, Matrix4x4 value) { SetMatrix(Shader::PropertyToID(name), value); }
    void SetMatrixArray(int32_t nameID, Ref<zaltro::Array<Matrix4x4>> values);
    void SetMatrixArray(Ref<System::String> name, Ref<zaltro::Array<Matrix4x4>> values)
    {
        SetMatrixArray(Shader::PropertyToID(name), values);
    }
    // The threads of one group of the kernel, as its program declares them.
    void GetKernelThreadGroupSizes(int32_t kernelIndex, uint32_t& x, uint32_t& y, uint32_t& z);
    void SetBuffer(int32_t kernelIndex, int32_t nameID, Ref<ComputeBuffer> buffer);
    void SetBuffer(int32_t kernelIndex, Ref<System::String> name, Ref<ComputeBuffer> buffer)
    {
        SetBuffer(kernelIndex, Shader::PropertyToID(name), buffer);
    }
    void SetTexture(int32_t kernelIndex, int32_t nameID, Ref<Texture> texture)
    {
        SetTexture(kernelIndex, nameID, texture, 0);
    }
    void SetTexture(int32_t kernelIndex, Ref<System::String> name, Ref<Texture> texture)
    {
        SetTexture(kernelIndex, Shader::PropertyToID(name), texture, 0);
    }
    // A kernel that writes the texture writes this mip level of it.
    void SetTexture(int32_t kernelIndex, int32_t nameID, Ref<Texture> texture, int32_t mipLevel);
    void SetTexture(int32_t kernelIndex, Ref<System::String> name, Ref<Texture> texture, int32_t mipLevel)
    {
        SetTexture(kernelIndex, Shader::PropertyToID(name), texture, mipLevel);
    }
    void Dispatch(int32_t kernelIndex, int32_t threadGroupsX, int32_t threadGroupsY, int32_t threadGroupsZ);
    void DispatchIndirect(int32_t kernelIndex, Ref<ComputeBuffer> argsBuffer, uint32_t argsOffset = 0);
};
} // namespace OrvexEngine
