// Index: shape matrix; Collider2D (fields, life cycle, fixtures, queries);
// BoxCollider2D.
#include "engine/physics2d/colliders/Collider2D.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <type_traits>

#include "engine/core/geometry/Polygon2D.h"
#include "engine/core/math/AABB.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics2d/PhysicsManager2D.h"
#include "engine/physics2d/PhysicsMaterial2D.h"
#include "engine/physics2d/Rigidbody2D.h"
#include "engine/physics2d/colliders/PolygonValidity2D.h"
#include "engine/physics2d/solver/contacts/b2Contact.h"
#include "engine/physics2d/solver/dynamics/b2World.h"
#include "engine/transfer/AllTransfers.h"

// Turns collider components into fixtures on solver bodies and takes them down again as a set. A
// build finds the governing body and a collider-to-body matrix, asks the concrete collider for
// body-space shapes, gives the body a fixture for each, then frees the shapes. Setters store the
// new value and go through Recreate, which wakes neighbours, destroys the old fixtures and builds
// new ones. The fixture list is the shared state: its entries sit on one body, so the first entry
// is used to reach that body. The box supplies quads, either from its own corners or from a
// sprite's tiled outline, and can refit itself to a polygon sent as a message.
ORVEX_DEFINE_OBJECT_CLASS(Collider2D, "Collider2D", "", Collider2D::kClassID, true, false)
ORVEX_DEFINE_OBJECT_CLASS(BoxCollider2D, "BoxCollider2D", "", BoxCollider2D::kClassID, false, true)

bool ShapeMatrix2D::NearlyEqual(const ShapeMatrix2D& o, float tolerance) const
{
    // One tolerance serves both the linear terms and the translation. A NaN in any term fails its
    // comparison, so such a matrix is not even nearly equal to itself.
    return std::fabs(a - o.a) <= tolerance && std::fabs(b - o.b) <= tolerance && std::fabs(c - o.c) <= tolerance &&
           std::fabs(d - o.d) <= tolerance && std::fabs(tx - o.tx) <= tolerance && std::fabs(ty - o.ty) <= tolerance;
}

namespace
{
// The collider's local-to-world map followed by the inverse 2D pose (p, angle).
ShapeMatrix2D MatrixThroughPose(const Transform& collider, const Vector3f& p, float angle, bool withPose)
{
    auto map = [&](float x, float y)
    {
        Vector3f w = collider.TransformPoint(Vector3f(x, y, 0.0f));
        if (!withPose)
            return Vector2f(w.x, w.y);
        // Undoes the pose by subtracting p and turning by the negative angle. Scale is not divided
        // out, because solver bodies have none; it has to end up in the shape's points.
        float s = std::sin(-angle), c = std::cos(-angle);
        float dx = w.x - p.x, dy = w.y - p.y;
        return Vector2f(c * dx - s * dy, s * dx + c * dy);
    };
    // An affine map is fixed by the images of the origin and the two unit points, so three samples
    // give the whole matrix. With the body at (5, 0) turned 90 degrees and an unrotated, unscaled
    // collider at (5, 2), the origin maps to (2, 0), (1, 0) to (2, -1) and (0, 1) to (3, 0),
    // giving a=0, c=-1, b=1, d=0, tx=2, ty=0.
    Vector2f o = map(0.0f, 0.0f);
    Vector2f ex = map(1.0f, 0.0f);
    Vector2f ey = map(0.0f, 1.0f);
    ShapeMatrix2D m;
    m.a = ex.x - o.x;
    m.c = ex.y - o.y;
    m.b = ey.x - o.x;
    m.d = ey.y - o.y;
    m.tx = o.x;
    m.ty = o.y;
    return m;
}

// A rigid body can take fixtures when it is not the one being left, its game object is active and
// its solver body already exists.
bool Acceptable(const Rigidbody2D* body, const Rigidbody2D* excluded)
{
    return body && body != excluded && body->GetGameObject().IsActive() && body->GetBody();
}

void FreeShape(b2BlockAllocator* allocator, b2Shape* shape)
{
    // The shape was placed in block allocator memory, so the destructor is run by hand and the
    // block is returned with the same size it was requested with.
    if (shape->GetType() == b2Shape::e_polygon)
    {
        static_cast<b2PolygonShape*>(shape)->~b2PolygonShape();
        allocator->Free(shape, sizeof(b2PolygonShape));
    }
}
} // namespace

