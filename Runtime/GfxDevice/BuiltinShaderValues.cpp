/*
 * Keeps shader values in fixed tables, each with a parallel array of written flags. A setter
 * stores the value, marks its entry and raises one shared changed flag, even when the new value
 * equals the old. The getters read by plain index and ignore the written flags, while the two find
 * methods split a name id into a kind and an index and answer only for entries that have been set.
 */
#include "Runtime/GfxDevice/BuiltinShaderValues.h"

namespace
{
constexpr int32_t kIndexMask = int32_t(~kPropertyNameKindMask);
} // namespace

void BuiltinShaderValues::SetVector(int32_t index, const Vector4f& v)
{
    if (index < 0 || index >= kBuiltinVectorParamCount)
        return;
    vectors[index] = v;
    vectorWritten[index] = 1;
    changed = true;
}

void BuiltinShaderValues::SetMatrix(int32_t index, const Matrix4x4f& m)
{
    if (index < 0 || index >= kBuiltinMatrixParamCount)
        return;
    matrices[index] = m;
    matrixWritten[index] = 1;
    changed = true;
}

void BuiltinShaderValues::SetTexture(int32_t index, TextureID texture, int32_t dimension)
{
    if (index < 0 || index >= kBuiltinTextureNameCount)
        return;
    textures[index].texture = texture;
    textures[index].dimension = dimension;
    textureWritten[index] = 1;
    changed = true;
}

const Vector4f& BuiltinShaderValues::GetVector(int32_t index) const
{
    static const Vector4f kZero{};
    return index >= 0 && index < kBuiltinVectorParamCount ? vectors[index] : kZero;
}

const Matrix4x4f& BuiltinShaderValues::GetMatrix(int32_t index) const
{
    static const Matrix4x4f kZero{};
    return index >= 0 && index < kBuiltinMatrixParamCount ? matrices[index] : kZero;
}

BuiltinTextureValue BuiltinShaderValues::GetTexture(int32_t index) const
{
    return index >= 0 && index < kBuiltinTextureNameCount ? textures[index] : BuiltinTextureValue();
}

const float* BuiltinShaderValues::FindValues(int32_t nameId, int32_t elements, int32_t* found,
                                             int32_t* floatsPerElement) const
{
    // -1 has every bit set, so masking it would give a kind and an index like those of a real id;
    // it is turned away before the split.
    if (nameId == -1 || elements < 1)
        return nullptr;
    const uint32_t kind = uint32_t(nameId) & kPropertyNameKindMask;
    const int32_t index = nameId & kIndexMask;
    const uint8_t* written = nullptr;
    int32_t count = 0;
    const float* first = nullptr;
    if (kind == kPropertyNameVectorBit)
    {
        if (index >= kBuiltinVectorParamCount)
            return nullptr;
        written = vectorWritten;
        count = kBuiltinVectorParamCount;
        first = &vectors[index].x;
        *floatsPerElement = 4;
    }
    else if (kind == kPropertyNameMatrixBit)
    {
        if (index >= kBuiltinMatrixParamCount)
            return nullptr;
        written = matrixWritten;
        count = kBuiltinMatrixParamCount;
        first = matrices[index].m_Data;
        *floatsPerElement = 16;
    }
    else
        return nullptr;
    // Counts the run of written entries from index: with elements 4 and only the first two set, n
    // ends at 2. The table end is tested before the flag, so written is not read past its last
    // entry.
    int32_t n = 0;
    while (n < elements && index + n < count && written[index + n])
        ++n;
    if (n == 0)
        return nullptr;
    *found = n;
    return first;
}

bool BuiltinShaderValues::FindTexture(int32_t nameId, BuiltinTextureValue* out) const
{
    if (nameId == -1 || (uint32_t(nameId) & kPropertyNameKindMask) != kPropertyNameTextureBits)
        return false;
    const int32_t index = nameId & kIndexMask;
    if (index >= kBuiltinTextureNameCount || !textureWritten[index])
        return false;
    *out = textures[index];
    return true;
}
