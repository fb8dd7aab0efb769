/*
 * Refreshes the transform data of particle renderers, one renderer at a time: world matrix, world
 * box, a local box and the previous matrix. UpdateParticleRendererTransforms drives the rest. It
 * takes the world box from the renderer, picks a world-to-local matrix by the system's scaling
 * mode and lets CarryBoundsInto make the local box. Under hierarchy scaling that matrix is a true
 * inverse, with the pseudo-inverse as fallback for flattened scales; otherwise it is the transpose
 * of a rotation with sign flips.
 */
#include "engine/particles/ParticleRendererTransforms.h"

#include <cmath>

#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Quaternion.h"
#include "engine/meshes/renderers/RendererUpdateManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/objects/transform/TransformHierarchy.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemRenderer.h"

namespace
{
Matrix3x3f Multiply(const Matrix3x3f& a, const Matrix3x3f& b)
{
    Matrix3x3f r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
        {
            float s = 0.0f;
            for (int k = 0; k < 3; ++k)
                s += a.Get(i, k) * b.Get(k, j);
            r.Get(i, j) = s;
        }
    return r;
}

Matrix3x3f Transposed(Matrix3x3f m)
{
    m.Transpose();
    return m;
}
} // namespace

Matrix3x3f PseudoInverse3x3(const Matrix3x3f& m)
{
    // Eigen-decompose S = m^T m with Jacobi rotations whose angle is the cheap
    // half-angle estimate; where the estimate is poor (the pair is nearly
    // equal on the diagonal) a fixed eighth turn still makes progress.
    const float gamma = 3.0f + 2.0f * std::sqrt(2.0f);
    const float cosEighth = std::cos(float(M_PI) / 8.0f), sinEighth = std::sin(float(M_PI) / 8.0f);
    Matrix3x3f s = Multiply(Transposed(m), m);
    Matrix3x3f v;
    const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (int sweep = 0; sweep < 5; ++sweep)
        for (const auto& pair : pairs)
        {
            const int p = pair[0], q = pair[1];
            float ch = 2.0f * (s.Get(p, p) - s.Get(q, q));
            float sh = s.Get(p, q);
            // The pair is already diagonal, so a turn would only add rounding error.
            if (sh == 0.0f)
                continue;
            // ch and sh stand for the cosine and sine of half the turn, not yet normalised. With
            // equal diagonal entries ch is 0 and the test fails; the fixed half angle then turns
            // the pair by 45 degrees, which clears its off-diagonal entry.
            if (gamma * sh * sh < ch * ch)
            {
                const float w = 1.0f / std::sqrt(ch * ch + sh * sh);
                ch *= w;
                sh *= w;
            }
            else
            {
                ch = cosEighth;
                sh = sinEighth;
            }
            const float c = ch * ch - sh * sh, sn = 2.0f * ch * sh;
            // Four entries are written here, so the rest must come from a default Matrix3x3f that
            // is the identity; v above relies on the same.
            Matrix3x3f g;
            g.Get(p, p) = c;
            g.Get(q, q) = c;
            g.Get(p, q) = -sn;
            g.Get(q, p) = sn;
            s = Multiply(Multiply(Transposed(g), s), g);
            v = Multiply(v, g);
        }
    // m+ = sum over the kept singular values of v_i (m v_i)^T / sigma_i^2.
    Matrix3x3f out;
    for (float& x : out.m_Data)
        x = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float lambda = s.Get(i, i);
        // The negated comparison drops NaN as well as zero. For m = diag(2, 1, 0) the lambdas are
        // 4, 1 and 0: the first two add 2/4 and 1/1, the third is skipped, and the result is
        // diag(0.5, 1, 0).
        if (!(lambda > 0.0f) || std::sqrt(lambda) < 1e-6f)
            continue;
        const Vector3f vi = v.GetColumn(i);
        const Vector3f ui = m.MultiplyVector3(vi);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                out.Get(r, c) += vi[r] * ui[c] / lambda;
    }
    return out;
}

