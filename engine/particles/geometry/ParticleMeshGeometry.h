#pragma once
// Mesh particles: every particle drawn as a copy of one of up to four
// meshes. The draw plan splits a frame's particles into at most eight
// ranges of fewer than 65535 vertices each (one index block each); the
// geometry job writes each particle's mesh, moved by its matrix, into the
// range's vertices and the mesh's triangles, offset, into its indices.
#include <cstddef>
#include <cstdint>

struct SharedMeshData;
struct ParticleGeometryJobData;

constexpr int kParticleMaxMeshes = 4;
constexpr int kParticleMaxMeshRanges = 8;
constexpr uint32_t kParticleMeshVertexLimit = 524280; // 8 x 65535

struct ParticleMeshRangeEnd
{
    uint32_t particle; // end particle index (exclusive)
    uint32_t vertices; // vertex count at the range's end
    uint32_t indices;  // index count at the range's end
};

struct ParticleMeshPlan
{
    int meshCount = 0;
    int rangeCount = 0;
    uint32_t largestVertexCount = 0;
    ParticleMeshRangeEnd ranges[kParticleMaxMeshRanges] = {};
    uint32_t vertexCounts[kParticleMaxMeshes] = {};
    uint32_t indexCounts[kParticleMaxMeshes] = {};
    SharedMeshData* meshes[kParticleMaxMeshes] = {}; // one reference each
    // Each mesh's triangle indices (its own, or its strip as a list).
    const uint16_t* indexData[kParticleMaxMeshes] = {};
};

// Which of n meshes a particle draws (mesh 0 when n is 1).
int PickParticleMesh(uint32_t randomSeed, int meshCount);
// Plans the ranges from the meshes' vertex and index counts and the
// particles' seeds; reports the overflow past eight ranges. False when
// nothing is drawn.
bool PlanParticleMeshDraw(ParticleMeshPlan& plan, const uint32_t* seeds, size_t count);
// Writes the planned particles' vertices and indices (job.vertices, job.meshIndices).
void GenerateParticleMeshes(ParticleGeometryJobData& job);
void ReleaseParticleMeshPlan(ParticleMeshPlan& plan);