// ---- Collider2D

Collider2D::Collider2D(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Offset(0.0f, 0.0f), m_Fixtures(kMemPhysics2D), m_BodyScale(0.0f, 0.0f, 0.0f)
{
}

// Fixtures are not destroyed here; Deactivate removes them while the manager can still settle
// their contacts.
Collider2D::~Collider2D() = default;

template <class TransferFunction> void Collider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_IsTrigger, "m_IsTrigger");
    transfer.Transfer(m_UsedByEffector, "m_UsedByEffector");
    transfer.Transfer(m_UsedByComposite, "m_UsedByComposite", 0x800000);
    transfer.Align();
    transfer.Transfer(m_Offset, "m_Offset", 0x200000);
}
ORVEX_IMPLEMENT_TRANSFERS(Collider2D)

void Collider2D::Reset()
{
    Super::Reset();
    // Resets the settings only. Live fixtures and the attached effector are not touched by these
    // assignments.
    m_Density = 1.0f;
    m_Material = PhysicsMaterial2DReference();
    m_Offset = Vector2f(0.0f, 0.0f);
    m_IsTrigger = false;
    m_UsedByEffector = false;
    m_UsedByComposite = false;
}

void Collider2D::CheckConsistency()
{
    Super::CheckConsistency();
    // The negated test also catches NaN, which compares false with everything: NaN and -5 both
    // become 0, while 2000000 becomes 1000000.
    if (!(m_Density >= 0.0f))
        m_Density = 0.0f;
    else if (m_Density > 1000000.0f)
        m_Density = 1000000.0f;
    // One bad component discards both, so the offset is never a mix of stored and default values.
    if (!std::isfinite(m_Offset.x) || !std::isfinite(m_Offset.y))
        m_Offset = Vector2f(0.0f, 0.0f);
    if (!CanBeUsedByComposite())
        m_UsedByComposite = false;
}

void Collider2D::AddToManager()
{
    if (PhysicsManager2D* manager = PhysicsManager2D::Get())
        manager->RegisterCollider(this);
}

void Collider2D::RemoveFromManager()
{
    if (PhysicsManager2D* manager = PhysicsManager2D::Get())
        manager->UnregisterCollider(this);
}

void Collider2D::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    if (!GetGameObjectPtr() || !IsActive())
        return;
    // When any of the low four mode bits is set, the fixtures are built afresh. This branch does
    // not test the enabled state because CreateFixtures does.
    if (mode & 0xF)
    {
        // CreateFixtures empties the list without destroying what it holds, so existing fixtures
        // must leave the body first.
        if (!m_Fixtures.empty())
            DestroyFixtures(kRebuild, true);
        CreateFixtures(nullptr);
    }
    else if ((mode == 0 || (mode & kAwakeAnimatedFields)) && GetEnabled())
    {
        Recreate(nullptr);
    }
}

void Collider2D::Deactivate(DeactivateKind kind)
{
    // Fixtures go before the ignored pairs and before the base class deactivates. The send
    // argument is false when the deactivation is for a load.
    DestroyFixtures(kDeactivate, kind != kDeactivateForLoad);
    if (PhysicsManager2D* manager = PhysicsManager2D::Get())
        manager->DropIgnoredPairsOf(this);
    Super::Deactivate(kind);
}

void Collider2D::SetEnabled(bool enabled)
{
    if (enabled == GetEnabled())
        return;
    // The flag has to change first: CreateFixtures refuses a collider whose GetEnabled is still
    // false.
    Super::SetEnabled(enabled);
    if (!enabled)
        DestroyFixtures(kDisable, true);
    else if (GetGameObjectPtr() && IsActive())
        CreateFixtures(nullptr);
}

