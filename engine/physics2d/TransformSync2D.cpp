// The manager's transform synchronisation: registries of rigid bodies and
// colliders, transform edits pushed into the solver, simulated poses written
// back parents first, and per-frame interpolation.
//
// Edits are found by comparing each registered transform with the pose last
// seen on it, rather than through the transform change dispatch, and in one
// pass on the main thread.
#include <algorithm>
#include <cmath>

#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics2d/PhysicsManager2D.h"
#include "engine/physics2d/Rigidbody2D.h"
#include "engine/physics2d/colliders/Collider2D.h"
#include "engine/physics2d/solver/dynamics/b2Fixture.h"

namespace
{
// The rotation with its twist about z replaced by `angle`.
Quaternionf ReplaceZTwist(const Quaternionf& q, float angle)
{
    // twist = normalised (0, 0, z, w); swing = q * conj(twist).
    float len = std::sqrt(q.z * q.z + q.w * q.w);
    Quaternionf twist = len > 1e-9f ? Quaternionf(0.0f, 0.0f, q.z / len, q.w / len) : Quaternionf();
    Quaternionf conj(-twist.x, -twist.y, -twist.z, twist.w);
    auto mul = [](const Quaternionf& a, const Quaternionf& b)
    {
        return Quaternionf(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                           a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
                           a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
    };
    Quaternionf swing = mul(q, conj);
    Quaternionf turn(0.0f, 0.0f, std::sin(0.5f * angle), std::cos(0.5f * angle));
    return mul(swing, turn);
}

Quaternionf Slerp(Quaternionf a, const Quaternionf& b, float t)
{
    float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (dot < 0.0f)
    {
        a = Quaternionf(-a.x, -a.y, -a.z, -a.w);
        dot = -dot;
    }
    float wa, wb;
    if (dot > 0.9995f)
    {
        wa = 1.0f - t;
        wb = t;
    }
    else
    {
        float theta = std::acos(dot);
        float s = std::sin(theta);
        wa = std::sin((1.0f - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    Quaternionf r(wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w);
    float n = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
    return n > 0.0f ? Quaternionf(r.x / n, r.y / n, r.z / n, r.w / n) : Quaternionf();
}
} // namespace

void PhysicsManager2D::AddRigidbody(Rigidbody2D* body)
{
    if (std::find(m_Rigidbodies.begin(), m_Rigidbodies.end(), body) == m_Rigidbodies.end())
        m_Rigidbodies.push_back(body);
    m_BodyListsDirty = true;
}

void PhysicsManager2D::RemoveRigidbody(Rigidbody2D* body)
{
    m_Rigidbodies.erase(std::remove(m_Rigidbodies.begin(), m_Rigidbodies.end(), body), m_Rigidbodies.end());
    m_DepthOrder.erase(std::remove(m_DepthOrder.begin(), m_DepthOrder.end(), body), m_DepthOrder.end());
    m_Interpolated.erase(std::remove(m_Interpolated.begin(), m_Interpolated.end(), body), m_Interpolated.end());
    m_BodyListsDirty = true;
}

void PhysicsManager2D::RegisterCollider(Collider2D* collider)
{
    if (std::find(m_Colliders.begin(), m_Colliders.end(), collider) == m_Colliders.end())
        m_Colliders.push_back(collider);
}

void PhysicsManager2D::UnregisterCollider(Collider2D* collider)
{
    m_Colliders.erase(std::remove(m_Colliders.begin(), m_Colliders.end(), collider), m_Colliders.end());
}

void PhysicsManager2D::ApplyMaterialsToColliders()
{
    for (Collider2D* collider : m_Colliders)
        collider->ApplyMaterial();
}

void PhysicsManager2D::RebuildDepthOrder()
{
    // Parents before children: a stable order by hierarchy depth (63 and deeper share a slot).
    m_DepthOrder = m_Rigidbodies;
    std::stable_sort(m_DepthOrder.begin(), m_DepthOrder.end(),
                     [](Rigidbody2D* a, Rigidbody2D* b)
                     { return std::min(a->GetHierarchyDepth(), 63) < std::min(b->GetHierarchyDepth(), 63); });
}

void PhysicsManager2D::SyncTransforms()
{
    if (!m_World)
        return;
    for (Rigidbody2D* rb : m_Rigidbodies)
    {
        b2Body* body = rb->GetBody();
        if (!body || !rb->GetGameObjectPtr())
            continue;
        // Hierarchy changes: the parent body and the write-back order follow the transforms.
        Rigidbody2D* parent = rb->GetParentBody();
        rb->FindParentBody(nullptr);
        if (parent != rb->GetParentBody())
            m_BodyListsDirty = true;
        Transform* transform = rb->GetGameObject().GetTransformPtr();
        if (!transform)
            continue;
        Vector3f p;
        Quaternionf q;
        transform->GetPositionAndRotation(p, q);
        PoseRecord2D& pose = rb->GetPoseRecord();
        float dx = p.x - pose.transformPosition.x, dy = p.y - pose.transformPosition.y;
        // A rotation holds the angle only up to whole turns, while the body's
        // angle runs on: compare them modulo a turn, and keep the body's turns
        // when it is set, so a spinning body is not thrown back at half a turn.
        const float turnedBy = std::remainder(ZAngleOf(q) - body->GetAngle(), 6.2831855f);
        bool moved = dx * dx + dy * dy > 1e-8f;
        bool turned = std::fabs(turnedBy) > 1e-4f;
        pose.transformPosition = p;
        pose.transformRotation = q;
        if (!moved && !turned)
            continue;
        body->SetTransform(b2Vec2(p.x, p.y), body->GetAngle() + (turned ? turnedBy : 0.0f));
        rb->OnTeleported();
    }
    std::vector<Collider2D*> changed;
    for (Collider2D* collider : m_Colliders)
    {
        if (!collider->GetEnabled() || !collider->GetGameObjectPtr() || !collider->IsActive())
            continue;
        ShapeMatrix2D matrix;
        Vector3f scale;
        b2Body* body = collider->FindBodyAndShapeMatrix(nullptr, &matrix, &scale);
        if (!body)
            continue;
        // A hierarchy change can hand the collider to another body.
        const dynamic_array<b2Fixture*>& fixtures = collider->GetFixtures();
        if (!fixtures.empty() && fixtures[0]->GetBody() != body)
        {
            changed.push_back(collider);
            continue;
        }
        const Vector3f& stored = collider->GetBodyScale();
        float ds = (scale.x - stored.x) * (scale.x - stored.x) + (scale.y - stored.y) * (scale.y - stored.y) +
                   (scale.z - stored.z) * (scale.z - stored.z);
        if (ds > 1e-10f || !matrix.NearlyEqual(collider->GetShapeMatrix(), 1e-5f))
            changed.push_back(collider);
    }
    for (Collider2D* collider : changed)
        collider->Recreate(nullptr);
}

void PhysicsManager2D::StorePreviousPoses()
{
    for (Rigidbody2D* rb : m_Interpolated)
    {
        if (!rb->GetSimulated())
            continue;
        PoseRecord2D& pose = rb->GetPoseRecord();
        if (rb->GetInterpolate() != 0)
        {
            pose.previousPosition = pose.currentPosition;
            pose.previousRotation = pose.currentRotation;
            pose.recorded = true;
        }
        else
        {
            pose.recorded = false;
        }
    }
}

void PhysicsManager2D::WriteBackPoses()
{
    bool rebuild = m_BodyListsDirty;
    if (rebuild)
    {
        m_Interpolated.clear();
        RebuildDepthOrder();
    }
    for (Rigidbody2D* rb : m_DepthOrder)
    {
        b2Body* body = rb->GetBody();
        if (!body || !rb->GetSimulated())
            continue;
        Rigidbody2D* parent = rb->GetParentBody();
        int depth = rb->GetHierarchyDepth();
        bool write = parent || (depth > 0 && rb->GetBodyType() == Rigidbody2D::kStatic) || body->IsAwake();
        if (write)
        {
            Transform* transform = rb->GetGameObject().GetTransformPtr();
            PoseRecord2D& pose = rb->GetPoseRecord();
            bool carried = rb->GetBodyType() == Rigidbody2D::kKinematic && parent && parent->GetBody() &&
                           parent->GetBody()->IsAwake();
            Vector3f p;
            Quaternionf q;
            transform->GetPositionAndRotation(p, q);
            if (!carried)
            {
                b2Vec2 position = body->GetPosition();
                float angle = body->GetAngle();
                if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(angle))
                {
                    rb->ResetInvalidBody();
                    position = body->GetPosition();
                    angle = body->GetAngle();
                }
                p = Vector3f(position.x, position.y, p.z);
                q = ReplaceZTwist(q, angle);
                transform->SetPositionAndRotation(p, q);
            }
            else
            {
                body->SetTransform(b2Vec2(p.x, p.y), ZAngleOf(q));
                body->SetAwake(true);
            }
            pose.currentPosition = p;
            pose.currentRotation = q;
            pose.transformPosition = p;
            pose.transformRotation = q;
        }
        rb->EndPositionMove();
        rb->EndRotationMove();
        if (rebuild && rb->GetInterpolate() != 0)
            m_Interpolated.push_back(rb);
    }
    m_BodyListsDirty = false;
}

void PhysicsManager2D::Interpolate()
{
    if (!m_World || IsWorldEmpty() || m_Interpolated.empty() || !(m_LastStepTime > 0.0f))
        return;
    SyncTransforms();
    double now = m_FrameClock.time ? m_FrameClock.time() : m_LastSimulationTime;
    float elapsed = static_cast<float>(now - m_LastSimulationTime);
    float t = elapsed / m_LastStepTime;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    for (Rigidbody2D* rb : m_Interpolated)
    {
        PoseRecord2D& pose = rb->GetPoseRecord();
        b2Body* body = rb->GetBody();
        if (!body || !rb->GetSimulated() || rb->GetInterpolate() == 0 || !pose.recorded || !body->IsAwake())
            continue;
        Transform* transform = rb->GetGameObject().GetTransformPtr();
        float z = transform->GetPosition().z;
        Vector3f p;
        Quaternionf q;
        if (rb->GetInterpolate() == 1)
        {
            p = pose.currentPosition * t + pose.previousPosition * (1.0f - t);
            q = Slerp(pose.previousRotation, pose.currentRotation, t);
        }
        else
        {
            Vector2f v = rb->GetVelocityForScripts();
            p = Vector3f(pose.currentPosition.x + v.x * elapsed, pose.currentPosition.y + v.y * elapsed, z);
            q = pose.currentRotation;
        }
        p.z = z;
        transform->SetPositionAndRotation(p, q);
        pose.transformPosition = p;
        pose.transformRotation = q;
    }
}
