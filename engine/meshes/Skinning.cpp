#include "engine/meshes/Skinning.h"

#include "Runtime/GfxDevice/GpuSkinning.h"
#include "engine/meshes/Mesh.h"

int SkinnedVertexFloats(uint32_t channels)
{
    return 3 + ((channels & kGPUSkinNormal) ? 3 : 0) + ((channels & kGPUSkinTangent) ? 4 : 0);
}

namespace
{
// out = m x (v, w) for the first three rows.
void Transform(const float m[16], const float* v, float w, float* out)
{
    for (int r = 0; r < 3; ++r)
        out[r] = m[r] * v[0] + m[4 + r] * v[1] + m[8 + r] * v[2] + m[12 + r] * w;
}
} // namespace

bool SkinVertices(const SkinVerticesInput& in, float* output)
{
    if (in.bonesPerVertex != 1 && in.bonesPerVertex != 2 && in.bonesPerVertex != 4)
        return false;
    const BoneWeights4* four = static_cast<const BoneWeights4*>(in.boneData);
    const BoneWeights2* two = static_cast<const BoneWeights2*>(in.boneData);
    const uint32_t* one = static_cast<const uint32_t*>(in.boneData);
    for (int v = 0; v < in.vertexCount; ++v)
        for (int b = 0; b < in.bonesPerVertex; ++b)
        {
            const int64_t index = in.bonesPerVertex == 4   ? four[v].boneIndex[b]
                                  : in.bonesPerVertex == 2 ? two[v].boneIndex[b]
                                                           : int64_t(one[v]);
            if (index < 0 || index >= in.boneCount)
                return false;
        }
    const int floats = SkinnedVertexFloats(in.channels);
    for (int v = 0; v < in.vertexCount; ++v)
    {
        // The blended matrix, as the GPU path sums it (bones of weight 0 skipped).
        float m[16] = {};
        for (int b = 0; b < in.bonesPerVertex; ++b)
        {
            float weight = 1.0f;
            int index = 0;
            if (in.bonesPerVertex == 4)
            {
                weight = four[v].weight[b];
                index = four[v].boneIndex[b];
            }
            else if (in.bonesPerVertex == 2)
            {
                weight = two[v].weight[b];
                index = two[v].boneIndex[b];
            }
            else
                index = int(one[v]);
            if (b > 0 && !(weight > 0.0f))
                continue;
            const float* bone = in.bones[index].m_Data;
            for (int i = 0; i < 16; ++i)
                m[i] += bone[i] * weight;
        }
        const float* source = reinterpret_cast<const float*>(in.vertices + size_t(v) * in.stride);
        float* out = output + size_t(v) * size_t(floats);
        Transform(m, source, 1.0f, out);
        int read = 3, written = 3;
        if (in.channels & kGPUSkinNormal)
        {
            Transform(m, source + read, 0.0f, out + written);
            read += 3;
            written += 3;
        }
        if (in.channels & kGPUSkinTangent)
        {
            Transform(m, source + read, 0.0f, out + written);
            out[written + 3] = source[read + 3];
        }
    }
    return true;
}
