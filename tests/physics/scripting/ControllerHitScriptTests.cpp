// "OnControllerColliderHit" reaches a script behaviour's method with the
// managed hit a script reads: the moving controller, the collider met, the
// point, the normal and the move's direction and length.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Nova/NovaBehaviour.h"
#include "Runtime/Nova/NovaScript.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "physics/Physics.h"
#include "tests/physics/PhysicsTestSupport.h"
#include "tests/support/PhysicsTestController.h"
#include "zaltro/register.h"

namespace physicsscripts
{
// Holds copies as plain values and text, so a test can check a hit after the message has returned.
struct HeardHit
{
    std::string controller, collider;
    OrvexEngine::Vector3 point, normal, direction;
    float length;
};

// The list is built on first use and lives until the program ends, so hits from one test stay in
// it until another clears it.
std::vector<HeardHit>& Heard()
{
    static std::vector<HeardHit> heard;
    return heard;
}

// A null reference becomes the text "null", so a missing controller or collider shows up as a
// failed comparison.
std::string NameOf(Ref<OrvexEngine::Collider> c)
{
    return c ? c->get_name()->ToUtf8() : "null";
}

class HitListener : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(HitListener)
public:
    void OnControllerColliderHit(Ref<OrvexEngine::ControllerColliderHit> hit)
    {
        Heard().push_back({NameOf(hit->get_controller()), NameOf(hit->get_collider()), hit->get_point(),
                           hit->get_normal(), hit->get_moveDirection(), hit->get_moveLength()});
    }
};
} // namespace physicsscripts

// The namespace, class and assembly names must match the strings AttachListener passes to
// NovaScript::Init, and the method must be registered under the message's name.
ZALTRO_CLASS_NAMED(physicsscripts::HitListener, "PhysicsScriptTests", "HitListener", "PhysicsScriptTests.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Method<&physicsscripts::HitListener::OnControllerColliderHit>("OnControllerColliderHit");
}

namespace
{
class ControllerHitScript : public physicstest::SceneFixture
{
protected:
    void TearDown() override
    {
        // The script is not in the fixture's object list, so it is destroyed here. It is null when
        // a test stops before AttachListener.
        if (m_Script)
            Object::DestroyObject(m_Script);
        physicstest::SceneFixture::TearDown();
    }
    // A script component added from code: the script is set before it wakes.
    void AttachListener(GameObject* go)
    {
        m_Script = CreateObjectFromCode<NovaScript>();
        m_Script->Init(CoreString(), CoreString("HitListener"), CoreString("PhysicsScriptTests"),
                       CoreString("PhysicsScriptTests.dll"), false);
        m_Script->ResolveClass();
        // Built by hand instead of through AddComponent, which leaves room to set the script
        // between attaching the component and waking it.
        auto* b = static_cast<NovaBehaviour*>(Object::ProduceFromFactory(
            &Object::s_TypeRecord, &NovaBehaviour::s_TypeRecord, 0, kMemBaseObject, kCreateObjectDefault));
        b->Reset();
        go->AddComponentInternal(b);
        b->SetScript(m_Script->GetInstanceID());
        b->AwakeAfterLoad(kAwakeCreatedFromCode);
    }
    NovaScript* m_Script = nullptr;
};

TEST_F(ControllerHitScript, AScriptHearsTheHitOfItsControllersMove)
{
    physicsscripts::Heard().clear();
    MakeGround();
    // With radius 0.5 and a height of 1 between the sphere centres, the capsule's bottom is at 2.1
    // - 0.5 - 0.5 = 1.1.
    GameObject* walker = MakeObject("Walker", Vector3f(0, 2.1f, 0));
    auto* controller = static_cast<PhysicsTestController*>(
        AddComponent(*walker, &PhysicsTestController::s_TypeRecord, nullptr, nullptr));
    ASSERT_TRUE(controller->MakeCapsule(0.5f, 1.0f));
    AttachListener(walker);
    // The capsule's bottom is 1.1 above the ground's top: it lands with one hit straight below it.
    controller->Move(Vector3f(0, -2, 0));
    // Fatal on purpose, because the next line indexes the first entry.
    ASSERT_EQ(physicsscripts::Heard().size(), 1u);
    const physicsscripts::HeardHit& hit = physicsscripts::Heard()[0];
    EXPECT_EQ(hit.controller, "Walker");
    EXPECT_EQ(hit.collider, "Ground");
    EXPECT_NEAR(hit.point.x, 0.0f, 4e-3f);
    EXPECT_NEAR(hit.point.y, 0.0f, 4e-3f);
    EXPECT_NEAR(hit.point.z, 0.0f, 4e-3f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 2e-3f);
    EXPECT_NEAR(hit.direction.y, -1.0f, 1e-5f);
    // The length is that of the requested move, 2, not the distance of about 1.1 covered before
    // the contact.
    EXPECT_NEAR(hit.length, 2.0f, 1e-5f);
}
} // namespace
