/*
 * Works out where each vertex attribute of a particle lies in memory, and hashes stream lists for
 * comparison. One builder takes a custom stream list and packs whatever has no channel of its own
 * tightly into the texture coordinate channels. The other makes the fixed layout of mesh particles
 * without custom streams. Both place position, normal, colour, packed data and tangent in that
 * order, and the geometry writers rely on the offsets and the stride they store.
 */
#include "engine/particles/geometry/ParticleVertexStreams.h"

#include <cstring>

#include "engine/core/hash/XXHash.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/text/FormatString.h"

// Ids past the table count zero floats, so walks that add up offsets pass over them.
int ParticleStreamFloats(uint8_t id)
{
    static const uint8_t kFloats[45] = {
        0, 0, 0, 0,             // position, normal, tangent, colour: channels of their own
        2, 2, 2, 2,             // UV0..UV3
        1, 1, 3, 1,             // frame blend, frame index, centre, vertex index
        1, 2, 3,                // sizes
        1, 3, 1, 3,             // rotation, rotation 3D, angular velocity, 3D
        3, 1, 1, 1,             // velocity, speed, normalised age, inverse start lifetime
        1, 2, 3, 4, 1, 2, 3, 4, // stable and varying randoms
        1, 2, 3, 4, 1, 2, 3, 4, // custom data 0 and 1
        1, 2, 3, 1, 2, 3,       // noise sum and noise sample
    };
    return id < 45 ? kFloats[id] : 0;
}

// The list ends at the value 45 or after 45 entries, and the copy is always closed with 45, which
// takes a 46th place. The order in the list matters only for packed streams; the other attributes
// merely have to be present.
void BuildParticleVertexLayout(const uint8_t* streams, ParticleVertexLayout& out)
{
    out = ParticleVertexLayout();
    int n = 0;
    while (n < 45 && streams[n] != 45)
        ++n;
    std::memcpy(out.streams, streams, size_t(n));
    out.streams[n] = 45;
    bool vertex = false, normal = false, color = false, tangent = false;
    int uvDims[4] = {0, 0, 0, 0};
    int k = 0, c = 0;
    for (int i = 0; i < n; ++i)
    {
        const uint8_t id = streams[i];
        switch (id)
        {
        case 0:
            vertex = true;
            continue;
        case 1:
            normal = true;
            continue;
        case 2:
            tangent = true;
            continue;
        case 3:
            color = true;
            continue;
        default:
            break;
        }
        // The unknown id stays in the copied list, but takes no room in the vertex.
        if (id >= 46)
        {
            LogReport(FormatString("Unexpected Particle System vertex stream (%d)", int(id)).c_str(), 0, __FILE__,
                      __LINE__, kLogModeError);
            continue;
        }
        if (id == 45)
            break;
        const int floats = ParticleStreamFloats(id);
        out.packedStreamBytes = uint16_t(out.packedStreamBytes + 4 * floats);
        c += floats;
        // Streams fill the channels four floats at a time and may straddle two of them. UV0 (2),
        // centre (3) and normalised age (1) make 6 floats: the first channel gets UV0 and the
        // centre's x and y, the second the centre's z and the age, with dimension 2.
        while (c >= 4)
        {
            uvDims[k < 4 ? k : 3] = 4;
            ++k;
            c -= 4;
        }
        if (id >= 4 && id <= 7)
            ++out.uvStreamCount;
        out.usesNoiseSum = out.usesNoiseSum || (id >= 39 && id <= 41);
        out.usesNoiseSample = out.usesNoiseSample || (id >= 42 && id <= 44);
    }
    if (c > 0)
        uvDims[k < 4 ? k : 3] = c;
    // Channels in order: vertex, normal, colour, texture coordinates 0..3, tangent.
    uint32_t offset = 0;
    if (vertex)
    {
        out.channels.channels[kShaderChannelVertex] = {0, uint8_t(offset), kVertexFormatFloat, 3};
        offset += 12;
    }
    if (normal)
    {
        out.normalOffset = int16_t(offset);
        out.channels.channels[kShaderChannelNormal] = {0, uint8_t(offset), kVertexFormatFloat, 3};
        offset += 12;
    }
    if (color)
    {
        out.colorOffset = int16_t(offset);
        out.channels.channels[kShaderChannelColor] = {0, uint8_t(offset), kVertexFormatColor, 4};
        offset += 4;
    }
    // Set only when there is packed data; the mesh writer takes an offset of 0 or more as the sign
    // that a part is present.
    if (out.packedStreamBytes > 0)
        out.packedOffset = int16_t(offset);
    for (int t = 0; t < 4; ++t)
        if (uvDims[t] > 0)
        {
            out.channels.channels[kShaderChannelTexCoord0 + t] = {0, uint8_t(offset), kVertexFormatFloat,
                                                                  uint8_t(uvDims[t])};
            offset += uint32_t(4 * uvDims[t]);
        }
    // Floats past the fourth channel keep their room.
    offset = uint32_t((vertex ? 12 : 0) + (normal ? 12 : 0) + (color ? 4 : 0) + out.packedStreamBytes);
    if (tangent)
    {
        out.tangentOffset = int16_t(offset);
        out.channels.channels[kShaderChannelTangent] = {0, uint8_t(offset), kVertexFormatFloat, 4};
        offset += 16;
    }
    out.vertexStride = uint16_t(offset);
}