Rigidbody2D* Collider2D::GetAttachedRigidbody(bool search) const
{
    if (!m_Fixtures.empty())
    {
        // The body that really holds the fixtures takes precedence over the hierarchy, which may
        // have changed since they were built. A body without an owner falls through to the search.
        b2BodyOwner* owner = m_Fixtures[0]->GetBody()->GetOwner();
        if (owner)
            return static_cast<Rigidbody2D*>(owner);
    }
    if (!search || !GetGameObjectPtr())
        return nullptr;
    // Begins at the collider's own object. Unlike the search for a body to build on, this one
    // accepts inactive rigid bodies and those without a solver body.
    for (Transform* t = GetGameObject().GetTransformPtr(); t; t = t->GetParent())
    {
        if (Rigidbody2D* body = t->GetGameObject().QueryComponent<Rigidbody2D>())
            return body;
    }
    return nullptr;
}

b2Body* Collider2D::FindBodyAndShapeMatrix(const Rigidbody2D* excluded, ShapeMatrix2D* matrix,
                                           Vector3f* bodyScale) const
{
    Transform* transform = GetGameObject().GetTransformPtr();
    Rigidbody2D* own = GetGameObject().QueryComponent<Rigidbody2D>();
    if (Acceptable(own, excluded))
    {
        Vector3f p;
        Quaternionf q;
        // Body and collider share this transform, so position and z rotation cancel out and scale
        // remains: an unrotated object scaled (2, 3) gives a=2, d=3 and no translation.
        transform->GetPositionAndRotation(p, q);
        *matrix = MatrixThroughPose(*transform, p, ZAngleOf(q), true);
        *bodyScale = transform->GetLocalScale();
        return own->GetBody();
    }
    for (Transform* t = transform->GetParent(); t; t = t->GetParent())
    {
        Rigidbody2D* body = t->GetGameObject().QueryComponent<Rigidbody2D>();
        // An unsuitable rigid body does not end the climb; a higher ancestor can still take the
        // fixtures.
        if (!Acceptable(body, excluded))
            continue;
        Vector3f p;
        Quaternionf q;
        t->GetPositionAndRotation(p, q);
        *matrix = MatrixThroughPose(*transform, p, ZAngleOf(q), true);
        *bodyScale = t->GetLocalScale();
        return body->GetBody();
    }
    *matrix = MatrixThroughPose(*transform, Vector3f(0, 0, 0), 0.0f, false);
    *bodyScale = Vector3f(1.0f, 1.0f, 1.0f);
    // Without a rigid body the matrix leads straight to world space, so the ground body's frame is
    // treated as the world's. The result is null when there is no manager.
    PhysicsManager2D* manager = PhysicsManager2D::Get();
    return manager ? manager->GetGroundBody() : nullptr;
}

void Collider2D::GetFrictionAndBounciness(float* friction, float* bounciness) const
{
    // Tries the collider's material, then the rigid body's, then the default from the settings,
    // and finally the built-in constants. Both values come from the same source; they are not
    // mixed between levels.
    const PhysicsMaterial2D* material = ResolvePhysicsMaterial2D(m_Material.instanceID);
    if (!material)
        if (const Rigidbody2D* rigidbody = GetAttachedRigidbody(true))
            material = ResolvePhysicsMaterial2D(rigidbody->m_Material.instanceID);
    if (!material)
        if (const Physics2DSettings* settings = GetPhysics2DSettings())
            material = ResolvePhysicsMaterial2D(settings->m_DefaultMaterial.instanceID);
    *friction = material ? material->GetFriction() : PhysicsMaterial2D::kDefaultFriction;
    *bounciness = material ? material->GetBounciness() : PhysicsMaterial2D::kDefaultBounciness;
}

