// The managed 2D physics classes over the real module: ray queries and
// instance-id lookups through the registered internal calls against colliders
// in a scene, and the collision records that collision messages carry, with
// their contact points, normals and impulses.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics2d/Contacts2D.h"
#include "engine/physics2d/PhysicsManager2D.h"
#include "engine/physics2d/Rigidbody2D.h"
#include "engine/physics2d/colliders/Collider2D.h"
#include "physics2d/Physics2D.h"
#include "tests/physics2d/module/Physics2DTestSupport.h"

namespace physics2dscripting
{
// What a script would read from the collision record of one message.
struct SeenCollision
{
    std::string message;
    InstanceID collider = 0, otherCollider = 0, rigidbody = 0, otherRigidbody = 0;
    // Stays -1 when the record gives a null contacts array, while an empty array gives 0. The exit
    // check depends on telling the two apart.
    int contacts = -1;
    // Holds the normal of the last contact point read, whereas the impulse below is the sum over
    // the points.
    float normalY = 0.0f;
    float impulse = 0.0f;
};

// Turns each collision message's record into the managed Collision2D, as the
// scripting bridge does for a script's handler, and keeps what it reads.
class CollisionProbe : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(CollisionProbe, Behaviour)
public:
    CollisionProbe(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    // Registers the class and its handlers (before the handler tables are built).
    static void Register()
    {
        TypeRegistry::RegisterType({&s_TypeRecord});
        // One callback serves the three messages, so Seen has to look the name up from the message
        // ID to know which one arrived.
        for (const MessageDescriptor* m : {&kCollisionEnter2D, &kCollisionStay2D, &kCollisionExit2D})
            MessageDispatcher::RegisterMessageCallback(&s_TypeRecord, *m, &Seen, nullptr, m->parameterType);
    }
    std::vector<SeenCollision> seen;

private:
    // Static because it is registered as a plain callback. The receiver arrives as an untyped
    // pointer and is cast back at the end, which holds because the callback is registered for this
    // class's type record.
    static void Seen(void* receiver, int32_t messageID, MessageData& data)
    {
        const ContactRecord2D* record = data.GetData<const ContactRecord2D*>();
        auto* collision =
            reinterpret_cast<OrvexEngine::Collision2D*>(PhysicsManager2D::Get()->CreateCollision2D(*record));
        SeenCollision s;
        s.message = MessageDescriptor::GetMessage(messageID)->name;
        // The raw ID fields are copied rather than the wrappers, so a test can compare them with
        // GetInstanceID after the record is gone.
        s.collider = collision->m_Collider;
        s.otherCollider = collision->m_OtherCollider;
        s.rigidbody = collision->m_Rigidbody;
        s.otherRigidbody = collision->m_OtherRigidbody;
        Ref<zaltro::Array<OrvexEngine::ContactPoint2D>> contacts = collision->get_contacts();
        // With a null array the count becomes -1 and the loop below does not run, so the array is
        // never dereferenced.
        s.contacts = contacts ? contacts->get_Length() : -1;
        for (int i = 0; i < s.contacts; ++i)
        {
            // Overwritten on each pass, while the impulse adds up: two points of 0.1 would leave
            // normalY from the second and an impulse of 0.2.
            s.normalY = (*contacts)[i].get_normal().y;
            s.impulse += (*contacts)[i].get_normalImpulse();
        }
        static_cast<CollisionProbe*>(receiver)->seen.push_back(s);
    }
};

// Lets the suite's environment register the probe through a plain declaration, without seeing the
// class.
void RegisterProbes()
{
    CollisionProbe::Register();
}
} // namespace physics2dscripting

