/*
 * Gathers a GPU program's parameters and writes their current values into a byte stream for
 * binding. Parameters are added first, a constant buffer before the values that belong to it;
 * CalculateBufferSize then sorts and counts the value lists, and both Prepare methods depend on
 * that order and those counts. Lookups draw on the builtin table, a local sheet and a global
 * sheet, and values that did not come from the local sheet can be noted as patches. The functions
 * at the end decide whether the device can create a program type and cut one stage's block out of
 * shader source.
 */
#include "Runtime/GfxDevice/GpuProgram.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/BuiltinShaderValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "engine/core/log/LogReport.h"

namespace
{
// Compares the characters directly, so the answer does not depend on the locale and a negative
// char is accepted, which std::isspace does not allow.
bool IsWhitespace(char c)
{
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
}

// `bytes` must not point into `stream`, because the resize may move its storage before the copy.
// `size` must be above 0, since the copy indexes the first new byte.
void AppendStream(dynamic_array<uint8_t>& stream, const void* bytes, size_t size)
{
    const size_t at = stream.size();
    stream.resize_uninitialized(at + size);
    std::memcpy(&stream[at], bytes, size);
}
} // namespace

size_t GpuProgramParameters::GetValueCountInAllLists() const
{
    size_t count = m_Values.size();
    for (const ConstantBufferInfo& b : m_ConstantBuffers)
        count += b.values.size();
    return count;
}

// Positions run through the loose values first and then through the constant buffers in order.
// With 3 loose values and buffers of 2 and 4, position 4 becomes 1 after the subtraction and
// answers the first buffer's second value. The reference lasts until a value is added or the lists
// are sorted again.
const GpuProgramParameters::ValueParameter& GpuProgramParameters::GetValueInAllLists(size_t position) const
{
    if (position < m_Values.size())
        return m_Values[position];
    position -= m_Values.size();
    for (const ConstantBufferInfo& b : m_ConstantBuffers)
    {
        if (position < b.values.size())
            return b.values[position];
        position -= b.values.size();
    }
    // A position past the end answers this shared default value, so the reference is valid even
    // then.
    static const ValueParameter kNone;
    return kNone;
}

int32_t GpuProgramParameters::ConstantBufferKindOf(const char* blockName)
{
    static const char kPrefix[] = "OrvexInstancing";
    // The terminating zero is left out of the compared length, which makes this a prefix test: a
    // block name with more text after the prefix still counts as per-instance. A null name is of
    // the other kind.
    return blockName && std::strncmp(blockName, kPrefix, sizeof kPrefix - 1) == 0 ? kConstantBufferPerInstance
                                                                                  : kConstantBufferOther;
}

// ---------------------------------------------------------------- building

namespace
{
// Keeps `names` sorted and without duplicates: adding 5 to {3, 9} gives {3, 5, 9}, and adding 9
// again changes nothing. A null list is accepted, for callers that do not collect names.
void InsertName(dynamic_array<int32_t>* names, int32_t id)
{
    // The unsigned comparison leaves out ids with the builtin kind bits, and negative ids too,
    // since they turn into large numbers. The unset id -1 is let through and sorts first.
    if (!names || (id != -1 && uint32_t(id) >= kPropertyNameVectorBit))
        return;
    int32_t* at = std::lower_bound(names->begin(), names->end(), id);
    if (at != names->end() && *at == id)
        return;
    names->insert(at, 1, id);
}

// Floats (one column) first, then vectors, then matrices: rows, then
// columns, then the matrix flag.
bool ValueOrder(const GpuProgramParameters::ValueParameter& a, const GpuProgramParameters::ValueParameter& b)
{
    if (a.rows != b.rows)
        return a.rows < b.rows;
    if (a.cols != b.cols)
        return a.cols < b.cols;
    return !a.IsMatrix() && b.IsMatrix();
}

// Sorts a list and counts its groups; answers its stream size.
int32_t SortAndCount(dynamic_array<GpuProgramParameters::ValueParameter>& list, int32_t* floats, int32_t* vectors,
                     int32_t* matrices)
{
    // Stable: values of one shape keep the order they were added in.
    std::stable_sort(list.begin(), list.end(), ValueOrder);
    // The groups are found as runs from the front, which works only on the sorted list. A float, a
    // float3, a float4 and a 4x4 matrix give 1 float, 2 vectors and 1 matrix.
    size_t i = 0;
    while (i < list.size() && list[i].cols == 1)
        ++i;
    *floats = int32_t(i);
    while (i < list.size() && !list[i].IsMatrix())
        ++i;
    *vectors = int32_t(i) - *floats;
    *matrices = int32_t(list.size() - i);
    int32_t size = 4; // the terminator
    for (size_t e = 0; e < list.size(); ++e)
    {
        // An element takes the full size of its group whatever its column count, so a float2 also
        // takes 16 bytes. One float, a vector array of 3 and one matrix need 8 + 52 + 68 bytes,
        // and 132 with the terminator.
        const int32_t element = int32_t(e) < *floats ? 4 : int32_t(e) < *floats + *vectors ? 16 : 64;
        const int32_t arraySize = list[e].arraySize;
        size += 4 + element * (arraySize > 0 ? arraySize : 1);
    }
    return size;
}
} // namespace

