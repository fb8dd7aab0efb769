/*
 * Searches the interval from 0 to tMax for the time at which two swept convex proxies come within
 * a small target distance. It advances conservatively: b2Distance at the current time yields the
 * closest features, SeparationFunction fixes an axis from them, and root finding gives a time up
 * to which the current time can move. The outer loop then repeats with new features. The simplex
 * cache links the stages, as it feeds both the choice of axis and the next distance call.
 */
#include "engine/physics2d/solver/collision/b2TimeOfImpact.h"

namespace
{

// Measures signed separation along an axis fixed by the cached features, at a chosen time of both
// sweeps. Initialize must run first, and the proxies must outlive this object because it keeps
// pointers to them.
struct SeparationFunction
{
    enum Type
    {
        e_points,
        e_faceA,
        e_faceB
    };

    // Returns the separation at t1. The cache must hold one or two vertices; a full triangle means
    // zero distance, and the caller has already left in that case.
    float32 Initialize(const b2SimplexCache* cache, const b2DistanceProxy* proxyA, const b2Sweep& sweepA,
                       const b2DistanceProxy* proxyB, const b2Sweep& sweepB, float32 t1)
    {
        m_proxyA = proxyA;
        m_proxyB = proxyB;
        int32 count = cache->count;
        m_sweepA = sweepA;
        m_sweepB = sweepB;
        b2Transform xfA, xfB;
        m_sweepA.GetTransform(&xfA, t1);
        m_sweepB.GetTransform(&xfB, t1);
        if (count == 1)
        {
            m_type = e_points;
            b2Vec2 pointA = b2Mul(xfA, m_proxyA->GetVertex(cache->indexA[0]));
            b2Vec2 pointB = b2Mul(xfB, m_proxyB->GetVertex(cache->indexB[0]));
            m_axis = pointB - pointA;
            float32 s = m_axis.Normalize();
            m_localPoint.SetZero();
            return s;
        }
        // Two simplex vertices sharing one vertex of A must differ on B, so B supplies the edge.
        if (cache->indexA[0] == cache->indexA[1])
        {
            m_type = e_faceB;
            b2Vec2 localPointB1 = proxyB->GetVertex(cache->indexB[0]);
            b2Vec2 localPointB2 = proxyB->GetVertex(cache->indexB[1]);
            m_axis = b2Cross(localPointB2 - localPointB1, 1.0f);
            m_axis.Normalize();
            b2Vec2 normal = b2Mul(xfB.q, m_axis);
            m_localPoint = 0.5f * (localPointB1 + localPointB2);
            b2Vec2 pointB = b2Mul(xfB, m_localPoint);
            b2Vec2 localPointA = proxyA->GetVertex(cache->indexA[0]);
            b2Vec2 pointA = b2Mul(xfA, localPointA);
            float32 s = b2Dot(pointA - pointB, normal);
            if (s < 0.0f)
            {
                // The perpendicular's side depends on vertex order; the flip turns the axis toward
                // A so that the separation at t1 is not negative.
                m_axis = -m_axis;
                s = -s;
            }
            return s;
        }
        m_type = e_faceA;
        b2Vec2 localPointA1 = m_proxyA->GetVertex(cache->indexA[0]);
        b2Vec2 localPointA2 = m_proxyA->GetVertex(cache->indexA[1]);
        m_axis = b2Cross(localPointA2 - localPointA1, 1.0f);
        m_axis.Normalize();
        b2Vec2 normal = b2Mul(xfA.q, m_axis);
        m_localPoint = 0.5f * (localPointA1 + localPointA2);
        b2Vec2 pointA = b2Mul(xfA, m_localPoint);
        b2Vec2 localPointB = m_proxyB->GetVertex(cache->indexB[0]);
        b2Vec2 pointB = b2Mul(xfB, localPointB);
        float32 s = b2Dot(pointB - pointA, normal);
        if (s < 0.0f)
        {
            m_axis = -m_axis;
            s = -s;
        }
        return s;
    }

