#include "engine/sprites/TransformVertices.h"

#include <cstring>

namespace
{
struct M3
{
    float m[9]; // column-major
    Vector3f Mul(const Vector3f& v) const
    {
        return Vector3f(m[0] * v.x + m[3] * v.y + m[6] * v.z, m[1] * v.x + m[4] * v.y + m[7] * v.z,
                        m[2] * v.x + m[5] * v.y + m[8] * v.z);
    }
    Vector3f Column(int c) const { return Vector3f(m[c * 3], m[c * 3 + 1], m[c * 3 + 2]); }
};

M3 Upper3x3(const Matrix4x4f& a)
{
    M3 r;
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            r.m[c * 3 + row] = a.Get(row, c);
    return r;
}

// The inverse transpose of a 3x3 part; a singular part is kept as it is.
M3 InverseTranspose(const M3& a)
{
    auto at = [&](int row, int col) { return a.m[col * 3 + row]; };
    float c00 = at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1);
    float c01 = at(1, 2) * at(2, 0) - at(1, 0) * at(2, 2);
    float c02 = at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0);
    float det = at(0, 0) * c00 + at(0, 1) * c01 + at(0, 2) * c02;
    if (det == 0.0f)
        return a;
    float inv = 1.0f / det;
    // The cofactor matrix divided by the determinant is the inverse transpose.
    float cof[3][3] = {
        {c00, c01, c02},
        {at(0, 2) * at(2, 1) - at(0, 1) * at(2, 2), at(0, 0) * at(2, 2) - at(0, 2) * at(2, 0),
         at(0, 1) * at(2, 0) - at(0, 0) * at(2, 1)},
        {at(0, 1) * at(1, 2) - at(0, 2) * at(1, 1), at(0, 2) * at(1, 0) - at(0, 0) * at(1, 2),
         at(0, 0) * at(1, 1) - at(0, 1) * at(1, 0)},
    };
    M3 r;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            r.m[col * 3 + row] = cof[row][col] * inv;
    return r;
}

uint8_t* Put(uint8_t* out, const void* data, size_t size)
{
    memcpy(out, data, size);
    return out + size;
}

// The sprite batch's own layout (position, colour, one pair of texture
// coordinates; nothing generated): a straight loop of fixed-size stores the
// compiler keeps in registers, with the matrix terms hoisted.
void TransformPositionColorUV(uint8_t* out, const Matrix4x4f& P, uint32_t vertexCount, const uint8_t* src,
                              uint32_t sourceStride, const uint8_t* extra, uint32_t extraStride, uint32_t color)
{
    const float m0 = P[0], m1 = P[1], m2 = P[2], m4 = P[4], m5 = P[5], m6 = P[6];
    const float m8 = P[8], m9 = P[9], m10 = P[10], m12 = P[12], m13 = P[13], m14 = P[14];
    for (uint32_t i = 0; i < vertexCount; ++i, src += sourceStride, extra += extraStride, out += 24)
    {
        float p[3], uv[2];
        memcpy(p, src, sizeof p);
        memcpy(uv, extra, sizeof uv);
        const float v[3] = {m0 * p[0] + m4 * p[1] + m8 * p[2] + m12, m1 * p[0] + m5 * p[1] + m9 * p[2] + m13,
                            m2 * p[0] + m6 * p[1] + m10 * p[2] + m14};
        memcpy(out, v, sizeof v);
        memcpy(out + 12, &color, 4);
        memcpy(out + 16, uv, sizeof uv);
    }
}
} // namespace

