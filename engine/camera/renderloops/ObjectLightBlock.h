#pragma once
// The lights one object is drawn with, written per object when a forward list
// is prepared. The scene has no lights yet, so every block holds the ambient
// harmonics alone; the lights follow the counts when they arrive.
#include <cstdint>

struct ActiveLight;

struct ObjectLightBlock
{
    float sh[27];
    const ActiveLight* mainLight;
    float mainLightFade;
    int32_t pixelLightCount;
    int32_t vertexLightCount;
    float lastPixelLightFade;
    float lastVertexLightFade;
    // Followed by pixelLightCount + vertexLightCount light pointers, then as many fades.
};

// Same main light, lights and fades (fades within 1e-6).
bool ObjectLightBlocksEqual(const ObjectLightBlock& a, const ObjectLightBlock& b);
// The size of a block with its light pointers and fades.
inline uint32_t ObjectLightBlockSize(const ObjectLightBlock& block)
{
    const uint32_t lights = uint32_t(block.pixelLightCount + block.vertexLightCount);
    return uint32_t(sizeof(ObjectLightBlock)) + lights * uint32_t(sizeof(void*) + sizeof(float));
}
