#pragma once
// Lens flares and light halos draw geometry already in camera space: effect
// vertices that parallel jobs write into one dynamic chunk, drawn with
// identity world and view matrices and a material of the effect's builtin
// shader.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/camera/flares/EffectVertex.h"
#include "engine/core/jobs/JobSystem.h"

class Material;
class Shader;

// The effect's shader: the getter's (tests and tools set one), else the
// graphics settings' builtin shader `builtin`.
Shader* EffectShader(Shader* (*getter)(), int32_t builtin);
// The material over `shader`, made on first use and again (the old one
// destroyed) when the shader changes; null without a shader, and reported
// when its sub-shader has no pass.
Material* EffectMaterial(Shader* shader, Material*& cached);

// A chunk of `vertexCount` vertices, filled by `jobCount` parallel runs of
// `job` over `jobData`; `vertices` is pointed at the chunk's vertices before
// the jobs start. False, with nothing to draw, when the buffer has no chunk
// to give.
bool FillEffectChunk(DynamicVBO& vbo, uint32_t vertexCount, int32_t primitive, ParallelJobFunc job, void* jobData,
                     int jobCount, EffectVertex*& vertices, DynamicVBOChunkHandle& chunk);

// Draws a filled chunk as camera-space geometry: while it lives the device's
// world and view matrices are identity; they are put back when it ends.
class EffectChunkDraw
{
public:
    EffectChunkDraw(DynamicVBO& vbo, const DynamicVBOChunkHandle& chunk);
    ~EffectChunkDraw();
    EffectChunkDraw(const EffectChunkDraw&) = delete;
    EffectChunkDraw& operator=(const EffectChunkDraw&) = delete;
    // The ranges given (the whole chunk without), with the pass whose
    // channel mask is `passMask`; nothing when the pass was not set.
    void Draw(uint32_t passMask, const DynamicVBODrawRange* ranges, int rangeCount);

private:
    GfxDevice& m_Device;
    DynamicVBO& m_Vbo;
    const DynamicVBOChunkHandle& m_Chunk;
    VertexDeclaration* m_Declaration;
    Matrix4x4f m_SavedView, m_SavedWorld;
};