    // Finds the closest vertex pair along the axis at time t. An index of -1 marks the side that
    // m_localPoint stands for, which Evaluate does not look up.
    float32 FindMinSeparation(int32* indexA, int32* indexB, float32 t) const
    {
        b2Transform xfA, xfB;
        m_sweepA.GetTransform(&xfA, t);
        m_sweepB.GetTransform(&xfB, t);
        switch (m_type)
        {
        case e_points:
        {
            b2Vec2 axisA = b2MulT(xfA.q, m_axis);
            b2Vec2 axisB = b2MulT(xfB.q, -m_axis);
            *indexA = m_proxyA->GetSupport(axisA);
            *indexB = m_proxyB->GetSupport(axisB);
            b2Vec2 pointA = b2Mul(xfA, m_proxyA->GetVertex(*indexA));
            b2Vec2 pointB = b2Mul(xfB, m_proxyB->GetVertex(*indexB));
            return b2Dot(pointB - pointA, m_axis);
        }
        case e_faceA:
        {
            b2Vec2 normal = b2Mul(xfA.q, m_axis);
            b2Vec2 pointA = b2Mul(xfA, m_localPoint);
            b2Vec2 axisB = b2MulT(xfB.q, -normal);
            *indexA = -1;
            *indexB = m_proxyB->GetSupport(axisB);
            b2Vec2 pointB = b2Mul(xfB, m_proxyB->GetVertex(*indexB));
            return b2Dot(pointB - pointA, normal);
        }
        case e_faceB:
        {
            b2Vec2 normal = b2Mul(xfB.q, m_axis);
            b2Vec2 pointB = b2Mul(xfB, m_localPoint);
            b2Vec2 axisA = b2MulT(xfA.q, -normal);
            *indexB = -1;
            *indexA = m_proxyA->GetSupport(axisA);
            b2Vec2 pointA = b2Mul(xfA, m_proxyA->GetVertex(*indexA));
            return b2Dot(pointA - pointB, normal);
        }
        }
        *indexA = -1;
        *indexB = -1;
        return 0.0f;
    }

    // Follows a pair already chosen by FindMinSeparation, with no new support search, so the root
    // finder stays on one function of time.
    float32 Evaluate(int32 indexA, int32 indexB, float32 t) const
    {
        b2Transform xfA, xfB;
        m_sweepA.GetTransform(&xfA, t);
        m_sweepB.GetTransform(&xfB, t);
        switch (m_type)
        {
        case e_points:
        {
            b2Vec2 pointA = b2Mul(xfA, m_proxyA->GetVertex(indexA));
            b2Vec2 pointB = b2Mul(xfB, m_proxyB->GetVertex(indexB));
            return b2Dot(pointB - pointA, m_axis);
        }
        case e_faceA:
        {
            b2Vec2 normal = b2Mul(xfA.q, m_axis);
            b2Vec2 pointA = b2Mul(xfA, m_localPoint);
            b2Vec2 pointB = b2Mul(xfB, m_proxyB->GetVertex(indexB));
            return b2Dot(pointB - pointA, normal);
        }
        case e_faceB:
        {
            b2Vec2 normal = b2Mul(xfB.q, m_axis);
            b2Vec2 pointB = b2Mul(xfB, m_localPoint);
            b2Vec2 pointA = b2Mul(xfA, m_proxyA->GetVertex(indexA));
            return b2Dot(pointA - pointB, normal);
        }
        }
        return 0.0f;
    }

    const b2DistanceProxy* m_proxyA;
    const b2DistanceProxy* m_proxyB;
    b2Sweep m_sweepA, m_sweepB;
    Type m_type;
    // For the face types this is the edge midpoint in its owner's frame, and m_axis is local too,
    // so both turn with the body. For e_points it is unused and m_axis stays fixed in world space.
    b2Vec2 m_localPoint;
    b2Vec2 m_axis;
};

} // namespace