void GpuProgramParameters::InsertPropertyName(dynamic_array<int32_t>* names, int32_t id)
{
    InsertName(names, id);
}

GpuProgramParameters* CreateGpuProgramOutput::AllocateParameters()
{
    // An earlier parameter object is deleted here, so pointers to it must not be used after a
    // second call.
    Destroy();
    parameters = new GpuProgramParameters();
    return parameters;
}

void CreateGpuProgramOutput::Destroy()
{
    delete parameters;
    // Cleared so that a repeated Destroy deletes nothing and AllocateParameters can call it
    // without a check.
    parameters = nullptr;
}

const char* GpuProgramMessageName(const CreateGpuProgramOutput& output)
{
    // The text belongs to the shader name string and lives no longer than that string does.
    return output.shaderName ? output.shaderName->c_str() : "<unknown>";
}

void GpuProgramParameters::AddVectorParam(const char* name, int32_t index, int32_t arraySize, int32_t type,
                                          int32_t cols, int32_t constantBuffer, dynamic_array<int32_t>* names)
{
    AddValueParam(name, index, arraySize, type, 1, cols, constantBuffer, 0, names);
}

void GpuProgramParameters::AddMatrixParam(const char* name, int32_t index, int32_t arraySize, int32_t type,
                                          int32_t rows, int32_t cols, int32_t constantBuffer,
                                          dynamic_array<int32_t>* names)
{
    AddValueParam(name, index, arraySize, type, rows, cols, constantBuffer, kValueFlagMatrix, names);
}

// Records one value in its constant buffer's list, or in the loose list when `constantBuffer` is
// not the index of a buffer already added. Names of builtin matrices also fill their slot in
// m_BuiltinMatrices.
void GpuProgramParameters::AddValueParam(const char* name, int32_t index, int32_t arraySize, int32_t type, int32_t rows,
                                         int32_t cols, int32_t constantBuffer, uint8_t flags,
                                         dynamic_array<int32_t>* names)
{
    const int32_t nameId = FastPropertyName(name).index;
    // Done before the early return below, so the object-to-world pair still shows up in `names`
    // although it gets no entry in a value list.
    InsertName(names, nameId);
    const bool inBuffer = constantBuffer >= 0 && size_t(constantBuffer) < m_ConstantBuffers.size();
    int32_t slot = -1;
    if (FindBuiltinMatrixSlot(name, &slot))
    {
        BuiltinMatrixParam& m = m_BuiltinMatrices[slot];
        m.index = index;
        m.rows = int16_t(rows);
        m.cols = int16_t(cols);
        if (inBuffer)
        {
            const ConstantBufferInfo& b = m_ConstantBuffers[size_t(constantBuffer)];
            // Packs the low 16 bits of the block's name id with its size above them: name id 5 and
            // size 64 give 0x00400005.
            m.blockKey = int32_t((uint32_t(b.nameId) & 0xFFFFu) | (b.size << 16));
        }
        m.vectorForm = (flags & kValueFlagRowVectors) ? 1 : 0;
        // The device sets the object-to-world pair itself at every draw.
        if (slot == kBuiltinObjectToWorld || slot == kBuiltinWorldToObject)
            return;
    }
    ValueParameter v;
    v.nameId = nameId;
    v.index = index;
    v.arraySize = arraySize;
    v.type = type;
    v.rows = rows;
    v.cols = cols;
    v.flags = flags;
    // Stays -1 for a name that is no builtin matrix. The other builtin matrices have both this
    // slot and an ordinary list entry, so their values go through the stream as well.
    v.builtinSlot = slot;
    v.constantBuffer = inBuffer ? constantBuffer : -1;
    if (inBuffer)
        m_ConstantBuffers[size_t(constantBuffer)].values.push_back(v);
    else
        m_Values.push_back(v);
}

void GpuProgramParameters::AddTextureParam(const char* name, int32_t index, int32_t samplerIndex, int32_t dimension,
                                           dynamic_array<int32_t>* names)
{
    TextureParameter t;
    t.nameId = FastPropertyName(name).index;
    t.unit = index;
    t.samplerIndex = samplerIndex;
    t.dimension = dimension;
    InsertName(names, t.nameId);
    m_Textures.push_back(t);
}