bool Collider2D::CreateFixtures(const Rigidbody2D* excluded)
{
    // Cleared ahead of the early exits, so a true value afterwards means that CreateShapes ran in
    // this build and found nothing usable.
    m_ShapesMissing = false;
    if (!GetGameObjectPtr() || !IsActive() || !GetEnabled())
        return false;
    PhysicsManager2D* manager = PhysicsManager2D::Get();
    if (!manager || !manager->GetWorld())
        return false;
    ShapeMatrix2D matrix;
    Vector3f bodyScale;
    b2Body* body = FindBodyAndShapeMatrix(excluded, &matrix, &bodyScale);
    if (!body)
        return false;
    dynamic_array<b2Shape*> shapes(kMemTempAlloc);
    if (!CreateShapes(shapes, matrix))
        return false;
    float friction, bounciness;
    GetFrictionAndBounciness(&friction, &bounciness);
    Rigidbody2D* rigidbody = static_cast<Rigidbody2D*>(body->GetOwner());
    // The collider's own density counts only on a dynamic body that derives its mass
    // automatically. Other bodies, including one without an owner, get 1.
    float density =
        (rigidbody && rigidbody->GetBodyType() == Rigidbody2D::kDynamic && rigidbody->m_UseAutoMass) ? m_Density : 1.0f;
    // Forgets the old pointers without destroying the fixtures, so callers must run
    // DestroyFixtures first if there are any.
    m_Fixtures.clear();
    for (b2Shape* shape : shapes)
    {
        b2FixtureDef def;
        def.shape = shape;
        // Leads from a solver fixture back to its collider.
        def.userData = this;
        def.friction = friction;
        def.restitution = bounciness;
        def.density = density;
        def.isSensor = m_IsTrigger;
        if (b2Fixture* fixture = body->CreateFixture(&def, false))
            m_Fixtures.push_back(fixture);
    }
    // Mass depends on the full set of fixtures, so it is recomputed once after the loop.
    body->ResetMassData();
    // The solver clones a shape when it creates a fixture, so the temporary ones can go back to
    // the world's allocator now.
    b2BlockAllocator* allocator = manager->GetWorld()->GetBlockAllocator();
    for (b2Shape* shape : shapes)
        FreeShape(allocator, shape);
    // Records the placement these fixtures were built with, for later comparison through the
    // getters.
    m_ShapeMatrix = matrix;
    m_BodyScale = bodyScale;
    return !m_Fixtures.empty();
}

void Collider2D::DestroyFixtures(int mode, bool send)
{
    PhysicsManager2D* manager = PhysicsManager2D::Get();
    if (!m_Fixtures.empty())
    {
        // Contacts are marked while the fixtures still exist, since a rebuild expects the collider
        // to come back.
        if (mode == kRebuild && manager)
            manager->MarkContactsOfCollider(this);
        b2Body* body = m_Fixtures[0]->GetBody();
        for (b2Fixture* fixture : m_Fixtures)
            body->DestroyFixture(fixture, false);
        body->ResetMassData();
        m_Fixtures.clear();
    }
    // Runs even if there were no fixtures, so contacts still recorded for the collider are dealt
    // with. Missing settings count as callbacks being on.
    if (mode != kRebuild && manager)
    {
        Physics2DSettings* settings = GetPhysics2DSettings();
        if (!settings || settings->m_CallbacksOnDisable)
            manager->ReportContacts(this, send);
        else if (mode == kDeactivate || mode == kReattach)
            manager->EraseContactsOfCollider(this);
    }
    m_ShapesMissing = false;
    m_ShapeMatrix = ShapeMatrix2D();
}

void Collider2D::Recreate(const Rigidbody2D* excluded)
{
    // Must come before the teardown: the neighbours are found through the first fixture's body,
    // and an empty list wakes nobody.
    WakeTouchingBodies();
    // An excluded body means the collider is moving to another one, so its contacts are settled as
    // ended instead of being marked for a rebuild.
    DestroyFixtures(excluded ? kReattach : kRebuild, true);
    // With no new fixtures, nothing will renew the contacts kept for the rebuild, so they are
    // erased. This also happens for a disabled or inactive collider.
    if (!CreateFixtures(excluded))
    {
        if (PhysicsManager2D* manager = PhysicsManager2D::Get())
            manager->EraseContactsOfCollider(this);
    }
    if (!m_Fixtures.empty())
    {
        if (m_Fixtures[0]->GetBody()->GetOwner())
            m_Fixtures[0]->GetBody()->SetAwake(true);
    }
}

void Collider2D::RecreateIfEnabled()
{
    // CreateFixtures would refuse a disabled collider anyway; stopping here also avoids the
    // teardown and the erasing of contacts.
    if (GetEnabled())
        Recreate(nullptr);
}

