#pragma once
// Kernels that copy vertices into a packed layout while transforming them by a
// matrix: the fast paths of the dynamic-geometry vertex copy. They read only the
// source range and write only the destination range.
#include <cstddef>
#include <cstdint>

struct Matrix4x4f;

// Interleaved copy. Source vertex: position (3 floats) at offset 0, a normal (3
// floats) at normalOffset and a tangent (4 floats) at tangentOffset when the
// kernel has them; `extraWords` further 32-bit words per vertex are read from
// `extraSource`, which advances by the same stride. Output per vertex, packed:
// position (matrix applied to (x, y, z, 1)), normal (upper 3x3 times it, not
// normalised), the extra words, tangent (upper 3x3 times xyz, w copied).
typedef void (*InterleavedVertexKernel)(void* destination, const Matrix4x4f& matrix, size_t count, const void* source,
                                        size_t sourceStride, int normalOffset, int tangentOffset,
                                        const void* extraSource);

constexpr int kMaxInterleavedExtraWords = 5;
// Null when extraWords is outside 0..5.
InterleavedVertexKernel GetInterleavedVertexKernel(bool hasNormals, bool hasTangents, int extraWords);
// Bytes one output vertex of that kernel takes.
size_t InterleavedVertexOutputSize(bool hasNormals, bool hasTangents, int extraWords);

// Sprite vertices: source stride 20 (position, then two texture-coordinate floats
// read from uvSource with the same stride). The matrix is used as given (mirroring
// already folded in). Outputs per vertex:
//   ColorUV:               position, colour word, uv                         (24 bytes)
//   NormalColorUV:         position, normal, colour, uv                      (36 bytes)
//   NormalColorUVTangent:  position, normal, colour, uv, tangent             (52 bytes)
// normal = minus the matrix's third column; tangent = (its first column, -1).
void TransformSpriteVerticesColorUV(void* destination, const Matrix4x4f& matrix, size_t count, const void* source,
                                    const void* uvSource, uint32_t color);
void TransformSpriteVerticesNormalColorUV(void* destination, const Matrix4x4f& matrix, size_t count, const void* source,
                                          const void* uvSource, uint32_t color);
void TransformSpriteVerticesNormalColorUVTangent(void* destination, const Matrix4x4f& matrix, size_t count,
                                                 const void* source, const void* uvSource, uint32_t color);

// Component size of the vertex channel formats 0..12 (0 for unknown formats).
int VertexChannelFormatSize(int format);
