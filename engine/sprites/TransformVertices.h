#pragma once
// Copies vertices from a mesh stream into a packed destination, transforming
// positions (and normals and tangents) by a matrix, filling in channels the
// source lacks and mirroring sprites on the way. Used for geometry drawn
// through the per-frame dynamic buffer and for dynamic batches.
#include <cstdint>

#include "engine/core/math/Matrix4x4.h"

enum TransformVerticesFlags : uint32_t
{
    kTransformWriteNormal = 1,
    kTransformWriteColor = 2,
    kTransformWriteZeroPad = 4,
    kTransformWriteTangent = 8,
    kTransformNormalsInverseTranspose = 0x10,
    kTransformNegateGenerated = 0x20, // sprite geometry faces -z
    kTransformMirrorX = 0x40,
    kTransformMirrorY = 0x80,
};

inline uint64_t MakeTransformVerticesFlags(uint32_t flags, uint32_t fillColor)
{
    return uint64_t(flags) | (uint64_t(fillColor) << 32);
}
inline uint64_t MakeExtraLayout(uint32_t bytesPerVertex, uint32_t stride)
{
    return (uint64_t(bytesPerVertex) << 32) | stride;
}

// normalOffset / tangentOffset: byte offsets inside a source vertex, negative
// when absent. extraLayout: high 32 bits the extra bytes per vertex (copied as
// whole words), low 32 bits the extra stride. flags: low 32 bits the flag
// bits, high 32 bits the fill colour.
void TransformVertices(void* destination, const Matrix4x4f& matrix, uint32_t vertexCount, const void* source,
                       int32_t normalOffset, int32_t tangentOffset, uint32_t sourceStride, const void* extraSource,
                       uint64_t extraLayout, uint64_t flags);

// Component size in bytes of the vertex channel formats 0 to 12; 0 for others.
uint32_t VertexChannelFormatSize(uint32_t format);
