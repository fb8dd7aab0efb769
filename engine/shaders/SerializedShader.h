/*
 * Walks a shader tree of sub-shaders, passes, stage programs and variants, each Transfer calling
 * those of its members. The order of the calls is the stored layout, so moving or dropping a field
 * changes the bytes. Many routines do the same in both directions; those that hold tag ids or name
 * objects turn them into strings before the transfer and back after a read. SerializedPass frames
 * its transfer with the name table, rebuilt before a binary write and resolved after a read, since
 * parameters store an index and not their name.
 */
#pragma once
// The stored, parsed description of a shader: properties, sub-shaders, passes
// with their render state, and the description of every compiled variant of
// every stage. The runtime shader is built from it after loading and the
// parsed form is then dropped.
//
// Every record has one transfer routine naming each field once; the five
// transfer kinds run it, so type tree, stored bytes and the reading of older
// layouts agree. Names of parameters and keywords are stored once per pass in
// its name table; variants refer to them by index (see the name-table
// functions at the end).
//
// Sections: helpers, render state, sub-programs and parameters, passes and
// sub-shaders, the shader.
#include <cstdint>
#include <cstdio>
#include <type_traits>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/strings/CoreString.h"
#include "engine/shaders/ShaderKeywords.h"
#include "engine/shaders/ShaderTags.h"
#include "engine/transfer/SerializeTraits.h"

// Declared here just for the type comparisons below, which need no definition of either class.
class ConvertingReadTransfer;
class BinaryWriteTransfer;

// ---------------------------------------------------------------- helpers

template <class TF> inline constexpr bool kIsConvertingRead = std::is_same_v<TF, ConvertingReadTransfer>;
// Singles out the transfer that writes bytes, so that the others do not rebuild a pass's name
// table.
template <class TF> inline constexpr bool kIsBinaryWrite = std::is_same_v<TF, BinaryWriteTransfer>;

// A "map" as stored: a counted array of "pair" records, kept in memory as an
// array in ascending key order.
template <typename Pair> class StoredShaderMap : public dynamic_array<Pair>
{
public:
    // Elements are allocated under the shader memory label, as in the other arrays of these
    // records.
    StoredShaderMap() : dynamic_array<Pair>(kMemShader) {}
};
template <typename Pair> struct SerializeTraits<StoredShaderMap<Pair>>
{
    // Handled as a plain array of pairs whose type is named "map"; sorting is left to the code
    // that fills it.
    static constexpr SerializeCategory kCategory = SerializeCategory::kArray;
    static const char* GetTypeString() { return "map"; }
    typedef Pair value_type;
};

// Byte order, a shorter string first on a tie.
bool ShaderNameLess(const CoreString& a, const CoreString& b);

