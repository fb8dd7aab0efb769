#include "Runtime/GfxDevice/ShaderPropertySheet.h"

#include <cstring>

namespace
{
int32_t FloatsPerElement(ShaderPropertySheet::Kind kind)
{
    switch (kind)
    {
    case ShaderPropertySheet::kFloat:
        return 1;
    case ShaderPropertySheet::kVector:
        return 4;
    case ShaderPropertySheet::kMatrix:
        return 16;
    default:
        return 0;
    }
}
} // namespace

ShaderPropertySheet::ShaderPropertySheet() : m_Entries(kMemGfxDevice), m_Values(kMemGfxDevice) {}

void ShaderPropertySheet::Clear()
{
    m_Entries.clear();
    m_Values.clear();
}

int32_t ShaderPropertySheet::FindProperty(FastPropertyName name, Kind kind) const
{
    for (size_t i = 0; i < m_Entries.size(); ++i)
        if (m_Entries[i].nameId == name.index && m_Entries[i].kind == kind)
            return int32_t(i);
    return -1;
}

void ShaderPropertySheet::Store(FastPropertyName name, Kind kind, const float* values, int32_t count)
{
    if (!name.IsValid() || count <= 0 || !values)
        return;
    const int32_t floats = FloatsPerElement(kind) * count;
    const int32_t at = FindProperty(name, kind);
    if (at >= 0 && m_Entries[size_t(at)].count == count)
    {
        std::memcpy(&m_Values[size_t(m_Entries[size_t(at)].offset)], values, size_t(floats) * sizeof(float));
        return;
    }
    const int32_t offset = int32_t(m_Values.size());
    m_Values.resize_uninitialized(m_Values.size() + size_t(floats));
    std::memcpy(&m_Values[size_t(offset)], values, size_t(floats) * sizeof(float));
    if (at >= 0)
    {
        // A resized array: the old floats stay unused until Clear.
        m_Entries[size_t(at)].count = count;
        m_Entries[size_t(at)].offset = offset;
        return;
    }
    m_Entries.push_back(Entry{name.index, kind, count, offset, 0});
}

void ShaderPropertySheet::SetFloat(FastPropertyName name, float value)
{
    Store(name, kFloat, &value, 1);
}

void ShaderPropertySheet::SetVector(FastPropertyName name, const float value[4])
{
    Store(name, kVector, value, 1);
}

void ShaderPropertySheet::SetMatrix(FastPropertyName name, const float value[16])
{
    Store(name, kMatrix, value, 1);
}

void ShaderPropertySheet::SetArray(FastPropertyName name, Kind kind, const float* values, int32_t count)
{
    if (kind == kTexture)
        return;
    Store(name, kind, values, count);
}

void ShaderPropertySheet::SetTexture(FastPropertyName name, TextureID texture, int32_t dimension)
{
    if (!name.IsValid())
        return;
    const int32_t at = FindProperty(name, kTexture);
    if (at >= 0)
    {
        m_Entries[size_t(at)].offset = texture.m_ID;
        m_Entries[size_t(at)].dimension = dimension;
        return;
    }
    m_Entries.push_back(Entry{name.index, kTexture, 1, texture.m_ID, dimension});
}

const float* ShaderPropertySheet::GetValues(FastPropertyName name, Kind kind, int32_t* count) const
{
    const int32_t at = FindProperty(name, kind);
    if (at < 0 || kind == kTexture)
        return nullptr;
    *count = m_Entries[size_t(at)].count;
    return &m_Values[size_t(m_Entries[size_t(at)].offset)];
}

bool ShaderPropertySheet::GetTexture(FastPropertyName name, TextureID* texture, int32_t* dimension) const
{
    const int32_t at = FindProperty(name, kTexture);
    if (at < 0)
        return false;
    texture->m_ID = m_Entries[size_t(at)].offset;
    *dimension = m_Entries[size_t(at)].dimension;
    return true;
}
