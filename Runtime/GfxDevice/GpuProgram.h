#pragma once
// GPU programs: what one shader sub-program becomes on the device, the
// description of the parameters it reads, and the value stream prepared
// from property sheets and the device's builtin matrices before each draw.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/strings/CoreString.h"

class ShaderPropertySheet;
struct BuiltinShaderValues;
struct DisplayListPatchInfo;

// 0 invalid; 1 no GPU code; 2 to 8 the GLSL kinds (5 GLSL ES 1.00 on an
// OpenGL ES 2 context; 4, 3, 2 on OpenGL ES 3.x contexts); 23, 24 Metal.
enum GpuProgramType : int32_t
{
    kShaderGpuProgramUnknown = 0,
    kShaderGpuProgramNone = 1,
    kShaderGpuProgramGLES31AEP = 2,
    kShaderGpuProgramGLES31 = 3,
    kShaderGpuProgramGLES3 = 4,
    kShaderGpuProgramGLES = 5,
    kShaderGpuProgramGLCore32 = 6,
    kShaderGpuProgramGLCore41 = 7,
    kShaderGpuProgramGLCore43 = 8,
    kShaderGpuProgramMetalVS = 23,
    kShaderGpuProgramMetalFS = 24,
    kShaderGpuProgramTypeCount = 26,
};

// A compute buffer a draw's program reads or writes at a storage binding.
struct GfxBufferParam
{
    int32_t binding = 0;
    uint32_t buffer = 0; // compute buffer id
    // The buffer's hidden counter at this atomic-counter binding and byte
    // offset (-1: no counter).
    int32_t counterBinding = -1;
    int32_t counterOffset = -1;
};

class GpuProgramParameters
{
public:
    struct ValueParameter
    {
        int32_t nameId = -1;
        int32_t index = -1;    // the back-end's location
        int32_t arraySize = 1; // elements
        int32_t rows = 1;      // 1 for scalars and vectors, 4 for 4x4 matrices
        int32_t cols = 1;      // components per row
        // One of the per-draw matrices the device supplies (BuiltinMatrixSlot), or -1.
        int32_t builtinSlot = -1;
        // The uniform block holding the value (index into GetConstantBuffers), or -1.
        int32_t constantBuffer = -1;
        int32_t type = kValueFloat;
        uint8_t flags = 0; // kValueFlag*
        int32_t FloatsPerElement() const { return rows * cols; }
        bool IsMatrix() const { return (flags & kValueFlagMatrix) != 0; }
    };
    enum ValueType : int32_t
    {
        kValueFloat = 0,
        kValueInt = 1,
        kValueBool = 2,
        kValueUInt = 5,
    };
    enum ValueFlags : uint8_t
    {
        kValueFlagMatrix = 1,
        // A matrix declared as an array of row vectors, set as vectors.
        kValueFlagRowVectors = 2,
    };
    struct TextureParameter
    {
        int32_t nameId = -1;
        int32_t unit = 0;
        int32_t dimension = kTexDim2D;
        int32_t samplerIndex = -1; // -1: none
    };

    // A random-write texture; `originalIndex` is the slot the shader data gave.
    struct UAVParameter
    {
        int32_t nameId = -1;
        int32_t index = 0;
        int32_t originalIndex = 0;
    };

    // A storage buffer of the program, bound from a buffer property.
    struct BufferParameter
    {
        int32_t nameId = -1;
        int32_t binding = 0;
        int32_t counterBinding = -1; // -1: no counter
        int32_t counterOffset = -1;
    };

    // Copied into the value stream as these 8 bytes.
    struct SamplerParameter
    {
        int32_t bindPoint = 0;
        uint32_t samplerState = 0;
    };

    // An image uniform found by reflection; bit 30 of the unit marks the
    // image kinds that need it.
    struct ImageParameter
    {
        int32_t nameId = -1;
        int32_t unit = 0;
    };