struct ShaderStringPair
{
    CoreString first{kMemShader};
    CoreString second{kMemShader};
    static const char* GetTypeString() { return "pair"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

// One row of a pass's name table: the name, and the number that stands for it in the variants.
struct ShaderNameIndexPair
{
    CoreString first{kMemShader};
    int32_t second = 0;
    static const char* GetTypeString() { return "pair"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

// Kept ascending by name for the binary search in GetOrAddNameIndex; the number in a row is
// therefore not its position.
typedef StoredShaderMap<ShaderNameIndexPair> ShaderNameTable;

// Ascending by key bytes; pairs with equal keys keep their order.
void SortShaderStringPairs(StoredShaderMap<ShaderStringPair>& pairs);

// The stored index of `name`, or a new entry whose index is the table's size.
int32_t GetOrAddNameIndex(ShaderNameTable& table, const CoreString& name);

// Stored SInt8 fields that are 32-bit in memory.
template <class TF> void TransferSInt8As32(TF& transfer, int32_t& value, const char* name)
{
    // Starting from the current value keeps a default when a read leaves the field untouched.
    // Values must lie in -128 to 127: 200 would come back as -56, while a stored 0xFF reads as -1.
    int8_t stored = int8_t(value);
    transfer.Transfer(stored, name);
    if constexpr (TF::kIsReading)
        value = stored;
}

// Tag maps: stored as strings, held as tag ids.
struct SerializedTagMap
{
    ShaderTagMap tags;
    static const char* GetTypeString() { return "SerializedTagMap"; }
    template <class TF> void Transfer(TF& transfer);
};

// ---------------------------------------------------------------- render state

// A constant, or the name of a property the value is taken from when a pass
// is applied.
struct SerializedShaderFloatValue
{
    float val = 0.0f;
    FastPropertyName name;
    SerializedShaderFloatValue() = default;
    // Explicit, so a bare float does not silently turn into a constant state value.
    explicit SerializedShaderFloatValue(float v) : val(v) {}
    static const char* GetTypeString() { return "SerializedShaderFloatValue"; }
    template <class TF> void Transfer(TF& transfer);
};

// Each component may follow its own property, and the vector as a whole has one more name; this
// stores four floats and five names.
struct SerializedShaderVectorValue
{
    SerializedShaderFloatValue x, y, z, w;
    FastPropertyName name;
    static const char* GetTypeString() { return "SerializedShaderVectorValue"; }
    template <class TF> void Transfer(TF& transfer);
};

// Blend state of one render target. Factors, operations and the mask are float values too, so that
// each can name a property; the default mask 15 has its four lowest bits set.
struct SerializedShaderRTBlendState
{
    SerializedShaderFloatValue srcBlend{1.0f};
    SerializedShaderFloatValue destBlend{0.0f};
    SerializedShaderFloatValue srcBlendAlpha{1.0f};
    SerializedShaderFloatValue destBlendAlpha{0.0f};
    SerializedShaderFloatValue blendOp{0.0f};
    SerializedShaderFloatValue blendOpAlpha{0.0f};
    SerializedShaderFloatValue colMask{15.0f};
    static const char* GetTypeString() { return "SerializedShaderRTBlendState"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(srcBlend, "srcBlend");
        transfer.Transfer(destBlend, "destBlend");
        transfer.Transfer(srcBlendAlpha, "srcBlendAlpha");
        transfer.Transfer(destBlendAlpha, "destBlendAlpha");
        transfer.Transfer(blendOp, "blendOp");
        transfer.Transfer(blendOpAlpha, "blendOpAlpha");
        transfer.Transfer(colMask, "colMask");
    }
};

// The same four settings occur three times in SerializedShaderState, as stencilOp, stencilOpFront
// and stencilOpBack.
struct SerializedStencilOp
{
    SerializedShaderFloatValue pass, fail, zFail, comp;
    static const char* GetTypeString() { return "SerializedStencilOp"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(pass, "pass");
        transfer.Transfer(fail, "fail");
        transfer.Transfer(zFail, "zFail");
        transfer.Transfer(comp, "comp");
    }
};

struct SerializedShaderState
{
    CoreString m_Name{kMemShader};
    // The eight elements match the loop in Transfer, which builds the field names rtBlend0 to
    // rtBlend7 from the position.
    SerializedShaderRTBlendState rtBlend[8];
    bool rtSeparateBlend = false;
    SerializedShaderFloatValue zClip, zTest, zWrite, culling, offsetFactor, offsetUnits, alphaToMask;
    SerializedStencilOp stencilOp, stencilOpFront, stencilOpBack;
    SerializedShaderFloatValue stencilReadMask, stencilWriteMask, stencilRef;
    SerializedShaderFloatValue fogStart, fogEnd, fogDensity;
    SerializedShaderVectorValue fogColor;
    int32_t fogMode = -1;
    int32_t gpuProgramID = -1;
    SerializedTagMap m_Tags;
    int32_t m_LOD = 0;
    bool lighting = false;
    static const char* GetTypeString() { return "SerializedShaderState"; }
    template <class TF> void Transfer(TF& transfer);
};

// ---------------------------------------------------------------- sub-programs and parameters

struct ShaderBindChannel
{
    // Stored as one signed byte each, so -1 survives the round trip.
    int32_t source = -1;
    int32_t target = -1;
    static const char* GetTypeString() { return "ShaderBindChannel"; }
    template <class TF> void Transfer(TF& transfer)
    {
        TransferSInt8As32(transfer, source, "source");
        TransferSInt8As32(transfer, target, "target");
    }
};

struct ParserBindChannels
{
    dynamic_array<ShaderBindChannel> m_Channels = dynamic_array<ShaderBindChannel>(kMemShader);
    int32_t m_SourceMap = 0;
    static const char* GetTypeString() { return "ParserBindChannels"; }
    template <class TF> void Transfer(TF& transfer)
    {
        // Each channel takes two bytes, so an odd number of them could leave the 32-bit map that
        // follows misaligned; the Align between the two prevents that.
        transfer.Transfer(m_Channels, "m_Channels");
        transfer.Align();
        transfer.Transfer(m_SourceMap, "m_SourceMap");
    }
    // Target -1 records only the source bit; an existing binding of the
    // target takes the new source; bit (source mod 32) is always set.
    void Bind(int32_t source, int32_t target);
};

struct VectorParameter
{
    // Not transferred: m_NameIndex is stored in its place, and the pass fills the name in after
    // reading.
    CoreString m_Name{kMemShader};
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;
    int32_t m_ArraySize = 0;
    int32_t m_Type = 0;
    int32_t m_Dim = 0;
    static const char* GetTypeString() { return "VectorParameter"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(m_NameIndex, "m_NameIndex");
        transfer.Transfer(m_Index, "m_Index");
        transfer.Transfer(m_ArraySize, "m_ArraySize");
        // Two single bytes end the record; without the Align the next element's 32-bit fields
        // would start off their boundary.
        TransferSInt8As32(transfer, m_Type, "m_Type");
        TransferSInt8As32(transfer, m_Dim, "m_Dim");
        transfer.Align();
    }
};

// Same layout as a vector parameter, with a row count in place of the dimension.
struct MatrixParameter
{
    CoreString m_Name{kMemShader};
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;
    int32_t m_ArraySize = 0;
    int32_t m_Type = 0;
    int32_t m_RowCount = 0;
    static const char* GetTypeString() { return "MatrixParameter"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(m_NameIndex, "m_NameIndex");
        transfer.Transfer(m_Index, "m_Index");
        transfer.Transfer(m_ArraySize, "m_ArraySize");
        TransferSInt8As32(transfer, m_Type, "m_Type");
        TransferSInt8As32(transfer, m_RowCount, "m_RowCount");
        transfer.Align();
    }
};

struct TextureParameter
{
    CoreString m_Name{kMemShader};
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;
    // Stays -1 until a builder or a read gives a sampler index.
    int32_t m_SamplerIndex = -1;
    int32_t m_Dim = 0;
    static const char* GetTypeString() { return "TextureParameter"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(m_NameIndex, "m_NameIndex");
        transfer.Transfer(m_Index, "m_Index");
        transfer.Transfer(m_SamplerIndex, "m_SamplerIndex");
        // One byte ends this record, so it needs padding as well.
        TransferSInt8As32(transfer, m_Dim, "m_Dim");
        transfer.Align();
    }
};

// Serves both the constant buffer bindings and the buffer parameters of a variant. Its two 32-bit
// fields keep the position aligned, so no Align is needed.
struct BufferBinding
{
    CoreString m_Name{kMemShader};
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;
    static const char* GetTypeString() { return "BufferBinding"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(m_NameIndex, "m_NameIndex");
        transfer.Transfer(m_Index, "m_Index");
    }
};

struct ConstantBuffer
{
    CoreString m_Name{kMemShader};
    int32_t m_NameIndex = -1;
    dynamic_array<MatrixParameter> m_MatrixParams = dynamic_array<MatrixParameter>(kMemShader);
    dynamic_array<VectorParameter> m_VectorParams = dynamic_array<VectorParameter>(kMemShader);
    int32_t m_Size = 0;
    static const char* GetTypeString() { return "ConstantBuffer"; }
    template <class TF> void Transfer(TF& transfer)
    {
        // Matrices are stored before vectors although the name walk in ForEachNamed visits vectors
        // first. The two orders are independent: changing this one changes the layout, changing
        // the other changes the numbering of names.
        transfer.Transfer(m_NameIndex, "m_NameIndex");
        transfer.Transfer(m_MatrixParams, "m_MatrixParams");
        transfer.Transfer(m_VectorParams, "m_VectorParams");
        transfer.Transfer(m_Size, "m_Size");
    }
};

struct UAVParameter
{
    CoreString m_Name{kMemShader};
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;
    int32_t m_OriginalIndex = 0;
    static const char* GetTypeString() { return "UAVParameter"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(m_NameIndex, "m_NameIndex");
        transfer.Transfer(m_Index, "m_Index");
        transfer.Transfer(m_OriginalIndex, "m_OriginalIndex");
    }
};

// Has no name, so it takes no part in the name table.
struct SamplerParameter
{
    uint32_t sampler = 0;
    int32_t bindPoint = 0;
    static const char* GetTypeString() { return "SamplerParameter"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(sampler, "sampler");
        transfer.Transfer(bindPoint, "bindPoint");
    }
};

// One compiled variant of one stage.
struct SerializedSubProgram
{
    // Defaults to the largest 32-bit value rather than 0, so a fresh variant is not taken for one
    // of blob entry 0.
    uint32_t m_BlobIndex = 0xFFFFFFFFu;
    ParserBindChannels m_Channels;
    // Indices into the pass's name table. For stages in the program mask they are recomputed from
    // m_KeywordSet before a binary write, so a change has to be made in the set.
    dynamic_array<uint16_t> m_KeywordIndices = dynamic_array<uint16_t>(kMemShader);
    int32_t m_ShaderHardwareTier = 3;
    int32_t m_GpuProgramType = 0;
    // Parameters that belong to no constant buffer; those inside one are held by that buffer's own
    // lists.
    dynamic_array<VectorParameter> m_VectorParams = dynamic_array<VectorParameter>(kMemShader);
    dynamic_array<MatrixParameter> m_MatrixParams = dynamic_array<MatrixParameter>(kMemShader);
    dynamic_array<TextureParameter> m_TextureParams = dynamic_array<TextureParameter>(kMemShader);
    dynamic_array<BufferBinding> m_BufferParams = dynamic_array<BufferBinding>(kMemShader);
    dynamic_array<ConstantBuffer> m_ConstantBuffers = dynamic_array<ConstantBuffer>(kMemShader);
    dynamic_array<BufferBinding> m_ConstantBufferBindings = dynamic_array<BufferBinding>(kMemShader);
    dynamic_array<UAVParameter> m_UAVParams = dynamic_array<UAVParameter>(kMemShader);
    dynamic_array<SamplerParameter> m_Samplers = dynamic_array<SamplerParameter>(kMemShader);
    int32_t m_ShaderRequirements = 0;

    // Not stored: built from the keyword indices after reading, or from a
    // program blob entry; the code only for variants made from an entry.
    ShaderKeywordSet m_KeywordSet;
    dynamic_array<uint8_t> m_Code = dynamic_array<uint8_t>(kMemShader);

    SerializedSubProgram()
    {
        // Reserving changes capacity, not size: the lists are still empty, and the first few
        // parameters are added without a new allocation.
        m_VectorParams.reserve(8);
        m_MatrixParams.reserve(4);
        m_TextureParams.reserve(4);
    }
    static const char* GetTypeString() { return "SerializedSubProgram"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_BlobIndex, "m_BlobIndex");
        transfer.Transfer(m_Channels, "m_Channels");
        transfer.Transfer(m_KeywordIndices, "m_KeywordIndices");
        // These two single bytes follow an array of 16-bit values, so the position may be off a
        // boundary until the Align.
        TransferSInt8As32(transfer, m_ShaderHardwareTier, "m_ShaderHardwareTier");
        TransferSInt8As32(transfer, m_GpuProgramType, "m_GpuProgramType");
        transfer.Align();
        transfer.Transfer(m_VectorParams, "m_VectorParams");
        transfer.Transfer(m_MatrixParams, "m_MatrixParams");
        transfer.Transfer(m_TextureParams, "m_TextureParams");
        transfer.Transfer(m_BufferParams, "m_BufferParams");
        transfer.Transfer(m_ConstantBuffers, "m_ConstantBuffers");
        transfer.Transfer(m_ConstantBufferBindings, "m_ConstantBufferBindings");
        transfer.Transfer(m_UAVParams, "m_UAVParams");
        transfer.Transfer(m_Samplers, "m_Samplers");
        transfer.Transfer(m_ShaderRequirements, "m_ShaderRequirements");
    }

    // Builders used by the program blob reader; each appends one element
    // with name index -1.
    void AddConstantBuffer(const CoreString& name, int32_t size);
    void AddConstantBufferBinding(const CoreString& name, int32_t index);
    void AddVectorParam(const CoreString& name, int32_t index, int32_t arraySize, int32_t type, int32_t dim);
    void AddMatrixParam(const CoreString& name, int32_t index, int32_t arraySize, int32_t type, int32_t rowCount);
    void AddTextureParam(const CoreString& name, int32_t index, int32_t samplerIndex, int32_t dim);
    void AddBufferParam(const CoreString& name, int32_t index);
    void AddUAVParam(const CoreString& name, int32_t index, int32_t originalIndex);
    void AddSampler(uint32_t sampler, int32_t bindPoint);
};

struct SerializedProgram
{
    // The variants of one stage; nothing in here says which stage, as that follows from the place
    // in SerializedPass::programs.
    dynamic_array<SerializedSubProgram> m_SubPrograms = dynamic_array<SerializedSubProgram>(kMemShader);
    static const char* GetTypeString() { return "SerializedProgram"; }
    template <class TF> void Transfer(TF& transfer) { transfer.Transfer(m_SubPrograms, "m_SubPrograms"); }
};

// ---------------------------------------------------------------- passes and sub-shaders

enum SerializedPassType : int32_t
{
    // The numbers are stored as they are through m_Type, so renumbering them would change the
    // meaning of existing data.
    kSerializedPassNormal = 0,
    kSerializedPassUse = 1,
    kSerializedPassGrab = 2,
};

// Stage numbers: 0 none, 1 vertex, 2 fragment, 3 geometry, 4 hull, 5 domain.
constexpr int kShaderStageCount = 6;

struct SerializedPass
{
    // Shared by the stages of the pass, so a name used by both a vertex and a fragment variant is
    // stored once.
    ShaderNameTable m_NameIndices;
    int32_t m_Type = kSerializedPassNormal;
    SerializedShaderState m_State;
    // Bit n stands for stage n: vertex and fragment give 2 + 4 = 6. A stage whose bit is clear is
    // still stored, but its names are neither numbered nor resolved.
    uint32_t m_ProgramMask = 0;
    // Indexed by stage number; element 0 has no field in Transfer and is not stored.
    SerializedProgram programs[kShaderStageCount];
    bool m_HasInstancingVariant = false;
    CoreString m_UseName{kMemShader};
    CoreString m_Name{kMemShader};
    CoreString m_TextureName{kMemShader};
    SerializedTagMap m_Tags;

    static const char* GetTypeString() { return "SerializedPass"; }
    template <class TF> void Transfer(TF& transfer);

    // Before a write: the table rebuilt from the variants' names and keyword
    // sets. After a read: names and keyword sets back from the indices.
    void RebuildNameIndices();
    void ResolveNameIndices();
};

struct SerializedTextureProperty
{
    CoreString m_DefaultName{kMemShader};
    int32_t m_TexDim = 1;
    static const char* GetTypeString() { return "SerializedTextureProperty"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(m_DefaultName, "m_DefaultName");
        transfer.Transfer(m_TexDim, "m_TexDim");
    }
};

enum SerializedPropertyType : int32_t
{
    // These values are stored through SerializedProperty::m_Type and have to keep their numbers; 0
    // is also the default there, so a new property counts as a colour.
    kSerializedPropColor = 0,
    kSerializedPropVector = 1,
    kSerializedPropFloat = 2,
    kSerializedPropRange = 3,
    kSerializedPropTexture = 4,
};
// The value is given in gamma space (colours always are).
constexpr uint32_t kSerializedPropGammaFlag = 0x20;

struct SerializedProperty
{
    CoreString m_Name{kMemShader};
    CoreString m_Description{kMemShader};
    dynamic_array<CoreString> m_Attributes = dynamic_array<CoreString>(kMemShader);
    int32_t m_Type = 0;
    uint32_t m_Flags = 0;
    float m_DefValue[4] = {0, 0, 0, 0};
    SerializedTextureProperty m_DefTexture;
    static const char* GetTypeString() { return "SerializedProperty"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Description, "m_Description");
        transfer.Transfer(m_Attributes, "m_Attributes");
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_Flags, "m_Flags");
        // The four floats are separate fields with the brackets in their names, not an array, so
        // no element count is stored.
        transfer.Transfer(m_DefValue[0], "m_DefValue[0]");
        transfer.Transfer(m_DefValue[1], "m_DefValue[1]");
        transfer.Transfer(m_DefValue[2], "m_DefValue[2]");
        transfer.Transfer(m_DefValue[3], "m_DefValue[3]");
        transfer.Transfer(m_DefTexture, "m_DefTexture");
    }
};

struct SerializedProperties
{
    dynamic_array<SerializedProperty> m_Props = dynamic_array<SerializedProperty>(kMemShader);
    static const char* GetTypeString() { return "SerializedProperties"; }
    template <class TF> void Transfer(TF& transfer) { transfer.Transfer(m_Props, "m_Props"); }
};

struct SerializedSubShader
{
    dynamic_array<SerializedPass> m_Passes = dynamic_array<SerializedPass>(kMemShader);
    SerializedTagMap m_Tags;
    int32_t m_LOD = 0;
    static const char* GetTypeString() { return "SerializedSubShader"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(m_Passes, "m_Passes");
        transfer.Transfer(m_Tags, "m_Tags");
        transfer.Transfer(m_LOD, "m_LOD");
    }
};

struct SerializedShaderDependency
{
    CoreString from{kMemShader};
    CoreString to{kMemShader};
    static const char* GetTypeString() { return "SerializedShaderDependency"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(from, "from");
        transfer.Transfer(to, "to");
    }
};

// ---------------------------------------------------------------- the shader

struct SerializedShader
{
    SerializedProperties m_PropInfo;
    dynamic_array<SerializedSubShader> m_SubShaders = dynamic_array<SerializedSubShader>(kMemShader);
    CoreString m_Name{kMemShader};
    CoreString m_CustomEditorName{kMemShader};
    CoreString m_FallbackName{kMemShader};
    dynamic_array<SerializedShaderDependency> m_Dependencies = dynamic_array<SerializedShaderDependency>(kMemShader);
    bool m_DisableNoSubshadersMessage = false;
    static const char* GetTypeString() { return "SerializedShader"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(m_PropInfo, "m_PropInfo");
        transfer.Transfer(m_SubShaders, "m_SubShaders");
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_CustomEditorName, "m_CustomEditorName");
        transfer.Transfer(m_FallbackName, "m_FallbackName");
        transfer.Transfer(m_Dependencies, "m_Dependencies");
        // The flag is a single byte at the end of the record, hence the Align after it.
        transfer.Transfer(m_DisableNoSubshadersMessage, "m_DisableNoSubshadersMessage");
        transfer.Align();
    }
};