namespace
{
using OrvexEngine::ContactFilter2D;
using OrvexEngine::ContactPoint2D;
using OrvexEngine::Physics2D;
using OrvexEngine::RaycastHit2D;
using OrvexEngine::Vector2;
using OrvexEngine::Vector3;

constexpr float kInf = std::numeric_limits<float>::infinity();

// The tests compare the returned pointers for identity, so they count on an object keeping one
// wrapper between calls. The cast is unchecked: the caller must name a managed class that fits the
// native object.
template <class Managed> Managed* WrapperOf(Object* object)
{
    return reinterpret_cast<Managed*>(GetOrCreateScriptingWrapper(object));
}

using physics2dscripting::CollisionProbe;
using physics2dscripting::SeenCollision;

class Physics2DScripting : public physics2dtest::SceneFixture
{
protected:
    BoxCollider2D* StaticBox(const char* name, Vector3f at, int layer = 0)
    {
        // The two flags ask for no rigid body and for a box collider. The collider must be there,
        // since the query below hands it straight to the caller.
        GameObject* go = MakeObject(name, at, false, true);
        go->SetLayer(layer);
        return go->QueryComponent<BoxCollider2D>();
    }
};

TEST_F(Physics2DScripting, RaycastsReachTheModuleAndComeBackWithScriptColliders)
{
    BoxCollider2D* near = StaticBox("Near", {0, 0, 0});
    BoxCollider2D* far = StaticBox("Far", {3, 0, 0}, 3);

    RaycastHit2D hit = Physics2D::Raycast(Vector2{-5.0f, 0.0f}, Vector2{1.0f, 0.0f});
    EXPECT_EQ(hit.get_collider().get(), WrapperOf<OrvexEngine::Collider2D>(near));
    // The box is 1 wide and centred on x = 0, so its left face is at -0.5. A ray starting at -5
    // travels 4.5 to reach it, and the normal points back along the ray.
    EXPECT_NEAR(hit.get_point().x, -0.5f, 1e-5f);
    EXPECT_NEAR(hit.get_distance(), 4.5f, 1e-5f);
    EXPECT_NEAR(hit.get_normal().x, -1.0f, 1e-5f);

    // A mask without layer 0 passes the near box and finds the far one on layer 3.
    hit = Physics2D::Raycast(Vector2{-5.0f, 0.0f}, Vector2{1.0f, 0.0f}, kInf, 1 << 3);
    EXPECT_EQ(hit.get_collider().get(), WrapperOf<OrvexEngine::Collider2D>(far));
    // The far box is centred on 3, so its left face is at 2.5, which is 7.5 from the start at -5.
    EXPECT_NEAR(hit.get_distance(), 7.5f, 1e-5f);
    // A distance that ends before the box is a miss: all zero, no collider.
    hit = Physics2D::Raycast(Vector2{-5.0f, 0.0f}, Vector2{1.0f, 0.0f}, 4.0f);
    // The near face is 4.5 away, so a length of 4 stops half a unit short.
    EXPECT_EQ(hit.get_collider().get(), nullptr);
    EXPECT_EQ(hit.get_distance(), 0.0f);
    // A depth range that leaves out z = 0.
    hit = Physics2D::Raycast(Vector2{-5.0f, 0.0f}, Vector2{1.0f, 0.0f}, kInf, -1, 1.0f, 2.0f);
    EXPECT_EQ(hit.get_collider().get(), nullptr);

    // The result count is limited both by the array's length and by the two boxes on the ray:
    // length 1 gives 1, length 4 gives 2, and a null or empty array gives 0 rather than an error.
    struct Case
    {
        int length; // -1: null array
        int expected;
    } cases[] = {{-1, 0}, {0, 0}, {1, 1}, {4, 2}};
    // A mask of -1 has every layer bit set, so the far box on layer 3 counts too, and the infinite
    // depth range excludes nothing.
    ContactFilter2D filter = ContactFilter2D::CreateLegacyFilter(-1, -kInf, kInf);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.length);
        Ref<zaltro::Array<RaycastHit2D>> results;
        if (c.length >= 0)
            results = zaltro::Array<RaycastHit2D>::New(c.length);
        const int32_t n = Physics2D::Raycast(Vector2{-5.0f, 0.0f}, Vector2{1.0f, 0.0f}, filter, results);
        EXPECT_EQ(n, c.expected);
        // The array may be null or empty when n is 0, so its elements are read just when the count
        // says they were filled.
        if (n >= 1)
        {
            EXPECT_EQ((*results)[0].get_collider().get(), WrapperOf<OrvexEngine::Collider2D>(near));
        }
        if (n == 2)
        {
            // Hits come back in order along the ray, the near box first. The single-slot case
            // depends on this too, as it must keep the near box.
            EXPECT_EQ((*results)[1].get_collider().get(), WrapperOf<OrvexEngine::Collider2D>(far));
        }
    }
}