    // Where the program wants one of the six builtin matrices: `index` -1
    // when it does not use it; the block key is the block's name id in the
    // low 16 bits with its size above, 0 for a loose uniform.
    struct BuiltinMatrixParam
    {
        int32_t index = -1;
        int16_t rows = 0;
        int16_t cols = 0;
        int32_t blockKey = 0;
        uint8_t vectorForm = 0;
    };

    // A uniform block of the program. The per-instance block (its name
    // begins with "OrvexInstancing") holds the arrays instanced draws fill.
    enum ConstantBufferKind : int32_t
    {
        kConstantBufferOther = 0,
        kConstantBufferPerInstance = 1,
        kConstantBufferBuiltin = 2, // the device supplies its contents
    };
    struct ConstantBufferInfo
    {
        int32_t nameId = -1;
        uint32_t size = 0;
        int32_t bindPoint = -1; // the stored binding's slot, -1 when none names the buffer
        int32_t kind = kConstantBufferOther;
        // Its members (the lists AddValueParam fills) and their group counts.
        dynamic_array<ValueParameter> values{kMemDynamicArray};
        int32_t floatCount = 0;
        int32_t vectorCount = 0;
        int32_t matrixCount = 0;
    };
    static int32_t ConstantBufferKindOf(const char* blockName);

    GpuProgramParameters()
        : m_Values(kMemDynamicArray), m_Textures(kMemGfxDevice), m_Buffers(kMemDynamicArray),
          m_ConstantBuffers(kMemGfxDevice)
    {
    }

    // ---- building from the shader data. `names`, when given, is a sorted
    // set receiving each ordinary name id (and -1), without duplicates.
    void AddVectorParam(const char* name, int32_t index, int32_t arraySize, int32_t type, int32_t cols,
                        int32_t constantBuffer, dynamic_array<int32_t>* names = nullptr);
    void AddMatrixParam(const char* name, int32_t index, int32_t arraySize, int32_t type, int32_t rows, int32_t cols,
                        int32_t constantBuffer, dynamic_array<int32_t>* names = nullptr);
    // Behind both: one of the six builtin matrices also fills its slot (the
    // object-to-world pair only that); the rest go to the loose list when
    // `constantBuffer` is negative, else to that buffer's list.
    void AddValueParam(const char* name, int32_t index, int32_t arraySize, int32_t type, int32_t rows, int32_t cols,
                       int32_t constantBuffer, uint8_t flags, dynamic_array<int32_t>* names = nullptr);
    void AddTextureParam(const char* name, int32_t index, int32_t samplerIndex, int32_t dimension,
                         dynamic_array<int32_t>* names = nullptr);
    void AddUAVParam(const char* name, int32_t index, int32_t originalIndex, dynamic_array<int32_t>* names = nullptr);
    void AddBufferParam(const char* name, int32_t index, dynamic_array<int32_t>* names = nullptr,
                        int32_t counterBinding = -1, int32_t counterOffset = -1);
    void AddSamplerParam(const SamplerParameter& p) { m_Samplers.push_back(p); }
    void AddImageParam(const ImageParameter& p) { m_Images.push_back(p); }
    void AddCounterBufferBinding(int32_t binding) { m_CounterBufferBindings.push_back(binding); }
    // Enters `id` into the sorted name set when it is -1 or an ordinary
    // name (below the builtin ranges); no duplicates.
    static void InsertPropertyName(dynamic_array<int32_t>* names, int32_t id);
    // Sorts every value list into floats, vectors and matrices, counts the
    // groups and sets the values size; after the last Add, before the first
    // value stream.
    void CalculateBufferSize();

    int32_t GetFloatCount() const { return m_FloatCount; }
    int32_t GetVectorCount() const { return m_VectorCount; }
    int32_t GetMatrixCount() const { return m_MatrixCount; }
    int32_t GetValuesSize() const { return m_ValuesSize; }
    const dynamic_array<UAVParameter>& GetUAVParams() const { return m_UAVs; }
    const dynamic_array<SamplerParameter>& GetSamplerParams() const { return m_Samplers; }
    const dynamic_array<ImageParameter>& GetImageParams() const { return m_Images; }
    const dynamic_array<int32_t>& GetCounterBufferBindings() const { return m_CounterBufferBindings; }
    const BuiltinMatrixParam& GetBuiltinMatrixParam(int32_t slot) const { return m_BuiltinMatrices[slot]; }