// ---------------------------------------------------------------- routines

template <class TF> void SerializedTagMap::Transfer(TF& transfer)
{
    // Tags pass through strings in both directions, so stored data does not depend on the numbers
    // that tag ids have in a given run.
    StoredShaderMap<ShaderStringPair> strings;
    if constexpr (!TF::kIsReading)
    {
        for (size_t i = 0; i < tags.Size(); ++i)
        {
            ShaderStringPair p;
            p.first = GetShaderTagName(tags.NameAt(i));
            p.second = GetShaderTagName(tags.ValueAt(i));
            strings.push_back(p);
        }
        // Sorted by name, the output does not depend on the order of the tags in memory.
        SortShaderStringPairs(strings);
    }
    transfer.Transfer(strings, "tags");
    if constexpr (TF::kIsReading)
    {
        // A converting read may lack the field, while other reads take it as present.
        bool found = true;
        if constexpr (kIsConvertingRead<TF>)
            found = transfer.DidReadLastField();
        if (found)
        {
            // The sort is stable, so pairs with the same key reach Set in their stored order. Tags
            // already held are not cleared first, so a map meant to equal the stored one has to
            // start empty.
            SortShaderStringPairs(strings);
            for (const ShaderStringPair& p : strings)
                tags.Set(GetShaderTagID(p.first), GetShaderTagID(p.second));
        }
    }
}

