/*
 * Orders names, fills variant records from single parameters, and converts between names and the
 * per-pass indices that are stored in their place. RebuildNameIndices numbers each name of a
 * pass's variants on first sight, and ResolveNameIndices turns the numbers back into names and
 * keyword sets. Both visit the parameters through ForEachNamed and skip stages whose bit in
 * m_ProgramMask is clear, so the mask has to be set before either runs.
 */
#include "engine/shaders/SerializedShader.h"

#include <algorithm>
#include <cstring>
#include <map>

bool ShaderNameLess(const CoreString& a, const CoreString& b)
{
    // For "Tex" and "Tex2" three bytes are compared and tie, so the lengths 3 and 4 put "Tex"
    // first. With an empty string memcmp is not called and the lengths alone decide.
    const size_t n = std::min(a.size(), b.size());
    const int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
    return c != 0 ? c < 0 : a.size() < b.size();
}

void SortShaderStringPairs(StoredShaderMap<ShaderStringPair>& pairs)
{
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const ShaderStringPair& a, const ShaderStringPair& b)
                     { return ShaderNameLess(a.first, b.first); });
}

int32_t GetOrAddNameIndex(ShaderNameTable& table, const CoreString& name)
{
    ShaderNameIndexPair* at =
        std::lower_bound(table.begin(), table.end(), name,
                         [](const ShaderNameIndexPair& p, const CoreString& n) { return ShaderNameLess(p.first, n); });
    // The entry found is not less than the name; if the name is not less than the entry either,
    // the two are equal.
    if (at != table.end() && !ShaderNameLess(name, at->first))
        return at->second;
    ShaderNameIndexPair entry;
    entry.first = name;
    // The index is the order of arrival, not the position: "b" and then "a" give ("a", 1), ("b",
    // 0). Indices already handed out survive the insertion, and they stay unique if the table was
    // grown from empty by this function.
    entry.second = int32_t(table.size());
    const int32_t index = entry.second;
    table.insert(at, 1, entry);
    return index;
}

void ParserBindChannels::Bind(int32_t source, int32_t target)
{
    if (target != -1)
    {
        bool found = false;
        for (ShaderBindChannel& c : m_Channels)
            if (c.target == target)
            {
                c.source = source;
                found = true;
            }
        if (!found)
        {
            ShaderBindChannel c;
            c.source = source;
            c.target = target;
            m_Channels.push_back(c);
        }
    }
    // The mask keeps the shift count in 0 to 31, as C++ requires for 32 bits: source 33 sets bit
    // 1, and -1 sets bit 31.
    m_SourceMap |= int32_t(1u << (uint32_t(source) & 31));
}

// ---------------------------------------------------------------- builders

void SerializedSubProgram::AddConstantBuffer(const CoreString& name, int32_t size)
{
    ConstantBuffer& cb = m_ConstantBuffers.emplace_back();
    cb.m_Name = name;
    cb.m_Size = size;
}

void SerializedSubProgram::AddConstantBufferBinding(const CoreString& name, int32_t index)
{
    BufferBinding& b = m_ConstantBufferBindings.emplace_back();
    b.m_Name = name;
    b.m_Index = index;
}

void SerializedSubProgram::AddVectorParam(const CoreString& name, int32_t index, int32_t arraySize, int32_t type,
                                          int32_t dim)
{
    // The parameter goes to the buffer added last, so a caller has to add a buffer before its
    // parameters, and the parameters outside any buffer before the first one.
    dynamic_array<VectorParameter>& list =
        m_ConstantBuffers.empty() ? m_VectorParams : m_ConstantBuffers.back().m_VectorParams;
    VectorParameter& p = list.emplace_back();
    p.m_Name = name;
    p.m_Index = index;
    p.m_ArraySize = arraySize;
    p.m_Type = type;
    p.m_Dim = dim;
}

void SerializedSubProgram::AddMatrixParam(const CoreString& name, int32_t index, int32_t arraySize, int32_t type,
                                          int32_t rowCount)
{
    // Matrices follow the same rule as vectors: the last buffer if there is one, else the
    // variant's own list.
    dynamic_array<MatrixParameter>& list =
        m_ConstantBuffers.empty() ? m_MatrixParams : m_ConstantBuffers.back().m_MatrixParams;
    MatrixParameter& p = list.emplace_back();
    p.m_Name = name;
    p.m_Index = index;
    p.m_ArraySize = arraySize;
    p.m_Type = type;
    p.m_RowCount = rowCount;
}

void SerializedSubProgram::AddTextureParam(const CoreString& name, int32_t index, int32_t samplerIndex, int32_t dim)
{
    TextureParameter& p = m_TextureParams.emplace_back();
    p.m_Name = name;
    p.m_Index = index;
    p.m_SamplerIndex = samplerIndex;
    p.m_Dim = dim;
}