void GpuProgramParameters::AddUAVParam(const char* name, int32_t index, int32_t originalIndex,
                                       dynamic_array<int32_t>* names)
{
    UAVParameter u;
    u.nameId = FastPropertyName(name).index;
    u.index = index;
    u.originalIndex = originalIndex;
    InsertName(names, u.nameId);
    m_UAVs.push_back(u);
}

void GpuProgramParameters::AddBufferParam(const char* name, int32_t index, dynamic_array<int32_t>* names,
                                          int32_t counterBinding, int32_t counterOffset)
{
    BufferParameter b;
    b.nameId = FastPropertyName(name).index;
    b.binding = index;
    b.counterBinding = counterBinding;
    b.counterOffset = counterOffset;
    InsertName(names, b.nameId);
    m_Buffers.push_back(b);
}

// Call this after the last parameter is added and before values are prepared. The stream names a
// value by its position in the sorted list, so whoever reads the stream must use the same sorted
// lists. Running it again without new parameters changes nothing, because the sort is stable.
void GpuProgramParameters::CalculateBufferSize()
{
    int32_t size = SortAndCount(m_Values, &m_FloatCount, &m_VectorCount, &m_MatrixCount);
    for (ConstantBufferInfo& b : m_ConstantBuffers)
    {
        const int32_t listSize = SortAndCount(b.values, &b.floatCount, &b.vectorCount, &b.matrixCount);
        // These two kinds get just an end mark from PrepareValues, hence 4 bytes; their lists are
        // still sorted and counted because PrepareOverridingValues writes the per-instance one. In
        // the total below, a texture is three words, and the last 12 bytes are the texture count,
        // the buffer list's end and the sampler count.
        size += b.kind == kConstantBufferPerInstance || b.kind == kConstantBufferBuiltin ? 4 : listSize;
    }
    // 20 per buffer reserves more than a buffer's entry needs.
    m_ValuesSize = 20 * int32_t(m_ConstantBuffers.size()) + size + 12 * int32_t(m_Textures.size()) +
                   8 * int32_t(m_Samplers.size()) + 12;
}

// ---------------------------------------------------------------- the value stream