    // Appends one value stream to `output`: the loose values, each constant
    // buffer's values, the texture bindings, the buffers and the samplers,
    // looked up in the local sheet, then the global one, and the builtin
    // values. With `patches`, every value not from the local sheet gets a
    // patch record at `baseOffset` + its place in `output`; a texture found
    // nowhere sets `missingTexture`.
    void PrepareValues(const ShaderPropertySheet* localSheet, const ShaderPropertySheet* globalSheet,
                       dynamic_array<uint8_t>& output, int64_t baseOffset, DisplayListPatchInfo* patches,
                       bool* missingTexture, const BuiltinShaderValues* builtins) const;
    // Appends a value stream of only what `sheet` holds.
    void PrepareOverridingValues(const ShaderPropertySheet& sheet, dynamic_array<uint8_t>& output) const;

    // What a back-end takes from one value stream of these parameters.
    struct StreamContents
    {
        StreamContents() : textures(kMemTempAlloc), buffers(kMemTempAlloc), samplers(kMemTempAlloc) {}
        // Bindings {unit, texture, the parameter's dimension (2D for "any")}.
        dynamic_array<GfxTextureParam> textures;
        // Buffers with a value, at their parameter's binding and counter.
        dynamic_array<GfxBufferParam> buffers;
        dynamic_array<SamplerParameter> samplers;
    };
    // Reads a stream written by PrepareValues or PrepareOverridingValues:
    // each value entry but the builtin slots' matrices goes to `value` (its
    // position as GetValueInAllLists numbers it, its elements widened to four floats, sixteen for a matrix,
    // and the element count); the texture, buffer and sampler sections go
    // to `contents`. With `builtinsOnly`, only values and textures named by
    // builtin ids are taken, and no buffers. False for a stream cut short.
    template <class ValueFn>
    bool ReadValueStream(const uint8_t* stream, size_t size, StreamContents& contents, bool builtinsOnly,
                         ValueFn&& value) const;
    void AddConstantBuffer(const ConstantBufferInfo& b) { m_ConstantBuffers.push_back(b); }
    const dynamic_array<ConstantBufferInfo>& GetConstantBuffers() const { return m_ConstantBuffers; }
    void AddBufferParameter(const BufferParameter& p) { m_Buffers.push_back(p); }
    const dynamic_array<BufferParameter>& GetBufferParams() const { return m_Buffers; }
    void AddValueParameter(const ValueParameter& p) { m_Values.push_back(p); }
    void AddTextureParameter(const TextureParameter& p) { m_Textures.push_back(p); }
    const dynamic_array<ValueParameter>& GetValueParams() const { return m_Values; }
    const dynamic_array<TextureParameter>& GetTextureParams() const { return m_Textures; }
    // Every value of every list, numbered as the readers of the value
    // stream below number them: the loose list first, then each constant
    // buffer's list in buffer order.
    size_t GetValueCountInAllLists() const;
    const ValueParameter& GetValueInAllLists(size_t position) const;

private:
    int32_t m_FloatCount = 0;
    int32_t m_VectorCount = 0;
    int32_t m_MatrixCount = 0;
    int32_t m_ValuesSize = 0;
    dynamic_array<ValueParameter> m_Values;
    dynamic_array<TextureParameter> m_Textures;
    dynamic_array<UAVParameter> m_UAVs{kMemGfxDevice};
    dynamic_array<BufferParameter> m_Buffers;
    dynamic_array<SamplerParameter> m_Samplers{kMemDynamicArray};
    dynamic_array<ConstantBufferInfo> m_ConstantBuffers;
    dynamic_array<ImageParameter> m_Images{kMemDynamicArray};
    dynamic_array<int32_t> m_CounterBufferBindings = dynamic_array<int32_t>(kMemGfxDevice);
    BuiltinMatrixParam m_BuiltinMatrices[kBuiltinMatrixSlotCount];
};