void TransformVertices(void* destination, const Matrix4x4f& matrix, uint32_t vertexCount, const void* source,
                       int32_t normalOffset, int32_t tangentOffset, uint32_t sourceStride, const void* extraSource,
                       uint64_t extraLayout, uint64_t flags)
{
    const uint32_t bits = uint32_t(flags);
    const uint32_t fillColor = uint32_t(flags >> 32);
    const uint32_t extraBytes = uint32_t(extraLayout >> 32);
    const uint32_t extraStride = uint32_t(extraLayout);
    const uint32_t extraWords = extraSource ? extraBytes / 4 : 0;
    const bool hasNormals = normalOffset >= 0, hasTangents = tangentOffset >= 0;
    const bool writeNormal = hasNormals || (bits & kTransformWriteNormal);
    const bool writeTangent = hasTangents || (bits & kTransformWriteTangent);

    Matrix4x4f P = matrix;
    // Mirroring applies to positions only, before the rest of the transform.
    if (bits & kTransformMirrorX)
        for (int r = 0; r < 4; ++r)
            P.Get(r, 0) = -P.Get(r, 0);
    if (bits & kTransformMirrorY)
        for (int r = 0; r < 4; ++r)
            P.Get(r, 1) = -P.Get(r, 1);
    // The sprite layout needs no normal matrix: it is decided before any is
    // made, since a batch calls this once per sprite of four vertices.
    if (!writeNormal && !writeTangent && (bits & kTransformWriteColor) && extraWords == 2 &&
        !(bits & kTransformWriteZeroPad))
    {
        TransformPositionColorUV(static_cast<uint8_t*>(destination), P, vertexCount,
                                 static_cast<const uint8_t*>(source), sourceStride,
                                 static_cast<const uint8_t*>(extraSource), extraStride, fillColor);
        return;
    }

    const M3 M3x3 = Upper3x3(matrix);
    const M3 N = (bits & kTransformNormalsInverseTranspose) ? InverseTranspose(M3x3) : M3x3;
    const float s = (bits & kTransformNegateGenerated) ? -1.0f : 1.0f;
    Vector3f generatedNormal = N.Column(2) * s;
    float generatedTangent[4] = {matrix.Get(0, 0), matrix.Get(1, 0), matrix.Get(2, 0), s};
    // Sprite vertices (position and texture coordinate interleaved in 20
    // bytes, a fill colour) take their generated normal and tangent from the
    // mirrored position matrix, as the sprite kernels always have: mirroring
    // in x turns the tangent, and no inverse transpose reaches the normal.
    const bool spriteLayout = (bits & kTransformNegateGenerated) && !hasNormals && !hasTangents && sourceStride == 20 &&
                              extraSource && extraStride == sourceStride && extraBytes >= 8 && extraBytes <= 11 &&
                              (bits & kTransformWriteColor) &&
                              !((bits & kTransformWriteTangent) && !(bits & kTransformWriteNormal));
    if (spriteLayout)
    {
        generatedNormal = Vector3f(-P.Get(0, 2), -P.Get(1, 2), -P.Get(2, 2));
        generatedTangent[0] = P.Get(0, 0);
        generatedTangent[1] = P.Get(1, 0);
        generatedTangent[2] = P.Get(2, 0);
        generatedTangent[3] = -1.0f;
    }

    uint8_t* out = static_cast<uint8_t*>(destination);
    const uint8_t* src = static_cast<const uint8_t*>(source);
    const uint8_t* extra = static_cast<const uint8_t*>(extraSource);
    for (uint32_t i = 0; i < vertexCount; ++i, src += sourceStride)
    {
        Vector3f p;
        memcpy(&p, src, sizeof(p));
        const Vector3f position = P.MultiplyPoint3(p);
        out = Put(out, &position, sizeof(position));
        if (writeNormal)
        {
            Vector3f n = generatedNormal;
            if (hasNormals)
            {
                memcpy(&n, src + normalOffset, sizeof(n));
                n = N.Mul(n);
            }
            out = Put(out, &n, sizeof(n));
        }
        if (bits & kTransformWriteColor)
            out = Put(out, &fillColor, 4);
        if (extraWords)
        {
            out = Put(out, extra, extraWords * 4);
            extra += extraStride;
        }
        if (bits & kTransformWriteZeroPad)
        {
            const uint32_t zero[2] = {0, 0};
            out = Put(out, zero, sizeof(zero));
        }
        if (writeTangent)
        {
            float t[4] = {generatedTangent[0], generatedTangent[1], generatedTangent[2], generatedTangent[3]};
            if (hasTangents)
            {
                memcpy(t, src + tangentOffset, sizeof(t));
                const Vector3f v = M3x3.Mul(Vector3f(t[0], t[1], t[2]));
                t[0] = v.x, t[1] = v.y, t[2] = v.z;
            }
            out = Put(out, t, sizeof(t));
        }
    }
}

uint32_t VertexChannelFormatSize(uint32_t format)
{
    static const uint8_t kSizes[13] = {4, 2, 1, 1, 1, 2, 2, 1, 1, 2, 2, 4, 4};
    return format < 13 ? kSizes[format] : 0;
}