TEST_F(Physics2DScripting, CameraRaysFindTheColliderUnderATouch)
{
    // The box covers x from 1.5 to 2.5 and y from 0.5 to 1.5, so the ray at (2.25, 1.25) is inside
    // it but away from its centre. Mixing up the axes would make it miss.
    BoxCollider2D* box = StaticBox("Card", {2, 1, 0});
    // Straight into the screen through (2.25, 1.25).
    OrvexEngine::Ray ray;
    ray.m_Origin = Vector3{2.25f, 1.25f, -10.0f};
    ray.m_Direction = Vector3{0.0f, 0.0f, 1.0f};
    RaycastHit2D hit = Physics2D::GetRayIntersection(ray, kInf);
    EXPECT_EQ(hit.get_collider().get(), WrapperOf<OrvexEngine::Collider2D>(box));
    // The distance is measured along the ray in depth, from z = -10 to the box at z = 0.
    EXPECT_NEAR(hit.get_distance(), 10.0f, 1e-4f);
    Ref<zaltro::Array<RaycastHit2D>> all = Physics2D::GetRayIntersectionAll(ray);
    ASSERT_TRUE(all);
    ASSERT_EQ(all->get_Length(), 1);
    EXPECT_EQ((*all)[0].get_collider().get(), WrapperOf<OrvexEngine::Collider2D>(box));
    // Beside the box: a miss, and an empty array rather than none.
    ray.m_Origin = Vector3{4.0f, 1.0f, -10.0f};
    // The ray's x of 4 lies beyond the box's right edge at 2.5.
    EXPECT_EQ(Physics2D::GetRayIntersection(ray, kInf).get_collider().get(), nullptr);
    all = Physics2D::GetRayIntersectionAll(ray, 100.0f);
    // Checked before the length is read, since a null array here would otherwise be dereferenced.
    ASSERT_TRUE(all);
    EXPECT_EQ(all->get_Length(), 0);
}

TEST_F(Physics2DScripting, BodiesAndCollidersAreFoundByInstanceID)
{
    // Both flags are true here, so the object has a rigid body as well as a collider, and each can
    // be looked up by its own ID.
    GameObject* go = MakeObject("Crate", {0, 5, 0}, true, true);
    BoxCollider2D* box = go->QueryComponent<BoxCollider2D>();
    Rigidbody2D* body = go->QueryComponent<Rigidbody2D>();
    EXPECT_EQ(Physics2D::GetColliderFromInstanceID(box->GetInstanceID()).get(),
              WrapperOf<OrvexEngine::Collider2D>(box));
    EXPECT_EQ(Physics2D::GetRigidbodyFromInstanceID(body->GetInstanceID()).get(),
              WrapperOf<OrvexEngine::Rigidbody2D>(body));
    // Zero is the ID that stands for no object. The collision records below use it in the same way
    // for a collider without a body.
    EXPECT_EQ(Physics2D::GetColliderFromInstanceID(0).get(), nullptr);
    // The ID is saved first because the box may not be touched once it is destroyed. The lookup
    // with the stale ID must then give null.
    const InstanceID gone = box->GetInstanceID();
    DestroyObjectWithChecks(box);
    EXPECT_EQ(Physics2D::GetColliderFromInstanceID(gone).get(), nullptr);
}

