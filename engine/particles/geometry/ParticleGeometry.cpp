#include "engine/particles/geometry/ParticleGeometry.h"

#include "engine/meshes/MeshVertexFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/math/LineStrip.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/meshes/renderers/RenderNode.h"
#include "engine/meshes/renderers/RenderNodeQueue.h"
#include "engine/meshes/renderers/RendererCameraHooks.h"
#include "engine/particles/IntroSort.h"
#include "engine/particles/ParticleManager.h"
#include "engine/particles/ParticleModuleSet.h"
#include "engine/particles/ParticleStorage.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/sprites/SpriteRenderer.h"

namespace
{
Vector3f NormalizeOr(const Vector3f& v, const Vector3f& fallback)
{
    const float l2 = Dot(v, v);
    return l2 > 1e-30f ? v * (1.0f / std::sqrt(l2)) : fallback;
}

// Views `bytes` of the chunk through `array`, which the generators then
// resize within them: the geometry lands in the chunk itself.
template <class T> void BorrowChunk(dynamic_array<T>& array, void* at, size_t bytes)
{
    array.clear();
    array.shrink_to_fit();
    array.assign_external(static_cast<T*>(at), 0, bytes / sizeof(T));
}

// What a generator wrote beyond the borrowed space went to storage of its
// own: the part that fits is copied into the chunk.
template <class T> void SettleInChunk(const dynamic_array<T>& array, void* at, size_t bytes)
{
    if (!at || array.data() == static_cast<T*>(at))
        return;
    std::memcpy(at, array.data(), std::min(bytes, array.size() * sizeof(T)));
}

struct ParticleNodeData
{
    ParticleGeometryJobData* job;
};

void CleanupParticleNode(RenderNodeQueue& queue, int32_t nodeIndex)
{
    RenderNode& node = queue.nodes[size_t(nodeIndex)];
    if (auto* data = static_cast<ParticleNodeData*>(node.customData))
    {
        ReleaseParticleGeometryJob(data->job);
        data->job = nullptr;
    }
    ReleaseRenderNodeMaterialSlots(node);
}

ParticleGeometryJobData* NodeGeometry(const RenderNodeQueue& queue, const RenderNodeBatchEntry& entry)
{
    const RenderNode& node = queue.nodes[size_t(entry.nodeIndex)];
    const auto* data = static_cast<const ParticleNodeData*>(node.customData);
    return data ? data->job : nullptr;
}

// The ribbons' vertices: position, colour and UV0 (24 bytes), or with normal
// and tangent too (52).
VertexChannelsLayout TrailLayout(uint32_t stride)
{
    VertexChannelsLayout layout;
    layout.channels[kShaderChannelVertex] = {0, 0, kVertexFormatFloat, 3};
    if (stride == sizeof(LitTrailVertex))
    {
        layout.channels[kShaderChannelNormal] = {0, 12, kVertexFormatFloat, 3};
        layout.channels[kShaderChannelColor] = {0, 24, kVertexFormatColor, 4};
        layout.channels[kShaderChannelTexCoord0] = {0, 28, kVertexFormatFloat, 2};
        layout.channels[kShaderChannelTangent] = {0, 36, kVertexFormatFloat, 4};
    }
    else
    {
        layout.channels[kShaderChannelColor] = {0, 12, kVertexFormatColor, 4};
        layout.channels[kShaderChannelTexCoord0] = {0, 16, kVertexFormatFloat, 2};
    }
    return layout;
}

VertexChannelsLayout ParticleLayout(const ParticleGeometryJobData& job)
{
    if (job.customStreams || job.meshMode)
        return job.layout.channels;
    VertexChannelsLayout layout;
    layout.channels[kShaderChannelVertex] = {0, 0, kVertexFormatFloat, 3};
    layout.channels[kShaderChannelNormal] = {0, 12, kVertexFormatFloat, 3};
    layout.channels[kShaderChannelColor] = {0, 24, kVertexFormatColor, 4};
    layout.channels[kShaderChannelTexCoord0] = {0, 28, kVertexFormatFloat, 2};
    return layout;
}

// Ranges gathered for one DrawChunk call: of one chunk and one vertex layout.
struct PendingChunkDraw
{
    explicit PendingChunkDraw(size_t entries) : ranges(kMemTempAlloc)
    {
        ranges.reserve(std::max<size_t>(1, entries * 2));
    }
    void Flush(DynamicVBO& vbo, uint32_t channelMask)
    {
        if (!ranges.empty())
            vbo.DrawChunk(chunk, channelMask, 0, declaration, ranges.data(), int(ranges.size()));
        ranges.clear();
    }
    // A range of another chunk or layout than the pending ones draws them first.
    void Add(DynamicVBO& vbo, uint32_t channelMask, const DynamicVBOChunkHandle& c, VertexDeclaration* d,
             const DynamicVBODrawRange& range)
    {
        if (!ranges.empty() && (c.chunkIndex != chunk.chunkIndex || c.frameId != chunk.frameId || d != declaration ||
                                range.vertexStride != ranges[0].vertexStride))
            Flush(vbo, channelMask);
        chunk = c;
        declaration = d;
        ranges.push_back(range);
    }
    DynamicVBOChunkHandle chunk;
    VertexDeclaration* declaration = nullptr;
    dynamic_array<DynamicVBODrawRange> ranges;
};

// The draw of a batch of particle nodes, for mesh or quad geometry and one
// mask interaction (0 none, 1 inside, 2 outside). An entry's sub-mesh names
// the material: the one the ribbons draw with draws its node's ribbons, any
// but the second material its particles. All of them come from the frame's
// shared chunks, so the quads of the whole batch and its ribbons take one
// draw each.
template <bool kMesh, int kMask>
void DrawParticleNodeBatch(const RenderNodeQueue& queue, const BatchDrawRequest& request, uint32_t channelMask)
{
    GfxDevice& device = GetGfxDevice();
    // The camera's geometry jobs are done and their chunks released before
    // anything reads what they wrote.
    device.FinishDynamicVBOGeometryJob();
    for (uint32_t e = 0; e < request.count; ++e)
        if (ParticleGeometryJobData* job = NodeGeometry(queue, request.entries[e]))
        {
            WaitForJobTicket(job->ticket);
            WaitForJobTicket(job->trailTicket);
        }
    DynamicVBO& vbo = device.GetDynamicVBO();
    // The geometry is in world space already.
    device.SetWorldMatrixAndType(Matrix4x4f::identity, 0);
    // Held inside or outside the screen areas that masks marked, with the
    // sprites' own stencil states.
    if (kMask != 0)
        SetMaskInteractionStencilState(device, GetMaskInteractionStencilState(kMask));
    PendingChunkDraw pending(request.count);

    // The ribbons first, under the particles.
    bool sheetApplied = false;
    for (uint32_t e = 0; e < request.count; ++e)
    {
        const ParticleGeometryJobData* job = NodeGeometry(queue, request.entries[e]);
        if (!job || int32_t(request.entries[e].subMesh) != job->trailSubset || job->trailVertexCount == 0 ||
            !vbo.IsHandleValid(job->trailChunk))
            continue;
        const RenderNode& node = queue.nodes[size_t(request.entries[e].nodeIndex)];
        if (!sheetApplied && node.propertySheet)
            device.ApplyShaderProperties(*node.propertySheet);
        sheetApplied = true;
        const uint32_t stride = job->trailStride;
        pending.Add(vbo, channelMask, job->trailChunk, device.GetVertexDeclaration(TrailLayout(stride)),
                    {stride, job->firstTrailVertexByte, job->trailVertexCount, 0, 0});
    }
    pending.Flush(vbo, channelMask);

    for (uint32_t e = 0; e < request.count; ++e)
    {
        const ParticleGeometryJobData* job = NodeGeometry(queue, request.entries[e]);
        if (!job || request.entries[e].subMesh == 1 || job->count == 0 || job->vertexStride == 0 ||
            !vbo.IsHandleValid(job->chunk))
            continue;
        const RenderNode& node = queue.nodes[size_t(request.entries[e].nodeIndex)];
        if (node.propertySheet)
            device.ApplyShaderProperties(*node.propertySheet);
        const uint32_t stride = job->vertexStride;
        VertexDeclaration* declaration = device.GetVertexDeclaration(ParticleLayout(*job));
        if (kMesh)
        {
            // One draw per range of the node's plan; a range's indices count
            // from its own first vertex.
            uint32_t firstVertex = 0, firstIndex = 0;
            for (int r = 0; r < job->mesh.rangeCount; ++r)
            {
                const ParticleMeshRangeEnd& end = job->mesh.ranges[r];
                if (end.vertices > job->chunkVertexCount || end.indices > job->chunkIndexCount)
                    break;
                const uint32_t nv = end.vertices - firstVertex, ni = end.indices - firstIndex;
                if (nv > 0 && ni > 0)
                {
                    const DynamicVBODrawRange range{stride, job->firstVertexByte + firstVertex * stride, nv,
                                                    job->firstIndexByte + firstIndex * 2, ni};
                    vbo.DrawChunk(job->chunk, channelMask, 0, declaration, &range, 1);
                }
                firstVertex = end.vertices;
                firstIndex = end.indices;
            }
            continue;
        }
        // Runs of at most 16384 quads, each reading the shared quad indices
        // from their start.
        uint32_t quads[64];
        const int count = SplitParticleRanges(job->count, quads, 64);
        uint32_t first = 0;
        for (int r = 0; r < count; ++r)
        {
            pending.Add(
                vbo, channelMask, job->chunk, declaration,
                {stride, job->firstVertexByte + first * 4 * stride, quads[r] * 4, job->firstIndexByte, quads[r] * 6});
            first += quads[r];
        }
    }
    pending.Flush(vbo, channelMask);
    if (kMask != 0)
        SetMaskInteractionStencilState(device, GetMaskInteractionStencilState(0));
}

// One node drawn as a batch of one.
template <bool kMesh, int kMask>
void DrawParticleNode(const RenderNodeQueue& queue, int32_t nodeIndex, uint32_t channelMask, int32_t subset)
{
    const RenderNodeBatchEntry entry{uint32_t(nodeIndex), uint32_t(subset)};
    const BatchDrawRequest request{&entry, 1, 0, 0, 0, nullptr};
    DrawParticleNodeBatch<kMesh, kMask>(queue, request, channelMask);
}

// By (mesh geometry ? 0 : 3) + mask interaction.
const RenderNodeDrawCallback kParticleDrawOne[6] = {
    &DrawParticleNode<true, 0>,  &DrawParticleNode<true, 1>,  &DrawParticleNode<true, 2>,
    &DrawParticleNode<false, 0>, &DrawParticleNode<false, 1>, &DrawParticleNode<false, 2>,
};
const RenderNodeBatchDrawCallback kParticleDrawBatch[6] = {
    &DrawParticleNodeBatch<true, 0>,  &DrawParticleNodeBatch<true, 1>,  &DrawParticleNodeBatch<true, 2>,
    &DrawParticleNodeBatch<false, 0>, &DrawParticleNodeBatch<false, 1>, &DrawParticleNodeBatch<false, 2>,
};
} // namespace