void Collider2D::SetOffset(const Vector2f& offset)
{
    float dx = offset.x - m_Offset.x, dy = offset.y - m_Offset.y;
    // The limit applies to the squared distance, so moves of up to about 0.00001 units are
    // ignored: a shift of 0.000005 gives 2.5e-11 and causes no rebuild.
    if (dx * dx + dy * dy <= 1e-10f)
        return;
    m_Offset = offset;
    Recreate(nullptr);
}

void Collider2D::SetIsTrigger(bool trigger)
{
    if (trigger == m_IsTrigger)
        return;
    m_IsTrigger = trigger;
    Recreate(nullptr);
}

void Collider2D::SetDensity(float density)
{
    m_Density = density;
    // Clamps the value just stored. The call is virtual, so a box also has its size and edge
    // radius checked here.
    CheckConsistency();
    Recreate(nullptr);
}

void Collider2D::ApplyMaterial()
{
    float friction, bounciness;
    GetFrictionAndBounciness(&friction, &bounciness);
    // Changes the live fixtures in place, which spares a rebuild and leaves the contacts alone.
    for (b2Fixture* fixture : m_Fixtures)
    {
        fixture->SetFriction(friction);
        fixture->SetRestitution(bounciness);
    }
}

void Collider2D::WakeTouchingBodies()
{
    if (m_Fixtures.empty())
        return;
    // The contact list belongs to the whole body, so bodies in contact with sibling colliders are
    // woken as well.
    for (b2ContactEdge* edge = m_Fixtures[0]->GetBody()->GetContactList(); edge; edge = edge->next)
    {
        b2Contact* contact = edge->contact;
        if (contact->IsEngineDisabled())
            continue;
        contact->GetFixtureA()->GetBody()->SetAwake(true);
        contact->GetFixtureB()->GetBody()->SetAwake(true);
    }
}

void Collider2D::RefilterFixtures()
{
    for (b2Fixture* fixture : m_Fixtures)
        fixture->Refilter();
    if (!m_Fixtures.empty())
        m_Fixtures[0]->GetBody()->SetAwake(true);
}

void Collider2D::ReattachToRigidbody()
{
    if (!GetGameObjectPtr())
        return;
    Rigidbody2D* governing = Rigidbody2D::FindRigidbodyForCollider(GetGameObject(), nullptr);
    Rigidbody2D* current = m_Fixtures.empty() ? nullptr : GetAttachedRigidbody(false);
    // An empty list also yields a null current body, just like fixtures on the ground body, so
    // equality alone does not prove that the collider is attached.
    if (governing == current && !m_Fixtures.empty())
        return;
    // Passing the current body as excluded keeps the search from choosing it again while it still
    // looks acceptable. With no current body this is a plain rebuild.
    Recreate(current);
}

bool Collider2D::OverlapPoint(const Vector2f& point)
{
    // Pending transform changes are applied first, so the point is tested against up-to-date
    // fixtures. A collider without fixtures contains no point.
    if (PhysicsManager2D* manager = PhysicsManager2D::Get())
        manager->SyncTransformsIfAuto();
    for (b2Fixture* fixture : m_Fixtures)
    {
        if (fixture->TestPoint(b2Vec2(point.x, point.y)))
            return true;
    }
    return false;
}

// ---- BoxCollider2D

BoxCollider2D::BoxCollider2D(MemoryLabel label, ObjectCreationMode mode) : Collider2D(label, mode), m_Size(1.0f, 1.0f)
{
}

template <class TransferFunction> void BoxCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kStoredVersion);
    transfer.Transfer(m_SpriteTilingProperty, "m_SpriteTilingProperty", 0x800011);
    transfer.Transfer(m_AutoTiling, "m_AutoTiling", 0x800000);
    transfer.Align();
    transfer.Transfer(m_Size, "m_Size", 0x200000);
    transfer.Transfer(m_EdgeRadius, "m_EdgeRadius");
    // Decided at compile time, so other transfer types need not offer the version query. Data of
    // version 1 overwrites the offset from its old name; version 2 data keeps what the base class
    // read.
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
    {
        // Older data named the offset "m_Center".
        if (transfer.IsStoredVersionAtMost(1))
        {
            transfer.Transfer(m_Offset, "m_Center");
            if (!std::isfinite(m_Offset.x) || !std::isfinite(m_Offset.y))
                m_Offset = Vector2f(0.0f, 0.0f);
        }
    }
}
ORVEX_IMPLEMENT_TRANSFERS(BoxCollider2D)