namespace
{
enum ValueSource : int32_t
{
    kSourceLocal = 0,
    kSourceGlobal = 1,
    kSourceBuiltin = 2,
    kSourceNone = 3, // the unset name: a default with nowhere to fetch it from
    kSourceDefault = 4,
};

// Read as an entry header this is index 0xFFFF with a count of 0. Entries are written with a count
// of at least 1, which tells the two apart.
constexpr uint32_t kListEnd = 0x0000FFFFu;
// Sixteen floats, the size of the largest element, so one default element of whichever group can
// be copied from here.
const float kZeros[16] = {};
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

struct FoundValue
{
    const float* values = kZeros;
    int32_t count = 1;  // elements the source holds
    int32_t floats = 0; // floats readable from `values` (0: as many as `count` elements)
    uint32_t place = 0xFFFFFFFFu;
    int32_t source = kSourceDefault;
};

// `group` 0 float, 1 vector, 2 matrix.
FoundValue LookupValue(int32_t nameId, int group, const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                       const BuiltinShaderValues* builtins)
{
    FoundValue f;
    if (group == 2)
        f.values = kIdentity;
    if (nameId == -1)
    {
        // Its own source value keeps WriteValueList from noting a patch, since without a name
        // there is nothing to fetch later.
        f.source = kSourceNone;
        return f;
    }
    auto inSheets = [&](int32_t id)
    {
        const ShaderPropertySheet::Kind kind = group == 0   ? ShaderPropertySheet::kFloat
                                               : group == 1 ? ShaderPropertySheet::kVector
                                                            : ShaderPropertySheet::kMatrix;
        FastPropertyName name;
        name.index = id;
        const ShaderPropertySheet* sheets[2] = {local, global};
        for (int s = 0; s < 2; ++s)
        {
            if (!sheets[s])
                continue;
            const int32_t entry = sheets[s]->FindPropertyIndex(name, kind);
            if (entry < 0)
                continue;
            f.values = reinterpret_cast<const float*>(sheets[s]->GetValueBytesAt(entry));
            // Zero here means that the entry's own element count is the limit for copying, unlike
            // the builtin tables below, which also give a float limit.
            f.floats = 0;
            f.count = sheets[s]->GetArraySizeAt(entry);
            if (f.count < 1)
                f.count = 1;
            f.place = sheets[s]->GetDescriptorAt(entry) & ShaderPropertySheet::kOffsetMask;
            f.source = s == 0 ? kSourceLocal : kSourceGlobal;
            return true;
        }
        return false;
    };
    if (IsBuiltinPropertyNameId(nameId))
    {
        const uint32_t kind = uint32_t(nameId) & kPropertyNameKindMask;
        const int32_t index = int32_t(uint32_t(nameId) & ~kPropertyNameKindMask);
        // A builtin value never written (or a stream without the table, of
        // what one sheet overrides) is the sheets' where they hold it, such
        // as the instancing base id an instanced draw's sheet carries.
        const bool written =
            builtins &&
            ((kind == kPropertyNameVectorBit && index < kBuiltinVectorParamCount && builtins->vectorWritten[index]) ||
             (kind == kPropertyNameMatrixBit && index < kBuiltinMatrixParamCount && builtins->matrixWritten[index]));
        if (!written && inSheets(nameId))
            return f;
        // Without the table the default stands. With it, an unwritten builtin that no sheet holds
        // still takes what the table contains.
        if (!builtins)
            return f;
        if (kind == kPropertyNameVectorBit && index < kBuiltinVectorParamCount)
        {
            f.values = &builtins->vectors[index].x;
            // Counts the floats from this slot to the end of the table, so an array read that
            // starts near the end cannot run past it. The slot before the last leaves 2 * 4 = 8
            // floats.
            f.floats = (kBuiltinVectorParamCount - index) * 4;
            f.count = GetBuiltinVectorArraySize(index);
        }
        else if (kind == kPropertyNameMatrixBit && index < kBuiltinMatrixParamCount)
        {
            f.values = builtins->matrices[index].m_Data;
            f.floats = (kBuiltinMatrixParamCount - index) * 16;
            f.count = GetBuiltinMatrixArraySize(index);
        }
        else
            return f;
        if (f.count < 1)
            f.count = 1;
        f.place = uint32_t(index);
        f.source = kSourceBuiltin;
        return f;
    }
    inSheets(nameId);
    return f;
}

struct FoundTexture
{
    TextureID texture;
    uint32_t place = 0xFFFFFFFFu;
    int32_t slot = -1; // the builtin slot it came through
    int32_t source = kSourceDefault;
};

bool DimensionFits(int32_t have, int32_t wanted)
{
    return wanted == kTexDimAny || have == wanted;
}

// Tries the builtin slot of the name, then for each sheet its own texture, the builtin slot it
// names as default and the default its shader names, and last the default for the dimension. The
// order decides which texture wins, so the steps cannot be swapped freely.
FoundTexture LookupTexture(int32_t nameId, int32_t dimension, const ShaderPropertySheet* local,
                           const ShaderPropertySheet* global, const BuiltinShaderValues* builtins)
{
    FoundTexture f;
    auto throughSlot = [&](int32_t id, bool checkDimension)
    {
        // The id -1 has all its bits set, so it is ruled out by itself before the kind bits are
        // looked at.
        if (!builtins || id == -1 || (uint32_t(id) & kPropertyNameKindMask) != kPropertyNameTextureBits)
            return false;
        const int32_t index = int32_t(uint32_t(id) & ~kPropertyNameKindMask);
        if (index >= kBuiltinTextureNameCount)
            return false;
        const BuiltinTextureValue& v = builtins->textures[index];
        if (v.texture.m_ID == 0 || (checkDimension && !DimensionFits(v.dimension, dimension)))
            return false;
        f.texture = v.texture;
        f.place = uint32_t(index);
        f.slot = index;
        f.source = kSourceBuiltin;
        return true;
    };
    // A slot whose texture has another dimension does not end the search; the sheets are tried
    // next.
    if (throughSlot(nameId, true))
        return f;
    // A builtin slot written with no texture binds none (a lightmap index
    // past the lightmaps draws black, not the default texture).
    if (builtins && nameId != -1 && (uint32_t(nameId) & kPropertyNameKindMask) == kPropertyNameTextureBits)
    {
        const int32_t index = int32_t(uint32_t(nameId) & ~kPropertyNameKindMask);
        if (index < kBuiltinTextureNameCount && builtins->textureWritten[index] &&
            builtins->textures[index].texture.m_ID == 0)
        {
            f.texture = builtins->textures[index].texture;
            f.place = uint32_t(index);
            f.slot = index;
            f.source = kSourceBuiltin;
            return f;
        }
    }
    FastPropertyName name;
    name.index = nameId;
    const ShaderPropertySheet* sheets[2] = {local, global};
    for (int s = 0; s < 2; ++s)
    {
        if (!sheets[s])
            continue;
        const int32_t offset = sheets[s]->FindTextureProperty(name);
        const ShaderTextureValue* v = sheets[s]->GetTextureValueAtOffset(offset);
        if (!v)
            continue;
        // A texture of the wrong dimension is passed over in favour of the entry's default slot,
        // and after that the next sheet.
        if (v->textureID != 0 && DimensionFits(v->textureDimension, dimension))
        {
            f.texture.m_ID = v->textureID;
            f.place = uint32_t(offset);
            f.source = s == 0 ? kSourceLocal : kSourceGlobal;
            return f;
        }
        // The dimension is not compared for a default slot: whatever texture it holds is taken.
        if (throughSlot(v->defaultTextureName, false))
            return f;
        // Else the default texture the shader names for the entry.
        TextureID named;
        int32_t namedDimension = 0;
        // Asked only when the entry has no texture of its own, so a texture of the wrong dimension
        // is not replaced by the named default.
        if (v->textureID == 0 && sheets[s]->GetTextureForDrawing(name, &named, &namedDimension) && named.m_ID != 0)
        {
            f.texture = named;
            f.place = uint32_t(offset);
            f.source = s == 0 ? kSourceLocal : kSourceGlobal;
            return f;
        }
    }
    // Found nowhere: the default texture of the parameter's dimension.
    f.texture = GetDimensionDefaultTexture(dimension);
    return f;
}

void AppendWord(dynamic_array<uint8_t>& out, uint32_t word)
{
    AppendStream(out, &word, sizeof word);
}

// `offset` is where the value's bytes start, behind the entry header. The array size is what the
// source holds and the value count what the stream has room for.
DisplayListPatch MakeValuePatch(int64_t offset, uint32_t low, uint32_t high, int32_t arraySize, int32_t valueCount)
{
    DisplayListPatch p;
    p.offset = offset;
    p.sourceLow = low;
    p.sourceHigh = high;
    p.arraySize = uint16_t(arraySize);
    p.valueCount = uint16_t(valueCount);
    return p;
}

// One value list of the stream; `sheetOnly` writes only what that one sheet
// holds, without defaults or zero fill.
void WriteValueList(const dynamic_array<GpuProgramParameters::ValueParameter>& list, int32_t floatCount,
                    int32_t vectorCount, const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                    const BuiltinShaderValues* builtins, dynamic_array<uint8_t>& out, int64_t baseOffset,
                    DisplayListPatchInfo* patches, const ShaderPropertySheet* sheetOnly)
{
    for (size_t i = 0; i < list.size(); ++i)
    {
        const GpuProgramParameters::ValueParameter& p = list[i];
        // The group follows from the position alone, so the list must be sorted and both counts
        // must be up to date.
        const int group = int32_t(i) < floatCount ? 0 : int32_t(i) < floatCount + vectorCount ? 1 : 2;
        const int32_t elementFloats = group == 0 ? 1 : group == 1 ? 4 : 16;
        int32_t n = p.arraySize > 1 ? p.arraySize : 1;
        FoundValue found;
        if (sheetOnly)
        {
            // The sheet is passed as the local one with no builtin table, so even a builtin name
            // is searched in this sheet, and a source other than local means the sheet lacks it.
            found = LookupValue(p.nameId, group, sheetOnly, nullptr, nullptr);
            if (found.source != kSourceLocal)
                continue;
            // The entry shrinks to what the sheet holds: 2 elements for an array of 8 give a
            // header count of 2, and the other 6 are not mentioned in the stream.
            if (found.count < n)
                n = found.count;
        }
        else
            found = LookupValue(p.nameId, group, local, global, builtins);
        // The low half is the position in the list and the high half the element count: entry 2
        // with 4 elements gives 0x00040002.
        AppendWord(out, (uint32_t(i) & 0xFFFFu) | (uint32_t(n) << 16));
        const size_t first = out.size();
        int32_t copied = found.count < n ? found.count : n;
        // For builtins the table's end limits the copy further: 4 vectors wanted with 8 floats
        // left gives 8 / 4 = 2 vectors.
        if (found.floats > 0 && copied * elementFloats > found.floats)
            copied = found.floats / elementFloats;
        // The whole array is zeroed before the copy, so elements the source lacks read as zero. A
        // vector array of 4 with 2 in the sheet gets 32 copied bytes and 32 zero bytes.
        out.resize_initialized(first + size_t(n) * size_t(elementFloats) * sizeof(float), 0);
        std::memcpy(&out[first], found.values, size_t(copied) * size_t(elementFloats) * sizeof(float));
        // Local values get no patch and stay as written. A default does get one, with no place,
        // because its name may have a value later.
        if (patches &&
            (found.source == kSourceGlobal || found.source == kSourceBuiltin || found.source == kSourceDefault))
            patches->Add(DisplayListPatchKind(group),
                         MakeValuePatch(baseOffset + int64_t(first), uint32_t(p.nameId),
                                        found.source == kSourceDefault ? 0xFFFFFFFFu : found.place, found.count, n));
    }
    // Written for an empty list too, so that a reader can tell where the next buffer's list
    // starts.
    AppendWord(out, kListEnd);
}

bool FindBuffer(int32_t nameId, const ShaderPropertySheet* sheet, uint32_t* value, uint32_t* place)
{
    if (!sheet)
        return false;
    FastPropertyName name;
    name.index = nameId;
    const int32_t entry = sheet->FindPropertyIndex(name, ShaderPropertySheet::kBuffer);
    if (entry < 0)
        return false;
    // The value is read even when it is 0, that is, when the entry holds no buffer; the callers
    // decide what that means.
    std::memcpy(value, sheet->GetValueBytesAt(entry), sizeof *value);
    *place = sheet->GetDescriptorAt(entry) & ShaderPropertySheet::kOffsetMask;
    return true;
}
} // namespace