// A 1 kg box at rest on the ground, seen from each side. Gravity is 10 and the
// step 0.02 s, so the two points share a normal impulse of 0.2 N s.
TEST_F(Physics2DScripting, CollisionRecordsCarryTheContactsSeenFromTheReceiver)
{
    GameObject* ground = MakeGround();
    // The crate's half height is 0.5, so its underside starts 0.1 above the ground's surface at y
    // = 0. The 100 steps make 2 seconds, far longer than that short drop, which leaves time to
    // settle.
    GameObject* crate = MakeObject("Crate", {0.0f, 0.6f, 0.0f}, true, true);
    for (int i = 0; i < 100; ++i)
        manager->Simulate(0.02f);
    BoxCollider2D* groundBox = ground->QueryComponent<BoxCollider2D>();
    BoxCollider2D* crateBox = crate->QueryComponent<BoxCollider2D>();
    Rigidbody2D* crateBody = crate->QueryComponent<Rigidbody2D>();
    const ContactRecord2D* found = manager->FindContactRecord(crateBox, groundBox);
    ASSERT_NE(found, nullptr);
    // The two cases are the same contact with the roles swapped. The managed collider and
    // rigidbody belong to the other object, and the ones with "other" in their name belong to the
    // receiver.
    struct Case
    {
        Collider2D* receiver;
        Collider2D* other;
        Rigidbody2D* otherBody;
        Rigidbody2D* ownBody;
        float normalY;
        // The expected transform is that of the other object, whether or not it has a rigid body:
        // the ground has none, the crate has one.
        Transform* transform; // what get_transform answers
    } cases[] = {
        {crateBox, groundBox, nullptr, crateBody, 1.0f, ground->GetTransformPtr()},
        {groundBox, crateBox, crateBody, nullptr, -1.0f, crate->GetTransformPtr()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.normalY);
        // Works on a copy, so the receiver can be changed without altering the record the manager
        // holds. Changing the receiver alone is enough to swap the colliders and bodies and flip
        // the normal.
        ContactRecord2D record = *found;
        record.receiver = c.receiver;
        Ref<OrvexEngine::Collision2D> collision(
            reinterpret_cast<OrvexEngine::Collision2D*>(manager->CreateCollision2D(record)));
        ASSERT_TRUE(collision);
        EXPECT_EQ(collision->get_collider().get(), WrapperOf<OrvexEngine::Collider2D>(c.other));
        EXPECT_EQ(collision->get_otherCollider().get(), WrapperOf<OrvexEngine::Collider2D>(c.receiver));
        // The ground has no rigid body, so its side of the record must carry 0.
        EXPECT_EQ(collision->m_Rigidbody, c.otherBody ? c.otherBody->GetInstanceID() : 0);
        EXPECT_EQ(collision->m_OtherRigidbody, c.ownBody ? c.ownBody->GetInstanceID() : 0);
        EXPECT_EQ(collision->get_transform().get(), WrapperOf<OrvexEngine::Transform>(c.transform));
        EXPECT_TRUE(collision->get_enabled());
        EXPECT_NEAR(collision->get_relativeVelocity().y, 0.0f, 0.05f);
        Ref<zaltro::Array<ContactPoint2D>> contacts = collision->get_contacts();
        ASSERT_TRUE(contacts);
        // An assertion rather than an expectation, because the loop below indexes two elements.
        ASSERT_EQ(contacts->get_Length(), 2);
        float impulse = 0.0f, xs = 0.0f;
        for (int i = 0; i < 2; ++i)
        {
            const ContactPoint2D& p = (*contacts)[i];
            EXPECT_NEAR(p.get_normal().x, 0.0f, 1e-4f);
            EXPECT_NEAR(p.get_normal().y, c.normalY, 1e-4f);
            // The crate is 1 wide around x = 0, so its corners are at -0.5 and 0.5. The absolute
            // value accepts the points in either order.
            EXPECT_NEAR(std::fabs(p.get_point().x), 0.5f, 0.02f);
            EXPECT_NEAR(p.get_point().y, 0.0f, 0.02f);
            // A negative separation is overlap. A resting box may sink in by up to 0.02 or hover
            // by up to 0.005.
            EXPECT_LE(p.get_separation(), 0.005f);
            EXPECT_GE(p.get_separation(), -0.02f);
            EXPECT_EQ(p.get_collider().get(), WrapperOf<OrvexEngine::Collider2D>(c.other));
            EXPECT_EQ(p.get_otherCollider().get(), WrapperOf<OrvexEngine::Collider2D>(c.receiver));
            impulse += p.get_normalImpulse();
            xs += p.get_point().x;
        }
        EXPECT_NEAR(impulse, 0.2f, 0.01f);
        // Two points on the same corner would pass the absolute check above but sum to about 1 or
        // -1 here.
        EXPECT_NEAR(xs, 0.0f, 0.04f); // one point at each corner
    }
}

