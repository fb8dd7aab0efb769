#include "engine/particles/geometry/ParticleMeshGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/log/LogReport.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/text/FormatString.h"
#include "engine/meshes/Mesh.h"
#include "engine/particles/ParticleRandom.h"
#include "engine/particles/ParticleStorage.h"
#include "engine/particles/geometry/ParticleGeometry.h"

int PickParticleMesh(uint32_t randomSeed, int meshCount)
{
    if (meshCount <= 1)
        return 0;
    const float t = XorShiftRandom::FirstFloat(randomSeed - 1135456673u);
    for (int m = 0; m < meshCount; ++m)
        if (float(m) / float(meshCount) <= t && t <= float(m + 1) / float(meshCount))
            return m;
    return meshCount - 1;
}

bool PlanParticleMeshDraw(ParticleMeshPlan& plan, const uint32_t* seeds, size_t count)
{
    plan.rangeCount = 0;
    if (plan.meshCount <= 0 || count == 0)
        return false;
    uint64_t V = 0, I = 0, S = 0;
    for (size_t p = 0; p < count; ++p)
    {
        const int m = PickParticleMesh(seeds[p], plan.meshCount);
        const uint64_t v = plan.vertexCounts[m], i = plan.indexCounts[m];
        if (V + v >= S + 65535)
        {
            plan.ranges[plan.rangeCount++] = {uint32_t(p), uint32_t(V), uint32_t(I)};
            S = V;
            if (plan.rangeCount == kParticleMaxMeshRanges)
            {
                const size_t wanted = std::max<size_t>(count * plan.vertexCounts[0], kParticleMeshVertexLimit + 1);
                LogReport(FormatString("Mesh particle system has too many vertices - some particles will be ignored "
                                       "(%zu exceeds limit of %d)",
                                       wanted, int(kParticleMeshVertexLimit))
                              .c_str(),
                          0, __FILE__, __LINE__, kLogModeScriptingWarning);
                return true;
            }
        }
        V += v;
        I += i;
    }
    plan.ranges[plan.rangeCount++] = {uint32_t(count), uint32_t(V), uint32_t(I)};
    return true;
}

void ReleaseParticleMeshPlan(ParticleMeshPlan& plan)
{
    for (SharedMeshData*& m : plan.meshes)
    {
        if (m)
            SharedMeshData::Release(m);
        m = nullptr;
    }
    plan.meshCount = 0;
}

