// Collision and trigger messages reach a script behaviour's methods, each
// with the record a script reads: the managed collision with its contacts,
// or the other collider's wrapper.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Nova/NovaBehaviour.h"
#include "Runtime/Nova/NovaScript.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics2d/PhysicsManager2D.h"
#include "engine/physics2d/colliders/Collider2D.h"
#include "physics2d/Physics2D.h"
#include "tests/physics2d/module/Physics2DTestSupport.h"
#include "zaltro/register.h"

namespace physics2dscripts
{
// The listener instances are made by the script runtime, out of the tests' reach, so what they
// hear goes into this shared list. It outlives a test, which is why each test clears it first.
std::vector<std::string>& Heard()
{
    static std::vector<std::string> heard;
    return heard;
}

class CollisionListener : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(CollisionListener)
public:
    void OnCollisionEnter2D(Ref<OrvexEngine::Collision2D> c)
    {
        // Gives -1 for a null record or a null contacts array, so neither can be mistaken for an
        // empty array, which gives 0.
        const int contacts = c && c->get_contacts() ? int(c->get_contacts()->get_Length()) : -1;
        Heard().push_back("enter contacts=" + std::to_string(contacts) +
                          " other=" + std::to_string(c ? c->m_Collider : 0));
    }
    void OnCollisionExit2D(Ref<OrvexEngine::Collision2D> c)
    {
        Heard().push_back("exit contacts=" +
                          std::to_string(c && c->get_contacts() ? int(c->get_contacts()->get_Length()) : -1));
    }
    void OnTriggerEnter2D(Ref<OrvexEngine::Collider2D> other)
    {
        // A null collider is written out as text instead of being dereferenced, so it shows up as
        // a mismatch in the expected list.
        Heard().push_back(std::string("trigger ") + (other ? other->get_name()->ToUtf8() : "null"));
    }
};
} // namespace physics2dscripts

// The namespace, class and assembly strings must agree with those AttachListener passes to Init,
// and the assembly must be among those the environment hands to the manager.
ZALTRO_CLASS_NAMED(physics2dscripts::CollisionListener, "Physics2DScriptTests", "CollisionListener",
                   "Physics2DScriptTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    // The methods are bound under the message names. There is no stay method, so the steps between
    // landing and leaving add nothing to the list.
    c.Method<&physics2dscripts::CollisionListener::OnCollisionEnter2D>("OnCollisionEnter2D");
    c.Method<&physics2dscripts::CollisionListener::OnCollisionExit2D>("OnCollisionExit2D");
    c.Method<&physics2dscripts::CollisionListener::OnTriggerEnter2D>("OnTriggerEnter2D");
}

namespace
{
class ScriptCollisionMessages : public physics2dtest::SceneFixture
{
protected:
    void TearDown() override
    {
        // The script object is created outside the scene, so it is destroyed here, before the base
        // fixture tears down. It is null if a test attached no listener.
        if (m_Script)
            Object::DestroyObject(m_Script);
        physics2dtest::SceneFixture::TearDown();
    }
    // A script component added from code: the script is set before it wakes.
    void AttachListener(GameObject* go)
    {
        m_Script = CreateObjectFromCode<NovaScript>();
        m_Script->Init(CoreString(), CoreString("CollisionListener"), CoreString("Physics2DScriptTests"),
                       CoreString("Physics2DScriptTests.dll"), false);
        // The names set by Init are turned into a class before the behaviour is given this script.
        m_Script->ResolveClass();
        auto* b = static_cast<NovaBehaviour*>(Object::ProduceFromFactory(
            &Object::s_TypeRecord, &NovaBehaviour::s_TypeRecord, 0, kMemBaseObject, kCreateObjectDefault));
        b->Reset();
        // The behaviour joins its game object before it gets its script, and it wakes last, when
        // both are in place.
        go->AddComponentInternal(b);
        b->SetScript(m_Script->GetInstanceID());
        b->AwakeAfterLoad(kAwakeCreatedFromCode);
    }
    NovaScript* m_Script = nullptr;
};

TEST_F(ScriptCollisionMessages, ACrateLandingAndLeavingIsHeardWithItsRecords)
{
    physics2dscripts::Heard().clear();
    GameObject* ground = MakeGround();
    GameObject* crate = MakeObject("Crate", {0.0f, 1.5f, 0.0f}, true, true);
    AttachListener(crate);
    // Stops at the first message. The 1 unit drop takes about 23 steps, so running through all 60
    // means nothing was heard and the comparison below fails.
    for (int i = 0; i < 60 && physics2dscripts::Heard().empty(); ++i)
        manager->Simulate(0.02f);
    crate->GetTransformPtr()->SetPosition(Vector3f(0.0f, 5.0f, 0.0f));
    manager->Simulate(0.02f);
    const std::string groundId = std::to_string(ground->QueryComponent<BoxCollider2D>()->GetInstanceID());
    // The crate's box rests on two corners; leaving, the record has none.
    EXPECT_EQ(physics2dscripts::Heard(),
              (std::vector<std::string>{"enter contacts=2 other=" + groundId, "exit contacts=0"}));
}

TEST_F(ScriptCollisionMessages, ATriggerHandsTheOtherColliderToTheScript)
{
    physics2dscripts::Heard().clear();
    GameObject* zone = MakeObject("Zone", {0.0f, 0.0f, 0.0f}, false, true);
    // Set before the first step, so the crate's arrival is reported as a trigger and not as a
    // collision.
    zone->QueryComponent<BoxCollider2D>()->SetIsTrigger(true);
    // The crate's underside starts at 0.7 and the zone's top is at 0.5, so it falls 0.2, about 10
    // steps, before they overlap.
    GameObject* crate = MakeObject("Crate", {0.0f, 1.2f, 0.0f}, true, true);
    AttachListener(crate);
    for (int i = 0; i < 60 && physics2dscripts::Heard().empty(); ++i)
        manager->Simulate(0.02f);
    EXPECT_EQ(physics2dscripts::Heard(), (std::vector<std::string>{"trigger Zone"}));
}
} // namespace