void HideDeadParticleQuads(ParticleGeometryJobData& job)
{
    const ParticleStorage& p = *job.storage;
    const float* age = p.Get(kParticleAgePercent);
    for (uint32_t k = 0; k < job.count; ++k)
    {
        const uint32_t i = job.order.size() > k ? job.order[k] : k;
        if (i >= p.Count() || !(age[i] > 100.0f))
            continue;
        if (job.customStreams)
        {
            const ParticleVertexLayout& L = job.layout;
            if (!L.channels.channels[kShaderChannelVertex].dimension)
                continue;
            uint8_t* first = job.customVertices.data() + size_t(k) * 4 * L.vertexStride;
            for (int v = 1; v < 4; ++v)
                std::memcpy(first + size_t(v) * L.vertexStride, first, 12);
        }
        else if (job.vertices.size() >= size_t(k) * 4 + 4)
        {
            ParticleQuadVertex* q = job.vertices.data() + size_t(k) * 4;
            for (int v = 1; v < 4; ++v)
                std::memcpy(q[v].position, q[0].position, 12);
        }
    }
}

int SplitParticleRanges(uint32_t particles, uint32_t out[], int capacity)
{
    int n = 0;
    while (particles > 0 && n < capacity)
    {
        const uint32_t take = std::min(particles, kParticleQuadsPerRange);
        out[n++] = take;
        particles -= take;
    }
    return n;
}

void SetParticleSizeLimits(ParticleGeometryJobData& job, float nearWidth, float nearPlane, bool orthographic)
{
    job.orthographic = orthographic;
    float lo, hi;
    if (orthographic)
    {
        lo = job.settings.minParticleSize * nearWidth;
        hi = job.settings.maxParticleSize * nearWidth;
    }
    else
    {
        // Per unit of view depth: the view's z is negative in front of the
        // camera. A camera without projection (near plane 0) gives infinite
        // limits: no minimum, and the maximum's "none" below.
        lo = job.settings.minParticleSize * -nearWidth / nearPlane;
        hi = job.settings.maxParticleSize * -nearWidth / nearPlane;
    }
    job.minSize = std::isfinite(lo) ? lo : 0.0f;
    job.maxSize = std::isfinite(hi) ? hi : -1.0f;
}

void PrepareParticleColors(ParticleGeometryJobData& job)
{
    if (job.modules && job.storage)
        job.modules->PrepareRenderColors(*job.storage, job.colors);
}

void SortParticles(ParticleGeometryJobData& job)
{
    const ParticleStorage& p = *job.storage;
    const uint32_t n = job.count;
    job.order.clear();
    if (job.settings.sortMode == kParticleSortNone || n == 0)
        return;
    job.order.resize_uninitialized(n);
    for (uint32_t i = 0; i < n; ++i)
        job.order[i] = i;
    dynamic_array<float> key(kMemTempJobAlloc);
    key.resize_uninitialized(n);
    if (job.settings.sortMode == kParticleSortDistance)
    {
        // Depth along the view axis, not the distance to the eye: the most
        // negative (farthest in front) first; whatever lies on or behind the
        // camera plane shares the last key.
        const Vector3f eye = job.cameraToWorld.GetPosition();
        const Vector3f axis = NormalizeOr(job.cameraToWorld.GetAxisZ(), {0, 0, 1});
        for (uint32_t i = 0; i < n; ++i)
        {
            const Vector3f w = job.systemToWorld.MultiplyPoint3(
                {p.Get(kParticlePositionX)[i], p.Get(kParticlePositionY)[i], p.Get(kParticlePositionZ)[i]});
            key[i] = std::min(Dot(axis, w - eye), -1.1920929e-7f);
        }
    }
    else
    {
        // By the share of the life gone, largest key first: oldest in front
        // draws the youngest first (key 100 - age), youngest in front the oldest.
        const bool oldestInFront = job.settings.sortMode == kParticleSortOldestInFront;
        for (uint32_t i = 0; i < n; ++i)
        {
            const float age = p.Get(kParticleAgePercent)[i];
            key[i] = -(oldestInFront ? std::max(100.0f - age, 0.0f) : age);
        }
    }
    // The modules' introspective sort; equal keys keep the storage order.
    particle_sort::Sort(job.order.data(), job.order.data() + n, ptrdiff_t(n),
                        [&](uint32_t a, uint32_t b) { return key[a] < key[b] || (key[a] == key[b] && a < b); });
}

