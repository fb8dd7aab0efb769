#pragma once
// Named shader values (floats, vectors, matrices, arrays of them, textures)
// that the device reads while it prepares a program's parameter values.
// Values are kept as floats in one buffer; each property records its name
// id, kind, element count and where its floats start.
#include <cstdint>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "engine/core/containers/dynamic_array.h"

class ShaderPropertySheet
{
public:
    enum Kind : int32_t
    {
        kFloat = 0,
        kVector = 1,
        kMatrix = 2,
        kTexture = 3,
    };

    ShaderPropertySheet();

    void SetFloat(FastPropertyName name, float value);
    void SetVector(FastPropertyName name, const float value[4]);
    void SetMatrix(FastPropertyName name, const float value[16]);
    // `count` elements of the kind (1 float, 4 for a vector, 16 for a matrix each).
    void SetArray(FastPropertyName name, Kind kind, const float* values, int32_t count);
    void SetTexture(FastPropertyName name, TextureID texture, int32_t dimension = kTexDim2D);
    void Clear();

    // Index of the entry with that name id among the entries of that kind, or -1.
    int32_t FindProperty(FastPropertyName name, Kind kind) const;
    // The floats of a value property and its element count; null when absent.
    const float* GetValues(FastPropertyName name, Kind kind, int32_t* count) const;
    bool GetTexture(FastPropertyName name, TextureID* texture, int32_t* dimension) const;

private:
    struct Entry
    {
        int32_t nameId;
        int32_t kind;
        int32_t count;
        int32_t offset; // into m_Values (floats), or the texture id and dimension for textures
        int32_t dimension;
    };
    void Store(FastPropertyName name, Kind kind, const float* values, int32_t count);
    dynamic_array<Entry> m_Entries;
    dynamic_array<float> m_Values;
};