void b2TimeOfImpact(b2TOIOutput* output, const b2TOIInput* input)
{
    output->state = b2TOIOutput::e_unknown;
    output->t = input->tMax;
    const b2DistanceProxy* proxyA = &input->proxyA;
    const b2DistanceProxy* proxyB = &input->proxyB;
    b2Sweep sweepA = input->sweepA;
    b2Sweep sweepB = input->sweepB;
    sweepA.Normalize();
    sweepB.Normalize();
    float32 tMax = input->tMax;
    float32 totalRadius = proxyA->m_radius + proxyB->m_radius;
    // Aims slightly inside the combined radii so that the rounded shapes still touch, but not
    // below b2_linearSlop. If the slop were 0.005, a total radius of 0.1 would give 0.085 and one
    // of 0.01 would give 0.005.
    float32 target = b2Max(b2_linearSlop, totalRadius - 3.0f * b2_linearSlop);
    float32 tolerance = 0.25f * b2_linearSlop;
    float32 t1 = 0.0f;
    const int32 k_maxIterations = 20;
    int32 iter = 0;
    b2SimplexCache cache;
    // Empty for the first round; later rounds start from the previous simplex.
    cache.count = 0;
    b2DistanceInput distanceInput;
    distanceInput.proxyA = input->proxyA;
    distanceInput.proxyB = input->proxyB;
    // The copies above may point into their source's buffer; that buffer outlives the call.
    distanceInput.useRadii = false;

    for (;;)
    {
        b2Transform xfA, xfB;
        sweepA.GetTransform(&xfA, t1);
        sweepB.GetTransform(&xfB, t1);
        distanceInput.transformA = xfA;
        distanceInput.transformB = xfB;
        b2DistanceOutput distanceOutput;
        b2Distance(&distanceOutput, &cache, &distanceInput);
        // The cores meet even without their radii, so there is no axis to advance along; time 0 is
        // reported whatever t1 is.
        if (distanceOutput.distance <= 0.0f)
        {
            output->state = b2TOIOutput::e_overlapped;
            output->t = 0.0f;
            break;
        }
        if (distanceOutput.distance < target + tolerance)
        {
            output->state = b2TOIOutput::e_touching;
            output->t = t1;
            break;
        }
        SeparationFunction fcn;
        fcn.Initialize(&cache, proxyA, sweepA, proxyB, sweepB, t1);
        bool done = false;
        float32 t2 = tMax;
        int32 pushBackIter = 0;
        for (;;)
        {
            int32 indexA, indexB;
            float32 s2 = fcn.FindMinSeparation(&indexA, &indexB, t2);
            // An axis that still separates the shapes at tMax is taken to mean that they stay
            // apart for the whole motion.
            if (s2 > target + tolerance)
            {
                output->state = b2TOIOutput::e_separated;
                output->t = tMax;
                done = true;
                break;
            }
            // The shapes are at the target distance at t2, so time advances there and the outer
            // loop picks new features.
            if (s2 > target - tolerance)
            {
                t1 = t2;
                break;
            }
            // Gives the other end of the bracket. Past the next two tests s1 lies above the target
            // and s2 below it, which the root finder depends on.
            float32 s1 = fcn.Evaluate(indexA, indexB, t1);
            if (s1 < target - tolerance)
            {
                output->state = b2TOIOutput::e_failed;
                output->t = t1;
                done = true;
                break;
            }
            if (s1 <= target + tolerance)
            {
                output->state = b2TOIOutput::e_touching;
                output->t = t1;
                done = true;
                break;
            }
            int32 rootIterCount = 0;
            float32 a1 = t1, a2 = t2;
            for (;;)
            {
                float32 t;
                // Bisection steadily halves the bracket and alternates with the usually faster
                // secant step. For a1 0, a2 1, s1 4, s2 0 and target 1, the secant gives 0.75. s1
                // stays above the target and s2 does not, so the divisor is not zero.
                if (rootIterCount & 1)
                    t = a1 + (target - s1) * (a2 - a1) / (s2 - s1);
                else
                    t = 0.5f * (a1 + a2);
                ++rootIterCount;
                float32 s = fcn.Evaluate(indexA, indexB, t);
                if (b2Abs(s - target) < tolerance)
                {
                    // Pulls t2 back to where this pair meets the target; the next pass searches
                    // again, as another vertex may be closer there.
                    t2 = t;
                    break;
                }
                if (s > target)
                {
                    a1 = t;
                    s1 = s;
                }
                else
                {
                    a2 = t;
                    s2 = s;
                }
                // Giving up here leaves t2 unchanged, and pushBackIter bounds the repeats.
                if (rootIterCount == 50)
                    break;
            }
            ++pushBackIter;
            // Leaving this way keeps t1 as it was and gives no verdict, so the outer loop starts
            // another round, up to its own limit.
            if (pushBackIter == b2_maxPolygonVertices)
                break;
        }
        ++iter;
        if (done)
            break;
        if (iter == k_maxIterations)
        {
            output->state = b2TOIOutput::e_failed;
            output->t = t1;
            break;
        }
    }
}