namespace
{
// Texture coordinates of one quad's four corners.
struct QuadUVs
{
    float uv[4][2];
};
constexpr QuadUVs kDefaultQuadUVs = {{{0, 1}, {1, 1}, {1, 0}, {0, 0}}};
} // namespace

// The packed streams of one particle in list order, per-vertex streams
// (UV0..UV3, Centre, VertexIndex) with the vertex's values.

void WritePackedStreams(const ParticleGeometryJobData& job, const ParticleStorage& p, uint32_t i, const Vector3f& c,
                        float sx, float sy, int corner, const float* const uvs[4], const Matrix4x4f& velocityFrame,
                        float frameX, uint8_t* out)
{
    float* f = reinterpret_cast<float*>(out);
    const bool size3D = p.Uses(kParticleGroupSize3D);
    const bool current = p.Has(kParticleGroupCurrentSize);
    const float sz = size3D ? (current ? p.Get(kParticleCurrentSizeZ)[i] : p.Get(kParticleSizeZ)[i]) : sx;
    const bool rot3D = p.Uses(kParticleGroupRotation3D);
    const bool angular = p.Has(kParticleGroupAngularVelocity);
    const uint32_t seed = p.Seeds()[i];
    const float age = p.Get(kParticleAgePercent)[i];
    for (int s = 0; s < 45 && job.layout.streams[s] != 45; ++s)
    {
        const uint8_t id = job.layout.streams[s];
        if (id < 4 || id >= 45)
            continue;
        if (id >= 4 && id <= 7)
        {
            const float* uv = uvs[id - 4];
            *f++ = uv[0];
            *f++ = uv[1];
            continue;
        }
        switch (id)
        {
        case 8:
            *f++ = frameX - std::floor(frameX);
            break;
        case 9:
            *f++ = frameX;
            break;
        case 10:
            *f++ = c.x;
            *f++ = c.y;
            *f++ = c.z;
            break;
        case 11:
            *f++ = float(corner);
            break;
        case 12:
        case 13:
        case 14:
            *f++ = sx;
            if (id >= 13)
                *f++ = sy;
            if (id == 14)
                *f++ = sz;
            break;
        case 15:
            *f++ = p.Get(kParticleRotationZ)[i];
            break;
        case 16:
            *f++ = rot3D ? p.Get(kParticleRotationX)[i] : 0.0f;
            *f++ = rot3D ? p.Get(kParticleRotationY)[i] : 0.0f;
            *f++ = p.Get(kParticleRotationZ)[i];
            break;
        case 17:
            *f++ = angular ? p.Get(kParticleAngularVelocityZ)[i] : 0.0f;
            break;
        case 18:
            *f++ = angular && rot3D ? p.Get(kParticleAngularVelocityX)[i] : 0.0f;
            *f++ = angular && rot3D ? p.Get(kParticleAngularVelocityY)[i] : 0.0f;
            *f++ = angular ? p.Get(kParticleAngularVelocityZ)[i] : 0.0f;
            break;
        case 19:
        case 20:
        {
            const Vector3f v =
                velocityFrame.MultiplyVector3({p.Get(kParticleVelocityX)[i] + p.Get(kParticleAnimatedVelocityX)[i],
                                               p.Get(kParticleVelocityY)[i] + p.Get(kParticleAnimatedVelocityY)[i],
                                               p.Get(kParticleVelocityZ)[i] + p.Get(kParticleAnimatedVelocityZ)[i]});
            if (id == 19)
            {
                *f++ = v.x;
                *f++ = v.y;
                *f++ = v.z;
            }
            else
                *f++ = std::sqrt(Dot(v, v));
            break;
        }
        case 21:
            *f++ = age * 0.01f;
            break;
        case 22:
            *f++ = p.Get(kParticleInvStartLifetime)[i];
            break;
        default:
        {
            const int floats = ParticleStreamFloats(id);
            if (id >= 23 && id <= 30)
            {
                const uint32_t base = id >= 27 ? uint32_t(int32_t(age * 100000.0f)) : 0u;
                for (int k = 0; k < floats; ++k)
                    *f++ = XorShiftRandom::FirstFloat(base + seed + 0x3FB09A55u + uint32_t(k));
            }
            else if (id >= 31 && id <= 38)
            {
                // The custom data stream's first components; zero while it has none.
                const bool second = id >= 35;
                const bool present = p.Has(second ? kParticleGroupCustomData1 : kParticleGroupCustomData0);
                const int first = second ? kParticleCustomData1X : kParticleCustomData0X;
                for (int k = 0; k < floats; ++k)
                    *f++ = present ? p.Get(ParticleFloatStream(first + k))[i] : 0.0f;
            }
            else
            {
                // The noise module's integrated field (39-41) or last sample (42-44); zero without it.
                const bool sample = id >= 42;
                const bool present = p.Has(sample ? kParticleGroupNoiseSample : kParticleGroupNoiseSum);
                const int first = sample ? kParticleNoiseSampleX : kParticleNoiseSumX;
                for (int k = 0; k < floats; ++k)
                    *f++ = present ? p.Get(ParticleFloatStream(first + k))[i] : 0.0f;
            }
            break;
        }
        }
    }
}