void BoxCollider2D::Reset()
{
    Super::Reset();
    ResetTiling();
    m_Size = Vector2f(1.0f, 1.0f);
    m_EdgeRadius = 0.0f;
}

void BoxCollider2D::ResetForNewComponent()
{
    Super::ResetForNewComponent();
    if (!GetGameObjectPtr())
        return;
    RefreshTilingFromRenderer(GetGameObject());
    AABB bounds;
    if (GetSpriteBounds(GetGameObject(), bounds))
    {
        // The extent is half the size, so extents of (0.5, 1) give a box of (1, 2). The fields are
        // set directly, without a rebuild.
        m_Size = Vector2f(2.0f * bounds.m_Extent.x, 2.0f * bounds.m_Extent.y);
        m_Offset = Vector2f(bounds.m_Center.x, bounds.m_Center.y);
    }
}

void BoxCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    if (!std::isfinite(m_Size.x) || !std::isfinite(m_Size.y))
    {
        m_Size = Vector2f(1.0f, 1.0f);
    }
    else
    {
        // Keeps the rectangle from having zero area. Negative sizes are not mirrored: -3 becomes
        // 0.0001.
        if (m_Size.x <= 0.0001f)
            m_Size.x = 0.0001f;
        if (m_Size.y <= 0.0001f)
            m_Size.y = 0.0001f;
    }
    if (!(m_EdgeRadius >= 0.0f))
        m_EdgeRadius = 0.0f;
    else if (m_EdgeRadius > 1000000.0f)
        m_EdgeRadius = 1000000.0f;
}

void BoxCollider2D::SetSize(const Vector2f& size)
{
    float dx = size.x - m_Size.x, dy = size.y - m_Size.y;
    // Written as a negated greater-than so that a NaN size counts as no change and is dropped.
    if (!(dx * dx + dy * dy > 1e-10f))
        return;
    m_Size.x = size.x > 0.0001f ? size.x : 0.0001f;
    m_Size.y = size.y > 0.0001f ? size.y : 0.0001f;
    Recreate(nullptr);
}

void BoxCollider2D::SetEdgeRadius(float radius)
{
    m_EdgeRadius = radius;
    CheckConsistency();
    Recreate(nullptr);
}

bool BoxCollider2D::CreateShapes(dynamic_array<b2Shape*>& shapes, const ShapeMatrix2D& matrix)
{
    PhysicsManager2D* manager = PhysicsManager2D::Get();
    if (!GetGameObjectPtr() || !IsActive() || !manager || !manager->GetWorld())
        return false;
    // The box in collider space: offset (1, 0) and size (2, 4) give corners (0, -2) and (2, 2).
    const float hw = 0.5f * m_Size.x, hh = 0.5f * m_Size.y;
    const Vector2f boxMin(m_Offset.x - hw, m_Offset.y - hh), boxMax(m_Offset.x + hw, m_Offset.y + hh);
    // The outline: the pieces of the sliced or tiled sprite, else the box's corners.
    // Heap memory, not the thread's scratch: the outline's paths are freed
    // here whoever wrote them.
    Polygon2D outline(kMemPhysics2D);
    outline.Clear();
    const SpriteTilingServices& tiling = GetSpriteTilingServices();
    if (IsTilingActive() && tiling.generateOutline)
    {
        tiling.generateOutline(m_SpriteTilingProperty, boxMin, boxMax, outline, 0.0025f);
    }
    else
    {
        const Vector2f corners[4] = {boxMin, {boxMax.x, boxMin.y}, boxMax, {boxMin.x, boxMax.y}};
        outline.SetPath(0, corners, 4);
    }
    for (size_t p = 0; p < outline.GetPathCount(); ++p)
    {
        // Pieces are quads; anything else from a generator is passed over.
        const Polygon2D::TPath& path = outline.GetPath(p);
        if (path.size() != 4)
            continue;
        Vector2f body[4];
        for (int i = 0; i < 4; ++i)
            body[i] = matrix.Apply(path[static_cast<size_t>(i)]);
        // Checked after the matrix is applied, because scale or tilt can flatten a quad that was
        // sound in collider space. A rejected piece does not stop the others.
        if (!IsValidPolygon2D(body, 4, 6.25e-6f))
            continue;
        b2Vec2 points[4];
        for (int i = 0; i < 4; ++i)
            points[i].Set(body[i].x, body[i].y);
        // FreeShape later returns this block, so the allocator and the size must match there.
        void* memory = manager->GetWorld()->GetBlockAllocator()->Allocate(sizeof(b2PolygonShape));
        b2PolygonShape* polygon = new (memory) b2PolygonShape;
        polygon->Set(points, 4);
        // The solver's own polygon skin is kept even when the edge radius is 0. The radius is not
        // passed through the matrix, so scaling the object does not change it.
        polygon->m_radius = m_EdgeRadius + b2_polygonRadius;
        shapes.push_back(polygon);
    }
    if (shapes.empty())
    {
        // Tells a box without a valid piece apart from the earlier exit, which returns false
        // without setting the flag.
        MarkShapesMissing();
        return false;
    }
    return true;
}

