// The system's box after every update: exact from the particles, or, for a
// procedural system that may be culled and caught up, conservative from its
// settings; both widened by the largest particle size.
#include <algorithm>
#include <cmath>

#include "engine/particles/ParticleManager.h"
#include "engine/particles/ParticleModuleSet.h"
#include "engine/particles/ParticleRendererHooks.h"
#include "engine/particles/ParticleStorage.h"
#include "engine/particles/ParticleSystem.h"

// Builds a box around particle centres or possible paths, then widens it by a margin S. The result
// is in simulation space: world space for world-simulated systems, otherwise the emitter's local
// space, which GetWorldBounds relies on.
void ParticleSystem::UpdateBounds()
{
    ParticleStorage& p = *m_Storage;
    ParticleSystemState& st = *m_State;
    const ParticleSystemSettings& s = *m_Settings;
    const ParticleModuleSet& m = *m_Modules;
    MinMaxBounds box;
    p.PadToMultipleOf4();
    const bool world = s.moveWithTransform == kParticleSpaceWorld;
    if (p.Empty())
    {
        // With no particles the box is a tiny cube around the emitter, so it has a place and a
        // volume above zero. The return skips the size margin.
        const Vector3f c = world ? st.emitterMatrix.GetPosition() : Vector3f(0, 0, 0);
        st.bounds = MinMaxBounds(c - Vector3f(1e-5f, 1e-5f, 1e-5f), c + Vector3f(1e-5f, 1e-5f, 1e-5f));
        return;
    }
    const ParticleRendererInfo renderer = GetParticleRendererInfo(*this);
    // Sub-emitter targets have neverProcedural set by MarkTargets, so they take this exact path.
    if (!st.isProcedural || st.neverProcedural)
    {
        const size_t n = p.Count();
        const float* px = p.Get(kParticlePositionX);
        const float* py = p.Get(kParticlePositionY);
        const float* pz = p.Get(kParticlePositionZ);
        for (size_t i = 0; i < n; ++i)
            box.Encapsulate({px[i], py[i], pz[i]});
        if (renderer.present && renderer.renderMode == 1)
        {
            for (size_t i = 0; i < n; ++i)
            {
                const Vector3f v(p.Get(kParticleVelocityX)[i] + p.Get(kParticleAnimatedVelocityX)[i],
                                 p.Get(kParticleVelocityY)[i] + p.Get(kParticleAnimatedVelocityY)[i],
                                 p.Get(kParticleVelocityZ)[i] + p.Get(kParticleAnimatedVelocityZ)[i]);
                const float l2 = v.x * v.x + v.y * v.y + v.z * v.z;
                // The tail lies behind the particle by velocity times velocityScale plus
                // lengthScale sizes. At the origin with velocity (0, 0, 10), velocityScale 0.1,
                // lengthScale 2 and size 0.5, it is at z = -1 - 1 = -2.
                Vector3f tail = Vector3f(px[i], py[i], pz[i]) - v * renderer.velocityScale;
                // A particle at rest has no direction, and dividing by its speed would give no
                // usable point.
                if (l2 > 1e-30f)
                    tail = tail - v * (p.Get(kParticleSizeX)[i] * renderer.lengthScale / std::sqrt(l2));
                box.Encapsulate(tail);
            }
        }
        // Ribbons reach back through their recorded points.
        if (m.trail.enabled && p.HasTrails())
        {
            // Points recorded in world space are brought into local space first, since one box
            // cannot mix the two.
            const bool pointsInWorld = m.trail.worldSpace && !world;
            for (size_t i = 0; i < n; ++i)
                for (uint32_t k = 0; k < p.TrailCount(i); ++k)
                {
                    const float* q = p.TrailPoint(i, k);
                    const Vector3f at(q[0], q[1], q[2]);
                    box.Encapsulate(pointsInWorld ? st.emitterInverseMatrix.MultiplyPoint3(at) : at);
                }
        }
    }
    else
    {
        const float lmax = m.initial.startLifetime.GetMax();
        const auto speed = m.initial.startSpeed.GetRange();
        float lo = speed.first * lmax, hi = speed.second * lmax;
        // Zero is kept inside, as particles start there. Speeds -2 to 5 over a life of 3 give z
        // from -6 to 15; speeds 2 to 5 give 0 to 15.
        box = MinMaxBounds(Vector3f(0, 0, std::min(0.0f, lo)), Vector3f(0, 0, std::max(0.0f, hi)));
        if (m.shape.enabled)
        {
            float b[6] = {box.m_Min.x, box.m_Min.y, box.m_Min.z, box.m_Max.x, box.m_Max.y, box.m_Max.z};
            m.shape.CalculateBounds(b, st.shapeScale, lo, hi);
            box = MinMaxBounds(Vector3f(b[0], b[1], b[2]), Vector3f(b[3], b[4], b[5]));
        }
        // What the velocity and force modules can add to the travel, over the longest life.
        auto grow = [&box](const MinMaxBounds& by)
        {
            // Adding the ranges face by face covers every combination: 0 to 15 grown by -1 to 2 is
            // -1 to 17.
            box.m_Min = box.m_Min + by.m_Min;
            box.m_Max = box.m_Max + by.m_Max;
        };
        if (m.velocity.enabled)
        {
            MinMaxBounds b;
            m.velocity.AddBounds(b, st.emitterInverseMatrix, lmax);
            grow(b);
        }
        if (m.force.enabled)
        {
            MinMaxBounds b;
            m.force.GetDisplacementBounds(b, st.emitterInverseMatrix, lmax);
            grow(b);
        }
        if (m.initial.gravityModifier.GetScalar() != 0.0f)
        {
            // Distance under constant acceleration, half g t squared: -9.81 with modifier 1 and a
            // life of 2 gives -19.62.
            Vector3f g = m.initial.GetGravity() * (0.5f * m.initial.gravityModifier.GetScalar() * lmax * lmax);
            if (!world)
                g = st.emitterInverseMatrix.MultiplyVector3(g);
            // The displacement starts at zero, so each axis moves just the face it points to.
            for (int a = 0; a < 3; ++a)
            {
                const float c = (&g.x)[a];
                if (c > 0.0f)
                    (&box.m_Max.x)[a] += c;
                else
                    (&box.m_Min.x)[a] += c;
            }
        }
        if (renderer.present && renderer.renderMode == 1)
        {
            const float smax = speed.second;
            // Without particles to look at, the direction of the stretch is unknown, so the box
            // grows on every side. This float hides the lambda of the same name.
            float grow = smax * renderer.velocityScale;
            if (smax > 1e-6f)
                grow += std::fabs(renderer.lengthScale) *
                        (m.initial.size3D ? m.initial.startSizeY.GetMax() : m.initial.startSize.GetMax());
            box.m_Min = box.m_Min - Vector3f(grow, grow, grow);
            box.m_Max = box.m_Max + Vector3f(grow, grow, grow);
        }
    }
    float S = m.initial.startSize.GetMax();
    if (m.initial.size3D)
        S = std::max({S, m.initial.startSizeY.GetMax(), m.initial.startSizeZ.GetMax()});
    // A largest start size of 2 gives a margin of 1.42; a size curve peaking at 3 then makes it
    // 4.26.
    S *= 0.71f;
    // The size modules can grow a particle past its start size.
    auto largest = [](const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z, bool separate) {
        return separate ? std::max({x.GetMax(), y.GetMax(), z.GetMax()}) : x.GetMax();
    };
    if (m.size.enabled)
        S *= largest(m.size.curve, m.size.y, m.size.z, m.size.separateAxes);
    if (m.sizeBySpeed.enabled)
        S *= largest(m.sizeBySpeed.curve, m.sizeBySpeed.y, m.sizeBySpeed.z, m.sizeBySpeed.separateAxes);
    // Comes after the size modules and before the factors below, so those also scale the seen
    // size.
    S = std::max(S, st.maxSizeSeen);
    // A particle's light reaches as far as its range.
    if (m.lights.enabled)
        S *= std::max(m.lights.TemplateRange() * m.lights.rangeCurve.GetScalar(), 1.0f);
    if (renderer.present && renderer.renderMode == 4 && renderer.meshExtent != 0.0f)
        S *= renderer.meshExtent;
    // Local-space systems get the emitter's scale from the matrix in GetWorldBounds instead.
    if (world)
        S *= std::max({st.emitterScale.x, st.emitterScale.y, st.emitterScale.z});
    if (renderer.present)
        S += std::max({std::fabs(renderer.pivot.x), std::fabs(renderer.pivot.y), std::fabs(renderer.pivot.z)});
    box.m_Min = box.m_Min - Vector3f(S, S, S);
    box.m_Max = box.m_Max + Vector3f(S, S, S);
    st.bounds = box;
}

// Combines the last computed box with the current emitter matrix, so a local-space system that
// moved gets a new world box without another UpdateBounds.
AABB ParticleSystem::GetWorldBounds() const
{
    const AABB local = m_State->bounds.ToAABB();
    if (m_Settings->moveWithTransform == kParticleSpaceWorld)
        return local;
    return TransformAABB(local, m_State->emitterMatrix);
}