namespace
{
// The three columns of a matrix's 3 x 3 part.
struct Axes3
{
    Vector3f a0, a1, a2;
};

Axes3 ColumnsOf(const Matrix4x4f& m)
{
    return {m.GetAxisX(), m.GetAxisY(), m.GetAxisZ()};
}

// The scaled frame of a quad: the first column times the emitter's x scale,
// the second times its z and the third times its y (the stored order of the
// quad frame, which swaps the last two).
Axes3 ScaledFrame(const Axes3& a, const Vector3f& scale)
{
    return {a.a0 * scale.x, a.a1 * scale.z, a.a2 * scale.y};
}

// Once per call: the texture sheet's tiles, the quad axes of horizontal and
// vertical billboards, and the normal-bend values.
struct QuadSetup
{
    int tilesX = 1, tilesY = 1;
    float frameCount = 1.0f;
    bool frames = false;   // a frame per particle
    bool flips = false;    // random flips
    bool uv0Tiles = false; // UV0 spans the particle's tile
    bool uv1Tiles = false; // UV1 spans the next tile (custom streams only)
    Vector3f axisA{0, 0, 0}, axisB{0, 0, 0};
    float normalBend = 0.0f;
    Vector3f normalBendAxis{0, 0, 1};
    Axes3 camera; // cameraToWorld's columns
    Matrix4x4f toCamera = Matrix4x4f::identity;
};

QuadSetup SetUpQuads(const ParticleGeometryJobData& job)
{
    QuadSetup q;
    const uint32_t bits = job.sheetBits;
    q.tilesX = std::max<int>(1, int(bits & 0xFFFu));
    q.tilesY = std::max<int>(1, int((bits >> 12) & 0xFFFu));
    q.frameCount = job.spriteMode ? std::max(job.spriteFrames, 1.0f) : float(q.tilesX * q.tilesY);
    q.frames = (bits & (1u << 30)) != 0 && job.frames.size() >= job.count;
    q.flips = (bits & (1u << 31)) != 0;
    q.uv0Tiles = q.frames && (bits & (1u << 24)) != 0;
    q.uv1Tiles = q.frames && job.customStreams && (bits & (1u << 25)) != 0;
    q.camera = ColumnsOf(job.cameraToWorld);
    if (!Matrix4x4f::InvertGeneral(job.cameraToWorld, q.toCamera))
        q.toCamera = Matrix4x4f::identity;
    const Matrix4x4f& m = q.toCamera;
    const uint16_t mode = job.settings.renderMode;
    if (mode == kParticleRenderHorizontalBillboard)
    {
        q.axisA = m.MultiplyVector3({-1, 0, 0});
        q.axisB = m.MultiplyVector3({0, 0, 1});
    }
    else if (mode == kParticleRenderVerticalBillboard)
    {
        Vector3f side(m[10], 0.0f, -m[8]);
        const float length = std::sqrt(Dot(side, side));
        side = length > 1e-5f ? side * (1.0f / length) : Vector3f(0, 0, 0);
        q.axisA = m.MultiplyVector3(side);
        q.axisB = m.MultiplyVector3({0, 1, 0});
    }
    // "m_NormalDirection" 1 gives flat normals along the axis, 0 normals
    // pointing out through the corners.
    const float angle = job.settings.normalDirection * 1.5707964f;
    q.normalBend = std::cos(angle) * (mode == kParticleRenderBillboard ? 0.70710677f : 1.0f);
    const float axisWeight = std::sin(angle);
    if (mode == kParticleRenderHorizontalBillboard || mode == kParticleRenderVerticalBillboard)
    {
        // The quad's plane normal, turned from camera space into the world the
        // vertices are written in.
        const Vector3f n = NormalizeOr(Cross(q.axisA, q.axisB), {0, 0, 1});
        q.normalBendAxis = job.cameraToWorld.MultiplyVector3(n) * axisWeight;
    }
    else
        q.normalBendAxis = q.camera.a2 * axisWeight;
    return q;
}

// The tile of frame position X (frame x frame count) on the sheet, as the
// four corners' coordinates.
void TileUVs(const QuadSetup& q, float X, QuadUVs& out)
{
    const float f = std::floor(X);
    const float row = std::floor(X / float(q.tilesX));
    const float u0 = (f - float(q.tilesX) * row) / float(q.tilesX);
    const float u1 = u0 + 1.0f / float(q.tilesX);
    const float v0 = (1.0f - 1.0f / float(q.tilesY)) - row / float(q.tilesY);
    const float v1 = v0 + 1.0f / float(q.tilesY);
    out = {{{u0, v1}, {u1, v1}, {u1, v0}, {u0, v0}}};
}

// The sprite of frame position X; the frame after the last wraps to the
// first.
size_t SpriteIndex(float X, size_t count)
{
    const float f = std::floor(X);
    if (!(f >= 0.0f))
        return 0;
    return size_t(f) % count;
}

void SpriteUVs(const ParticleSpriteRecord& r, QuadUVs& out)
{
    out = {{{r.u0, r.v1}, {r.u1, r.v1}, {r.u1, r.v0}, {r.u0, r.v0}}};
}

// Rotation of a quad's right and up axes by r about its forward axis.
void RotateFrame(const Axes3& a, float r, Vector3f& R, Vector3f& U)
{
    // Unturned particles, the common case, skip the sine and cosine.
    if (r == 0.0f)
    {
        R = a.a0;
        U = a.a1;
        return;
    }
    const float cr = std::cos(r), sr = std::sin(r);
    R = a.a0 * cr - a.a1 * sr;
    U = a.a0 * sr + a.a1 * cr;
}

// The same with the particle's x and y rotations: the basis turned about y,
// then x, then z.
void RotateFrame3D(const Axes3& a, float x, float y, float z, Vector3f& R, Vector3f& U, Vector3f& F)
{
    const float cx = std::cos(x), sx = std::sin(x);
    const float cy = std::cos(y), sy = std::sin(y);
    const float cz = std::cos(z), sz = std::sin(z);
    R = a.a0 * (cy * cz - sx * sy * sz) + a.a1 * (-cx * sz) + a.a2 * (sy * cz + sx * cy * sz);
    U = a.a0 * (cy * sz + sx * sy * cz) + a.a1 * (cx * cz) + a.a2 * (sy * sz - sx * cy * cz);
    F = a.a0 * (-cx * sy) + a.a1 * sx + a.a2 * (cx * cy);
}
} // namespace

uint32_t MakeParticleSheetBits(int tilesX, int tilesY, uint32_t uvChannelMask, bool frames, bool flips)
{
    return (uint32_t(std::clamp(tilesX, 1, 0xFFF))) | (uint32_t(std::clamp(tilesY, 1, 0xFFF)) << 12) |
           ((uvChannelMask & 0x3Fu) << 24) | (frames ? 1u << 30 : 0u) | (flips ? 1u << 31 : 0u);
}

