/*
 * Checks how objects are copied: which references follow the copy, what names, values and
 * placement it gets, when and in what order its parts awaken, and which sources are refused. The
 * tests build small hierarchies with Make, copy them mostly through InstantiateObject, and then
 * either pair originals with copies through Counterparts or read what CloneProbe recorded. Those
 * records and the live objects are shared by the whole process, so the fixture clears them around
 * each test, and tests that loop over cases call TearDown after each round.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/transform/RectTransform.h"
#include "engine/objects/transform/Transform.h"
#include "engine/serialize/CloneObject.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SerializeTestClasses.h"

namespace
{
class CloneTest : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterSerializeTestClasses();
        CloneProbe::s_Awakened.clear();
    }
    void TearDown() override
    {
        // Cleared before anything is destroyed; otherwise the probes would go on trying to clone
        // while the hierarchies below are taken down.
        CloneProbe::s_CloneWhenDestroyed = false;
        CloneProbe::s_ClonesMadeWhileDestroyed.clear();
        // Hierarchies go whole; ids are resolved again since a root takes its children along.
        dynamic_array<InstanceID> gameObjects;
        Object::FindAllIDsOfType(&GameObject::s_TypeRecord, gameObjects, false);
        for (InstanceID id : gameObjects)
            DestroyObjectWithChecks(InstanceIDToLoadedObject(id));
        // The second pass removes what belongs to no game object, such as the RemapProbe assets
        // some tests create.
        dynamic_array<Object*> rest;
        Object::FindAllObjectsOfType(&Object::s_TypeRecord, rest, false);
        for (Object* o : rest)
            Object::DestroyObject(o);
    }
    // A game object with a transform and a probe, under `parent` when given.
    static GameObject* Make(const char* name, GameObject* parent = nullptr, const char* transformClass = "Transform")
    {
        // Each call adds three live objects: the game object, its transform and its probe. The
        // object counts expected further down rest on this.
        GameObject* go = CreateGameObject(name, transformClass, "CloneProbe", nullptr);
        if (parent)
            go->GetTransformPtr()->SetParent(parent->GetTransformPtr(), kLocalPositionStays);
        return go;
    }
    static CloneProbe* ProbeOf(GameObject* go) { return go->QueryComponent<CloneProbe>(); }
    static size_t LiveObjectCount()
    {
        dynamic_array<Object*> all;
        Object::FindAllObjectsOfType(&Object::s_TypeRecord, all, false);
        return all.size();
    }
};

// Pairs every object of an original hierarchy with the object at the same
// place in a copy (game objects, components in list order, children in order).
void Counterparts(GameObject* original, GameObject* copy, std::map<Object*, Object*>& out)
{
    // The function has to return void because it uses ASSERT_EQ, which leaves with a plain return.
    // A failed assertion ends only the current call, so the caller carries on with the pairs
    // collected so far.
    out[original] = copy;
    ASSERT_EQ(original->GetComponentCount(), copy->GetComponentCount()) << original->GetName();
    for (size_t i = 0; i < original->GetComponentCount(); ++i)
        out[original->GetComponentAtIndex(i)] = copy->GetComponentAtIndex(i);
    Transform* a = original->GetTransformPtr();
    Transform* b = copy->GetTransformPtr();
    ASSERT_EQ(a->GetChildrenCount(), b->GetChildrenCount()) << original->GetName();
    // Children are matched by index alone, so a copy with its children in another order would pair
    // the wrong objects and show up in the callers' checks.
    for (size_t i = 0; i < a->GetChildrenCount(); ++i)
        Counterparts(a->GetChild(i).GetGameObjectPtr(), b->GetChild(i).GetGameObjectPtr(), out);
}

bool Near(const Vector3f& a, const Vector3f& b)
{
    return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
}
bool Near(const Quaternionf& a, const Quaternionf& b)
{
    // A quaternion and its negative stand for the same rotation, so the sign of the dot product is
    // dropped: (0,0,0,1) against (0,0,0,-1) gives 1 and counts as near. This holds for unit
    // quaternions.
    float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    return d > 1.0f - 1e-5f;
}

TEST_F(CloneTest, ReferencesIntoTheCopiedHierarchyPointAtTheCopiesAndOthersStay)
{
    // The order matters twice: each value is the index of its entry in objects below, and
    // everything up to kChildProbe lies inside the copied hierarchy. A new target has to go on the
    // right side of that border and at the same place in the array.
    enum Target
    {
        kRootGO,
        kRootTransform,
        kRootProbe,
        kChildGO,
        kChildTransform,
        kChildProbe,
        kOutsideGO,
        kOutsideProbe,
        kAsset,
        kNone,
        kDestroyed,
    };
    const Target targets[] = {kRootGO,    kRootTransform, kRootProbe, kChildGO, kChildTransform, kChildProbe,
                              kOutsideGO, kOutsideProbe,  kAsset,     kNone,    kDestroyed};
    for (Target target : targets)
    {
        GameObject* root = Make("Root");
        GameObject* child = Make("Child", root);
        GameObject* outside = Make("Outside");
        RemapProbe* asset = CreateObjectFromCode<RemapProbe>();
        RemapProbe* gone = CreateObjectFromCode<RemapProbe>();
        // The id is taken while the object still lives, as it is needed after the destruction to
        // form a reference to something that no longer exists.
        InstanceID goneID = gone->GetInstanceID();
        Object::DestroyObject(gone);
        Object* objects[] = {root,
                             root->GetTransformPtr(),
                             ProbeOf(root),
                             child,
                             child->GetTransformPtr(),
                             ProbeOf(child),
                             outside,
                             ProbeOf(outside),
                             asset,
                             nullptr,
                             nullptr};
        // kNone and kDestroyed both have a null entry in objects, so the destroyed case is picked
        // first and gets the old id, while kNone ends up with id 0.
        InstanceID targetID = target == kDestroyed ? goneID : objects[target] ? objects[target]->GetInstanceID() : 0;

        CloneProbe* probe = ProbeOf(root);
        probe->m_Target = PPtr<Object>(targetID);
        // The same target is stored as a plain field, a list element and a member of a nested
        // struct, since each is reached differently. The second list element always points at the
        // child, so one list can mix a reference that moves with one that stays.
        probe->m_List = {PPtr<Object>(targetID), PPtr<Object>(child)};
        probe->m_Holder.inner = PPtr<Object>(targetID);
        // A reference from the child up to the root shows that remapping does not depend on the
        // target being copied after the object that refers to it.
        ProbeOf(child)->m_Target = PPtr<Object>(root);

        auto* copy = dynamic_object_cast<GameObject>(InstantiateObject(root));
        ASSERT_NE(copy, nullptr);
        std::map<Object*, Object*> map;
        Counterparts(root, copy, map);
        InstanceID expected = targetID;
        // Only targets inside the hierarchy are expected to change. For the others the very id
        // must survive, including 0 and the id of the destroyed object.
        if (target <= kChildProbe)
            expected = map[objects[target]]->GetInstanceID();

        CloneProbe* copied = ProbeOf(copy);
        EXPECT_EQ(copied->m_Target.GetInstanceID(), expected) << target;
        ASSERT_EQ(copied->m_List.size(), 2u);
        EXPECT_EQ(copied->m_List[0].GetInstanceID(), expected) << target;
        EXPECT_EQ(copied->m_List[1].GetInstanceID(), map[child]->GetInstanceID());
        EXPECT_EQ(copied->m_Holder.inner.GetInstanceID(), expected) << target;
        EXPECT_EQ(static_cast<CloneProbe*>(map[ProbeOf(child)])->m_Target.GetInstanceID(), copy->GetInstanceID());
        // The originals keep their references.
        EXPECT_EQ(probe->m_Target.GetInstanceID(), targetID);
        EXPECT_EQ(ProbeOf(child)->m_Target.GetInstanceID(), root->GetInstanceID());
        // Run by hand so that the next target starts from an empty world; the framework calls it
        // once more after the last round, when nothing is left to destroy.
        TearDown();
    }
}

TEST_F(CloneTest, CopyHasTheSourcesShapeValuesAndNames)
{
    GameObject* root = Make("Root");
    GameObject* a = Make("A", root);
    // One object has a RectTransform, so the copy has to keep the exact transform class and its
    // extra anchor values, not just the common ones.
    GameObject* b = Make("B", root, "RectTransform");
    GameObject* a1 = Make("A1", a);
    root->SetLayer(5);
    a->GetTransformPtr()->SetLocalPosition(Vector3f(1, 2, 3));
    a1->GetTransformPtr()->SetLocalScale(Vector3f(2, 2, 2));
    static_cast<UI::RectTransform*>(b->GetTransformPtr())->SetAnchorMin(Vector2f(0.25f, 0.5f));
    ProbeOf(a1)->m_Value = 42;
    ProbeOf(b)->SetEnabled(false);

    auto* copy = dynamic_object_cast<GameObject>(InstantiateObject(root));
    ASSERT_NE(copy, nullptr);
    std::map<Object*, Object*> map;
    Counterparts(root, copy, map);
    // Four game objects with a transform and a probe each make 4 x 3 = 12 pairs. A smaller number
    // would mean that two originals were taken for one or that some part was never reached.
    EXPECT_EQ(map.size(), 12u);
    for (auto& [original, copied] : map)
    {
        EXPECT_NE(original, copied);
        // Objects made at run time have negative ids, so a copy must have one whatever its source
        // is.
        EXPECT_LT(copied->GetInstanceID(), 0);
        EXPECT_EQ(original->GetTypeRecord(), copied->GetTypeRecord());
        // Components answer their game object's name.
        auto* component = dynamic_object_cast<Orvex::Component>(original);
        // Only the copied root gets the suffix. Of the twelve pairs, three expect "Root(Clone)":
        // the root itself, its transform and its probe; the copy of "A1" and its components still
        // answer "A1".
        bool ofRoot = original == root || (component && component->GetGameObjectPtr() == root);
        EXPECT_EQ(std::string(copied->GetName()), std::string(original->GetName()) + (ofRoot ? "(Clone)" : ""));
        if (auto* t = dynamic_object_cast<Transform>(original))
        {
            auto* ct = static_cast<Transform*>(copied);
            EXPECT_TRUE(Near(t->GetLocalPosition(), ct->GetLocalPosition())) << original->GetName();
            EXPECT_TRUE(Near(t->GetLocalScale(), ct->GetLocalScale())) << original->GetName();
            // The link from transform to game object must lead to the copy; left unmapped, it
            // would tie the new transform to the source's game object.
            EXPECT_EQ(ct->GetGameObjectPtr(), map[t->GetGameObjectPtr()]);
        }
        if (auto* p = dynamic_object_cast<CloneProbe>(original))
        {
            EXPECT_EQ(static_cast<CloneProbe*>(copied)->m_Value, p->m_Value);
            EXPECT_EQ(static_cast<CloneProbe*>(copied)->GetEnabled(), p->GetEnabled());
        }
    }
    EXPECT_EQ(copy->GetLayer(), 5);
    EXPECT_EQ(static_cast<UI::RectTransform*>(map[b->GetTransformPtr()])->GetAnchorMin().x, 0.25f);
    EXPECT_EQ(copy->GetTransformPtr()->GetParent(), nullptr);
    // The source is untouched.
    EXPECT_STREQ(root->GetName(), "Root");
    EXPECT_EQ(root->GetTransformPtr()->GetChildrenCount(), 2u);
}

TEST_F(CloneTest, CopiesAwakenWithTheirHierarchyLinkedAndTheSourcesActivity)
{
    struct Case
    {
        bool rootActive;
        bool childActive;
        std::vector<bool> active; // root, child, grandchild probes at their awakening
    };
    // The flags set on an object and its effective activity are told apart here: in the last case
    // the child's own flag is true, yet all three probes awaken inactive because the root is off.
    const Case cases[] = {
        {true, true, {true, true, true}},
        {true, false, {true, false, false}},
        {false, true, {false, false, false}},
    };
    for (const Case& c : cases)
    {
        GameObject* root = Make("Root");
        GameObject* child = Make("Child", root);
        Make("Grand", child);
        child->SetActive(c.childActive);
        root->SetActive(c.rootActive);
        // Building the originals and switching their activity may have left records of its own, so
        // the list is emptied to hold only the copies' awakenings.
        CloneProbe::s_Awakened.clear();

        auto* copy = dynamic_object_cast<GameObject>(InstantiateObject(root));
        ASSERT_NE(copy, nullptr);
        const auto& seen = CloneProbe::s_Awakened;
        ASSERT_EQ(seen.size(), 3u);
        // The two lists also fix the order, parent before child, and show that each copy already
        // hangs under its copied parent when it awakens.
        const char* names[] = {"Root(Clone)", "Child", "Grand"};
        const char* parents[] = {"", "Root(Clone)", "Child"};
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(seen[i].gameObject, names[i]);
            EXPECT_EQ(seen[i].mode, kAwakeCreatedFromCode);
            EXPECT_EQ(seen[i].parent, parents[i]);
            EXPECT_EQ(seen[i].active, c.active[i]) << i;
            EXPECT_EQ(seen[i].added, c.active[i]) << i; // active and enabled behaviours join their manager
        }
        GameObject* childCopy = copy->GetTransformPtr()->GetChild(0).GetGameObjectPtr();
        EXPECT_EQ(copy->IsSelfActive(), c.rootActive);
        // The child keeps its own flag even under an inactive root; the next check covers the
        // effective state, which is the two combined.
        EXPECT_EQ(childCopy->IsSelfActive(), c.childActive);
        EXPECT_EQ(childCopy->IsActive(), c.active[1]);
        TearDown();
    }
}

TEST_F(CloneTest, ScriptBehavioursAwakenLastByExecutionOrderThenHigherIDFirst)
{
    // The probes stand in for script behaviours: the bridge's hooks put them
    // in the last bucket and give their m_Value as the script order.
    AwakeQueueScriptHooks hooks;
    hooks.explicitBucket = [](const TypeRecord* type) { return type == &CloneProbe::s_TypeRecord ? 17 : 18; };
    hooks.executionOrder = [](Object* behaviour) { return static_cast<CloneProbe*>(behaviour)->m_Value; };
    SetAwakeQueueScriptHooks(hooks);
    GameObject* root = Make("Root");
    GameObject* a = Make("A", root);
    GameObject* b = Make("B", root);
    // The values separate the two sorting rules: A's -1 must bring it ahead of the root although
    // it comes later in the hierarchy, and the equal 5s of the root and B leave the decision to
    // their ids.
    ProbeOf(root)->m_Value = 5;
    ProbeOf(a)->m_Value = -1;
    ProbeOf(b)->m_Value = 5;
    CloneProbe::s_Awakened.clear();
    Object* copy = InstantiateObject(root);
    // The hooks are global, so they are reset before the first assertion; a failing ASSERT_NE
    // would otherwise leave the test with them still set for later tests.
    SetAwakeQueueScriptHooks({});
    ASSERT_NE(copy, nullptr);
    std::vector<std::string> order;
    for (const CloneProbe::Awakening& w : CloneProbe::s_Awakened)
    {
        order.push_back(w.gameObject);
        EXPECT_EQ(w.mode, kAwakeCreatedFromCode);
        EXPECT_TRUE(w.active); // every game object was awakened before them
    }
    // Copies are made in hierarchy order with ids counting down, so the root's
    // behaviour has the higher id of the two with order 5.
    EXPECT_EQ(order, (std::vector<std::string>{"A", "Root(Clone)", "B"}));
}

TEST_F(CloneTest, PlacementFormsPutTheCopyWhereAsked)
{
    const Vector3f sourceLocal(1, 2, 3);
    const Vector3f placed(7, 8, 9);
    const Quaternionf quarterTurn(0, std::sqrt(0.5f), 0, std::sqrt(0.5f));
    enum Form
    {
        kPlain,
        kPositioned,
        kUnderActiveParent,
        kUnderInactiveParent,
    };
    for (Form form : {kPlain, kPositioned, kUnderActiveParent, kUnderInactiveParent})
    {
        GameObject* holder = Make("Holder");
        holder->GetTransformPtr()->SetPosition(Vector3f(10, 0, 0));
        // The turned and shifted holder makes local and world placement differ: the source's local
        // (1,2,3) is turned to (3,2,-1) and lands at (13,2,-1) in the world. Mixing up the two
        // spaces therefore fails the checks.
        holder->GetTransformPtr()->SetRotation(quarterTurn);
        GameObject* source = Make("Source", holder);
        source->GetTransformPtr()->SetLocalPosition(sourceLocal);
        GameObject* parent = Make("Parent");
        parent->GetTransformPtr()->SetPosition(Vector3f(0, 5, 0));
        // With one child already present, a copy added at the end must have index 1 of 2, so a
        // copy put first would be noticed.
        Make("Earlier", parent);
        parent->SetActive(form != kUnderInactiveParent);
        const Vector3f sourceWorld = source->GetTransformPtr()->GetPosition();
        CloneProbe::s_Awakened.clear();

        Object* result = nullptr;
        if (form == kPlain)
            result = InstantiateObject(source);
        else if (form == kPositioned)
            result = InstantiateObject(source, placed, quarterTurn);
        else
            result = InstantiateObject(source, parent->GetTransformPtr());
        auto* copy = dynamic_object_cast<GameObject>(result);
        ASSERT_NE(copy, nullptr);
        Transform* t = copy->GetTransformPtr();
        ASSERT_EQ(CloneProbe::s_Awakened.size(), 1u);
        switch (form)
        {
        case kPlain: // a root where the source is in the world
            EXPECT_EQ(t->GetParent(), nullptr);
            EXPECT_TRUE(Near(t->GetPosition(), sourceWorld));
            EXPECT_TRUE(Near(t->GetRotation(), source->GetTransformPtr()->GetRotation()));
            break;
        case kPositioned: // placed after its awakening, which saw the source's placement
            EXPECT_EQ(t->GetParent(), nullptr);
            EXPECT_TRUE(Near(t->GetPosition(), placed));
            EXPECT_TRUE(Near(t->GetRotation(), quarterTurn));
            EXPECT_TRUE(Near(CloneProbe::s_Awakened[0].position, sourceWorld));
            break;
        case kUnderActiveParent:
        case kUnderInactiveParent: // the last child, with the source's local values
            EXPECT_EQ(t->GetParent(), parent->GetTransformPtr());
            EXPECT_EQ(parent->GetTransformPtr()->GetChildrenCount(), 2u);
            EXPECT_EQ(&parent->GetTransformPtr()->GetChild(1), t);
            EXPECT_TRUE(Near(t->GetLocalPosition(), sourceLocal));
            // The parent is shifted by (0,5,0) but not turned, so the local (1,2,3) becomes
            // (1,7,3). The holder's placement plays no part any more.
            EXPECT_TRUE(Near(t->GetPosition(), Vector3f(1, 7, 3)));
            EXPECT_EQ(copy->IsActive(), form == kUnderActiveParent);
            EXPECT_EQ(CloneProbe::s_Awakened[0].parent, "Parent");
            EXPECT_EQ(CloneProbe::s_Awakened[0].added, form == kUnderActiveParent);
            break;
        }
        TearDown();
    }
}

TEST_F(CloneTest, CloneWithoutAwakeningLeavesTheCopiesForTheCaller)
{
    GameObject* root = Make("Root");
    Make("Child", root);
    CloneProbe::s_Awakened.clear();
    // The queue collects the copies that still have to awaken and must reach AwakeAndPlaceClone
    // together with the copied root; until then the hierarchy stays dormant.
    AwakeAfterLoadQueue copies(kMemTempAlloc);
    auto* copy = dynamic_object_cast<GameObject>(CloneObject(root, nullptr, copies));
    ASSERT_NE(copy, nullptr);
    // Linked and filled, but not awakened: not active yet, no probe told.
    EXPECT_EQ(copy->GetTransformPtr()->GetChildrenCount(), 1u);
    EXPECT_FALSE(copy->IsActive());
    EXPECT_TRUE(CloneProbe::s_Awakened.empty());
    AwakeAndPlaceClone(*copy, copies, Vector3f(4, 0, 0), Quaternionf::Identity());
    EXPECT_TRUE(copy->IsActive());
    // One awakening for the root's probe and one for the child's, both held back until the queue
    // was processed.
    EXPECT_EQ(CloneProbe::s_Awakened.size(), 2u);
    EXPECT_TRUE(Near(copy->GetTransformPtr()->GetPosition(), Vector3f(4, 0, 0)));
}

TEST_F(CloneTest, ComponentCopiesItsGameObjectsSubtreeAndOtherObjectsGoAlone)
{
    GameObject* root = Make("Root");
    GameObject* child = Make("Child", root);
    Make("Grand", child);
    // Given a component, the call copies the game object that owns it with everything below, and
    // returns the copy of that same component. The parent "Root" is not copied, so "Child(Clone)"
    // stands at the top level.
    Object* result = InstantiateObject(ProbeOf(child));
    auto* probe = dynamic_object_cast<CloneProbe>(result);
    ASSERT_NE(probe, nullptr);
    EXPECT_NE(probe, ProbeOf(child));
    GameObject* copy = probe->GetGameObjectPtr();
    EXPECT_STREQ(copy->GetName(), "Child(Clone)");
    EXPECT_EQ(copy->GetTransformPtr()->GetParent(), nullptr);
    ASSERT_EQ(copy->GetTransformPtr()->GetChildrenCount(), 1u);
    EXPECT_STREQ(copy->GetTransformPtr()->GetChild(0).GetGameObjectPtr()->GetName(), "Grand");

    RemapProbe* asset = CreateObjectFromCode<RemapProbe>();
    asset->SetName("Asset");
    asset->m_Value = 9;
    asset->m_Followed = asset; // itself: becomes the copy
    asset->m_Plain = child;    // outside: stays
    // Counted after the asset exists, so the single extra object is its copy; the reference to
    // child must not pull a hierarchy along.
    size_t before = LiveObjectCount();
    auto* assetCopy = dynamic_object_cast<RemapProbe>(InstantiateObject(asset));
    ASSERT_NE(assetCopy, nullptr);
    EXPECT_EQ(LiveObjectCount(), before + 1);
    EXPECT_STREQ(assetCopy->GetName(), "Asset(Clone)");
    EXPECT_EQ(assetCopy->m_Value, 9);
    EXPECT_EQ(assetCopy->m_Followed.GetInstanceID(), assetCopy->GetInstanceID());
    EXPECT_EQ(assetCopy->m_Plain.GetInstanceID(), child->GetInstanceID());
}

TEST_F(CloneTest, NullUnregisteredAndDyingSourcesAreRefused)
{
    // This creates storage for an object that is not registered, so a pointer that is not null
    // still has to be refused, with the same message as null.
    Object* unregistered = CreateObjectStorage<RemapProbe>(kMemBaseObject, kCreateObjectForLoading);
    GameObject* dying = Make("Dying");
    Make("DyingChild", dying);
    // Includes the two dying game objects with their parts, six objects in all, which the last
    // check of this test subtracts again.
    size_t before = LiveObjectCount();
    {
        LogCapture log;
        EXPECT_EQ(InstantiateObject(nullptr), nullptr);
        EXPECT_EQ(InstantiateObject(unregistered, Vector3f(0, 0, 0), Quaternionf::Identity()), nullptr);
        EXPECT_EQ(log.messages, std::vector<std::string>(2, kCloneNullSourceMessage));
    }
    EXPECT_EQ(LiveObjectCount(), before);
    // Freed directly, because the fixture's search covers only registered objects and would not
    // find this one.
    Object::DestructAndFree(unregistered);

    // Cloning a game object from inside its own destruction.
    CloneProbe::s_CloneWhenDestroyed = true;
    LogCapture log;
    EXPECT_TRUE(DestroyObjectWithChecks(dying));
    // Both probes of the hierarchy try to clone while they are being destroyed, and each attempt
    // must yield null. The new log capture therefore holds exactly two messages, without those of
    // the earlier block.
    EXPECT_EQ(CloneProbe::s_ClonesMadeWhileDestroyed, std::vector<Object*>(2, nullptr));
    EXPECT_EQ(log.messages, std::vector<std::string>(2, kCloneNullSourceMessage));
    EXPECT_EQ(LiveObjectCount(), before - 6);
}

TEST_F(CloneTest, RoutineThatReadsLessThanItWroteIsReported)
{
    CloneLopsided* source = CreateObjectFromCode<CloneLopsided>();
    source->m_A = 3;
    source->m_B = 4;
    LogCapture log;
    auto* copy = dynamic_object_cast<CloneLopsided>(InstantiateObject(source));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_A, 3);
    // The class writes two four-byte values but reads back one, hence 4 of 8. The mismatch is only
    // logged: the copy is still returned with the value it did read, and the quotes are empty
    // because the source was never named.
    EXPECT_EQ(log.messages,
              std::vector<std::string>{"Cloning '' (CloneLopsided): the copy read 4 bytes of the 8 written."});
}
} // namespace
