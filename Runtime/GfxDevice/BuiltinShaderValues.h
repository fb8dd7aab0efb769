#pragma once
// The device's builtin shader values: vectors, matrices and textures
// addressed by their index in the builtin name tables (FastPropertyName.h).
// Writers set them by index between draws; every write raises the changed
// flag, and value preparation takes an entry for a program parameter of the
// same builtin name once the entry has been written. The camera, the frame
// (time values), the lighting and lightmap code and the builtin textures
// write their values here; entries never written leave the parameter to the
// property sheets.
#include <cstdint>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector4f.h"

// In the form of a property sheet's texture entry: {texture, its dimension,
// the declared dimension (1 = any), extra value, default texture name}; an
// entry with no texture is {0, 0, 1, 0, -1}.
struct BuiltinTextureValue
{
    TextureID texture;
    int32_t dimension = 0;
    int32_t declaredDimension = kTexDimAny;
    int32_t extra = 0;
    int32_t defaultTextureName = -1;
};
static_assert(sizeof(BuiltinTextureValue) == 20);

struct BuiltinShaderValues
{
    Vector4f vectors[kBuiltinVectorParamCount]{};
    Matrix4x4f matrices[kBuiltinMatrixParamCount]{};
    BuiltinTextureValue textures[kBuiltinTextureNameCount]{};
    uint8_t vectorWritten[kBuiltinVectorParamCount]{};
    uint8_t matrixWritten[kBuiltinMatrixParamCount]{};
    uint8_t textureWritten[kBuiltinTextureNameCount]{};
    bool changed = false;

    // Out-of-range indices are ignored.
    void SetVector(int32_t index, const Vector4f& v);
    void SetMatrix(int32_t index, const Matrix4x4f& m);
    void SetTexture(int32_t index, TextureID texture, int32_t dimension);
    // Zero values for indices out of range.
    const Vector4f& GetVector(int32_t index) const;
    const Matrix4x4f& GetMatrix(int32_t index) const;
    BuiltinTextureValue GetTexture(int32_t index) const;

    // For a property-name id of builtin kind: the written floats starting at
    // that entry (`elements` consecutive entries at most, stopping at the
    // first unwritten one or the table end) and how many elements they hold.
    // Null when the id is not a builtin vector or matrix or was never written.
    const float* FindValues(int32_t nameId, int32_t elements, int32_t* found, int32_t* floatsPerElement) const;
    // The written texture of a builtin texture id; false otherwise.
    bool FindTexture(int32_t nameId, BuiltinTextureValue* out) const;
};