namespace
{
enum QuadKind
{
    kQuadFixedFrame,
    kQuadFacing,
    kQuadVelocity,
    kQuadStretch,
    kQuadHorizontal,
    kQuadVertical,
};

template <int Kind, bool Rot3D, bool Pivot, bool Custom> void GenerateQuadsOf(ParticleGeometryJobData& job)
{
    const ParticleStorage& p = *job.storage;
    const uint32_t n = job.count;
    // The request covers the particles rounded up to four, the generators'
    // step; the rows past the last particle repeat its quad and are never drawn.
    const size_t padded = ParticleQuadRequest(n);
    if constexpr (Custom)
        job.customVertices.resize_uninitialized(padded * 4 * job.layout.vertexStride);
    else
        job.vertices.resize_uninitialized(padded * 4);
    const QuadSetup q = SetUpQuads(job);
    const ParticleRendererSettings& settings = job.settings;
    const Vector3f eye = job.cameraToWorld.GetPosition();
    const Vector3f es = job.emitterScale;
    const bool current = p.Has(kParticleGroupCurrentSize);
    const bool size3D = p.Uses(kParticleGroupSize3D);
    const uint16_t mode = settings.renderMode;
    const int32_t alignment = settings.renderAlignment;
    const Vector3f pivot = settings.pivot;
    // The billboard frame for the alignments that do not change per particle.
    Axes3 frame = q.camera;
    if (mode == kParticleRenderBillboard && alignment == kParticleAlignLocal)
        frame = ColumnsOf(job.emitterRotation);
    else if (mode == kParticleRenderBillboard && alignment == kParticleAlignWorld)
        frame = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const Axes3 scaled = ScaledFrame(frame, es);
    const Axes3 cameraScaled = ScaledFrame(q.camera, es);
    const Vector3f cameraUp = q.camera.a1;
    // Stretched quads subtract the camera's own motion, in camera space.
    const Vector3f cameraVelocity =
        q.toCamera.MultiplyVector3(job.cameraVelocity) * settings.cameraVelocityScale * es.x;
    Matrix4x4f systemToCamera;
    MultiplyMatrices4x4(q.toCamera, job.systemToWorld, systemToCamera);
    // A bend this small changes no normal beyond rounding: the flat normals
    // ("m_NormalDirection" 1) skip the per-corner directions.
    const bool bent = std::fabs(q.normalBend) > 1e-6f;
    // The streams read per particle, fetched once.
    const float* positionX = p.Get(kParticlePositionX);
    const float* positionY = p.Get(kParticlePositionY);
    const float* positionZ = p.Get(kParticlePositionZ);
    const float* sizesX = current ? p.Get(kParticleCurrentSizeX) : p.Get(kParticleSizeX);
    const float* sizesY = size3D ? (current ? p.Get(kParticleCurrentSizeY) : p.Get(kParticleSizeY)) : sizesX;
    const float* ages = p.Get(kParticleAgePercent);
    const float* rotationsZ = p.Get(kParticleRotationZ);
    const float* velocityX = p.Get(kParticleVelocityX);
    const float* velocityY = p.Get(kParticleVelocityY);
    const float* velocityZ = p.Get(kParticleVelocityZ);
    const float* animatedX = p.Get(kParticleAnimatedVelocityX);
    const float* animatedY = p.Get(kParticleAnimatedVelocityY);
    const float* animatedZ = p.Get(kParticleAnimatedVelocityZ);
    const uint32_t* order = job.order.empty() ? nullptr : job.order.data();
    for (uint32_t k = 0; k < n; ++k)
    {
        const uint32_t i = order ? order[k] : k;
        const Vector3f c = job.systemToWorld.MultiplyPoint3({positionX[i], positionY[i], positionZ[i]});
        float sx = sizesX[i];
        float sy = sizesY[i];
        // Sprite frames: the sprite's size against the first frame, and the
        // offset of its pivot.
        const float frameX = q.frames ? job.frames[i] * q.frameCount : 0.0f;
        const ParticleSpriteRecord* sprite = nullptr;
        if (q.frames && job.spriteMode && !job.sprites.empty())
        {
            sprite = &job.sprites[SpriteIndex(frameX, job.sprites.size())];
            sx *= sprite->scaleX;
            sy *= sprite->scaleY;
        }
        // Size limits: constants for orthographic cameras, else per unit of the
        // particle's (negative, in front) camera-space depth. A minimum below 0
        // (a particle behind a perspective camera) collapses the quad.
        float minLimit = job.minSize, maxLimit = job.maxSize;
        if (!job.orthographic)
        {
            const float depth = Dot(c - eye, q.camera.a2);
            minLimit *= depth;
            maxLimit *= depth;
        }
        const float s = std::max(std::max(sx, sy), 1e-6f);
        float h = minLimit >= 0.0f ? std::max(s, minLimit) * 0.5f : 0.0f;
        if (maxLimit >= 0.0f)
            h = std::min(h, maxLimit * 0.5f);
        const float factor = ages[i] >= 100.0f ? 0.0f : h / s;
        const float hx = sx * factor, hy = sy * factor;
        const float px = Pivot ? (pivot.x + (sprite ? sprite->pivotX : 0.0f)) * sx : 0.0f;
        const float py = Pivot ? (pivot.y + (sprite ? sprite->pivotY : 0.0f)) * sy : 0.0f;
        const float pz = Pivot ? pivot.z * sx : 0.0f;
        const float rz = rotationsZ[i];
        const Vector3f velocity(velocityX[i] + animatedX[i], velocityY[i] + animatedY[i], velocityZ[i] + animatedZ[i]);
        Vector3f corners[4];
        if constexpr (Kind == kQuadStretch)
        {
            const Vector3f pc = q.toCamera.MultiplyPoint3(c);
            const Vector3f w = systemToCamera.MultiplyVector3(velocity) - cameraVelocity;
            const float w2 = Dot(w, w);
            const float o = w2 > 1e-30f ? 1.0f / std::sqrt(w2) : 0.0f;
            const Vector3f head = pc + w * ((Pivot ? 2.0f * pivot.y * sy : 0.0f) * o);
            const float J = settings.velocityScale + settings.lengthScale * es.x * sy * o;
            const Vector3f tail = head - w * J;
            const Vector3f ht = Cross(head, tail);
            float qx = -ht.x, qy = -ht.y;
            const float q2 = qx * qx + qy * qy;
            const float qs = q2 > 1e-30f ? hx / std::sqrt(q2) : 0.0f;
            qx *= qs;
            qy *= qs;
            const Vector3f W = cameraScaled.a0 * qx + cameraScaled.a1 * qy;
            const Vector3f shift = Pivot ? Vector3f(2.0f * pivot.x * qx, 2.0f * pivot.x * qy, 0.0f) : Vector3f(0, 0, 0);
            const Vector3f headWorld = job.cameraToWorld.MultiplyPoint3(head + shift);
            const Vector3f tailWorld = job.cameraToWorld.MultiplyPoint3(tail + shift);
            corners[0] = headWorld + W;
            corners[1] = tailWorld + W;
            corners[2] = tailWorld - W;
            corners[3] = headWorld - W;
        }
        else if constexpr (Kind == kQuadHorizontal || Kind == kQuadVertical)
        {
            // The quad's half diagonals, turned by the rotation plus a quarter
            // of a right angle. They are taken at full length (times the square
            // root of two), so that the quad spans the particle's size as the
            // other modes do.
            const float a = rz + 0.7853982f;
            const float ca = std::cos(a) * 1.4142135f, sa = std::sin(a) * 1.4142135f;
            const Vector3f d1 = q.axisA * (hx * ca) + q.axisB * (hy * sa);
            const Vector3f d2 = q.axisB * (hy * ca) - q.axisA * (hx * sa);
            const Vector3f B1 = cameraScaled.a0 * d1.x + cameraScaled.a1 * d1.y + cameraScaled.a2 * d1.z;
            const Vector3f B2 = cameraScaled.a0 * d2.x + cameraScaled.a1 * d2.y + cameraScaled.a2 * d2.z;
            Vector3f P(0, 0, 0);
            if constexpr (Pivot)
            {
                const float cr = std::cos(rz), sr = std::sin(rz);
                if constexpr (Kind == kQuadHorizontal)
                    P = cameraScaled.a0 * px + cameraScaled.a1 * (pz * cr - py * sr) +
                        cameraScaled.a2 * (py * cr + pz * sr);
                else
                    P = cameraScaled.a0 * (px * cr + py * sr) + cameraScaled.a1 * (py * cr - px * sr) +
                        cameraScaled.a2 * pz;
            }
            corners[0] = c + P + B1;
            corners[1] = c + P + B2;
            corners[2] = c + P - B1;
            corners[3] = c + P - B2;
        }
        else
        {
            Axes3 a = scaled;
            if constexpr (Kind == kQuadFacing)
            {
                const Vector3f e = NormalizeOr(c - eye, {0, 0, 1});
                const Vector3f right = NormalizeOr(Cross(cameraUp, e), {1, 0, 0});
                a = {right * es.x, Cross(e, right) * es.y, e * es.z};
            }
            else if constexpr (Kind == kQuadVelocity)
            {
                const Vector3f v = NormalizeOr(job.systemToWorld.MultiplyVector3(velocity), {0, 0, 1});
                const float l2 = v.x * v.x + v.y * v.y;
                const Vector3f right =
                    l2 > 1e-30f ? Vector3f(-v.y, v.x, 0.0f) * (1.0f / std::sqrt(l2)) : Vector3f(1, 0, 0);
                a = {right * es.x, Cross(v, right) * es.y, v * es.z};
            }
            Vector3f R, U, F = a.a2;
            if constexpr (Rot3D)
                RotateFrame3D(a, p.Get(kParticleRotationX)[i], p.Get(kParticleRotationY)[i], rz, R, U, F);
            else
                RotateFrame(a, rz, R, U);
            const Vector3f base = c + F * pz;
            corners[0] = base + R * (px - hx) + U * (py + hy);
            corners[1] = base + R * (px + hx) + U * (py + hy);
            corners[2] = base + R * (px + hx) + U * (py - hy);
            corners[3] = base + R * (px - hx) + U * (py - hy);
        }
        // Normals: the bend axis plus the corner's direction from the centre,
        // corners 2 and 3 the opposites of corners 0 and 1.
        Vector3f normals[4] = {q.normalBendAxis, q.normalBendAxis, q.normalBendAxis, q.normalBendAxis};
        if (bent)
        {
            const Vector3f o0 = NormalizeOr(corners[0] - c, {0, 0, 0});
            const Vector3f o1 = NormalizeOr(corners[1] - c, {0, 0, 0});
            normals[0] = q.normalBendAxis + o0 * q.normalBend;
            normals[1] = q.normalBendAxis + o1 * q.normalBend;
            normals[2] = q.normalBendAxis - o0 * q.normalBend;
            normals[3] = q.normalBendAxis - o1 * q.normalBend;
        }
        QuadUVs uv0 = kDefaultQuadUVs, uv1 = kDefaultQuadUVs;
        if (sprite)
        {
            if (q.uv0Tiles)
                SpriteUVs(*sprite, uv0);
            if (q.uv1Tiles)
                SpriteUVs(job.sprites[SpriteIndex(frameX + 1.0f, job.sprites.size()) % job.sprites.size()], uv1);
        }
        else
        {
            if (q.uv0Tiles)
                TileUVs(q, frameX, uv0);
            if (q.uv1Tiles)
                TileUVs(q, frameX + 1.0f, uv1);
        }
        const uint32_t color = ParticleDrawColor(job, p.Colors(), i);
        if constexpr (Custom)
        {
            const ParticleVertexLayout& L = job.layout;
            const Vector3f edge = NormalizeOr(corners[1] - corners[0], {1, 0, 0});
            for (int v = 0; v < 4; ++v)
            {
                uint8_t* out = job.customVertices.data() + (size_t(k) * 4 + size_t(v)) * L.vertexStride;
                if (L.channels.channels[kShaderChannelVertex].dimension)
                    std::memcpy(out, &corners[v], 12);
                if (L.normalOffset >= 0)
                    std::memcpy(out + L.normalOffset, &normals[v], 12);
                if (L.colorOffset >= 0)
                    std::memcpy(out + L.colorOffset, &color, 4);
                if (L.packedOffset >= 0)
                {
                    // UV2 and UV3 carry the corner's coordinates as UV0 does.
                    const float* const uvs[4] = {uv0.uv[v], uv1.uv[v], uv0.uv[v], uv0.uv[v]};
                    WritePackedStreams(job, p, i, c, sx, sy, v, uvs, job.systemToWorld, frameX, out + L.packedOffset);
                }
                if (L.tangentOffset >= 0)
                {
                    const float t[4] = {edge.x, edge.y, edge.z, -1.0f};
                    std::memcpy(out + L.tangentOffset, t, 16);
                }
            }
            continue;
        }
        // Random flips swap which corner's coordinates each vertex takes.
        static const int kFlips[4][4] = {{0, 1, 2, 3}, {1, 0, 3, 2}, {3, 2, 1, 0}, {2, 3, 0, 1}};
        int flip = 0;
        if (q.flips)
        {
            const uint32_t seed = p.Seeds()[i];
            if (job.flipU > XorShiftRandom::FirstFloat(seed + 0x294FB5C7u))
                flip |= 1;
            if (job.flipV > XorShiftRandom::FirstFloat(seed + 0x00D4CB82u))
                flip |= 2;
        }
        ParticleQuadVertex* out = job.vertices.data() + size_t(k) * 4;
        for (int v = 0; v < 4; ++v)
        {
            out[v].position[0] = corners[v].x;
            out[v].position[1] = corners[v].y;
            out[v].position[2] = corners[v].z;
            out[v].normal[0] = normals[v].x;
            out[v].normal[1] = normals[v].y;
            out[v].normal[2] = normals[v].z;
            out[v].color = color;
            out[v].uv[0] = uv0.uv[kFlips[flip][v]][0];
            out[v].uv[1] = uv0.uv[kFlips[flip][v]][1];
        }
    }
    if (n > 0)
    {
        if constexpr (Custom)
        {
            const size_t quadBytes = size_t(4) * job.layout.vertexStride;
            for (size_t k = n; k < padded; ++k)
                std::memcpy(job.customVertices.data() + k * quadBytes,
                            job.customVertices.data() + size_t(n - 1) * quadBytes, quadBytes);
        }
        else
            for (size_t k = n; k < padded; ++k)
                std::memcpy(job.vertices.data() + k * 4, job.vertices.data() + size_t(n - 1) * 4,
                            4 * sizeof(ParticleQuadVertex));
    }
}

// One loop per kind of quad, so that no particle pays for the tests of the
// others: the frame (fixed, facing, velocity), stretched, horizontal and
// vertical quads, each with and without three-axis rotation and pivots, and
// with the default or a custom vertex layout.
template <int Kind, bool Rot3D, bool Pivot> void GenerateQuadsWithLayout(ParticleGeometryJobData& job)
{
    if (job.customStreams)
        GenerateQuadsOf<Kind, Rot3D, Pivot, true>(job);
    else
        GenerateQuadsOf<Kind, Rot3D, Pivot, false>(job);
}

template <int Kind, bool Rot3D> void GenerateQuadsWithPivot(ParticleGeometryJobData& job, bool pivot)
{
    if (pivot)
        GenerateQuadsWithLayout<Kind, Rot3D, true>(job);
    else
        GenerateQuadsWithLayout<Kind, Rot3D, false>(job);
}

template <int Kind> void GenerateQuadsWithRotation(ParticleGeometryJobData& job, bool rotation3D, bool pivot)
{
    if (rotation3D)
        GenerateQuadsWithPivot<Kind, true>(job, pivot);
    else
        GenerateQuadsWithPivot<Kind, false>(job, pivot);
}
} // namespace

