#include "engine/particles/geometry/ParticleGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/meshes/Mesh.h"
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

void RunGeometryJob(void* data)
{
    ParticleGeometryJobData& job = *static_cast<ParticleGeometryJobData*>(data);
    PrepareParticleColors(job);
    if (job.meshMode)
    {
        GenerateParticleMeshes(job);
        return;
    }
    SortParticles(job);
    GenerateParticleQuads(job);
}

struct ParticleNodeData
{
    ParticleGeometryJobData* job;
};

void ReleaseJob(ParticleGeometryJobData* job)
{
    if (!job)
        return;
    WaitForJobTicket(job->ticket);
    ReleaseParticleMeshPlan(job->mesh);
    ParticleSystem::ReleaseShared(job->storage, job->modules);
    DeleteWithLabel(job, kMemTempJobAlloc);
}

void CleanupParticleNode(RenderNodeQueue& queue, int32_t nodeIndex)
{
    RenderNode& node = queue.nodes[size_t(nodeIndex)];
    if (auto* data = static_cast<ParticleNodeData*>(node.customData))
    {
        ReleaseJob(data->job);
        data->job = nullptr;
    }
    ReleaseRenderNodeMaterialSlots(node);
}

void DrawParticleNode(const RenderNodeQueue& queue, int32_t nodeIndex, uint32_t channelMask, int32_t subset)
{
    const RenderNode& node = queue.nodes[size_t(nodeIndex)];
    const auto* data = static_cast<const ParticleNodeData*>(node.customData);
    if (!data || !data->job)
        return;
    ParticleGeometryJobData& job = *data->job;
    WaitForJobTicket(job.ticket);

    if (job.count == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    if (node.propertySheet)
        device.ApplyShaderProperties(*node.propertySheet);
    device.SetWorldMatrixAndType(Matrix4x4f::identity, 0);
    // Held inside or outside the screen areas that masks marked, with the
    // sprites' own stencil states; a masked draw leaves the test as it was.
    const int32_t mask = job.maskInteraction == 1 || job.maskInteraction == 2 ? job.maskInteraction : 0;
    if (mask != 0)
        SetMaskInteractionStencilState(device, GetMaskInteractionStencilState(mask));
    DynamicVBO& vbo = device.GetDynamicVBO();
    VertexChannelsLayout layout;
    uint32_t stride = sizeof(ParticleQuadVertex);
    const uint8_t* source = reinterpret_cast<const uint8_t*>(job.vertices.data());
    if (job.customStreams)
    {
        layout = job.layout.channels;
        stride = job.layout.vertexStride;
        source = job.customVertices.data();
    }
    else
    {
        layout.channels[kShaderChannelVertex] = {0, 0, kVertexFormatFloat, 3};
        layout.channels[kShaderChannelNormal] = {0, 12, kVertexFormatFloat, 3};
        layout.channels[kShaderChannelColor] = {0, 24, kVertexFormatColor, 4};
        layout.channels[kShaderChannelTexCoord0] = {0, 28, kVertexFormatFloat, 2};
    }
    if (stride == 0)
        return;
    if (job.meshMode)
    {
        uint32_t firstVertex = 0, firstIndex = 0;
        for (int r = 0; r < job.mesh.rangeCount; ++r)
        {
            const ParticleMeshRangeEnd& end = job.mesh.ranges[r];
            const uint32_t nv = end.vertices - firstVertex, ni = end.indices - firstIndex;
            void* vertices = nullptr;
            uint16_t* indices = nullptr;
            if (nv > 0 && ni > 0 && vbo.GetChunk(stride, nv, ni, kPrimitiveTriangles, &vertices, &indices))
            {
                std::memcpy(vertices, source + size_t(firstVertex) * stride, size_t(nv) * stride);
                std::memcpy(indices, job.meshIndices.data() + firstIndex, size_t(ni) * 2);
                vbo.ReleaseChunk(nv, ni);
                vbo.DrawChunk(layout);
            }
            firstVertex = end.vertices;
            firstIndex = end.indices;
        }
        if (mask != 0)
            SetMaskInteractionStencilState(device, GetMaskInteractionStencilState(0));
        return;
    }
    uint32_t ranges[64];
    const int n = SplitParticleRanges(job.count, ranges, 64);
    uint32_t first = 0;
    for (int r = 0; r < n; ++r)
    {
        const uint32_t quads = ranges[r];
        void* vertices = nullptr;
        uint16_t* indices = nullptr;
        if (!vbo.GetChunk(stride, quads * 4, quads * 6, kPrimitiveTriangles, &vertices, &indices))
            return;
        std::memcpy(vertices, source + size_t(first) * 4 * stride, size_t(quads) * 4 * stride);
        for (uint32_t q = 0; q < quads; ++q)
        {
            const uint16_t b = uint16_t(q * 4);
            uint16_t* i = indices + q * 6;
            i[0] = b;
            i[1] = uint16_t(b + 1);
            i[2] = uint16_t(b + 2);
            i[3] = b;
            i[4] = uint16_t(b + 2);
            i[5] = uint16_t(b + 3);
        }
        vbo.ReleaseChunk(quads * 4, quads * 6);
        vbo.DrawChunk(layout);
        first += quads;
    }
    if (mask != 0)
        SetMaskInteractionStencilState(device, GetMaskInteractionStencilState(0));
}
} // namespace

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
    if (orthographic || !(nearPlane > 0.0f))
    {
        lo = job.settings.minParticleSize * nearWidth;
        hi = job.settings.maxParticleSize * nearWidth;
    }
    else
    {
        // Per unit of view depth: the view's z is negative in front of the camera.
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
        const Vector3f eye = job.cameraToWorld.GetPosition();
        for (uint32_t i = 0; i < n; ++i)
        {
            const Vector3f w = job.systemToWorld.MultiplyPoint3(
                {p.Get(kParticlePositionX)[i], p.Get(kParticlePositionY)[i], p.Get(kParticlePositionZ)[i]});
            const Vector3f d = w - eye;
            key[i] = -Dot(d, d); // farthest first
        }
    }
    else
    {
        const float sign = job.settings.sortMode == kParticleSortOldestInFront ? 1.0f : -1.0f;
        for (uint32_t i = 0; i < n; ++i)
            key[i] = sign * p.Get(kParticleAgePercent)[i] / std::max(p.Get(kParticleInvStartLifetime)[i], 1e-30f);
    }
    // The modules' introspective sort; equal keys keep the storage order.
    particle_sort::Sort(job.order.data(), job.order.data() + n, ptrdiff_t(n),
                        [&](uint32_t a, uint32_t b) { return key[a] < key[b] || (key[a] == key[b] && a < b); });
}

