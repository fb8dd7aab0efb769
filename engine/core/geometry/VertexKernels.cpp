/*
 * Copies vertices into a tightly packed stream while transforming them by a matrix. Which
 * attributes are present is a template parameter, so the choice is made once per call and not once
 * per vertex. GetInterleavedVertexKernel picks a ready instance from a table, while the sprite
 * functions each name theirs directly. Both families reduce the matrix to an Affine first.
 */
#include "engine/core/geometry/VertexKernels.h"

#include <cstring>

#include "engine/core/math/Matrix4x4.h"

namespace
{
// Keeps the upper three rows of the matrix; the bottom row is dropped, so no perspective divide
// takes place.
struct Affine
{
    float m[12]; // columns 0..3, rows 0..2

    explicit Affine(const Matrix4x4f& src)
    {
        // Stored column by column: elements 0 to 8 are the 3x3 part and 9 to 11 the translation.
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 3; ++r)
                m[c * 3 + r] = src.Get(r, c);
    }
    // out must not overlap p, because out[0] is written before p[0] is read for the next row.
    void Point(const float* p, float* out) const
    {
        for (int r = 0; r < 3; ++r)
            out[r] = m[r] * p[0] + m[3 + r] * p[1] + m[6 + r] * p[2] + m[9 + r];
    }
    // Leaves out the translation, since directions do not move with the object.
    void Vector(const float* v, float* out) const
    {
        for (int r = 0; r < 3; ++r)
            out[r] = m[r] * v[0] + m[3 + r] * v[1] + m[6 + r] * v[2];
    }
};

// Source and destination need not be float-aligned: copy through locals.
template <bool Normals, bool Tangents, int Extra>
void InterleavedKernel(void* destination, const Matrix4x4f& matrix, size_t count, const void* source, size_t stride,
                       int normalOffset, int tangentOffset, const void* extraSource)
{
    const Affine a(matrix);
    const uint8_t* src = static_cast<const uint8_t*>(source);
    const uint8_t* extra = static_cast<const uint8_t*>(extraSource);
    uint8_t* dst = static_cast<uint8_t*>(destination);
    // The source advances by its stride and the destination by the packed size, so gaps in the
    // source vertex are not carried over.
    for (size_t i = 0; i < count; ++i, src += stride)
    {
        float in[4], out[4];
        std::memcpy(in, src, 12);
        a.Point(in, out);
        std::memcpy(dst, out, 12);
        dst += 12;
        // The order of these blocks is the output layout, and their sizes must agree with
        // InterleavedVertexOutputSize: with a normal, two extra words and a tangent, a vertex
        // takes 12 + 12 + 8 + 16 = 48 bytes.
        if constexpr (Normals)
        {
            std::memcpy(in, src + normalOffset, 12);
            a.Vector(in, out);
            std::memcpy(dst, out, 12);
            dst += 12;
        }
        if constexpr (Extra > 0)
        {
            // The extra words are copied as raw bytes, so they may hold any kind of data. With
            // Extra at 0 this block is compiled out and extraSource is never read.
            std::memcpy(dst, extra, Extra * 4);
            dst += Extra * 4;
            extra += stride;
        }
        if constexpr (Tangents)
        {
            std::memcpy(in, src + tangentOffset, 16);
            a.Vector(in, out);
            // Vector fills three components only, so w has to be carried over by hand.
            out[3] = in[3];
            std::memcpy(dst, out, 16);
            dst += 16;
        }
    }
}

// The position in the table is the number of extra words. Raising kMaxInterleavedExtraWords needs
// a matching entry here, or the new slots would be null.
template <bool N, bool T>
constexpr InterleavedVertexKernel kKernels[kMaxInterleavedExtraWords + 1] = {
    &InterleavedKernel<N, T, 0>, &InterleavedKernel<N, T, 1>, &InterleavedKernel<N, T, 2>,
    &InterleavedKernel<N, T, 3>, &InterleavedKernel<N, T, 4>, &InterleavedKernel<N, T, 5>,
};

// Three position floats and two texture-coordinate floats: 12 + 8 bytes.
constexpr size_t kSpriteStride = 20;

template <bool Normal, bool Tangent>
void SpriteKernel(void* destination, const Matrix4x4f& matrix, size_t count, const void* source, const void* uvSource,
                  uint32_t color)
{
    const Affine a(matrix);
    // A sprite is flat, so one normal and one tangent serve all its vertices and are computed
    // once. The identity matrix gives normal (0, 0, -1) and tangent (1, 0, 0, -1).
    const float normal[3] = {-matrix.Get(0, 2), -matrix.Get(1, 2), -matrix.Get(2, 2)};
    const float tangent[4] = {matrix.Get(0, 0), matrix.Get(1, 0), matrix.Get(2, 0), -1.0f};
    const uint8_t* src = static_cast<const uint8_t*>(source);
    const uint8_t* uv = static_cast<const uint8_t*>(uvSource);
    uint8_t* dst = static_cast<uint8_t*>(destination);
    for (size_t i = 0; i < count; ++i, src += kSpriteStride, uv += kSpriteStride)
    {
        float in[3], out[3];
        std::memcpy(in, src, 12);
        a.Point(in, out);
        std::memcpy(dst, out, 12);
        dst += 12;
        if constexpr (Normal)
        {
            std::memcpy(dst, normal, 12);
            dst += 12;
        }
        std::memcpy(dst, &color, 4);
        // Colour takes 4 bytes and the uv the next 8, hence the single step of 12.
        std::memcpy(dst + 4, uv, 8);
        dst += 12;
        if constexpr (Tangent)
        {
            std::memcpy(dst, tangent, 16);
            dst += 16;
        }
    }
}
} // namespace

InterleavedVertexKernel GetInterleavedVertexKernel(bool hasNormals, bool hasTangents, int extraWords)
{
    // Has to come before the lookups below, which index the table without a check of their own.
    if (extraWords < 0 || extraWords > kMaxInterleavedExtraWords)
        return nullptr;
    if (hasNormals)
        return hasTangents ? kKernels<true, true>[extraWords] : kKernels<true, false>[extraWords];
    return hasTangents ? kKernels<false, true>[extraWords] : kKernels<false, false>[extraWords];
}

// Expects extraWords in the range that the kernel lookup accepts.
size_t InterleavedVertexOutputSize(bool hasNormals, bool hasTangents, int extraWords)
{
    return 12 + (hasNormals ? 12 : 0) + size_t(extraWords) * 4 + (hasTangents ? 16 : 0);
}

void TransformSpriteVerticesColorUV(void* destination, const Matrix4x4f& matrix, size_t count, const void* source,
                                    const void* uvSource, uint32_t color)
{
    SpriteKernel<false, false>(destination, matrix, count, source, uvSource, color);
}

void TransformSpriteVerticesNormalColorUV(void* destination, const Matrix4x4f& matrix, size_t count, const void* source,
                                          const void* uvSource, uint32_t color)
{
    SpriteKernel<true, false>(destination, matrix, count, source, uvSource, color);
}

void TransformSpriteVerticesNormalColorUVTangent(void* destination, const Matrix4x4f& matrix, size_t count,
                                                 const void* source, const void* uvSource, uint32_t color)
{
    SpriteKernel<true, true>(destination, matrix, count, source, uvSource, color);
}

int VertexChannelFormatSize(int format)
{
    static const int kSizes[13] = {4, 2, 1, 1, 1, 2, 2, 1, 1, 2, 2, 4, 4};
    // The bound must match the number of table entries, whose position is the format number.
    return format >= 0 && format < 13 ? kSizes[format] : 0;
}
