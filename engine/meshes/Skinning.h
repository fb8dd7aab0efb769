#pragma once
// Skinning on the CPU: each vertex's position (and normal and tangent) moved
// by the weighted sum of its bones' matrices. The layout is the GPU path's:
// vertices as floats (position 3, normal 3, tangent 4 as present) at a
// stride; bone data per vertex as BoneWeights4 (4 bones), BoneWeights2 (2
// bones) or one 32-bit bone index (1 bone); output interleaved in the same
// channel order without gaps.
#include <cstdint>

#include "engine/core/math/Matrix4x4.h"

struct SkinVerticesInput
{
    const Matrix4x4f* bones = nullptr;
    int boneCount = 0;
    const uint8_t* vertices = nullptr;
    uint32_t stride = 0;
    // GPUSkinChannels: position always; normal and tangent as present.
    uint32_t channels = 1;
    const void* boneData = nullptr;
    int bonesPerVertex = 4;
    int vertexCount = 0;
};

// Floats each output vertex takes for the channels.
int SkinnedVertexFloats(uint32_t channels);
// False (nothing written) for a bone index outside the bones or an
// unsupported bone count per vertex.
bool SkinVertices(const SkinVerticesInput& input, float* output);