void GenerateParticleQuads(ParticleGeometryJobData& job)
{
    const ParticleStorage& p = *job.storage;
    const Vector3f pivotSetting = job.settings.pivot;
    const bool pivot = Dot(pivotSetting, pivotSetting) > 1e-5f || p.Uses(kParticleGroupSize3D) || job.spriteMode;
    const bool rotation3D = p.Uses(kParticleGroupRotation3D);
    switch (job.settings.renderMode)
    {
    case kParticleRenderStretch:
        GenerateQuadsWithRotation<kQuadStretch>(job, false, pivot);
        break;
    case kParticleRenderHorizontalBillboard:
        GenerateQuadsWithRotation<kQuadHorizontal>(job, false, pivot);
        break;
    case kParticleRenderVerticalBillboard:
        GenerateQuadsWithRotation<kQuadVertical>(job, false, pivot);
        break;
    case kParticleRenderBillboard:
        if (job.settings.renderAlignment == kParticleAlignFacing)
            GenerateQuadsWithRotation<kQuadFacing>(job, rotation3D, pivot);
        else if (job.settings.renderAlignment == kParticleAlignVelocity)
            GenerateQuadsWithRotation<kQuadVelocity>(job, rotation3D, pivot);
        else
            GenerateQuadsWithRotation<kQuadFixedFrame>(job, rotation3D, pivot);
        break;
    default:
        // No quads for other modes: nothing is drawn from this job.
        job.count = 0;
        break;
    }
}

