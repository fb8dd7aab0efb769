#pragma once
// GPU programs: what one shader sub-program becomes on the device, the
// description of the parameters it reads, and the value stream prepared
// from property sheets and the device's builtin matrices before each draw.
#include <cstdint>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/strings/CoreString.h"

class ShaderPropertySheet;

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
};

// Where a value the writer put into a value stream came from, noted while
// a display list is recorded so that each replay can fetch it anew (the
// source words as display-list patches read them). Values: `position` is the
// byte offset of the first float in the stream, `kind` 0 float, 1 vector, 2
// matrix. Textures and buffers: `position` is the entry's index in the
// texture or buffer list the writer filled.
struct ValuePatchNote
{
    uint32_t position = 0;
    int32_t kind = 0;
    uint32_t sourceLow = 0;
    uint32_t sourceHigh = 0;
    int32_t textureWordA = 0;
    int16_t textureWordB = 0;
    uint16_t arraySize = 0;
    uint16_t valueCount = 0;
};
struct ValuePatchNotes
{
    ValuePatchNotes() : values(kMemGfxDevice), textures(kMemGfxDevice), buffers(kMemGfxDevice) {}
    dynamic_array<ValuePatchNote> values;
    dynamic_array<ValuePatchNote> textures;
    dynamic_array<ValuePatchNote> buffers;
    void Reset()
    {
        values.clear();
        textures.clear();
        buffers.clear();
    }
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
        int32_t FloatsPerElement() const { return rows * cols; }
    };
    struct TextureParameter
    {
        int32_t nameId = -1;
        int32_t unit = 0;
        int32_t dimension = kTexDim2D;
    };

    // A storage buffer of the program, bound from a buffer property.
    struct BufferParameter
    {
        int32_t nameId = -1;
        int32_t binding = 0;
    };

    // A uniform block of the program. The per-instance block (its name
    // begins with "OrvexInstancing") holds the arrays instanced draws fill.
    enum ConstantBufferKind : int32_t
    {
        kConstantBufferOther = 0,
        kConstantBufferPerInstance = 1,
    };
    struct ConstantBufferInfo
    {
        int32_t nameId = -1;
        uint32_t size = 0;
        int32_t bindPoint = -1; // the stored binding's slot, -1 when none names the buffer
        int32_t kind = kConstantBufferOther;
    };
    static int32_t ConstantBufferKindOf(const char* blockName);

    GpuProgramParameters()
        : m_Values(kMemGfxDevice), m_Textures(kMemGfxDevice), m_Buffers(kMemGfxDevice), m_ConstantBuffers(kMemGfxDevice)
    {
    }
    void AddConstantBuffer(const ConstantBufferInfo& b) { m_ConstantBuffers.push_back(b); }
    const dynamic_array<ConstantBufferInfo>& GetConstantBuffers() const { return m_ConstantBuffers; }
    void AddBufferParameter(const BufferParameter& p) { m_Buffers.push_back(p); }
    const dynamic_array<BufferParameter>& GetBufferParams() const { return m_Buffers; }
    // The buffers the sheet holds for the buffer parameters, {binding,
    // buffer}; parameters the sheet has no buffer for are left out.
    void PrepareBuffers(const ShaderPropertySheet* sheet, dynamic_array<GfxBufferParam>& buffers,
                        ValuePatchNotes* notes = nullptr) const;
    void AddValueParameter(const ValueParameter& p) { m_Values.push_back(p); }
    void AddTextureParameter(const TextureParameter& p) { m_Textures.push_back(p); }
    const dynamic_array<ValueParameter>& GetValueParams() const { return m_Values; }
    const dynamic_array<TextureParameter>& GetTextureParams() const { return m_Textures; }

    // Writes the value stream: per value parameter whose value is found (the
    // builtin matrices first, then the sheet), {int32 parameter index, int32
    // float count, the floats}; values are clipped to the parameter's size. A
    // missing value is skipped (the uniform keeps what it had). Bound textures
    // are written to `textures` as {unit, texture id, dimension}. With
    // `builtins`, a parameter named after a builtin value that the block holds
    // takes the block's value over the sheet's. With `notes`, every value
    // taken from the sheet or the builtin block is noted.
    void PrepareValues(const ShaderPropertySheet* sheet, const float builtinMatrices[kBuiltinMatrixSlotCount][16],
                       dynamic_array<uint8_t>& stream, dynamic_array<GfxTextureParam>* textures,
                       const struct BuiltinShaderValues* builtins = nullptr, ValuePatchNotes* notes = nullptr) const;

private:
    dynamic_array<ValueParameter> m_Values;
    dynamic_array<TextureParameter> m_Textures;
    dynamic_array<BufferParameter> m_Buffers;
    dynamic_array<ConstantBufferInfo> m_ConstantBuffers;
};

// Filled by a program that reflects its own parameters.
struct CreateGpuProgramOutput
{
    // The parameters a program found by reflecting itself (owned by the program).
    const GpuProgramParameters* parameters = nullptr;
    int32_t channelMask = -1;
    const char* shaderName = nullptr;
    // Collector: the ids of the non-builtin parameter names a program finds
    // by reflection are appended here (null: not collected).
    dynamic_array<int32_t>* propertyNames = nullptr;
    // The sub-program's two binding groups, copied into the program's
    // binding slots.
    int32_t bindingGroupA[4] = {-1, -1, -1, -1};
    int32_t bindingGroupB[4] = {-1, -1, -1, -1};
};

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