// Appends the loose list, one list per constant buffer, the counted textures, the buffers up to an
// end mark, and the counted samplers. Patch offsets are `baseOffset` plus the position in
// `output`, so bytes already in `output` are counted. `patches` and `missingTexture` may be null.
void GpuProgramParameters::PrepareValues(const ShaderPropertySheet* localSheet, const ShaderPropertySheet* globalSheet,
                                         dynamic_array<uint8_t>& output, int64_t baseOffset,
                                         DisplayListPatchInfo* patches, bool* missingTexture,
                                         const BuiltinShaderValues* builtins) const
{
    // This is a reservation to avoid repeated growth, not a limit; the appends enlarge the output
    // as needed.
    output.reserve(output.size() + size_t(m_ValuesSize));
    WriteValueList(m_Values, m_FloatCount, m_VectorCount, localSheet, globalSheet, builtins, output, baseOffset,
                   patches, nullptr);
    for (const ConstantBufferInfo& b : m_ConstantBuffers)
    {
        // The end mark keeps one list per constant buffer in the stream, so the lists after it
        // still line up with their buffers.
        if (b.kind == kConstantBufferPerInstance || b.kind == kConstantBufferBuiltin)
            AppendWord(output, kListEnd);
        else
            WriteValueList(b.values, b.floatCount, b.vectorCount, localSheet, globalSheet, builtins, output, baseOffset,
                           patches, nullptr);
    }
    AppendWord(output, uint32_t(m_Textures.size()));
    for (size_t i = 0; i < m_Textures.size(); ++i)
    {
        const TextureParameter& t = m_Textures[i];
        const FoundTexture found = LookupTexture(t.nameId, t.dimension, localSheet, globalSheet, builtins);
        const int64_t at = int64_t(output.size());
        const uint32_t binding[3] = {uint32_t(t.unit), uint32_t(t.samplerIndex), uint32_t(found.texture.m_ID)};
        AppendStream(output, binding, sizeof binding);
        // The default texture's id is already in the stream; it gets no patch. The flag is set and
        // never cleared here, so the caller must start it at false and can collect the result over
        // several calls.
        if (found.source == kSourceDefault)
        {
            if (missingTexture)
                *missingTexture = true;
            continue;
        }
        if (!patches || found.source == kSourceLocal)
            continue;
        // For a texture that came through a builtin slot the patch carries the slot's id instead
        // of the parameter's name, because the slot may have been reached through a sheet entry's
        // default.
        DisplayListPatch p = MakeValuePatch(
            baseOffset + at,
            found.source == kSourceBuiltin ? uint32_t(found.slot) | kPropertyNameTextureBits : uint32_t(t.nameId),
            found.place, 1, 1);
        // The unit and sampler index go along because the patched record is the whole three-word
        // binding, not the texture id alone.
        p.textureWordA = t.unit;
        p.textureWordB = int16_t(t.samplerIndex);
        patches->Add(kPatchTexture, p);
    }
    for (size_t i = 0; i < m_Buffers.size(); ++i)
    {
        const BufferParameter& b = m_Buffers[i];
        uint32_t value = 0, place = 0xFFFFFFFFu;
        int32_t source = kSourceDefault;
        // A sheet entry holding no buffer does not count.
        if (FindBuffer(b.nameId, localSheet, &value, &place) && value != 0)
            source = kSourceLocal;
        else if (FindBuffer(b.nameId, globalSheet, &value, &place) && value != 0)
            source = kSourceGlobal;
        else
        {
            // A search that met an entry with value 0 has already set `place`, so both are reset
            // to keep the patch from pointing at that entry.
            value = 0;
            place = 0xFFFFFFFFu;
        }
        AppendWord(output, uint32_t(i));
        const int64_t at = int64_t(output.size());
        AppendWord(output, value);
        // A buffer found nowhere is patched as well, unlike a default texture, so that it can be
        // filled in once a sheet holds one.
        if (patches && source != kSourceLocal)
            patches->Add(kPatchBuffer, MakeValuePatch(baseOffset + at, uint32_t(b.nameId), place, 1, 1));
    }
    AppendWord(output, 0xFFFFFFFFu);
    AppendWord(output, uint32_t(m_Samplers.size()));
    // An empty list must not reach AppendStream, which indexes the first byte it adds.
    if (!m_Samplers.empty())
        AppendStream(output, m_Samplers.data(), m_Samplers.size() * sizeof(SamplerParameter));
}