ParticleGeometryJobData* PrepareParticleGeometryJob(ParticleSystemRenderer& renderer, ParticleSystem& system,
                                                    const RendererCameraParameters* cameraIn, const Matrix4x4f& view)
{
    const uint16_t mode = renderer.GetSettings().renderMode;
    // "None" draws no particles, only their trails when they have them.
    const TrailModule& trailModule = system.GetModules().trail;
    if (mode > kParticleRenderNone || (mode == kParticleRenderNone && !trailModule.enabled))
        return nullptr;
    system.SyncJobs();
    if (mode == kParticleRenderNone && !system.GetStorage().HasTrails())
        return nullptr;
    // Mesh particles turn about their own axis; the storage keeps one from now on.
    if (mode == kParticleRenderMesh && !system.GetStorage().Has(kParticleGroupAxisOfRotation))
        system.GetStorage().Enable(kParticleGroupAxisOfRotation);
    const size_t count = system.GetParticleCount();
    if (count == 0)
        return nullptr;
    RendererCameraParameters camera{};
    const bool haveCamera = cameraIn != nullptr;
    if (haveCamera)
        camera = *cameraIn;
    ParticleGeometryJobData* job = NewWithLabel(ParticleGeometryJobData, kMemTempJobAlloc);
    job->storage = &system.GetStorage();
    job->modules = &system.GetModules();
    job->storage->Retain();
    job->settings = renderer.GetSettings();
    // Particles turned to their direction of travel by the shape draw in the
    // emitter's frame.
    if (system.GetModules().shape.enabled && system.GetModules().shape.alignToDirection)
        job->settings.renderAlignment = kParticleAlignLocal;
    job->maskInteraction = renderer.GetMaskInteraction();
    const TrailModule& trail = trailModule;
    job->trails = trail.enabled && system.GetStorage().HasTrails();
    job->hideDead = trail.enabled && !trail.dieWithParticles;
    // The count first: the mesh plan walks the particles it covers.
    job->count = uint32_t(std::min<size_t>(count, 1u << 26));
    if (mode == kParticleRenderMesh)
    {
        // The leading cached meshes that hold vertex data; strips come as
        // the renderer's triangle lists.
        job->meshMode = true;
        ParticleMeshPlan& plan = job->mesh;
        for (int m = 0; m < kParticleMaxMeshes; ++m)
        {
            Mesh* mesh = renderer.GetCachedMesh(m);
            SharedMeshData* data = mesh ? mesh->AcquireSharedMeshData() : nullptr;
            if (data && (data->vertexData.GetVertexCount() == 0 || data->subMeshes.size() != 1))
            {
                SharedMeshData::Release(data);
                data = nullptr;
            }
            if (!data)
                break;
            const dynamic_array<uint16_t>& strip = renderer.GetCachedTriangleList(m);
            const SubMesh& sub = data->subMeshes[0];
            plan.meshes[m] = data;
            plan.vertexCounts[m] = data->vertexData.GetVertexCount();
            if (!strip.empty())
            {
                job->meshTriangleLists[m].assign(strip.begin(), strip.end());
                plan.indexData[m] = job->meshTriangleLists[m].data();
                plan.indexCounts[m] = uint32_t(strip.size());
            }
            else if (sub.topology == kPrimitiveTriangles)
            {
                const uint32_t first = std::min<uint32_t>(sub.firstByte / 2, data->GetIndexCount());
                plan.indexData[m] = data->GetIndices() + first;
                plan.indexCounts[m] = std::min<uint32_t>(sub.indexCount, data->GetIndexCount() - first) / 3 * 3;
            }
            else
            {
                // Neither a list nor a strip the renderer converted: nothing to draw with.
                SharedMeshData::Release(data);
                plan.meshes[m] = nullptr;
                break;
            }
            plan.largestVertexCount = std::max(plan.largestVertexCount, plan.vertexCounts[m]);
            plan.meshCount = m + 1;
        }
        if (!PlanParticleMeshDraw(plan, job->storage->Seeds(), job->count))
        {
            ReleaseParticleMeshPlan(plan);
            job->meshMode = false;
            job->count = 0;
        }
        job->negateRotation = system.GetModules().shape.enabled && system.GetModules().shape.alignToDirection;
    }
    // Custom streams for quads and meshes; meshes always write through a
    // layout (their built-in one follows the first mesh's channels).
    if (renderer.GetUseCustomVertexStreams() || job->meshMode)
    {
        job->customStreams = renderer.GetUseCustomVertexStreams();
        job->layout = renderer.UpdateVertexLayout();
    }
    const ParticleSystemState& st = system.GetState();
    job->systemToWorld =
        system.GetSettings().moveWithTransform == kParticleSpaceWorld ? Matrix4x4f::identity : st.emitterMatrix;
    job->emitterScale = st.emitterScale;
    {
        // The emitter's rotation alone: its axes without their scale.
        const Matrix4x4f& e = st.emitterMatrix;
        job->emitterRotation = Matrix4x4f::identity;
        const Vector3f axes[3] = {NormalizeOr(e.GetAxisX(), {1, 0, 0}), NormalizeOr(e.GetAxisY(), {0, 1, 0}),
                                  NormalizeOr(e.GetAxisZ(), {0, 0, 1})};
        for (int col = 0; col < 3; ++col)
        {
            job->emitterRotation.Get(0, col) = axes[col].x;
            job->emitterRotation.Get(1, col) = axes[col].y;
            job->emitterRotation.Get(2, col) = axes[col].z;
        }
    }
    if (haveCamera)
        job->cameraVelocity = camera.velocity;
    // The texture sheet: tiles or sprite frames, flips, and a frame per
    // particle computed in the job.
    UVModule& uv = system.GetModules().uv;
    uv.UpdateSpriteTable(renderer);
    if (uv.enabled && job->meshMode)
    {
        // Meshes remap the UV channels the sheet covers to the particle's tile or sprite.
        job->spriteMode = uv.mode == 1;
        job->sheetBits = MakeParticleSheetBits(uv.tilesX, uv.tilesY, uint32_t(uv.uvChannelMask),
                                               uv.WantsFrames() && uv.uvChannelMask != 0, false);
        job->sheetFrameCount = uv.FrameCount();
        if (job->spriteMode)
            job->sprites.assign(uv.GetSpriteTable().begin(), uv.GetSpriteTable().end());
    }
    else if (uv.enabled)
    {
        job->spriteMode = uv.mode == 1;
        job->sheetBits =
            MakeParticleSheetBits(job->spriteMode ? 1 : uv.tilesX, job->spriteMode ? 1 : uv.tilesY,
                                  uint32_t(uv.uvChannelMask), uv.WantsFrames(), uv.flipU > 0.0f || uv.flipV > 0.0f);
        job->flipU = uv.flipU;
        job->flipV = uv.flipV;
        if (job->spriteMode)
        {
            job->spriteFrames = uv.FrameCount();
            job->sprites.assign(uv.GetSpriteTable().begin(), uv.GetSpriteTable().end());
        }
    }
    if (!Matrix4x4f::InvertGeneral(view, job->cameraToWorld))
        job->cameraToWorld = Matrix4x4f::identity;
    if (job->trails)
    {
        ParticleTrailJobData& t = job->trail;
        t.toCamera = view;
        t.cameraToWorld = job->cameraToWorld;
        t.systemToWorld = job->systemToWorld;
        t.emitterScale = st.emitterScale;
        t.pointsInWorld = system.GetSettings().moveWithTransform == kParticleSpaceWorld || trail.worldSpace;
        t.meshMode = job->meshMode;
        job->trailStride = TrailVertexStride(trail);
        job->trailSubset = renderer.GetMaterialCount() >= 2 ? 1 : 0;
    }
    if (haveCamera)
    {
        // The width of the near plane from the clip matrix's first row.
        const Matrix4x4f& m = camera.worldToClip;
        const float p00 = std::sqrt(m.Get(0, 0) * m.Get(0, 0) + m.Get(0, 1) * m.Get(0, 1) + m.Get(0, 2) * m.Get(0, 2));
        const bool ortho = camera.orthographic != 0;
        const float width = p00 > 0.0f ? (ortho ? 2.0f / p00 : 2.0f * camera.nearPlane / p00) : 0.0f;
        SetParticleSizeLimits(*job, width, camera.nearPlane, ortho);
    }
    else
        SetParticleSizeLimits(*job, 0.0f, 0.0f, true);
    if (!haveCamera)
        job->maxSize = -1.0f;
    if (job->meshMode || job->customStreams)
        job->vertexStride = job->layout.vertexStride;
    else
        job->vertexStride = sizeof(ParticleQuadVertex);
    if (mode == kParticleRenderNone)
        job->count = 0; // the trails alone
    return job;
}

