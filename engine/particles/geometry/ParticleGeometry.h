#pragma once
// Particle quads for one camera: after culling, each visible system's
// geometry job sorts its particles and writes four vertices per particle in
// world space straight into one chunk of the device's per-frame dynamic
// buffer that all the camera's systems share; the render node draws its
// system's part of it with the shared quad indices, in ranges of at most
// 16,384 quads (65,536 vertices a range).
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/jobs/JobTypes.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/particles/ParticleSystemRenderer.h"
#include "engine/particles/geometry/ParticleMeshGeometry.h"
#include "engine/particles/geometry/ParticleTrailGeometry.h"
#include "engine/particles/geometry/ParticleVertexStreams.h"
#include "engine/particles/modules/UVModule.h"

class ParticleStorage;
class ParticleSystem;
struct ParticleModuleSet;
struct RenderNodeQueue;
struct StaticVertexFormat;
struct RenderNodeRequest;
struct RendererCameraParameters;

// The default vertex: position, normal, colour, UV0.
struct ParticleQuadVertex
{
    float position[3];
    float normal[3];
    uint32_t color;
    float uv[2];
};
static_assert(sizeof(ParticleQuadVertex) == 36, "the default particle vertex is 36 bytes");

constexpr uint32_t kParticleQuadsPerRange = 16384;

// What one geometry job reads and writes. It holds a reference on the
// storage and module set, dropped when the node is released.
struct ParticleGeometryJobData
{
    ParticleStorage* storage = nullptr;
    ParticleModuleSet* modules = nullptr;
    ParticleRendererSettings settings;
    Matrix4x4f systemToWorld = Matrix4x4f::identity;
    Matrix4x4f cameraToWorld = Matrix4x4f::identity; // columns: right, up, back, position
    // Rotation only, without scale: the frame of locally aligned billboards.
    Matrix4x4f emitterRotation = Matrix4x4f::identity;
    Vector3f emitterScale{1, 1, 1};
    Vector3f cameraVelocity{0, 0, 0}; // world space
    // The texture sheet: bits 0-11 tiles across, 12-23 tiles down, 24-29 the
    // UV channels that take the tiles, 30 a frame per particle in `frames`,
    // 31 random flips by `flipU` and `flipV` (see MakeParticleSheetBits).
    uint32_t sheetBits = 1u | (1u << 12);
    float flipU = 0.0f;
    float flipV = 0.0f;
    // Sprite mode: the frames along the sheet are the sprites of the table.
    bool spriteMode = false;
    float spriteFrames = 1.0f;
    dynamic_array<ParticleSpriteRecord> sprites = dynamic_array<ParticleSpriteRecord>(kMemTempJobAlloc);
    dynamic_array<float> frames = dynamic_array<float>(kMemTempJobAlloc); // 0..1 of the sheet
    bool orthographic = true;
    // Size limits: orthographic constants, or per unit of view depth.
    float minSize = 0.0f;
    float maxSize = 1e30f;
    uint32_t count = 0;
    int32_t maskInteraction = 0; // 0 none, 1 inside masks, 2 outside
    dynamic_array<ParticleQuadVertex> vertices = dynamic_array<ParticleQuadVertex>(kMemTempJobAlloc);
    // Mesh mode: the draw plan (holding the meshes) and the ranges' indices;
    // the vertices go to customVertices in `layout` (built-in or custom).
    bool meshMode = false;
    ParticleMeshPlan mesh;
    dynamic_array<uint16_t> meshIndices = dynamic_array<uint16_t>(kMemTempJobAlloc);
    // Triangle lists of strip meshes, copied for the job's life.
    dynamic_array<uint16_t> meshTriangleLists[kParticleMaxMeshes] = {
        dynamic_array<uint16_t>(kMemTempJobAlloc), dynamic_array<uint16_t>(kMemTempJobAlloc),
        dynamic_array<uint16_t>(kMemTempJobAlloc), dynamic_array<uint16_t>(kMemTempJobAlloc)};
    // The texture sheet's frames for mesh UVs: tiles or sprites along it.
    float sheetFrameCount = 1.0f;
    // The shape turns particles along their travel: mesh rotations are negated.
    bool negateRotation = false;
    // With custom streams: the layout, and the vertices as bytes in it.
    bool customStreams = false;
    ParticleVertexLayout layout;
    dynamic_array<uint8_t> customVertices = dynamic_array<uint8_t>(kMemTempJobAlloc);
    dynamic_array<uint32_t> order = dynamic_array<uint32_t>(kMemTempJobAlloc);
    // The drawn colour of each particle (empty: the stored colours).
    dynamic_array<uint32_t> colors = dynamic_array<uint32_t>(kMemTempJobAlloc);
    // Trails: the ribbons' strip, drawn before the particles.
    bool trails = false;
    // Dead particles kept for their trails draw no quad.
    bool hideDead = false;
    ParticleTrailJobData trail;
    uint32_t trailVertexCount = 0;
    uint32_t trailStride = 0;
    int32_t trailSubset = 0; // the material the ribbons draw with
    dynamic_array<uint8_t> trailVertices = dynamic_array<uint8_t>(kMemTempJobAlloc);
    // Where the camera's geometry went: the chunk the geometry jobs shared
    // (each system from its own first vertex byte; the quads' indices from
    // the shared quad block or the system's own mesh indices) and the chunk
    // of the trails, with the jobs that fill them.
    DynamicVBOChunkHandle chunk;
    uint32_t vertexStride = 0;
    uint32_t firstVertexByte = 0;
    uint32_t firstIndexByte = 0;
    // What the system's part of the chunk holds: no range reaches past it.
    uint32_t chunkVertexCount = 0;
    uint32_t chunkIndexCount = 0;
    DynamicVBOChunkHandle trailChunk;
    uint32_t firstTrailVertexByte = 0;
    JobTicket ticket;
    JobTicket trailTicket;
    // Held by the renderer until its next camera and by each node drawn
    // from it; the last release frees it.
    std::atomic<int32_t> references{1};
};

