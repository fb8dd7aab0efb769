#pragma once
// The particle vertex layout of a stream list: position, normal, colour and
// tangent go to their own channels; every other stream is a run of floats
// packed, four to a channel, into the texture-coordinate channels, in list
// order. The per-particle values of the packed streams are computed once
// per particle and copied into its four vertices.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class VertexFormat;

struct ParticleVertexLayout
{
    uint8_t streams[46];
    uint16_t vertexStride = 0;
    uint16_t packedStreamBytes = 0;
    uint16_t uvStreamCount = 0;
    bool usesNoiseSum = false;
    bool usesNoiseSample = false;
    VertexChannelsLayout channels{};
    // Byte offsets inside a vertex: -1 for a stream the list does not name.
    int16_t normalOffset = -1;
    int16_t colorOffset = -1;
    int16_t tangentOffset = -1;
    int16_t packedOffset = -1;
    // XXH32 of the 46 bytes of a custom list (seed 0x8F37154B), so that nodes
    // of one custom layout batch together; 0 for the built-in lists.
    uint32_t streamHash = 0;
    // The shared vertex format of `channels` (null until fetched).
    VertexFormat* vertexFormat = nullptr;
};

// The built-in mesh layout: position, the normal when the mesh has one,
// colour, the tangent when the mesh has one, and `uvChannels` texture
// coordinates of 2 floats, channel 1 of 4 (u, v, the frame blend and the
// frame position of a texture sheet).
void BuildParticleMeshVertexLayout(bool normals, bool tangents, int uvChannels, ParticleVertexLayout& out);
// The hash of a custom list (its 46 bytes, the end marker and what follows it).
uint32_t ParticleStreamListHash(const uint8_t streams[46]);

// Floats a packed stream id carries (0 for the fixed-channel ids and ids of 45 or more).
int ParticleStreamFloats(uint8_t id);
// Lays out the list (ended by 45, at most 45 ids); ids of 46 or more are
// reported and left out.
void BuildParticleVertexLayout(const uint8_t* streams, ParticleVertexLayout& out);