// Writes the same layout as PrepareValues but only what `sheet` holds, so parameters it lacks are
// absent from the stream instead of getting defaults. No patches are made. CalculateBufferSize
// must have run here too.
void GpuProgramParameters::PrepareOverridingValues(const ShaderPropertySheet& sheet,
                                                   dynamic_array<uint8_t>& output) const
{
    WriteValueList(m_Values, m_FloatCount, m_VectorCount, nullptr, nullptr, nullptr, output, 0, nullptr, &sheet);
    for (const ConstantBufferInfo& b : m_ConstantBuffers)
    {
        // The per-instance block is written: that is how instanced arrays reach it.
        if (b.kind == kConstantBufferBuiltin)
            AppendWord(output, kListEnd);
        else
            WriteValueList(b.values, b.floatCount, b.vectorCount, nullptr, nullptr, nullptr, output, 0, nullptr,
                           &sheet);
    }
    // Textures the sheet lacks are skipped, so their number is known only after the loop. A
    // position is kept instead of a pointer because appending may move the storage. With 3
    // parameters and 1 match, the 0 written here becomes 1.
    const size_t countAt = output.size();
    AppendWord(output, 0);
    uint32_t written = 0;
    for (const TextureParameter& t : m_Textures)
    {
        FastPropertyName name;
        name.index = t.nameId;
        const ShaderTextureValue* v = sheet.GetTextureValueAtOffset(sheet.FindTextureProperty(name));
        if (!v)
            continue;
        // An entry without a texture binds the default its shader names.
        TextureID texture;
        texture.m_ID = v->textureID;
        int32_t dimension = v->textureDimension;
        if (texture.m_ID == 0)
            sheet.GetTextureForDrawing(name, &texture, &dimension);
        if (texture.m_ID == 0 || !DimensionFits(dimension, t.dimension))
            continue;
        const uint32_t binding[3] = {uint32_t(t.unit), uint32_t(t.samplerIndex), uint32_t(texture.m_ID)};
        AppendStream(output, binding, sizeof binding);
        ++written;
    }
    std::memcpy(&output[countAt], &written, sizeof written);
    for (size_t i = 0; i < m_Buffers.size(); ++i)
    {
        uint32_t value = 0, place = 0;
        // Only a missing entry is skipped; an entry holding 0 is written as 0, whereas
        // PrepareValues would go on to the next sheet.
        if (!FindBuffer(m_Buffers[i].nameId, &sheet, &value, &place))
            continue;
        AppendWord(output, uint32_t(i));
        AppendWord(output, value);
    }
    // {-1, 0}: the buffer list's end, and a sampler count of 0.
    AppendWord(output, 0xFFFFFFFFu);
    AppendWord(output, 0);
}