// The texture coordinates are not entered in the stream list; writers find them through
// uvStreamCount and packedOffset. With normals, tangents and 2 sets, the offsets are normal 12,
// colour 24, UV0 28, UV1 36 and tangent 52, for a stride of 68.
void BuildParticleMeshVertexLayout(bool normals, bool tangents, int uvChannels, ParticleVertexLayout& out)
{
    out = ParticleVertexLayout();
    int n = 0;
    out.streams[n++] = 0;
    if (normals)
        out.streams[n++] = 1;
    out.streams[n++] = 3;
    if (tangents)
        out.streams[n++] = 2;
    out.streams[n] = 45;
    uvChannels = uvChannels < 0 ? 0 : uvChannels > 4 ? 4 : uvChannels;
    out.uvStreamCount = uint16_t(uvChannels);
    uint32_t offset = 0;
    out.channels.channels[kShaderChannelVertex] = {0, 0, kVertexFormatFloat, 3};
    offset += 12;
    if (normals)
    {
        out.normalOffset = int16_t(offset);
        out.channels.channels[kShaderChannelNormal] = {0, uint8_t(offset), kVertexFormatFloat, 3};
        offset += 12;
    }
    out.colorOffset = int16_t(offset);
    out.channels.channels[kShaderChannelColor] = {0, uint8_t(offset), kVertexFormatColor, 4};
    offset += 4;
    if (uvChannels > 0)
        out.packedOffset = int16_t(offset);
    for (int t = 0; t < uvChannels; ++t)
    {
        // The second set carries the blend fraction and the frame number as well.
        // GenerateParticleMeshes writes the same widths, so the two must change together.
        const uint8_t floats = t == 1 ? 4 : 2;
        out.channels.channels[kShaderChannelTexCoord0 + t] = {0, uint8_t(offset), kVertexFormatFloat, floats};
        offset += 4u * floats;
    }
    if (tangents)
    {
        out.tangentOffset = int16_t(offset);
        out.channels.channels[kShaderChannelTangent] = {0, uint8_t(offset), kVertexFormatFloat, 4};
        offset += 16;
    }
    out.vertexStride = uint16_t(offset);
}

// Covers all 46 bytes, those after the closing 45 too, so equal lists hash alike only if their
// tails are filled alike.
uint32_t ParticleStreamListHash(const uint8_t streams[46])
{
    return XXH32(streams, 46, 0x8F37154Bu);
}