// The size limits of a camera whose near plane is `nearWidth` wide at
// distance `nearPlane` (orthographic: the view's width).
// The quads a billboard system's geometry asks for: its particle count
// rounded up to four; its vertex request is four times that.
inline size_t ParticleQuadRequest(uint32_t particles)
{
    return (size_t(particles) + 3) & ~size_t(3);
}
void SetParticleSizeLimits(ParticleGeometryJobData& job, float nearWidth, float nearPlane, bool orthographic);
// The drawn colours: stored colours with the colour modules applied.
void PrepareParticleColors(ParticleGeometryJobData& job);
inline uint32_t ParticleDrawColor(const ParticleGeometryJobData& job, const uint32_t* stored, uint32_t i)
{
    return job.colors.size() > i ? job.colors[i] : stored[i];
}
// The draw order of the particles (the order array; empty for storage order).
void SortParticles(ParticleGeometryJobData& job);
uint32_t MakeParticleSheetBits(int tilesX, int tilesY, uint32_t uvChannelMask, bool frames, bool flips);
// Writes the quads of every particle, four vertices each, in draw order.
void GenerateParticleQuads(ParticleGeometryJobData& job);
// Collapses the quads of particles past their lifetime to a point.
void HideDeadParticleQuads(ParticleGeometryJobData& job);
// Ranges of one system's quads: the number of ranges and each one's quad count.
int SplitParticleRanges(uint32_t particles, uint32_t out[], int capacity);

// The packed streams of particle i for one of its vertices (corner or mesh
// vertex `corner`, texture coordinates `uvs` of UV0..UV3), velocities turned
// by `velocityFrame`, in the job's layout order.
void WritePackedStreams(const ParticleGeometryJobData& job, const ParticleStorage& p, uint32_t i, const Vector3f& c,
                        float sx, float sy, int corner, const float* const uvs[4], const Matrix4x4f& velocityFrame,
                        float frameX, uint8_t* out);

int32_t AddParticleRenderNode(ParticleSystemRenderer& renderer, ParticleSystem& system, RenderNodeQueue& queue,
                              const RenderNodeRequest& request);
// The job data of one system for one camera (main thread; one reference),
// or null when it draws nothing.
ParticleGeometryJobData* PrepareParticleGeometryJob(ParticleSystemRenderer& renderer, ParticleSystem& system,
                                                    const RendererCameraParameters* camera, const Matrix4x4f& view);
// Drops one reference; the last one waits for the data's jobs and frees it
// with its storage reference and meshes.
void ReleaseParticleGeometryJob(ParticleGeometryJobData* job);
// The bodies the device's job fan-out runs once per entry: a system's quads
// or meshes (or, for an entry without job data, the shared quad indices)
// and a system's trails.
void RunParticleGeometryJob(ParticleGeometryJobData* job, const GeometryJobEntry& entry);
void RunParticleTrailJob(ParticleGeometryJobData& job, const GeometryJobEntry& entry);
void WriteSharedQuadIndices(const GeometryJobEntry& entry);
void RegisterParticleGeometryCallbacks();
void UnregisterParticleGeometryCallbacks();
// The particles' fixed vertex formats (masks 13 and 143), filled when graphics start.
extern StaticVertexFormat g_ParticleVertexFormats[2];
