/*
 * Turns particles into instanced copies of meshes in two passes over the same seeds. The planning
 * pass adds up vertex and index counts and cuts the particles into ranges that 16-bit indices can
 * address. The generating pass sizes its buffers from that plan, then walks the particles in draw
 * order, builds a matrix for each and writes moved vertices and offset indices. Both passes choose
 * a particle's mesh through the same seeded pick, which is what makes the planned totals fit the
 * written data. The generating pass overwrites the plan's ranges with the ones it really filled,
 * so draws must read them afterwards.
 */
#include "engine/particles/geometry/ParticleMeshGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/log/LogReport.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3f.h"
#include "engine/core/text/FormatString.h"
#include "engine/meshes/Mesh.h"
#include "engine/particles/ParticleRandom.h"
#include "engine/particles/ParticleStorage.h"
#include "engine/particles/geometry/ParticleGeometry.h"

// The pick depends on nothing but the seed and the mesh count, so planning and generating get the
// same mesh for a particle without storing it. Changing it in one place only would break the
// buffer sizes.
int PickParticleMesh(uint32_t randomSeed, int meshCount)
{
    if (meshCount <= 1)
        return 0;
    const float t = XorShiftRandom::FirstFloat(randomSeed - 1135456673u);
    // Splits 0..1 into equal closed slices, and the lower slice wins a shared border: with 4
    // meshes, t = 0.5 lies in both 0.25..0.5 and 0.5..0.75 and gives mesh 1. A value that rounding
    // leaves outside the slices falls to the last mesh.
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
        // A range stops at 65534 vertices. With a 24-vertex mesh, 2730 particles give 65520; the
        // next would make 65544, so it opens a new range.
        if (V + v >= S + 65535)
        {
            plan.ranges[plan.rangeCount++] = {uint32_t(p), uint32_t(V), uint32_t(I)};
            S = V;
            // The eighth range has just been closed at p, so this particle and those after it are
            // left out. The answer is still true, because the eight ranges are drawn.
            if (plan.rangeCount == kParticleMaxMeshRanges)
            {
                // An estimate for the message only: it takes mesh 0 for all particles, and the
                // lower bound keeps the reported number above the limit it is compared with.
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
    // There is room for this entry, since the loop returns as soon as the eighth is used.
    plan.ranges[plan.rangeCount++] = {uint32_t(count), uint32_t(V), uint32_t(I)};
    return true;
}

void ReleaseParticleMeshPlan(ParticleMeshPlan& plan)
{
    // Goes through all the slots rather than the first meshCount, and clears each one, so a second
    // call releases nothing twice.
    for (SharedMeshData*& m : plan.meshes)
    {
        if (m)
            SharedMeshData::Release(m);
        m = nullptr;
    }
    plan.meshCount = 0;
}

namespace
{
// Vectors no longer than 1e-5 give the fallback, which avoids dividing by a length near zero.
Vector3f NormalizeOr(const Vector3f& v, const Vector3f& fallback)
{
    const float l = std::sqrt(Dot(v, v));
    return l > 1e-5f ? v * (1.0f / l) : fallback;
}

void SetColumns(Matrix4x4f& m, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    m = Matrix4x4f::identity;
    const Vector3f cols[3] = {a, b, c};
    for (int col = 0; col < 3; ++col)
    {
        m.Get(0, col) = cols[col].x;
        m.Get(1, col) = cols[col].y;
        m.Get(2, col) = cols[col].z;
    }
}

// A mesh channel of floats (null when the mesh has none in that form).
const uint8_t* FloatChannel(const VertexData& vd, int channel, uint32_t& stride, int minDimension)
{
    // The minimum dimension covers the bytes the caller copies per vertex: 3 floats for 12 bytes,
    // 4 for 16, 2 for 8. The stride is set only when a pointer is returned.
    const ChannelInfo& c = vd.GetChannel(channel);
    if (!vd.HasChannel(channel) || c.format != kVertexFormatFloat || c.dimension < minDimension)
        return nullptr;
    return vd.GetChannelPointer(channel, 0, &stride);
}

// Texture coordinates of the sheet's frame k for a mesh's (u, v).
void RemapToFrame(const ParticleGeometryJobData& job, int k, float u, float v, float out[2])
{
    if (job.spriteMode)
    {
        if (job.sprites.empty())
        {
            out[0] = u;
            out[1] = v;
            return;
        }
        // The frame is held within both the sheet's frame count and the sprite list, so a frame
        // past the end shows the last sprite available.
        const int last = std::max(int(job.sheetFrameCount) - 1, 0);
        const size_t at = std::min<size_t>(size_t(std::clamp(std::min(last, k), 0, int(job.sprites.size()) - 1)),
                                           job.sprites.size() - 1);
        const ParticleSpriteRecord& r = job.sprites[at];
        out[0] = r.u0 + (r.u1 - r.u0) * u;
        out[1] = r.v0 + (r.v1 - r.v0) * v;
        return;
    }
    // The low 12 bits of sheetBits hold the columns and the next 12 the rows. Row 0 is the top
    // one, where v is highest: with 4 columns and 2 rows, frame 5 is column 1, row 1, so u becomes
    // 0.25u + 0.25 and v becomes 0.5v.
    const int c = int(job.sheetBits & 0xFFFu);
    const int rows = int((job.sheetBits >> 12) & 0xFFFu);
    const float X = 1.0f / float(std::max(c, 1)), Y = 1.0f / float(std::max(rows, 1));
    const int column = c > 0 ? k % c : k, row = c > 0 ? k / c : 0;
    out[0] = X * u + X * float(column);
    out[1] = Y * v + 1.0f - Y - Y * float(row);
}
// Byte offsets, inside the packed part of a vertex, of the streams that
// differ from vertex to vertex of one particle (-1: not in the list).
struct PerVertexStreams
{
    int32_t uv[4] = {-1, -1, -1, -1};
    int32_t vertexIndex = -1;
};

// Adds up the sizes of the streams in list order, the order in which the packed part is laid out.
// Streams 0 to 3 count zero floats and so do not move the offset: the list 0, 3, 4, 11 puts UV0 at
// byte 0 and the vertex index at byte 8.
PerVertexStreams FindPerVertexStreams(const ParticleVertexLayout& L)
{
    PerVertexStreams out;
    int32_t offset = 0;
    for (int s = 0; s < 45 && L.streams[s] != 45; ++s)
    {
        const uint8_t id = L.streams[s];
        if (id >= 4 && id <= 7)
            out.uv[id - 4] = offset;
        else if (id == 11)
            out.vertexIndex = offset;
        offset += 4 * ParticleStreamFloats(id);
    }
    return out;
}
} // namespace

void GenerateParticleMeshes(ParticleGeometryJobData& job)
{
    ParticleMeshPlan& plan = job.mesh;
    const ParticleStorage& p = *job.storage;
    const ParticleVertexLayout& L = job.layout;
    job.vertices.clear();
    if (plan.rangeCount == 0 || L.vertexStride == 0)
    {
        job.customVertices.clear();
        job.meshIndices.clear();
        plan.rangeCount = 0;
        return;
    }
    const uint32_t stride = L.vertexStride;
    // A copy, not a reference: the walk below overwrites plan.ranges while it still checks against
    // these totals.
    const ParticleMeshRangeEnd planned = plan.ranges[plan.rangeCount - 1];
    job.customVertices.resize_initialized(size_t(planned.vertices) * stride, 0);
    job.meshIndices.resize_uninitialized(planned.indices);
    const bool size3D = p.Uses(kParticleGroupSize3D);
    const bool current = p.Has(kParticleGroupCurrentSize);
    const bool rot3D = p.Uses(kParticleGroupRotation3D);
    const bool axes = p.Has(kParticleGroupAxisOfRotation);
    // Bit 30 of sheetBits switches the sheet on, and bits 24 to 29 tell which texture coordinate
    // sets it remaps.
    const bool sheet = (job.sheetBits & (1u << 30)) != 0 && !job.frames.empty();
    const uint32_t uvMask = (job.sheetBits >> 24) & 0x3Fu;
    const Vector3f pivot = job.settings.pivot;
    const int32_t align = job.settings.renderAlignment;
    // The alignment frame: the camera's axes turned round so that a mesh's
    // +z faces the camera, the emitter's, the world's; facing and velocity
    // build theirs per particle.
    Matrix4x4f frame = Matrix4x4f::identity;
    if (align == kParticleAlignLocal)
        frame = job.emitterRotation;
    else if (align != kParticleAlignWorld && align != kParticleAlignFacing && align != kParticleAlignVelocity)
    {
        frame = job.cameraToWorld;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                frame.Get(r, c) = -frame.Get(r, c);
    }
    // Only the orientation is wanted here; each particle's position goes into its own matrix
    // later.
    frame.SetPosition({0, 0, 0});
    const Vector3f eye = job.cameraToWorld.GetPosition();
    const Vector3f cameraUp(job.cameraToWorld.Get(0, 1), job.cameraToWorld.Get(1, 1), job.cameraToWorld.Get(2, 1));

    // Custom streams: one particle's packed values, and where in them the
    // values of each vertex go.
    dynamic_array<uint8_t> block(kMemTempJobAlloc);
    block.resize_initialized(L.packedStreamBytes, 0);
    const PerVertexStreams perVertex = FindPerVertexStreams(L);

    // The walk follows the sort order and closes its own ranges, so its
    // 16-bit indices stay within reach whatever order the meshes come in.
    const uint32_t n = plan.ranges[plan.rangeCount - 1].particle;
    const uint32_t walk = job.order.empty() ? n : std::min<uint32_t>(n, uint32_t(job.order.size()));
    uint32_t V = 0, I = 0, sum = 0;
    int range = 0;
    uint32_t k = 0;
    for (; k < walk; ++k)
    {
        const uint32_t i = job.order.empty() ? k : job.order[k];
        const int m = PickParticleMesh(p.Seeds()[i], plan.meshCount);
        const SharedMeshData& mesh = *plan.meshes[m];
        const uint32_t nv = plan.vertexCounts[m], ni = plan.indexCounts[m];
        // The same limit as in the plan, but reached at other places when the order mixes meshes
        // of different sizes.
        if (sum + nv > 65534)
        {
            // The last slot stays free for the range that is closed after the loop.
            if (range + 1 >= kParticleMaxMeshRanges)
                break;
            plan.ranges[range++] = {k, V, I};
            // Indices count from the first vertex of their range, so a draw has to add the vertex
            // total of the range before as its base.
            sum = 0;
        }
        // Sorting does not change the totals when all particles are drawn. When the plan was cut
        // at eight ranges, though, the first n in draw order can need more than the first n in
        // storage.
        if (V + nv > planned.vertices || I + ni > planned.indices)
            break; // what the plan made room for
        const Vector3f c = job.systemToWorld.MultiplyPoint3(
            {p.Get(kParticlePositionX)[i], p.Get(kParticlePositionY)[i], p.Get(kParticlePositionZ)[i]});
        const bool alive = p.Get(kParticleAgePercent)[i] < 100.0f;
        float sx = current ? p.Get(kParticleCurrentSizeX)[i] : p.Get(kParticleSizeX)[i];
        float sy = size3D ? (current ? p.Get(kParticleCurrentSizeY)[i] : p.Get(kParticleSizeY)[i]) : sx;
        float sz = size3D ? (current ? p.Get(kParticleCurrentSizeZ)[i] : p.Get(kParticleSizeZ)[i]) : sx;
        // A dead particle keeps its vertices and indices but shrinks to a point, so the counts
        // still agree with the plan.
        if (!alive)
            sx = sy = sz = 0.0f;
        const Vector3f velocity(p.Get(kParticleVelocityX)[i] + p.Get(kParticleAnimatedVelocityX)[i],
                                p.Get(kParticleVelocityY)[i] + p.Get(kParticleAnimatedVelocityY)[i],
                                p.Get(kParticleVelocityZ)[i] + p.Get(kParticleAnimatedVelocityZ)[i]);
        Matrix4x4f F = frame;
        if (align == kParticleAlignVelocity || align == kParticleAlignFacing)
        {
            const Vector3f v = align == kParticleAlignVelocity
                                   ? NormalizeOr(job.systemToWorld.MultiplyVector3(velocity), {0, 0, 1})
                                   : NormalizeOr(c - eye, {0, 0, 1});
            // Builds right = up x v, then up again as v x right, which makes the three axes
            // perpendicular. A velocity straight up has no cross product with the world's up and
            // takes the fallback: right (1, 0, 0), up (0, 0, -1), forward (0, 1, 0).
            const Vector3f up = align == kParticleAlignVelocity ? Vector3f(0, 1, 0) : cameraUp;
            const Vector3f right = NormalizeOr(Cross(up, v), {1, 0, 0});
            SetColumns(F, right, Cross(v, right), v);
        }
        Quaternionf q;
        if (rot3D)
        {
            const float sign = job.negateRotation ? -1.0f : 1.0f;
            const float ax = sign * p.Get(kParticleRotationX)[i], ay = sign * p.Get(kParticleRotationY)[i],
                        az = sign * p.Get(kParticleRotationZ)[i];
            const Quaternionf qx(std::sin(ax * 0.5f), 0, 0, std::cos(ax * 0.5f));
            const Quaternionf qy(0, std::sin(ay * 0.5f), 0, std::cos(ay * 0.5f));
            const Quaternionf qz(0, 0, std::sin(az * 0.5f), std::cos(az * 0.5f));
            // Applied to a vertex, this turns about z first, then x, then y. Quaternion products
            // do not commute, so the order matters.
            q = qy * qx * qz;
        }
        else
        {
            const Vector3f axis = axes
                                      ? Vector3f(p.Get(kParticleAxisOfRotationX)[i], p.Get(kParticleAxisOfRotationY)[i],
                                                 p.Get(kParticleAxisOfRotationZ)[i])
                                      : Vector3f(0, 0, 0);
            // With one angle per particle, the Z rotation array holds the angle about this axis,
            // whatever the axis is; without a usable axis the mesh turns about its y.
            const Vector3f a = NormalizeOr(axis, {0, 1, 0});
            const float r = p.Get(kParticleRotationZ)[i];
            const float h = std::sin(r * 0.5f);
            q = Quaternionf(a.x * h, a.y * h, a.z * h, std::cos(r * 0.5f));
        }
        Matrix4x4f rotation;
        QuaternionToMatrix(q, rotation);
        Matrix4x4f R;
        MultiplyMatrices4x4(F, rotation, R);
        // R carries no size, emitter scale or position, because normals and tangents go through
        // it. M adds those for the vertex positions.
        R.SetPosition({0, 0, 0});
        Matrix4x4f M = R;
        M.ScaleColumns({sx, sy, sz});
        M.ScaleColumns(job.emitterScale);
        M.SetPosition(c);
        // The pivot in the mesh's own space, in units of the particle's
        // size: the instance matrix scales it with the mesh.
        const Vector3f P(pivot.x, -pivot.z, pivot.y);
        const uint32_t color = ParticleDrawColor(job, p.Colors(), i);
        // A fractional frame number: 16 frames at 0.34 give 5.44, that is frame 5 with 0.44 of the
        // way to frame 6 gone.
        const float Fr = sheet && i < job.frames.size() ? job.sheetFrameCount * job.frames[i] : 0.0f;

        const VertexData& vd = mesh.vertexData;
        uint32_t ps = 0, ns = 0, ts = 0, cs = 0, us[4] = {0, 0, 0, 0};
        const uint8_t* pos = FloatChannel(vd, kShaderChannelVertex, ps, 3);
        const uint8_t* nor = FloatChannel(vd, kShaderChannelNormal, ns, 3);
        const uint8_t* tan = FloatChannel(vd, kShaderChannelTangent, ts, 4);
        const uint8_t* col =
            vd.HasChannel(kShaderChannelColor) && vd.GetChannel(kShaderChannelColor).format == kVertexFormatColor
                ? vd.GetChannelPointer(kShaderChannelColor, 0, &cs)
                : nullptr;
        const uint8_t* uvs[4];
        for (int t = 0; t < 4; ++t)
            uvs[t] = FloatChannel(vd, kShaderChannelTexCoord0 + t, us[t], 2);
        const int uvCount = std::min<int>(L.uvStreamCount, 4);
        for (uint32_t v = 0; v < nv; ++v)
        {
            uint8_t* out = job.customVertices.data() + size_t(V + v) * stride;
            Vector3f mp(0, 0, 0), mn(0, 0, 0);
            if (pos)
                std::memcpy(&mp, pos + size_t(v) * ps, 12);
            if (nor)
                std::memcpy(&mn, nor + size_t(v) * ns, 12);
            // The pivot is added before M, so it turns and scales with the mesh: pivot (0, 1, 0)
            // becomes P = (0, 0, 1), and at size 2 with emitter scale 1 it shifts the mesh by 2
            // along its turned z axis.
            const Vector3f w = M.MultiplyPoint3(mp + P);
            if (L.channels.channels[kShaderChannelVertex].dimension)
                std::memcpy(out, &w, 12);
            if (L.normalOffset >= 0)
            {
                const Vector3f turned = R.MultiplyVector3(mn);
                std::memcpy(out + L.normalOffset, &turned, 12);
            }
            if (L.colorOffset >= 0)
            {
                uint8_t mc[4] = {255, 255, 255, 255};
                if (col)
                    std::memcpy(mc, col + size_t(v) * cs, 4);
                uint8_t pc[4];
                std::memcpy(pc, &color, 4);
                // Adding 1 to the mesh's byte lets white leave the particle's colour exactly as it
                // is: 200 x 256 >> 8 = 200. A mesh byte of 127 halves 128 to 64.
                for (int ch = 0; ch < 4; ++ch)
                    pc[ch] = uint8_t((uint32_t(pc[ch]) * (uint32_t(mc[ch]) + 1)) >> 8);
                std::memcpy(out + L.colorOffset, pc, 4);
            }
            // The mesh's texture coordinates: a missing first channel is
            // (0, 0), a missing later one repeats the one before.
            float uv[4][2];
            for (int t = 0; t < 4; ++t)
            {
                if (uvs[t])
                    std::memcpy(uv[t], uvs[t] + size_t(v) * us[t], 8);
                else if (t == 0)
                    uv[t][0] = uv[t][1] = 0.0f;
                else
                {
                    uv[t][0] = uv[t - 1][0];
                    uv[t][1] = uv[t - 1][1];
                }
            }
            float drawn[4][2];
            for (int t = 0; t < 4; ++t)
            {
                // The first set shows the current frame and the later ones the frame after it, so
                // a shader can blend the two.
                if (sheet && (uvMask & (1u << t)))
                    RemapToFrame(job, int(Fr) + (t >= 1 ? 1 : 0), uv[t][0], uv[t][1], drawn[t]);
                else
                {
                    drawn[t][0] = uv[t][0];
                    drawn[t][1] = uv[t][1];
                }
            }
            if (job.customStreams)
            {
                if (L.packedOffset >= 0)
                {
                    // The particle's values once, at its first vertex; every
                    // vertex copies them and writes its own UVs and index.
                    if (v == 0)
                    {
                        const float* const per[4] = {drawn[0], drawn[1], drawn[2], drawn[3]};
                        WritePackedStreams(job, p, i, c, sx, sy, 0, per, R, Fr, block.data());
                    }
                    uint8_t* packed = out + L.packedOffset;
                    std::memcpy(packed, block.data(), L.packedStreamBytes);
                    for (int t = 0; t < 4; ++t)
                        if (perVertex.uv[t] >= 0)
                            std::memcpy(packed + perVertex.uv[t], drawn[t], 8);
                    if (perVertex.vertexIndex >= 0)
                    {
                        const float index = float(v);
                        std::memcpy(packed + perVertex.vertexIndex, &index, 4);
                    }
                }
            }
            else if (L.packedOffset >= 0)
            {
                float* f = reinterpret_cast<float*>(out + L.packedOffset);
                for (int t = 0; t < uvCount; ++t)
                {
                    *f++ = drawn[t][0];
                    *f++ = drawn[t][1];
                    if (t == 1)
                    {
                        // UV1 is four floats wide here, as BuildParticleMeshVertexLayout lays it
                        // out: the blend fraction and the frame number follow its two coordinates.
                        // Both are written as zero when unused, since the sets after it need their
                        // place.
                        const bool framed = sheet && (uvMask & 2u);
                        *f++ = framed ? Fr - std::floor(Fr) : 0.0f;
                        *f++ = framed ? Fr : 0.0f;
                    }
                }
            }
            if (L.tangentOffset >= 0)
            {
                float mt[4] = {0, 0, 0, 0};
                if (tan)
                    std::memcpy(mt, tan + size_t(v) * ts, 16);
                const Vector3f t3 = R.MultiplyVector3({mt[0], mt[1], mt[2]});
                // Only x, y and z are a direction; the fourth value passes through unturned.
                const float t4[4] = {t3.x, t3.y, t3.z, mt[3]};
                std::memcpy(out + L.tangentOffset, t4, 16);
            }
        }
        const uint16_t* src = plan.indexData[m] ? plan.indexData[m] : mesh.GetIndices();
        // An index past the mesh's last vertex is held to that vertex, so it cannot reach into
        // another particle's. The range offset comes after: with sum = 48, index 5 becomes 53.
        for (uint32_t x = 0; x < ni; ++x)
            job.meshIndices[I + x] = uint16_t(std::min<uint32_t>(src[x], nv ? nv - 1 : 0) + sum);
        V += nv;
        I += ni;
        sum += nv;
    }
    // Closes the open range where the walk ended, early or not, and the buffers then shrink to
    // what was written.
    plan.ranges[range++] = {k, V, I};
    plan.rangeCount = range;
    job.customVertices.resize_uninitialized(size_t(V) * stride);
    job.meshIndices.resize_uninitialized(I);
}