template <class ValueFn>
bool GpuProgramParameters::ReadValueStream(const uint8_t* stream, size_t size, StreamContents& contents,
                                           bool builtinsOnly, ValueFn&& value) const
{
    size_t at = 0;
    auto word = [&](uint32_t* w)
    {
        if (at + 4 > size)
            return false;
        std::memcpy(w, stream + at, 4);
        at += 4;
        return true;
    };
    auto isBuiltin = [](int32_t id) { return id != -1 && uint32_t(id) >= kPropertyNameVectorBit; };
    dynamic_array<float> widened(kMemTempAlloc);
    // The loose list, then each constant buffer's.
    size_t base = 0;
    for (size_t list = 0; list <= m_ConstantBuffers.size(); ++list)
    {
        const dynamic_array<ValueParameter>& values = list == 0 ? m_Values : m_ConstantBuffers[list - 1].values;
        const int32_t floats = list == 0 ? m_FloatCount : m_ConstantBuffers[list - 1].floatCount;
        const int32_t vectors = list == 0 ? m_VectorCount : m_ConstantBuffers[list - 1].vectorCount;
        for (;;)
        {
            uint32_t header = 0;
            if (!word(&header))
                return false;
            const uint32_t position = header & 0xFFFFu;
            if (position == 0xFFFFu)
                break;
            const int32_t n = int32_t(header >> 16);
            if (position >= values.size())
                return false;
            const int32_t group = int32_t(position) < floats ? 0 : int32_t(position) < floats + vectors ? 1 : 2;
            const size_t elementBytes = group == 0 ? 4 : group == 1 ? 16 : 64;
            if (at + elementBytes * size_t(n) > size)
                return false;
            const ValueParameter& p = values[position];
            // The builtin matrices of the slots are the device's to set at
            // each draw (from its own matrix state), never from a stream.
            if (p.builtinSlot < 0 && (!builtinsOnly || isBuiltin(p.nameId)))
            {
                // Elements of four floats (sixteen for a matrix), as the
                // programs' setters take them.
                const size_t stride = group == 2 ? 16 : 4;
                widened.resize_initialized(stride * size_t(n), 0.0f);
                if (group == 0)
                {
                    std::fill(widened.begin(), widened.end(), 0.0f);
                    for (int32_t e = 0; e < n; ++e)
                        std::memcpy(&widened[size_t(e) * 4], stream + at + size_t(e) * 4, 4);
                }
                else
                    std::memcpy(widened.data(), stream + at, elementBytes * size_t(n));
                value(base + position, p, widened.data(), n);
            }
            at += elementBytes * size_t(n);
        }
        base += values.size();
    }
    uint32_t count = 0;
    if (!word(&count))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t binding[3];
        if (at + sizeof binding > size)
            return false;
        std::memcpy(binding, stream + at, sizeof binding);
        at += sizeof binding;
        GfxTextureParam t;
        t.samplerUnit = int32_t(binding[0]);
        t.textureID.m_ID = binding[2];
        const TextureParameter* parameter = nullptr;
        for (const TextureParameter& candidate : m_Textures)
            if (candidate.unit == t.samplerUnit && candidate.samplerIndex == int32_t(binding[1]))
            {
                parameter = &candidate;
                break;
            }
        t.dimension = parameter && parameter->dimension != kTexDimAny ? parameter->dimension : kTexDim2D;
        if (builtinsOnly && (!parameter || !isBuiltin(parameter->nameId)))
            continue;
        contents.textures.push_back(t);
    }
    for (;;)
    {
        uint32_t position = 0, buffer = 0;
        if (!word(&position))
            return false;
        if (position == 0xFFFFFFFFu)
            break;
        if (!word(&buffer))
            return false;
        if (position >= m_Buffers.size() || buffer == 0 || builtinsOnly)
            continue;
        const BufferParameter& b = m_Buffers[position];
        GfxBufferParam param;
        param.binding = b.binding;
        param.buffer = buffer;
        param.counterBinding = b.counterBinding;
        param.counterOffset = b.counterOffset;
        contents.buffers.push_back(param);
    }
    if (!word(&count))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        SamplerParameter sampler;
        if (at + sizeof sampler > size)
            return false;
        std::memcpy(&sampler, stream + at, sizeof sampler);
        at += sizeof sampler;
        contents.samplers.push_back(sampler);
    }
    return true;
}