Matrix3x3f InverseRotationAndScale(const Matrix3x3f& m)
{
    float meanSquared = 0.0f;
    for (int c = 0; c < 3; ++c)
        meanSquared += SqrMagnitude(m.GetColumn(c));
    meanSquared /= 3.0f;
    Matrix3x3f zero;
    for (float& x : zero.m_Data)
        x = 0.0f;
    if (meanSquared < 1e-30f)
        return zero;
    const float k = std::sqrt(meanSquared);
    Matrix3x3f unit = m;
    for (float& x : unit.m_Data)
        x /= k;
    Matrix3x3f inverse = unit;
    // Testing the normalised matrix keeps the threshold independent of overall size: a uniform
    // scale of 0.001 has determinant 1e-9, but after division by k it is 1 and inverts normally.
    if (std::fabs(unit.GetDeterminant()) <= 1e-6f || !inverse.Invert())
        inverse = PseudoInverse3x3(unit);
    // inverse(m / k) = k inverse(m): scaled back by the same factor.
    for (float& x : inverse.m_Data)
        x /= k;
    return inverse;
}

// Magnitudes of scale are left out, so the result stays orthogonal and the caller may use its
// transpose as its inverse. The transform's own scale is not read, only its parents'.
Matrix3x3f WorldRotationWithScaleSigns(const Transform& t)
{
    Matrix3x3f world;
    QuaternionToMatrix(t.GetLocalRotation(), world);
    for (const Transform* p = t.GetParent(); p; p = p->GetParent())
    {
        Matrix3x3f rotation;
        QuaternionToMatrix(p->GetLocalRotation(), rotation);
        const Vector3f scale = p->GetLocalScale();
        Matrix3x3f signs;
        for (int i = 0; i < 3; ++i)
            signs.Get(i, i) = scale[i] < 0.0f ? -1.0f : 1.0f;
        world = Multiply(Multiply(rotation, signs), world);
    }
    return world;
}

AABB CarryBoundsInto(const AABB& world, const Vector3f& origin, const Matrix3x3f& toLocal)
{
    const Vector3f centre = toLocal.MultiplyVector3(world.m_Center - origin);
    Matrix3x3f magnitude = toLocal;
    // Without absolute values the extents could cancel: turned by 45 degrees, extents (1, 1, 0)
    // would give 0 on one axis instead of 1.414.
    for (float& x : magnitude.m_Data)
        x = std::fabs(x);
    return AABB(centre, magnitude.MultiplyVector3(world.m_Extent));
}

void UpdateParticleRendererTransforms(RendererUpdateJobData* data, const TransformAccess* transforms, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        Transform* t = transforms[i].hierarchy->transforms[size_t(transforms[i].index)];
        GameObject* go = t ? t->GetGameObjectPtr() : nullptr;
        ParticleSystemRenderer* r = go ? go->QueryComponent<ParticleSystemRenderer>() : nullptr;
        if (!r)
            continue;
        const Matrix4x4f world = t->ComputeLocalToWorldMatrix();
        const Vector3f position = world.GetPosition();
        // A renderer without a particle system keeps these empty boxes, the world one at its
        // position.
        AABB worldBox(position, Vector3f(0, 0, 0));
        AABB localBox(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        if (const ParticleSystem* ps = go->QueryComponent<ParticleSystem>())
        {
            worldBox = r->GetWorldBounds();
            const Matrix3x3f toLocal = ps->GetSettings().scalingMode == kParticleScalingHierarchy
                                           ? InverseRotationAndScale(Matrix3x3f(world))
                                           : Transposed(WorldRotationWithScaleSigns(*t));
            localBox = CarryBoundsInto(worldBox, position, toLocal);
        }
        TransformInfo& info = r->GetWritableTransformInfo();
        // Must be read before worldMatrix is overwritten below.
        const Matrix4x4f previous = info.worldMatrix;
        info.worldMatrix = world;
        info.localAABB = localBox;
        info.worldAABB = worldBox;
        info.transformType = GetCombinedScaleFlags(*t);
        const int32_t handle = r->GetSceneHandle();
        if (handle >= 0 && data->sceneBounds)
            data->sceneBounds[handle] = worldBox;
        else
            data->scratchBounds = worldBox;
        // A second update in the same frame must leave previousWorldMatrix alone, or it would hold
        // a matrix of this frame. A frame of -1 marks a renderer not updated before, which starts
        // with no motion.
        if (data->frame != r->GetTransformUpdateFrame())
        {
            info.previousWorldMatrix = r->GetTransformUpdateFrame() == -1 ? world : previous;
            r->SetTransformUpdateFrame(data->frame);
        }
    }
}