void GenerateParticleMeshes(ParticleGeometryJobData& job)
{
    const ParticleMeshPlan& plan = job.mesh;
    const ParticleStorage& p = *job.storage;
    if (plan.rangeCount == 0)
    {
        job.vertices.clear();
        job.meshIndices.clear();
        return;
    }
    const ParticleMeshRangeEnd& last = plan.ranges[plan.rangeCount - 1];
    job.vertices.resize_uninitialized(last.vertices);
    job.meshIndices.resize_uninitialized(last.indices);
    const bool size3D = p.Uses(kParticleGroupSize3D);
    const bool current = p.Has(kParticleGroupCurrentSize);
    const bool rot3D = p.Uses(kParticleGroupRotation3D);
    const Vector3f pivot = job.settings.pivot;
    // The alignment frame: the camera's, the system's or the world's axes.
    Matrix4x4f frame = Matrix4x4f::identity;
    if (job.settings.renderAlignment == kParticleAlignView)
        frame = job.cameraToWorld;
    else if (job.settings.renderAlignment == kParticleAlignLocal)
        frame = job.systemToWorld;
    frame.SetPosition({0, 0, 0});
    for (int a = 0; a < 3; ++a)
    {
        Vector3f axis(frame.Get(0, a), frame.Get(1, a), frame.Get(2, a));
        const float l = std::sqrt(Dot(axis, axis));
        if (l > 1e-30f)
            for (int r = 0; r < 3; ++r)
                frame.Get(r, a) /= l;
    }
    uint32_t V = 0, I = 0;
    int range = 0;
    uint32_t rangeStart = 0;
    for (uint32_t k = 0; k < last.particle; ++k)
    {
        while (range < plan.rangeCount && k >= plan.ranges[range].particle)
        {
            rangeStart = plan.ranges[range].vertices;
            ++range;
        }
        const uint32_t i = k;
        const int m = PickParticleMesh(p.Seeds()[i], plan.meshCount);
        const SharedMeshData& mesh = *plan.meshes[m];
        const Vector3f c = job.systemToWorld.MultiplyPoint3(
            {p.Get(kParticlePositionX)[i], p.Get(kParticlePositionY)[i], p.Get(kParticlePositionZ)[i]});
        const float sx = current ? p.Get(kParticleCurrentSizeX)[i] : p.Get(kParticleSizeX)[i];
        const float sy = size3D ? (current ? p.Get(kParticleCurrentSizeY)[i] : p.Get(kParticleSizeY)[i]) : sx;
        const float sz = size3D ? (current ? p.Get(kParticleCurrentSizeZ)[i] : p.Get(kParticleSizeZ)[i]) : sx;
        const Vector3f euler(rot3D ? p.Get(kParticleRotationX)[i] : 0.0f, rot3D ? p.Get(kParticleRotationY)[i] : 0.0f,
                             p.Get(kParticleRotationZ)[i]);
        Matrix4x4f rotation;
        rotation.MakeTranslationRotation({0, 0, 0}, EulerToQuaternion(euler));
        Matrix4x4f R;
        MultiplyMatrices4x4(frame, rotation, R);
        Matrix4x4f M = R;
        M.ScaleColumns({sx, sy, sz});
        M.SetPosition(c);
        const Vector3f P(pivot.x * sx, -pivot.z * sy, pivot.y * sz);
        const uint32_t color = ParticleDrawColor(job, p.Colors(), i);
        const VertexData& vd = mesh.vertexData;
        uint32_t ps = 0, ns = 0, cs = 0, us = 0;
        const uint8_t* pos = vd.GetChannel(kShaderChannelVertex).format == kVertexFormatFloat
                                 ? vd.GetChannelPointer(kShaderChannelVertex, 0, &ps)
                                 : nullptr;
        const uint8_t* nor = vd.GetChannel(kShaderChannelNormal).format == kVertexFormatFloat
                                 ? vd.GetChannelPointer(kShaderChannelNormal, 0, &ns)
                                 : nullptr;
        const uint8_t* col = vd.GetChannel(kShaderChannelColor).format == kVertexFormatColor
                                 ? vd.GetChannelPointer(kShaderChannelColor, 0, &cs)
                                 : nullptr;
        const uint8_t* uv = vd.GetChannel(kShaderChannelTexCoord0).format == kVertexFormatFloat
                                ? vd.GetChannelPointer(kShaderChannelTexCoord0, 0, &us)
                                : nullptr;
        const uint32_t nv = plan.vertexCounts[m];
        const uint32_t base = V - rangeStart;
        for (uint32_t v = 0; v < nv; ++v)
        {
            ParticleQuadVertex& out = job.vertices[V + v];
            Vector3f mp(0, 0, 0), mn(0, 0, 0);
            if (pos)
                std::memcpy(&mp, pos + size_t(v) * ps, 12);
            if (nor)
                std::memcpy(&mn, nor + size_t(v) * ns, 12);
            const Vector3f w = M.MultiplyPoint3(mp + P);
            const Vector3f n = R.MultiplyVector3(mn);
            std::memcpy(out.position, &w, 12);
            std::memcpy(out.normal, &n, 12);
            uint8_t mc[4] = {255, 255, 255, 255};
            if (col)
                std::memcpy(mc, col + size_t(v) * cs, 4);
            uint8_t pc[4];
            std::memcpy(pc, &color, 4);
            for (int ch = 0; ch < 4; ++ch)
                pc[ch] = uint8_t((uint32_t(pc[ch]) * (uint32_t(mc[ch]) + 1)) >> 8);
            std::memcpy(&out.color, pc, 4);
            out.uv[0] = out.uv[1] = 0.0f;
            if (uv)
                std::memcpy(out.uv, uv + size_t(v) * us, 8);
        }
        const uint16_t* src = mesh.GetIndices();
        for (uint32_t x = 0; x < plan.indexCounts[m]; ++x)
            job.meshIndices[I + x] = uint16_t(std::min<uint32_t>(src[x], nv ? nv - 1 : 0) + base);
        V += nv;
        I += plan.indexCounts[m];
    }
}