void ReleaseParticleGeometryJob(ParticleGeometryJobData* job)
{
    if (!job || job->references.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    WaitForJobTicket(job->ticket);
    WaitForJobTicket(job->trailTicket);
    ReleaseParticleMeshPlan(job->mesh);
    ParticleSystem::ReleaseShared(job->storage, job->modules);
    DeleteWithLabel(job, kMemTempJobAlloc);
}

void WriteSharedQuadIndices(const GeometryJobEntry& entry)
{
    if (!entry.indices)
        return;
    const uint32_t quads = entry.indexCount / 6;
    for (uint32_t q = 0; q < quads; ++q)
    {
        const uint16_t b = uint16_t(q * 4);
        uint16_t* i = entry.indices + q * 6;
        i[0] = b;
        i[1] = uint16_t(b + 1);
        i[2] = uint16_t(b + 2);
        i[3] = b;
        i[4] = uint16_t(b + 2);
        i[5] = uint16_t(b + 3);
    }
}

void RunParticleGeometryJob(ParticleGeometryJobData* jobIn, const GeometryJobEntry& entry)
{
    if (!jobIn)
    {
        WriteSharedQuadIndices(entry);
        return;
    }
    ParticleGeometryJobData& job = *jobIn;
    // No space granted: nothing is drawn, nothing written.
    if (!entry.vertices)
        return;
    const size_t vertexBytes = size_t(entry.vertexCount) * entry.vertexStride;
    PrepareParticleColors(job);
    if (job.meshMode)
    {
        BorrowChunk(job.customVertices, entry.vertices, vertexBytes);
        if (entry.indices)
            BorrowChunk(job.meshIndices, entry.indices, size_t(entry.indexCount) * 2);
        SortParticles(job);
        if ((job.sheetBits & (1u << 30)) && job.modules && job.storage)
            job.modules->uv.ComputeSheetValues(*job.storage, job.frames);
        GenerateParticleMeshes(job);
        SettleInChunk(job.customVertices, entry.vertices, vertexBytes);
        SettleInChunk(job.meshIndices, entry.indices, size_t(entry.indexCount) * 2);
        return;
    }
    if (job.customStreams)
        BorrowChunk(job.customVertices, entry.vertices, vertexBytes);
    else
        BorrowChunk(job.vertices, entry.vertices, vertexBytes);
    SortParticles(job);
    if ((job.sheetBits & (1u << 30)) && job.modules && job.storage)
        job.modules->uv.ComputeSheetValues(*job.storage, job.frames);
    GenerateParticleQuads(job);
    if (job.hideDead)
        HideDeadParticleQuads(job);
    if (job.customStreams)
        SettleInChunk(job.customVertices, entry.vertices, vertexBytes);
    else
        SettleInChunk(job.vertices, entry.vertices, vertexBytes);
}

void RunParticleTrailJob(ParticleGeometryJobData& job, const GeometryJobEntry& entry)
{
    if (!entry.vertices || !job.storage || !job.modules || entry.vertexStride == 0)
        return;
    const size_t bytes = size_t(entry.vertexCount) * entry.vertexStride;
    BorrowChunk(job.trailVertices, entry.vertices, bytes);
    const uint32_t written = GenerateParticleTrails(*job.storage, job.modules->trail, job.trail, &job.modules->color,
                                                    &job.modules->colorBySpeed, job.trailVertices);
    SettleInChunk(job.trailVertices, entry.vertices, bytes);
    // The strip is drawn as long as it was laid out: the vertices not written
    // repeat the last one, which makes only empty triangles.
    uint8_t* v = static_cast<uint8_t*>(entry.vertices);
    const uint32_t stride = entry.vertexStride;
    for (uint32_t k = written; k < entry.vertexCount; ++k)
    {
        if (written > 0)
            std::memmove(v + size_t(k) * stride, v + size_t(written - 1) * stride, stride);
        else
            std::memset(v + size_t(k) * stride, 0, stride);
    }
}

int32_t AddParticleRenderNode(ParticleSystemRenderer& renderer, ParticleSystem& system, RenderNodeQueue& queue,
                              const RenderNodeRequest& request)
{
    // The geometry this camera scheduled for the renderer when it culled.
    ParticleGeometryJobData* job = renderer.GetFrameGeometry();
    if (!job || (job->count == 0 && job->trailVertexCount == 0))
        return -1;
    const int32_t index = renderer.Renderer::AddAsRenderNode(queue, request);
    if (index < 0)
        return index;
    RenderNode& node = queue.nodes[size_t(index)];
    auto* data =
        static_cast<ParticleNodeData*>(RenderNodeQueue::AllocateCustomData(*request.pages, sizeof(ParticleNodeData)));
    if (!data)
    {
        node.customData = nullptr;
        return index;
    }
    job->references.fetch_add(1, std::memory_order_relaxed);
    data->job = job;
    node.customData = data;
    const int32_t mask = job->maskInteraction == 1 || job->maskInteraction == 2 ? job->maskInteraction : 0;
    const int32_t callbacks = (job->meshMode ? 0 : 3) + mask;
    node.drawCallback = kParticleDrawOne[callbacks];
    node.batchDrawCallback = kParticleDrawBatch[callbacks];
    node.cleanupCallback = &CleanupParticleNode;
    node.worldMatrix = Matrix4x4f::identity;
    node.transformType = 0;
    node.lightmapIndex = node.lightmapIndexDynamic = 0xFFFF;
    node.lightProbeTetrahedron = -1;
    // Nodes batch only with nodes of the same custom vertex layout, and the
    // renderer's bias moves its nodes in the transparent sort.
    node.batchKey = job->layout.streamHash;
    node.sortingBias = renderer.GetSettings().sortingFudge;
    if (node.sortingBias != 0.0f)
        node.rendererFlags |= kNodeHasSortingBias;
    // Drawn by its own callbacks from the frame's geometry.
    node.nodeFlags = 1;
    return index;
}

// The two fixed particle vertex layouts, made when graphics start: vertex,
// colour and UV0 (mask 13), and vertex, normal, colour, UV0 and tangent (143).
StaticVertexFormat g_ParticleVertexFormats[2];
namespace
{
struct ParticleVertexFormatRegistration
{
    ParticleVertexFormatRegistration()
    {
        RegisterStaticVertexFormat(g_ParticleVertexFormats[0], 13);
        RegisterStaticVertexFormat(g_ParticleVertexFormats[1], 143);
    }
} s_ParticleVertexFormatRegistration;
} // namespace