// Answers null when the type does not suit the renderer, and logs only when the type is not
// recognised at all. Callers have to check for null.
GpuProgram* CreateGpuProgramForType(GfxDevice& device, int32_t programType, const CoreString& source,
                                    CreateGpuProgramOutput& output)
{
    const int renderer = device.GetRenderer();
    if (programType == kShaderGpuProgramNone)
        return nullptr;
    // A range test, so it depends on the enum keeping these program types next to each other.
    if (programType >= kShaderGpuProgramGLES31AEP && programType <= kShaderGpuProgramGLCore43)
    {
        if (renderer != 8 && renderer != 11 && renderer != 17)
            return nullptr;
        const GraphicsCapsGLES& gles = GetGfxCaps().gles;
        // The count from the capabilities is also capped at 10, so the loop reads no further than
        // the first ten entries.
        for (int i = 0; i < gles.supportedProgramTypeCount && i < 10; ++i)
            if (gles.supportedProgramTypes[i] == programType)
                // Returned whether or not it built: its support flag tells.
                return device.CreateApiGpuProgram(programType, source, output);
        return nullptr;
    }
    if ((programType >= 9 && programType <= 22) || programType == 25)
        return nullptr;
    if (programType == kShaderGpuProgramMetalVS || programType == kShaderGpuProgramMetalFS)
    {
        if (renderer != 16)
            return nullptr;
        GpuProgram* program = device.CreateApiGpuProgram(programType, source, output);
        // The groups are read from `output` only after creation, when the device has had the
        // chance to fill them in.
        if (program)
            program->SetBindingGroups(output.bindingGroupA, output.bindingGroupB);
        return program;
    }
    LogReport("GpuProgram creation error: shader program type is unrecognised. You might have a precompiled shader "
              "asset from an old Orvex version.",
              0, __FILE__, __LINE__, 0x200);
    return nullptr;
}