namespace
{
// The packed streams of one particle in list order; per-vertex streams
// (UV0..UV3, Centre, VertexIndex) are written per corner by the caller.
void WritePackedStreams(const ParticleGeometryJobData& job, const ParticleStorage& p, uint32_t i, const Vector3f& c,
                        float sx, float sy, int corner, const float uv[2], uint8_t* out)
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
            *f++ = uv[0];
            *f++ = uv[1];
            continue;
        }
        switch (id)
        {
        case 8:
        case 9:
            *f++ = 0.0f; // no texture-sheet animation yet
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
            const Vector3f v = job.systemToWorld.MultiplyVector3(
                {p.Get(kParticleVelocityX)[i] + p.Get(kParticleAnimatedVelocityX)[i],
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
            else
                // Custom data and noise: zero while their modules are not built.
                for (int k = 0; k < floats; ++k)
                    *f++ = 0.0f;
            break;
        }
        }
    }
}
} // namespace

void GenerateParticleQuads(ParticleGeometryJobData& job)
{
    const ParticleStorage& p = *job.storage;
    const uint32_t n = job.count;
    if (job.customStreams)
        job.customVertices.resize_uninitialized(size_t(n) * 4 * job.layout.vertexStride);
    else
        job.vertices.resize_uninitialized(size_t(n) * 4);
    const Vector3f right = job.cameraToWorld.GetAxisX();
    const Vector3f up = job.cameraToWorld.GetAxisY();
    const Vector3f back = job.cameraToWorld.GetAxisZ();
    const Vector3f eye = job.cameraToWorld.GetPosition();
    const bool current = p.Has(kParticleGroupCurrentSize);
    const bool size3D = p.Uses(kParticleGroupSize3D);
    const uint16_t mode = job.settings.renderMode;
    const Vector3f pivot = job.settings.pivot;
    for (uint32_t k = 0; k < n; ++k)
    {
        const uint32_t i = job.order.empty() ? k : job.order[k];
        const Vector3f c = job.systemToWorld.MultiplyPoint3(
            {p.Get(kParticlePositionX)[i], p.Get(kParticlePositionY)[i], p.Get(kParticlePositionZ)[i]});
        float sx = current ? p.Get(kParticleCurrentSizeX)[i] : p.Get(kParticleSizeX)[i];
        float sy = size3D ? (current ? p.Get(kParticleCurrentSizeY)[i] : p.Get(kParticleSizeY)[i]) : sx;
        // Size limits, against the particle's view depth for perspective cameras.
        float lo = job.minSize, hi = job.maxSize;
        if (!job.orthographic)
        {
            const float depth = Dot(c - eye, back); // negative in front
            lo *= depth;
            hi *= depth;
        }
        if (hi >= 0.0f)
        {
            sx = std::clamp(sx, lo, std::max(lo, hi));
            sy = std::clamp(sy, lo, std::max(lo, hi));
        }
        const float hx = 0.5f * sx, hy = 0.5f * sy;
        const float rot = p.Get(kParticleRotationZ)[i];
        const float cr = std::cos(rot), sr = std::sin(rot);
        Vector3f R = right, U = up;
        Vector3f normal = back;
        Vector3f corners[4];
        if (mode == kParticleRenderStretch)
        {
            const Vector3f v = job.systemToWorld.MultiplyVector3(
                {p.Get(kParticleVelocityX)[i] + p.Get(kParticleAnimatedVelocityX)[i],
                 p.Get(kParticleVelocityY)[i] + p.Get(kParticleAnimatedVelocityY)[i],
                 p.Get(kParticleVelocityZ)[i] + p.Get(kParticleAnimatedVelocityZ)[i]});
            const float speed = std::sqrt(Dot(v, v));
            const Vector3f dir = NormalizeOr(v, up);
            const float length = sx * job.settings.lengthScale + speed * job.settings.velocityScale;
            const Vector3f side = NormalizeOr(Cross(dir, NormalizeOr(eye - c, back)), right) * hy;
            const Vector3f head = c + dir * (pivot.x * sx);
            const Vector3f tail = head - dir * length;
            corners[0] = head + side;
            corners[1] = tail + side;
            corners[2] = tail - side;
            corners[3] = head - side;
        }
        else
        {
            if (mode == kParticleRenderHorizontalBillboard)
            {
                R = NormalizeOr(job.systemToWorld.MultiplyVector3({1, 0, 0}), {1, 0, 0});
                U = NormalizeOr(job.systemToWorld.MultiplyVector3({0, 0, 1}), {0, 0, 1});
                normal = Cross(R, U);
            }
            else if (mode == kParticleRenderVerticalBillboard)
            {
                U = NormalizeOr(job.systemToWorld.MultiplyVector3({0, 1, 0}), {0, 1, 0});
                R = NormalizeOr(Cross(U, back), right);
                normal = Cross(R, U);
            }
            else if (job.settings.renderAlignment == kParticleAlignWorld)
            {
                R = {1, 0, 0};
                U = {0, 1, 0};
                normal = {0, 0, 1};
            }
            else if (job.settings.renderAlignment == kParticleAlignLocal)
            {
                R = NormalizeOr(job.systemToWorld.GetAxisX(), {1, 0, 0});
                U = NormalizeOr(job.systemToWorld.GetAxisY(), {0, 1, 0});
                normal = NormalizeOr(job.systemToWorld.GetAxisZ(), {0, 0, 1});
            }
            else if (job.settings.renderAlignment == kParticleAlignFacing)
            {
                normal = NormalizeOr(eye - c, back);
                R = NormalizeOr(Cross(up, normal), right);
                U = Cross(normal, R);
            }
            // Rotation about the quad's normal.
            const Vector3f Rr = R * cr + U * sr;
            const Vector3f Ur = U * cr - R * sr;
            const Vector3f P = Rr * (pivot.x * sx) + Ur * (pivot.y * sy) + normal * (pivot.z * sx);
            corners[0] = c + P - Rr * hx + Ur * hy;
            corners[1] = c + P + Rr * hx + Ur * hy;
            corners[2] = c + P + Rr * hx - Ur * hy;
            corners[3] = c + P - Rr * hx - Ur * hy;
        }
        static const float kUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        const uint32_t color = ParticleDrawColor(job, p.Colors(), i);
        if (job.customStreams)
        {
            const ParticleVertexLayout& L = job.layout;
            const Vector3f edge = NormalizeOr(corners[1] - corners[0], {1, 0, 0});
            for (int v = 0; v < 4; ++v)
            {
                uint8_t* out = job.customVertices.data() + (size_t(k) * 4 + size_t(v)) * L.vertexStride;
                if (L.channels.channels[kShaderChannelVertex].dimension)
                    std::memcpy(out, &corners[v], 12);
                if (L.normalOffset >= 0)
                    std::memcpy(out + L.normalOffset, &normal, 12);
                if (L.colorOffset >= 0)
                    std::memcpy(out + L.colorOffset, &color, 4);
                if (L.packedOffset >= 0)
                    WritePackedStreams(job, p, i, c, sx, sy, v, kUV[v], out + L.packedOffset);
                if (L.tangentOffset >= 0)
                {
                    const float t[4] = {edge.x, edge.y, edge.z, -1.0f};
                    std::memcpy(out + L.tangentOffset, t, 16);
                }
            }
            continue;
        }
        ParticleQuadVertex* out = job.vertices.data() + size_t(k) * 4;
        for (int v = 0; v < 4; ++v)
        {
            out[v].position[0] = corners[v].x;
            out[v].position[1] = corners[v].y;
            out[v].position[2] = corners[v].z;
            out[v].normal[0] = normal.x;
            out[v].normal[1] = normal.y;
            out[v].normal[2] = normal.z;
            out[v].color = color;
            out[v].uv[0] = kUV[v][0];
            out[v].uv[1] = kUV[v][1];
        }
    }
}

