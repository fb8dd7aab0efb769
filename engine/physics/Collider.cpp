/*
 * Builds, places and tears down the physics shape of a collider. RecreateShape is the centre: it
 * releases the old shape, takes the geometry from the derived class, and attaches the new shape
 * either to a rigid body's actor or to a static actor of its own. Changes the shape cannot absorb,
 * such as the trigger flag, go through RecreateIfActive and rebuild it. Layer, identity and
 * detection bits live in the shape's filter data and are written again on each new shape. While
 * there is no shape, the filter setters do nothing.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log/LogReport.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics/PhysicsManager.h"
#include "engine/physics/Rigidbody.h"

ORVEX_DEFINE_OBJECT_CLASS(Collider, "Collider", "", Collider::kClassID, true, false)

const char* const kBoxNegativeScaleWarning =
    "BoxColliders does not support negative scale or size.\nThe effective box size has been forced positive and is "
    "likely to give unexpected collision geometry.\nIf you absolutely need to use negative scaling you can use the "
    "convex MeshCollider.";

// Works per axis: size 2, scale -3 and extra 1 multiply to -6, which sets `negative` and gives a
// half extent of 3. One negative axis is enough to set the flag, and two negative factors on the
// same axis cancel.
Vector3f BoxHalfExtents(const Vector3f& size, const Vector3f& lossyScale, const Vector3f& extraScale, bool& negative)
{
    negative = false;
    Vector3f half;
    for (int i = 0; i < 3; ++i)
    {
        const float e = (&size.x)[i] * (&lossyScale.x)[i] * (&extraScale.x)[i];
        negative = negative || e < 0.0f;
        float h = std::fabs(e) * 0.5f;
        // NaN and anything below the smallest size become the smallest size.
        if (!(h >= 1.1920929e-7f))
            h = 1.1920929e-7f;
        (&half.x)[i] = h;
    }
    return half;
}

void CapsuleGlobalSize(float radius, float height, int direction, const Vector3f& lossyScale,
                       const Vector3f& extraScale, float& outRadius, float& outCylinderHeight)
{
    const Vector3f s(lossyScale.x * extraScale.x, lossyScale.y * extraScale.y, lossyScale.z * extraScale.z);
    // A direction outside 0 to 2 falls back to y.
    const int d = direction < 0 || direction > 2 ? 1 : direction;
    const float* sv = &s.x;
    // The radius follows the larger scale of the two axes across the capsule. Radius 0.5 and
    // height 2 along y at scale (1, 2, 3) give a radius of 1.5 and a cylinder of 4 - 3 = 1.
    const float r = radius * std::max(std::fabs(sv[(d + 1) % 3]), std::fabs(sv[(d + 2) % 3]));
    float h = std::max(std::fabs(height * sv[d]), 1e-5f) - 2.0f * r;
    // When the two caps use up the whole height, the cylinder would be zero or negative, so it is
    // held at 1e-5.
    h = std::max(h, 1e-5f);
    outRadius = std::max(r, 1e-5f);
    outCylinderHeight = h;
}

float SphereWorldDiameter(float radius, const Vector3f& s)
{
    // The largest axis scale wins, so a sphere stays a sphere under uneven scale: radius 0.5 at
    // (1, -4, 2) gives a diameter of 4.
    return 2.0f * std::fabs(radius) * std::max(std::fabs(s.x), std::max(std::fabs(s.y), std::fabs(s.z)));
}

Collider::Collider(MemoryLabel label, ObjectCreationMode mode) : Orvex::Component(label, mode) {}

void Collider::SetEnabled(bool enabled)
{
    if (m_Enabled == enabled)
        return;
    // Stored before the rebuild, because RecreateIfActive reads it through GetEnabled.
    m_Enabled = enabled;
    if (enabled)
        RecreateIfActive(nullptr);
    else
        ReleaseShape(true);
}

void Collider::SetIsTrigger(bool trigger)
{
    if (m_IsTrigger == trigger)
        return;
    // The trigger state is fixed in the flags the shape is created with, so changing it takes a
    // new shape.
    m_IsTrigger = trigger;
    RecreateIfActive(nullptr);
}

void Collider::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Orvex::Component::AwakeAfterLoad(mode);
    RecreateIfActive(nullptr);
}

void Collider::Deactivate(DeactivateKind kind)
{
    ReleaseShape(true);
}

void Collider::CleanupBeforeDestroy()
{
    ReleaseShape(true);
    if (PhysicsManager* m = PhysicsManager::Get())
        m->ForgetCollider(*this);
    Orvex::Component::CleanupBeforeDestroy();
}

Rigidbody* Collider::GetAttachedRigidbody() const
{
    // With a shape, the answer is the body it really sits on, null for a static actor. Without
    // one, the hierarchy is searched for the body it would join.
    if (m_Shape)
        return m_Body;
    GameObject* go = GetGameObjectPtr();
    return go ? static_cast<Rigidbody*>(FindComponentInSelfOrParents(*go, &Rigidbody::s_TypeRecord)) : nullptr;
}

// Unlike ReleaseShape, this only drops pointers and calls no release on the shape.
void Collider::ClearShape()
{
    // The body's actor is being released with the shape on it.
    if (m_Body)
        m_Body->DetachCollider(this);
    m_Shape = nullptr;
    m_Body = nullptr;
}

void Collider::ReleaseShape(bool)
{
    if (!m_Shape)
        return;
    // Kept in a local because m_Body is cleared before the last step: the mass is worked out again
    // only once the collider is off the body.
    Rigidbody* body = m_Body;
    m_Shape->release();
    m_Shape = nullptr;
    if (m_StaticActor)
        m_StaticActor->release();
    m_StaticActor = nullptr;
    if (body)
    {
        body->DetachCollider(this);
        m_Body = nullptr;
        body->UpdateMassDistribution();
    }
}

void Collider::RecreateIfActive(Rigidbody* body)
{
    GameObject* go = GetGameObjectPtr();
    // When this test fails nothing is touched, not even an existing shape; removing it is left to
    // SetEnabled, Deactivate and cleanup.
    if (go && go->IsActive() && GetEnabled())
        RecreateShape(body);
}

void Collider::PoseChanged(bool)
{
    if (!m_Shape)
        return;
    // A static actor sits at the transform's pose, so moving the actor is enough. On a body, the
    // shape's local pose was computed against the body's transform, so it has to be built again.
    if (m_StaticActor)
    {
        Transform* t = GetGameObject().GetTransformPtr();
        Vector3f p;
        Quaternionf q;
        t->GetPositionAndRotation(p, q);
        m_StaticActor->setGlobalPose(physkit::Pose(physkit::Quat(q.x, q.y, q.z, q.w), physkit::Vec3(p.x, p.y, p.z)));
    }
    else
        RecreateIfActive(nullptr);
}

void Collider::RecreateShape(Rigidbody* body)
{
    // Releasing first means a collider never holds two shapes, and that each early return below
    // leaves it with none.
    ReleaseShape(false);
    PhysicsGlobals& g = GetPhysicsGlobals();
    GameObject* go = GetGameObjectPtr();
    if (!g.physics || !g.scene || !go)
        return;
    physkit::Geometry geometry;
    Vector3f centre;
    if (!BuildGeometry(geometry, centre))
        return;
    const uint32_t flags = m_IsTrigger ? (physkit::kTriggerShape | physkit::kSceneQueryShape)
                                       : (physkit::kSimulationShape | physkit::kSceneQueryShape);
    m_Shape = g.physics->createShape(geometry, *g.defaultMaterial, flags);
    if (!m_Shape)
        return;
    m_Shape->userData = this;
    // Done before the shape is attached, so it joins its actor with layer and identity already in
    // place.
    UpdateFilterData();
    Transform* t = go->GetTransformPtr();
    Vector3f p;
    Quaternionf q;
    t->GetPositionAndRotation(p, q);
    if (!body)
        body = static_cast<Rigidbody*>(FindComponentInSelfOrParents(*go, &Rigidbody::s_TypeRecord));
    // A body that has no actor yet counts as no body, and the collider goes on a static actor.
    if (body && body->GetActor())
    {
        // The shape's pose in the body's frame.
        Transform* bt = body->GetGameObject().GetTransformPtr();
        Vector3f bp;
        Quaternionf bq;
        bt->GetPositionAndRotation(bp, bq);
        // Undoing the body's rotation turns world offsets into body offsets. With an unrotated
        // body at (10, 0, 0), a collider at (12, 0, 0) and centre (0, 1, 0), the world centre is
        // (12, 1, 0) and the local one (2, 1, 0).
        Quaternionf inv = Conjugate(bq);
        Vector3f world = p + RotateVectorByQuat(q, centre);
        Vector3f local = RotateVectorByQuat(inv, world - bp);
        Quaternionf lq = inv * q;
        m_Shape->setLocalPose(
            physkit::Pose(physkit::Quat(lq.x, lq.y, lq.z, lq.w), physkit::Vec3(local.x, local.y, local.z)));
        body->GetActor()->attachShape(*m_Shape);
        m_Body = body;
        body->AttachCollider(this);
        // These settings belong to the body but are stored in the shape's filter word, so a new
        // shape needs them written again.
        SetContinuousDetectionBits(body->GetCollisionDetectionMode());
        SetCollisionsDisabled(!body->GetDetectCollisions());
        body->SupportedMessagesDidChange(body->GetGameObject().GetSupportedMessages());
        body->UpdateMassDistribution();
    }
    else
    {
        // The static actor takes the transform's pose itself, leaving only the centre as the
        // shape's offset.
        m_Shape->setLocalPose(physkit::Pose(physkit::Vec3(centre.x, centre.y, centre.z)));
        m_StaticActor = g.physics->createRigidStatic(
            physkit::Pose(physkit::Quat(q.x, q.y, q.z, q.w), physkit::Vec3(p.x, p.y, p.z)));
        if (!m_StaticActor)
        {
            // Without an actor the shape has no home; dropping it keeps a non-null m_Shape meaning
            // an attached one.
            m_Shape->release();
            m_Shape = nullptr;
            return;
        }
        m_StaticActor->attachShape(*m_Shape);
        g.scene->addActor(*m_StaticActor);
    }
}

void Collider::UpdateFilterData()
{
    if (!m_Shape)
        return;
    physkit::FilterData sim = m_Shape->getSimulationFilterData();
    physkit::FilterData query = m_Shape->getQueryFilterData();
    const uint32_t layer = GetGameObjectPtr() ? static_cast<uint32_t>(GetGameObject().GetLayer()) & 0xFF : 0;
    const uint64_t identity = Identity();
    for (physkit::FilterData* f : {&sim, &query})
    {
        // Only the low byte of word0 is replaced: 0x1203 with layer 9 becomes 0x1209. The identity
        // is split over word1 and word3, leaving word2 to the detection and collision bits.
        f->word0 = (f->word0 & ~0xFFu) | layer;
        f->word1 = static_cast<uint32_t>(identity);
        f->word3 = static_cast<uint32_t>(identity >> 32);
    }
    m_Shape->setSimulationFilterData(sim);
    m_Shape->setQueryFilterData(query);
}

void Collider::SetCollisionsDisabled(bool disabled)
{
    if (!m_Shape)
        return;
    physkit::FilterData f = m_Shape->getSimulationFilterData();
    // Touches bit 0x10 alone, so the continuous detection bits beside it survive.
    f.word2 = disabled ? (f.word2 | 0x10u) : (f.word2 & ~0x10u);
    m_Shape->setSimulationFilterData(f);
}

void Collider::SetContinuousDetectionBits(int mode)
{
    if (!m_Shape)
        return;
    physkit::FilterData f = m_Shape->getSimulationFilterData();
    // Both bits are cleared first so an earlier mode leaves nothing behind: 0x18 with mode 1
    // becomes 0x14. Mode 2 sets both bits, and modes other than 1 and 2 set neither.
    f.word2 &= ~0xCu;
    if (mode == 2)
        f.word2 |= 0xCu;
    else if (mode == 1)
        f.word2 |= 0x4u;
    m_Shape->setSimulationFilterData(f);
}

void Collider::UpdateBodyMass()
{
    // Goes by the shape's actor, whose userData must be its Rigidbody when set; an actor without
    // it is passed over.
    if (m_Shape && m_Shape->getActor() && m_Shape->getActor()->userData)
        static_cast<Rigidbody*>(m_Shape->getActor()->userData)->UpdateMassDistribution();
}

void Collider::IgnoreCollision(const Collider& other, bool ignore)
{
    const uint64_t id = other.Identity();
    // Finds both whether the identity is present and where it belongs. Inserting there keeps the
    // list sorted and free of duplicates, which the binary search in Ignores relies on.
    auto it = std::lower_bound(m_Ignored.begin(), m_Ignored.end(), id);
    const bool present = it != m_Ignored.end() && *it == id;
    if (ignore && !present)
        m_Ignored.insert(it, id);
    else if (!ignore && present)
        m_Ignored.erase(it);
    // Pairs the scene has already filtered would keep their old result, so the shape is filtered
    // again.
    if (m_Shape && GetPhysicsGlobals().scene)
        GetPhysicsGlobals().scene->resetFiltering(*m_Shape);
}

bool Collider::Ignores(uint64_t identity) const
{
    return std::binary_search(m_Ignored.begin(), m_Ignored.end(), identity);
}

namespace
{
void OnLayersChanged(void* receiver, int32_t, MessageData&)
{
    // The layer lives only in the filter data, so rewriting that is enough and the shape stays.
    static_cast<Collider*>(receiver)->UpdateFilterData();
}

void OnForceRecreate(void* receiver, int32_t, MessageData&)
{
    static_cast<Collider*>(receiver)->RecreateIfActive(nullptr);
}

void InitializeColliderClass()
{
    MessageDispatcher::RegisterMessageCallback(&Collider::s_TypeRecord, kLayersChanged, &OnLayersChanged);
    MessageDispatcher::RegisterMessageCallback(&Collider::s_TypeRecord, kForceRecreateCollider, &OnForceRecreate);
}

void PostInitializeColliderClass() {}
} // namespace

void Collider::RegisterClass()
{
    TypeRegistrationDesc desc{&s_TypeRecord};
    desc.initialize = &InitializeColliderClass;
    desc.postInitialize = &PostInitializeColliderClass;
    TypeRegistry::RegisterType(desc);
}