// Answers 0 for supported and 1 for not, the reverse of a boolean, with the same type groups as
// CreateGpuProgramForType. A type outside those groups also answers 0; it is creation that reports
// it.
int32_t GetGpuProgramSupport(int32_t programType)
{
    const GfxDevice* device = GetRealGfxDevicePtr();
    const int renderer = device ? device->GetRenderer() : 0;
    // Without a device the renderer counts as 0. Here, and for renderer 4, every type answers 0,
    // even the empty one.
    if (renderer == 0 || renderer == 4)
        return 0;
    if (programType == kShaderGpuProgramNone)
        return 1;
    if (programType >= kShaderGpuProgramGLES31AEP && programType <= kShaderGpuProgramGLCore43)
    {
        if (renderer != 8 && renderer != 11 && renderer != 17)
            return 1;
        const GraphicsCapsGLES& gles = GetGfxCaps().gles;
        for (int i = 0; i < gles.supportedProgramTypeCount && i < 10; ++i)
            if (gles.supportedProgramTypes[i] == programType)
                return 0;
        return 1;
    }
    if (programType >= 9 && programType <= 22)
        return 1;
    if (programType == kShaderGpuProgramMetalVS || programType == kShaderGpuProgramMetalFS)
        return renderer == 16 ? 0 : 1;
    if (programType == 25)
        return 1;
    return 0;
}

// Joins the bodies of all `#ifdef` blocks for the stage and, if asked, collects the text outside
// them in `rest`. `rest` must not be the same string as `source`, because it is emptied before the
// source is read.
CoreString ExtractShaderStageBlock(const CoreString& stageName, const CoreString& source, CoreString* rest)
{
    CoreString directive("#ifdef ", kMemGfxDevice);
    directive += stageName;
    CoreString result(source.get_memory_label());
    if (rest)
        *rest = CoreString(source.get_memory_label());
    const char* text = source.c_str();
    const size_t length = source.size();
    size_t search = 0;
    size_t previousEnd = 0; // just after the previous block's "#endif"
    bool anyBlock = false;
    while (true)
    {
        const size_t start = source.find(directive.c_str(), search, directive.size());
        if (start == CoreString::npos)
            break;
        const size_t body = start + directive.size();
        // The stage name must end here: a search for `VERTEX` must not take `#ifdef VERTEX_LIT`. A
        // directive at the very end of the text has no body and is not taken either.
        if (body >= length || !IsWhitespace(text[body]))
        {
            search = start + 1;
            continue;
        }
        int depth = 1;
        size_t p = body;
        size_t endif = CoreString::npos;
        while (depth > 0)
        {
            const size_t l = source.find("#endif", p, 6);
            if (l == CoreString::npos)
                break;
            // This also matches `#ifdef` and `#ifndef`, so nested conditionals of those forms are
            // counted. `#endif` does not contain `#if`, so it cannot raise the depth. `#else` is
            // not looked at and stays in the body.
            const size_t m = source.find("#if", p, 3);
            if (m != CoreString::npos && m < l)
            {
                ++depth;
                p = m + 1;
            }
            else
            {
                --depth;
                p = l + 1;
                if (depth == 0)
                    endif = l;
            }
        }
        if (endif == CoreString::npos)
            break; // unterminated: neither taken nor removed
        result.append(text + body, endif - body);
        if (rest)
        {
            // Together with the 1 in previousEnd this lands 7 past the start of `#endif`, which
            // drops the directive and one character after it, usually the line break. An `#endif`
            // at 40 resumes at 47.
            const size_t from = anyBlock ? previousEnd + 6 : 0;
            // Also keeps the unsigned length from wrapping when the next block follows the
            // `#endif` directly.
            if (from < start)
                rest->append(text + from, start - from);
        }
        anyBlock = true;
        previousEnd = endif + 1;
        search = previousEnd;
    }
    if (rest)
    {
        // Without a complete block for the stage the result is empty and `rest` is the whole
        // source.
        if (!anyBlock)
            *rest = source;
        else if (previousEnd + 6 < length)
            rest->append(text + previousEnd + 6, length - (previousEnd + 6));
    }
    return result;
}

// Copies both groups, so the arrays need not outlive the call. Each must have 4 entries: the 4 in
// the parameter type is not enforced by the language.
void GpuProgram::SetBindingGroups(const int32_t groupA[4], const int32_t groupB[4])
{
    for (int i = 0; i < 4; ++i)
    {
        m_BindingSlots[0][i] = groupA[i];
        m_BindingSlots[1][i] = groupB[i];
    }
}