template <class TF> void SerializedShaderFloatValue::Transfer(TF& transfer)
{
    transfer.Transfer(val, "val");
    CoreString text(kMemShader);
    // Outside a read the name object itself is not changed; its text is what goes out.
    if constexpr (!TF::kIsReading)
        text = name.GetName();
    transfer.Transfer(text, "name");
    if constexpr (TF::kIsReading)
    {
        bool found = true;
        if constexpr (kIsConvertingRead<TF>)
            found = transfer.DidReadLastField();
        // Without this test, an absent field would replace the name by the empty text set up
        // above.
        if (found)
            name.Init(text.c_str());
    }
}

template <class TF> void SerializedShaderVectorValue::Transfer(TF& transfer)
{
    // Each component transfers its own val and name, so the stored sequence is x.val, x.name and
    // so on to w.name, then the vector's name.
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(w, "w");
    CoreString text(kMemShader);
    if constexpr (!TF::kIsReading)
        text = name.GetName();
    transfer.Transfer(text, "name");
    if constexpr (TF::kIsReading)
    {
        bool found = true;
        if constexpr (kIsConvertingRead<TF>)
            found = transfer.DidReadLastField();
        if (found)
            name.Init(text.c_str());
    }
}

template <class TF> void SerializedShaderState::Transfer(TF& transfer)
{
    // Version 2 is the layout with eight blend states; the number lets the converting read below
    // tell it from version 1.
    transfer.SetVersion(2);
    transfer.Transfer(m_Name, "m_Name");
    for (int i = 0; i < 8; ++i)
    {
        // The longest name, rtBlend7, needs 9 bytes with its terminator and fits in 16.
        char field[16];
        std::snprintf(field, sizeof field, "rtBlend%d", i);
        transfer.Transfer(rtBlend[i], field);
    }
    transfer.Transfer(rtSeparateBlend, "rtSeparateBlend");
    // Pads the single byte of the flag, so that the floats after it start aligned.
    transfer.Align();
    if constexpr (kIsConvertingRead<TF>)
    {
        // The first layout had one blend state for every target, its fields
        // directly under the state.
        if (transfer.IsStoredVersion(1))
        {
            // Called directly, not through transfer.Transfer, so that the fields are looked up in
            // the state itself and not under a field of their own. Targets 1 to 7 keep the values
            // they had, and the separate flag is cleared because one state served all targets.
            rtBlend[0].Transfer(transfer);
            rtSeparateBlend = false;
        }
    }
    transfer.Transfer(zClip, "zClip");
    transfer.Transfer(zTest, "zTest");
    transfer.Transfer(zWrite, "zWrite");
    transfer.Transfer(culling, "culling");
    transfer.Transfer(offsetFactor, "offsetFactor");
    transfer.Transfer(offsetUnits, "offsetUnits");
    transfer.Transfer(alphaToMask, "alphaToMask");
    transfer.Transfer(stencilOp, "stencilOp");
    transfer.Transfer(stencilOpFront, "stencilOpFront");
    transfer.Transfer(stencilOpBack, "stencilOpBack");
    transfer.Transfer(stencilReadMask, "stencilReadMask");
    transfer.Transfer(stencilWriteMask, "stencilWriteMask");
    transfer.Transfer(stencilRef, "stencilRef");
    transfer.Transfer(fogStart, "fogStart");
    transfer.Transfer(fogEnd, "fogEnd");
    transfer.Transfer(fogDensity, "fogDensity");
    transfer.Transfer(fogColor, "fogColor");
    transfer.Transfer(fogMode, "fogMode");
    transfer.Transfer(gpuProgramID, "gpuProgramID");
    // The state has a tag map of its own, apart from the one in the pass.
    transfer.Transfer(m_Tags, "m_Tags");
    transfer.Transfer(m_LOD, "m_LOD");
    transfer.Transfer(lighting, "lighting");
    transfer.Align();
}

template <class TF> void SerializedPass::Transfer(TF& transfer)
{
    // The table goes out before the programs, so all indices must be final before the first field.
    // A binary write thereby changes the pass itself; the other kinds take the table as it is.
    if constexpr (kIsBinaryWrite<TF>)
        RebuildNameIndices();
    transfer.Transfer(m_NameIndices, "m_NameIndices");
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(m_State, "m_State");
    transfer.Transfer(m_ProgramMask, "m_ProgramMask");
    transfer.Transfer(programs[1], "progVertex");
    transfer.Transfer(programs[2], "progFragment");
    transfer.Transfer(programs[3], "progGeometry");
    transfer.Transfer(programs[4], "progHull");
    transfer.Transfer(programs[5], "progDomain");
    transfer.Transfer(m_HasInstancingVariant, "m_HasInstancingVariant");
    transfer.Align();
    transfer.Transfer(m_UseName, "m_UseName");
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_TextureName, "m_TextureName");
    transfer.Transfer(m_Tags, "m_Tags");
    // Has to come last: it needs the mask, the table and the variants, all read above.
    if constexpr (TF::kIsReading)
        ResolveNameIndices();
}