void BoxCollider2D::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    // The renderer's current tiling is taken before the fixtures are made.
    if (GetGameObjectPtr())
        RefreshTilingFromRenderer(GetGameObject());
    Super::AwakeAfterLoad(mode);
}

void BoxCollider2D::SetAutoTiling(bool autoTiling)
{
    if (autoTiling == m_AutoTiling)
        return;
    m_AutoTiling = autoTiling;
    Recreate(nullptr);
}

namespace
{
void OnSpriteTilingPropertyChange(void* receiver, int32_t, MessageData& data)
{
    // The cast relies on the callback being registered under the box's type record.
    static_cast<BoxCollider2D*>(receiver)->SetTilingProperty(data.GetData<const SpriteTilingProperty*>());
}
} // namespace

void BoxCollider2D::RegisterTilingMessage()
{
    MessageDispatcher::RegisterMessageCallback(&s_TypeRecord, kSpriteTilingPropertyChange,
                                               &OnSpriteTilingPropertyChange, nullptr,
                                               &kTypeRecordSpriteTilingProperty);
}

void BoxCollider2D::FitToPolygon(const Polygon2D& polygon)
{
    if (polygon.IsEmpty())
        return;
    // Inverted infinite bounds let the first point set both corners. Points (0, 0), (4, 0) and (4,
    // 2) give offset (2, 1) and size (4, 2).
    Vector2f lo(INFINITY, INFINITY), hi(-INFINITY, -INFINITY);
    for (size_t i = 0; i < polygon.GetPathCount(); ++i)
    {
        for (const Vector2f& p : polygon.GetPath(i))
        {
            lo = Vector2f(std::min(lo.x, p.x), std::min(lo.y, p.y));
            hi = Vector2f(std::max(hi.x, p.x), std::max(hi.y, p.y));
        }
    }
    // Each setter rebuilds the fixtures by itself if its value really changed, so one message can
    // cause two rebuilds. SetSize gives a flat outline the minimum thickness.
    SetOffset(Vector2f((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f));
    SetSize(Vector2f(hi.x - lo.x, hi.y - lo.y));
}

const TypeRecord kTypeRecordPolygon2D = {nullptr, nullptr, "Polygon2D", "", -1, 8};
MessageDescriptor kSetPolygon2D("OnSetPolygon2D", 0, &kTypeRecordPolygon2D);

namespace
{
void OnSetPolygon2D(void* receiver, int32_t, MessageData& data)
{
    // A message without a polygon is ignored.
    if (const Polygon2D* polygon = data.GetData<const Polygon2D*>())
        static_cast<Collider2D*>(receiver)->FitToPolygon(*polygon);
}
} // namespace

void Collider2D::RegisterPolygonMessage()
{
    // Registered once on the base class; the virtual FitToPolygon then picks the concrete
    // behaviour, which does nothing unless overridden.
    MessageDispatcher::RegisterMessageCallback(&s_TypeRecord, kSetPolygon2D, &OnSetPolygon2D, nullptr,
                                               &kTypeRecordPolygon2D);
}