void SerializedSubProgram::AddBufferParam(const CoreString& name, int32_t index)
{
    BufferBinding& b = m_BufferParams.emplace_back();
    b.m_Name = name;
    b.m_Index = index;
}

void SerializedSubProgram::AddUAVParam(const CoreString& name, int32_t index, int32_t originalIndex)
{
    UAVParameter& p = m_UAVParams.emplace_back();
    p.m_Name = name;
    p.m_Index = index;
    p.m_OriginalIndex = originalIndex;
}

void SerializedSubProgram::AddSampler(uint32_t sampler, int32_t bindPoint)
{
    SamplerParameter& s = m_Samplers.emplace_back();
    s.sampler = sampler;
    s.bindPoint = bindPoint;
}

// ---------------------------------------------------------------- name tables

namespace
{
// Visits every named record of a variant in the table's order: vector,
// matrix, texture, random-write parameters, the constant buffers' own names,
// each buffer's vectors and matrices, the buffer bindings, the buffer
// parameters.
template <typename F> void ForEachNamed(SerializedSubProgram& sp, F&& f)
{
    for (VectorParameter& p : sp.m_VectorParams)
        f(p.m_Name, p.m_NameIndex);
    for (MatrixParameter& p : sp.m_MatrixParams)
        f(p.m_Name, p.m_NameIndex);
    for (TextureParameter& p : sp.m_TextureParams)
        f(p.m_Name, p.m_NameIndex);
    for (UAVParameter& p : sp.m_UAVParams)
        f(p.m_Name, p.m_NameIndex);
    for (ConstantBuffer& cb : sp.m_ConstantBuffers)
        f(cb.m_Name, cb.m_NameIndex);
    // A second walk, so that all buffer names are numbered before the names inside the buffers;
    // merging the loops would change the indices that a write produces.
    for (ConstantBuffer& cb : sp.m_ConstantBuffers)
    {
        for (VectorParameter& p : cb.m_VectorParams)
            f(p.m_Name, p.m_NameIndex);
        for (MatrixParameter& p : cb.m_MatrixParams)
            f(p.m_Name, p.m_NameIndex);
    }
    for (BufferBinding& b : sp.m_ConstantBufferBindings)
        f(b.m_Name, b.m_NameIndex);
    for (BufferBinding& b : sp.m_BufferParams)
        f(b.m_Name, b.m_NameIndex);
}
} // namespace

void SerializedPass::RebuildNameIndices()
{
    // Starting empty drops names that no variant uses any more.
    m_NameIndices.clear();
    for (int stage = 0; stage < kShaderStageCount; ++stage)
    {
        if (!(m_ProgramMask & (1u << stage)))
            continue;
        for (SerializedSubProgram& sp : programs[stage].m_SubPrograms)
        {
            ForEachNamed(sp, [&](CoreString& name, int32_t& index) { index = GetOrAddNameIndex(m_NameIndices, name); });
            // Keywords share the table with the parameters and are numbered after the variant's
            // parameter names. Their indices are kept in 16 bits, so they must not exceed 65535.
            sp.m_KeywordIndices.clear();
            for (int32_t k = 0; k < kMaxShaderKeywords; ++k)
                if (sp.m_KeywordSet.IsEnabled(k))
                    sp.m_KeywordIndices.push_back(
                        uint16_t(GetOrAddNameIndex(m_NameIndices, CoreString(GetShaderKeywordName(k), kMemShader))));
        }
    }
}

void SerializedPass::ResolveNameIndices()
{
    // The table is sorted by name, so finding by index needs this reverse map. It points into
    // m_NameIndices, which must stay unchanged until the loops end.
    std::map<int32_t, const CoreString*> names;
    for (const ShaderNameIndexPair& p : m_NameIndices)
        names[p.second] = &p.first;
    for (int stage = 0; stage < kShaderStageCount; ++stage)
    {
        if (!(m_ProgramMask & (1u << stage)))
            continue;
        for (SerializedSubProgram& sp : programs[stage].m_SubPrograms)
        {
            ForEachNamed(sp,
                         [&](CoreString& name, int32_t& index)
                         {
                             // No index was given, as in records fresh from the builders; the name
                             // they hold is kept.
                             if (index == -1)
                                 return;
                             auto it = names.find(index);
                             if (it != names.end())
                                 name = *it->second;
                         });
            sp.m_KeywordSet.Clear();
            for (uint16_t k : sp.m_KeywordIndices)
            {
                // The indices refer to table entries, not keyword numbers, so the keyword is found
                // again through its name; an index without an entry enables nothing.
                auto it = names.find(int32_t(k));
                if (it != names.end())
                    sp.m_KeywordSet.Enable(GetOrCreateShaderKeyword(it->second->c_str()));
            }
        }
    }
}