// Filled by a program that reflects its own parameters.
struct CreateGpuProgramOutput
{
    CreateGpuProgramOutput() = default;
    CreateGpuProgramOutput(const CreateGpuProgramOutput&) = delete;
    CreateGpuProgramOutput& operator=(const CreateGpuProgramOutput&) = delete;
    ~CreateGpuProgramOutput() { Destroy(); }
    // An empty parameters record owned by the output, stored in
    // `parameters` (a record allocated before is freed first).
    GpuProgramParameters* AllocateParameters();
    // Frees the owned parameters record and everything in it.
    void Destroy();

    // The parameters a program found by reflecting itself, owned here until
    // the caller adopts them.
    GpuProgramParameters* parameters = nullptr;
    int32_t channelMask = -1;
    // The owning shader's name, for messages only ("<unknown>" when null).
    const CoreString* shaderName = nullptr;
    // Collector: the ids of the non-builtin parameter names a program finds
    // by reflection are entered here, sorted and without duplicates (null:
    // not collected).
    dynamic_array<int32_t>* propertyNames = nullptr;
    // The sub-program's two binding groups, copied into the program's
    // binding slots.
    int32_t bindingGroupA[4] = {-1, -1, -1, -1};
    int32_t bindingGroupB[4] = {-1, -1, -1, -1};
};

// The shader name a program's messages show: "<unknown>" without one.
const char* GpuProgramMessageName(const CreateGpuProgramOutput& output);

class GpuProgram
{
public:
    GpuProgram() = default;
    virtual ~GpuProgram() = default;
    virtual bool IsSupported() const { return !m_NotSupported; }
    int32_t GetStage() const { return m_Stage; }
    // 1 for every program but the Metal one (2).
    int32_t GetVariantTag() const { return m_VariantTag; }
    // Binding slots: group 0 then group 1, four each, -1 while unbound.
    int32_t GetBindingSlot(int group, int index) const { return m_BindingSlots[group][index]; }
    void SetBindingGroups(const int32_t groupA[4], const int32_t groupB[4]);

protected:
    int32_t m_Stage = -1;
    bool m_NotSupported = false;
    int32_t m_VariantTag = 1;
    int32_t m_BindingSlots[2][4] = {{-1, -1, -1, -1}, {-1, -1, -1, -1}};
};

class GfxDevice;

// The program `device` makes for a sub-program of the type: GLSL kinds (2 to
// 8) on an OpenGL ES device (renderers 8, 11, 17) that accepts the type,
// the Metal kinds (23, 24) on the Metal device (16), with the output's
// binding groups copied into it; null for every other pairing, silently for
// the known kinds (1 no code, 9 to 22 and 25 other APIs) and with the
// unrecognised-type warning for the rest. The back-end builds the program
// (GfxDevice::CreateApiGpuProgram); GfxDevice::CreateGpuProgram asks here.
GpuProgram* CreateGpuProgramForType(GfxDevice& device, int32_t programType, const CoreString& source,
                                    CreateGpuProgramOutput& output);

// 0 when the current device can use programs of the type, 1 when it cannot
// (the shader system then skips the variant without a message). The null
// device, and a type no device knows (0, 26 and above), answer 0: creating
// the latter reports it.
int32_t GetGpuProgramSupport(int32_t programType);

// The concatenated bodies of every "#ifdef <stageName>" block of `source`;
// `rest` (when given) receives the source without those blocks.
CoreString ExtractShaderStageBlock(const CoreString& stageName, const CoreString& source, CoreString* rest);