int32_t AddParticleRenderNode(ParticleSystemRenderer& renderer, ParticleSystem& system, RenderNodeQueue& queue,
                              const RenderNodeRequest& request)
{
    const uint16_t mode = renderer.GetSettings().renderMode;
    // None draws nothing.
    if (mode > kParticleRenderMesh)
        return -1;
    system.SyncJobs();
    const size_t count = system.GetParticleCount();
    if (count == 0)
        return -1;
    RendererCameraParameters camera{};
    Matrix4x4f view = Matrix4x4f::identity;
    const RendererCameraHooks& hooks = GetRendererCameraHooks();
    const bool haveCamera = hooks.fillCurrentCamera && hooks.fillCurrentCamera(camera, view);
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
    ParticleGeometryJobData* job = NewWithLabel(ParticleGeometryJobData, kMemTempJobAlloc);
    job->storage = &system.GetStorage();
    job->modules = &system.GetModules();
    job->storage->Retain();
    job->settings = renderer.GetSettings();
    job->maskInteraction = renderer.GetMaskInteraction();
    if (mode == kParticleRenderMesh)
    {
        // The leading meshes that resolve, have one triangle sub-mesh and vertex data.
        job->meshMode = true;
        ParticleMeshPlan& plan = job->mesh;
        for (int m = 0; m < kParticleMaxMeshes; ++m)
        {
            Mesh* mesh = dynamic_object_cast<Mesh>(PPtrToObject(renderer.GetMeshID(m)));
            SharedMeshData* data = mesh && mesh->GetSubMeshCount() == 1 ? mesh->AcquireSharedMeshData() : nullptr;
            if (data && (data->subMeshes[0].topology != kPrimitiveTriangles || data->vertexData.GetVertexCount() == 0))
            {
                SharedMeshData::Release(data);
                data = nullptr;
            }
            if (!data)
                break;
            plan.meshes[m] = data;
            plan.vertexCounts[m] = data->vertexData.GetVertexCount();
            plan.indexCounts[m] = data->GetIndexCount();
            plan.largestVertexCount = std::max(plan.largestVertexCount, plan.vertexCounts[m]);
            plan.meshCount = m + 1;
        }
        if (!PlanParticleMeshDraw(plan, job->storage->Seeds(), job->count))
        {
            ReleaseParticleMeshPlan(plan);
            job->meshMode = false;
            job->count = 0;
        }
    }
    // Mesh particles write the built-in layout; custom streams serve quads.
    if (renderer.GetUseCustomVertexStreams() && mode != kParticleRenderMesh)
    {
        job->customStreams = true;
        job->layout = renderer.UpdateVertexLayout();
    }
    job->count = uint32_t(std::min<size_t>(count, 1u << 26));
    const ParticleSystemState& st = system.GetState();
    job->systemToWorld =
        system.GetSettings().moveWithTransform == kParticleSpaceWorld ? Matrix4x4f::identity : st.emitterMatrix;
    if (!Matrix4x4f::InvertGeneral(view, job->cameraToWorld))
        job->cameraToWorld = Matrix4x4f::identity;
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
    SubmitJob(job->ticket, &RunGeometryJob, job);
    GetParticleManager().AddGeometryWork(job->ticket);
    data->job = job;
    node.customData = data;
    node.drawCallback = &DrawParticleNode;
    node.batchDrawCallback = nullptr;
    node.cleanupCallback = &CleanupParticleNode;
    node.worldMatrix = Matrix4x4f::identity;
    node.transformType = 0;
    node.lightmapIndex = node.lightmapIndexDynamic = 0xFFFF;
    node.lightProbeTetrahedron = -1;
    return index;
}

void RegisterParticleGeometryCallbacks() {}