TEST_F(Physics2DScripting, MessagesCarryContactsOnEnterAndStayAndNoneOnExit)
{
    GameObject* ground = MakeGround();
    GameObject* crate = MakeObject("Crate", {0.0f, 1.5f, 0.0f}, true, true);
    // The probe sits on the crate, so the crate is the receiver and the ground is the other
    // collider in the records it keeps.
    auto* probe = static_cast<CollisionProbe*>(AddComponent(*crate, &CollisionProbe::s_TypeRecord, nullptr, nullptr));
    // The crate falls 1 unit, which at gravity 10 takes about 0.45 s or 23 steps. The limit of 60
    // leaves room for the stay messages and ends the loop if none arrive.
    for (int i = 0; i < 60 && probe->seen.size() < 3; ++i)
        manager->Simulate(0.02f);
    // Moving the crate well clear of the ground ends the contact, and the next step is what sends
    // the exit message.
    crate->GetTransformPtr()->SetPosition(Vector3f(0.0f, 5.0f, 0.0f));
    manager->Simulate(0.02f);
    // Must stop the test when messages are missing, since front and back on an empty vector are
    // undefined.
    ASSERT_GE(probe->seen.size(), 3u);
    const InstanceID groundId = ground->QueryComponent<BoxCollider2D>()->GetInstanceID();
    const InstanceID crateId = crate->QueryComponent<BoxCollider2D>()->GetInstanceID();
    EXPECT_EQ(probe->seen.front().message, "OnCollisionEnter2D");
    EXPECT_EQ(probe->seen.back().message, "OnCollisionExit2D");
    for (size_t i = 0; i < probe->seen.size(); ++i)
    {
        const SeenCollision& s = probe->seen[i];
        SCOPED_TRACE(s.message + " " + std::to_string(i));
        EXPECT_EQ(s.collider, groundId);
        EXPECT_EQ(s.otherCollider, crateId);
        EXPECT_EQ(s.rigidbody, 0);
        // The last entry is the exit, so it is checked apart from the rest. The first was checked
        // as the enter above, which leaves the entries between to be stays.
        if (i + 1 < probe->seen.size())
        {
            if (i > 0)
            {
                EXPECT_EQ(s.message, "OnCollisionStay2D");
            }
            EXPECT_EQ(s.contacts, 2);
            EXPECT_NEAR(s.normalY, 1.0f, 1e-4f);
            EXPECT_GT(s.impulse, 0.0f);
        }
        else
        {
            // Zero and not -1: an exit record still gives an array, only an empty one.
            EXPECT_EQ(s.contacts, 0);
        }
    }
}
} // namespace

ORVEX_DEFINE_OBJECT_CLASS(physics2dscripting::CollisionProbe, "Physics2DCollisionProbe", "", 906, false, false)
