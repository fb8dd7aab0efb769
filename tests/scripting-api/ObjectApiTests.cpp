// The object and transform API through the bridge: game objects made and
// found by scripts, components added and looked up by type, clones, the
// hierarchy in world and local space, and the exceptions bad input gets.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Nova/NovaBehaviour.h"
#include "Runtime/Nova/internal-calls/InternalCallRegistrations.h"
#include "Runtime/Nova/objects/ScriptObjectHelpers.h"
#include "System/Exception.h"
#include "core/objects/GameObject.h"
#include "core/objects/Transform.h"
#include "engine/core/log/LogReport.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "zaltro/api.h"
#include "zaltro/exception.h"
#include "zaltro/register.h"

namespace ApiTests
{
// The list is shared by the scripts and the tests of this file. Tests that compare it clear it
// first, because entries of earlier tests stay in it.
std::vector<std::string>& Events()
{
    static std::vector<std::string> events;
    return events;
}

// A script that records its wake-up with the position it saw then.
class Mover : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(Mover)
public:
    int32_t speed;
    // Runs during AddComponent or cloning, not when a test calls it. The position in the text
    // shows whether the object had been placed before or after the wake-up: x = 7 gives "hero
    // awake at 7".
    void Awake()
    {
        const OrvexEngine::Vector3 p = get_transform()->get_position();
        Events().push_back(get_gameObject()->get_name()->ToUtf8() + " awake at " + std::to_string(int(p.x)));
    }
};
// A script data object.
class Settings : public OrvexEngine::ScriptableObject
{
    ZALTRO_DECLARE(Settings)
public:
    int32_t volume;
    void ctor()
    {
        // The base constructor runs first, then the field is set. Tests read the 7 as proof that
        // this constructor ran.
        OrvexEngine::ScriptableObject::ctor();
        volume = 7;
    }
};
// A behaviour script that shares an engine class's name.
class Transform : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(Transform)
};

// A managed class of engine objects that no engine class hosts by its name.
class Handle : public OrvexEngine::Object
{
    ZALTRO_DECLARE(Handle)
};
} // namespace ApiTests

ZALTRO_CLASS_NAMED(ApiTests::Transform, "ApiTests", "Transform", "ScriptingApiTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
}

ZALTRO_CLASS_NAMED(ApiTests::Handle, "ApiTests", "Handle", "ScriptingApiTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::Object>();
}

ZALTRO_CLASS_NAMED(ApiTests::Settings, "ApiTests", "Settings", "ScriptingApiTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::ScriptableObject>();
    c.Field("volume", &ApiTests::Settings::volume);
    // Registering the constructor lets the runtime run it for objects it makes from the type
    // alone, as CreateInstance and CreateScriptableObjectFromType do.
    c.Ctor<&ApiTests::Settings::ctor>();
}
ZALTRO_CLASS_NAMED(ApiTests::Mover, "ApiTests", "Mover", "ScriptingApiTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("speed", &ApiTests::Mover::speed);
    // Awake is not virtual here; the engine finds it through this registered name, so the string
    // must stay "Awake".
    c.Method<&ApiTests::Mover::Awake>("Awake");
}

namespace
{
using ApiTests::Events;
using ApiTests::Mover;
using OrvexEngine::FindObjectOfType;
using OrvexEngine::InstantiateAt;
using OrvexEngine::Matrix4x4;
using OrvexEngine::NovaBehaviour;
using OrvexEngine::Quaternion;
using OrvexEngine::RectOffset;
using OrvexEngine::Space;
using OrvexEngine::Vector3;

// Runs fn and turns a managed exception into "Class: message", with the class name lacking its
// namespace, so one string comparison checks both. An empty message leaves a trailing colon and
// space. Other C++ exceptions are not caught and reach the test framework.
template <class F> std::string Raised(F fn)
{
    try
    {
        fn();
    }
    catch (const zaltro::ManagedException& e)
    {
        auto* ex = e.As<System::Exception>().get();
        return ex->klass->name + ": " + ex->get_Message()->ToUtf8();
    }
    return "nothing raised";
}

Ref<System::String> S(const char* text)
{
    return System::String::FromUtf8(text);
}

Ref<System::Type> TypeOf(zaltro::Class* k)
{
    return System::Type::GetTypeFromClass(k);
}

// Log entries of the engine while a test runs.
struct LogCapture
{
    struct Entry
    {
        std::string message;
        int32_t mode;
        int32_t instanceID;
    };
    std::vector<Entry> entries;
    // Static so that it fits the plain callback signature; self is the pointer handed over at
    // registration and leads back to the capture.
    static void Hear(void* self, const LogEntry& entry, LogType, bool)
    {
        static_cast<LogCapture*>(self)->entries.push_back({entry.message, entry.mode, entry.instanceID});
    }
    // The engine keeps this address until the destructor unregisters the same function and pointer
    // pair, so a capture must stay where it was built and not be copied.
    LogCapture() { RegisterLogEntryCallback(&Hear, this); }
    ~LogCapture() { UnregisterLogEntryCallback(&Hear, this); }
    // Looks for the text anywhere inside a message, over the entries gathered since the capture
    // began. A match therefore does not tell which call logged it.
    bool Has(const std::string& text) const
    {
        for (const Entry& e : entries)
            if (e.message.find(text) != std::string::npos)
                return true;
        return false;
    }
};

void ExpectVector(Vector3 v, float x, float y, float z, float tolerance = 1e-5f)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

TEST(GameObjects, CreateAddFindCloneAndDestroy)
{
    Events().clear();
    Ref<OrvexEngine::GameObject> hero = zaltro::New<OrvexEngine::GameObject>(S("hero"));
    // m_CachedPtr of the managed wrapper holds the address of the engine object, which lets the
    // test check the native side directly.
    auto* native = reinterpret_cast<::GameObject*>(hero->m_CachedPtr);
    ASSERT_NE(native, nullptr);
    EXPECT_STREQ(native->GetName(), "hero");
    EXPECT_TRUE(hero->get_activeSelf());
    // The position is set before the script is added, because the wake-up inside AddComponent
    // records it.
    hero->get_transform()->set_position({7, 0, 0});

    Ref<Mover> mover = hero->AddComponent<Mover>();
    ASSERT_TRUE(mover);
    EXPECT_EQ(Events(), std::vector<std::string>{"hero awake at 7"});
    EXPECT_TRUE(hero->GetComponent<Mover>() == mover);
    EXPECT_TRUE(mover->get_gameObject() == hero);
    EXPECT_TRUE(mover->get_isActiveAndEnabled());
    EXPECT_TRUE(FindObjectOfType<Mover>() == mover);
    EXPECT_TRUE(hero->GetComponent<OrvexEngine::Transform>() == hero->get_transform());

    // A clone wakes where its source is; the placement comes after.
    Events().clear();
    Ref<OrvexEngine::Object> copy =
        InstantiateAt(Ref<OrvexEngine::Object>(hero.get()), {3, 0, 0}, Quaternion::get_identity());
    // IsInst answers null when the copy is not a game object, and the ASSERT then stops before
    // clone is used.
    Ref<OrvexEngine::GameObject> clone = zaltro::IsInst<OrvexEngine::GameObject>(copy);
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->get_name()->ToUtf8(), "hero(Clone)");
    EXPECT_EQ(Events(), std::vector<std::string>{"hero(Clone) awake at 7"});
    ExpectVector(clone->get_transform()->get_position(), 3, 0, 0);
    // The clone carries a script of its own, not a reference to the one on the source.
    EXPECT_FALSE(clone->GetComponent<Mover>() == mover);

    // Found by name, by path and not at all.
    EXPECT_TRUE(OrvexEngine::GameObject::Find(S("hero")) == hero);
    EXPECT_TRUE(OrvexEngine::GameObject::Find(S("nobody")) == nullptr);

    // Disabling the script takes it out of the update lists.
    mover->set_enabled(false);
    EXPECT_FALSE(mover->get_isActiveAndEnabled());
    hero->SetActive(false);
    EXPECT_FALSE(hero->get_activeInHierarchy());

    OrvexEngine::Object::DestroyImmediate(Ref<OrvexEngine::Object>(clone.get()));
    // The Ref still holds a managed wrapper. Comparing it with nullptr gives true because its
    // engine object is gone.
    EXPECT_TRUE(clone == nullptr);
    OrvexEngine::Object::DestroyImmediate(Ref<OrvexEngine::Object>(hero.get()));
    EXPECT_TRUE(hero == nullptr);
    // The component was not destroyed by name; it goes with the game object that carries it.
    EXPECT_TRUE(mover == nullptr);
}

// Component types given at construction are added in array order after the
// game object exists; an empty array adds none, a null one raises afterwards.
TEST(GameObjects, MadeWithComponentTypesAddsThemInArrayOrder)
{
    struct Case
    {
        const char* name;
        std::vector<zaltro::Class*> types; // empty with `null` set: a null array
        bool null;
        std::vector<std::string> components; // engine class names in component order
        const char* raised;                  // the exception's class, or "nothing raised"
    };
    const Case cases[] = {
        {"two",
         {zaltro::ClassOf<Mover>(), zaltro::ClassOf<ApiTests::Transform>()},
         false,
         {"Transform", "NovaBehaviour", "NovaBehaviour"},
         "nothing raised"},
        {"none", {}, false, {"Transform"}, "nothing raised"},
        {"null", {}, true, {"Transform"}, "NullReferenceException"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Events().clear();
        Ref<zaltro::Array<Ref<System::Type>>> types;
        // With null set, types stays a null Ref, which differs from the "none" case, where an
        // array of length 0 is passed.
        if (!c.null)
        {
            types = zaltro::Array<Ref<System::Type>>::New(static_cast<int64_t>(c.types.size()));
            for (size_t i = 0; i < c.types.size(); ++i)
                (*types)[static_cast<int64_t>(i)] = TypeOf(c.types[i]);
        }
        // The new object is dropped here, since a constructor that raises returns nothing; the
        // test fetches it by name instead.
        const std::string raised = Raised([&] { zaltro::New<OrvexEngine::GameObject>(S(c.name), types); });
        // Only the class part is compared. "nothing raised" has no colon, so find gives npos and
        // substr keeps the whole string.
        EXPECT_EQ(raised.substr(0, raised.find(':')), c.raised);
        // Finding the object in the "null" case too proves that it had been created before the
        // exception was raised.
        Ref<OrvexEngine::GameObject> made = OrvexEngine::GameObject::Find(S(c.name));
        ASSERT_TRUE(made);
        auto* native = reinterpret_cast<::GameObject*>(made->m_CachedPtr);
        std::vector<std::string> names;
        // The transform comes first although no case asks for it. Both scripts report
        // NovaBehaviour, their engine host, even the one called Transform.
        for (size_t i = 0; i < native->GetComponentCount(); ++i)
            names.push_back(native->GetComponentAtIndex(i)->GetTypeRecord()->className);
        EXPECT_EQ(names, c.components);
        if (!c.types.empty())
        {
            EXPECT_TRUE(made->GetComponent<Mover>() != nullptr);
            // One event for two scripts: ApiTests::Transform registers no Awake, so only Mover
            // reports, at the default position 0.
            EXPECT_EQ(Events(), std::vector<std::string>{"two awake at 0"});
        }
        OrvexEngine::Object::DestroyImmediate(Ref<OrvexEngine::Object>(made.get()));
    }
    // Managed code reaches each of the three constructors by its parameter count.
    for (int32_t parameters : {0, 1, 2})
        EXPECT_NE(ZaltroClassGetMethodFromNameFlags(OrvexEngine::GameObject::StaticClass(), ".ctor", parameters, 1),
                  nullptr)
            << parameters;
}

TEST(GameObjects, AddComponentRefusals)
{
    Ref<OrvexEngine::GameObject> go = zaltro::New<OrvexEngine::GameObject>();
    EXPECT_EQ(go->get_name()->ToUtf8(), "New Game Object");
    LogCapture log;
    // Refused types do not raise. The call answers null and writes a log entry, so both are
    // checked for each reason.
    EXPECT_TRUE(go->AddComponent(nullptr) == nullptr);
    EXPECT_TRUE(log.Has("AddComponent asking for invalid type"));
    EXPECT_TRUE(go->AddComponent(TypeOf(NovaBehaviour::StaticClass())) == nullptr);
    EXPECT_TRUE(log.Has("AddComponent with NovaBehaviour is not allowed."));
    EXPECT_TRUE(go->AddComponent(TypeOf(Vector3::StaticClass())) == nullptr);
    EXPECT_TRUE(log.Has("AddComponent asking for \"Vector3\" which is not a Orvex engine type."));
    // A second transform breaks the one-per-object rule: a plain log entry, no exception.
    EXPECT_TRUE(go->AddComponent(TypeOf(OrvexEngine::Transform::StaticClass())) == nullptr);
    // 40 lies outside 0 to 31, so the call logs and the layer keeps its earlier value 0. 31 is the
    // highest value accepted.
    go->set_layer(40);
    EXPECT_TRUE(log.Has("A game object can only be in one layer. The layer needs to be in the range [0...31]"));
    EXPECT_EQ(go->get_layer(), 0);
    go->set_layer(31);
    EXPECT_EQ(go->get_layer(), 31);
    OrvexEngine::Object::DestroyImmediate(Ref<OrvexEngine::Object>(go.get()));
}

// root (0, 0, 0) turned 90 degrees about y
//   A
//   A
//     B
//   a
//   b
struct Hierarchy
{
    Ref<OrvexEngine::GameObject> root, a1, a2, b, lowerA, lowerB;
    // Objects are made parent first, and siblings in the order drawn above, which fixes the child
    // indices 0 to 3. Poses stay at their defaults; a test that needs the turned root sets it
    // itself.
    Hierarchy()
    {
        root = zaltro::New<OrvexEngine::GameObject>(S("root"));
        a1 = Child("A", root);
        // The second "A" has the same name as the first, but only this one gets a child "B", so a
        // path search cannot stop at the first match.
        a2 = Child("A", root);
        b = Child("B", a2);
        lowerA = Child("a", root);
        lowerB = Child("b", root);
    }
    // Destroying the root takes the whole tree with it, so one call cleans up, also when a test
    // ends early on a failed ASSERT.
    ~Hierarchy() { OrvexEngine::Object::DestroyImmediate(Ref<OrvexEngine::Object>(root.get())); }
    static Ref<OrvexEngine::GameObject> Child(const char* name, Ref<OrvexEngine::GameObject> parent)
    {
        Ref<OrvexEngine::GameObject> go = zaltro::New<OrvexEngine::GameObject>(S(name));
        // false keeps the local values, so a child sits at its default local pose whatever the
        // pose of its parent.
        go->get_transform()->SetParent(parent->get_transform(), false);
        return go;
    }
};

TEST(Transforms, PathSearchAndChildren)
{
    Hierarchy h;
    Ref<OrvexEngine::Transform> root = h.root->get_transform();
    struct Case
    {
        const char* path;
        Ref<OrvexEngine::GameObject> expected;
    };
    // "A/B" succeeds only by going past the first "A", which has no child. "a/../b" goes down,
    // back up to the root and down again. The empty path answers the root itself and ".." finds
    // nothing above it. "B" fails although "b" is a child, so case counts and grandchildren are
    // not searched.
    const Case cases[] = {
        {"A/B", h.b},     {"a/../b", h.lowerB}, {"", h.root},   {"..", nullptr},
        {"A/C", nullptr}, {"b", h.lowerB},      {"B", nullptr},
    };
    for (const Case& c : cases)
    {
        Ref<OrvexEngine::Transform> found = root->Find(S(c.path));
        // get() tests the bare pointer, because a null entry in the table means that no match is
        // expected.
        if (c.expected.get() == nullptr)
            EXPECT_TRUE(found == nullptr) << c.path;
        else
            EXPECT_TRUE(found == c.expected->get_transform()) << c.path;
    }
    EXPECT_TRUE(h.b->get_transform()->Find(S("..")) == h.a2->get_transform());
    // Only direct children count: A, A, a and b. B hangs under the second A and is left out.
    EXPECT_EQ(root->get_childCount(), 4);
    EXPECT_TRUE(root->GetChild(3) == h.lowerB->get_transform());
    EXPECT_TRUE(h.b->get_transform()->IsChildOf(root));
    EXPECT_FALSE(root->IsChildOf(h.b->get_transform()));

    std::vector<std::string> names;
    Ref<System::Collections::IEnumerator> children = root->GetEnumerator();
    // The enumerator starts before the first child, so MoveNext has to come before each
    // get_Current.
    while (children->MoveNext())
        names.push_back(zaltro::Cast<OrvexEngine::Transform>(children->get_Current())->get_name()->ToUtf8());
    EXPECT_EQ(names, (std::vector<std::string>{"A", "A", "a", "b"}));

    h.lowerB->get_transform()->SetAsFirstSibling();
    EXPECT_TRUE(root->GetChild(0) == h.lowerB->get_transform());
    // Re-parenting under a descendant is refused, and nothing moves.
    root->SetParent(h.b->get_transform(), true);
    // The root still has no parent. B is below it, so accepting the call would have closed the
    // tree into a loop.
    EXPECT_TRUE(root->get_parent() == nullptr);
}

TEST(Transforms, WorldAndLocalSpace)
{
    Hierarchy h;
    Ref<OrvexEngine::Transform> root = h.root->get_transform();
    Ref<OrvexEngine::Transform> child = h.a1->get_transform();
    root->set_position({1, 2, 3});
    root->set_rotation(Quaternion::FromEulerDegrees(0, 90, 0));
    // The quarter turn about y takes local +z to world +x, so (0, 0, 1) under a root at (1, 2, 3)
    // ends up at (2, 2, 3).
    child->set_localPosition({0, 0, 1});
    // Local forward of the turned parent is world +x.
    ExpectVector(child->get_position(), 2, 2, 3);
    ExpectVector(root->TransformPoint({0, 0, 2}), 3, 2, 3);
    ExpectVector(root->InverseTransformPoint({3, 2, 3}), 0, 0, 2);
    // A direction is turned but not moved, so the root's position does not appear in the result.
    ExpectVector(root->TransformDirection({0, 0, 1}), 1, 0, 0);
    ExpectVector(root->get_forward(), 1, 0, 0);
    // The angles are recovered from the stored rotation, which costs precision, hence a tolerance
    // a hundred times wider than the default.
    ExpectVector(root->get_eulerDegrees(), 0, 90, 0, 1e-3f);
    // Translate moves along its own axes by default, along the world's on request.
    root->Translate(0, 0, 1);
    // One step along the root's own forward, which points to world +x: x goes from 1 to 2. The
    // next call moves along world z, from 3 to 4.
    ExpectVector(root->get_position(), 2, 2, 3);
    root->TranslateRelative({0, 0, 1}, Space::World);
    ExpectVector(root->get_position(), 2, 2, 4);
    // Re-parenting to the world keeps the world pose; keeping local values moves it.
    child->SetParent(nullptr, true);
    // The root stands at (2, 2, 4) and the child one unit along +x from it, so the world position
    // kept on detaching is (3, 2, 4).
    ExpectVector(child->get_position(), 3, 2, 4);
    child->SetParent(root, false);
    // The former world numbers are now read as local ones. In the world the child would sit at (6,
    // 4, 1): local z 4 adds to x, and local x 3 subtracts from z.
    ExpectVector(child->get_localPosition(), 3, 2, 4);
    child->set_parent(nullptr);
    // The zero rotation becomes the identity; looking at its own position changes nothing.
    child->set_rotation(Quaternion{0, 0, 0, 0});
    const Quaternion q = child->get_rotation();
    EXPECT_EQ(q.w, 1.0f);
    // The target equals the position, so there is no direction to face and the old forward must
    // survive.
    root->LookAt(root->get_position(), Vector3::get_up());
    ExpectVector(root->get_forward(), 1, 0, 0);
    // The root is at (2, 2, 4), so a target that differs only in z lies straight along +z.
    root->LookAt(Vector3{2, 2, 10}, Vector3::get_up());
    ExpectVector(root->get_forward(), 0, 0, 1);
    // World rotation by Euler angles on world axes.
    root->Rotate(Vector3{0, 90, 0}, Space::World);
    ExpectVector(root->get_forward(), 1, 0, 0);
    root->set_localScale({2, 2, 2});
    // Scale comes first, then rotation, then position: (1, 0, 0) becomes (2, 0, 0), is turned to
    // (0, 0, -2) and lands at (2, 2, 2).
    ExpectVector(root->TransformPoint({1, 0, 0}), 2, 2, 2);
    const Matrix4x4 w2l = root->get_worldToLocalMatrix();
    // Sending a point to the world and back through the matrix must return it, which covers scale,
    // rotation and position together.
    ExpectVector(w2l.TransformPointAffine(root->TransformPoint({1, 2, 3})), 1, 2, 3);
}

TEST(BadInput, RaisesTheSpecifiedExceptionsAndNeverCrashes)
{
    Ref<OrvexEngine::GameObject> gone = zaltro::New<OrvexEngine::GameObject>(S("gone"));
    // The transform has to be fetched while the object is alive; on the destroyed object the same
    // call raises, as the first row of the table shows.
    Ref<OrvexEngine::Transform> goneTransform = gone->get_transform();
    OrvexEngine::Object::DestroyImmediate(Ref<OrvexEngine::Object>(gone.get()));
    Hierarchy h;
    Ref<OrvexEngine::Transform> root = h.root->get_transform();
    // A pointer of 0 makes an offset with no native block behind it, so reading an inset has
    // nothing to read from.
    Ref<RectOffset> offsetWithoutBlock = zaltro::New<RectOffset>(Ref<System::Object>(h.root.get()), intptr_t(0));
    struct Case
    {
        const char* what;
        // The calls capture the locals by reference and run only in the loop below, so those
        // locals have to outlive the table.
        std::function<void()> call;
        const char* expected;
    };
    // The whole text is compared, so null-reference errors with an empty message, with "(null)"
    // and with the full sentence stay distinct. The root has four children, so index 4 is the
    // first one too high.
    const Case cases[] = {
        {"destroyed game object", [&] { gone->get_transform(); }, "NullReferenceException: "},
        {"destroyed transform", [&] { goneTransform->get_position(); }, "NullReferenceException: "},
        {"null wrapper", [&] { Ref<OrvexEngine::Transform>()->get_childCount(); },
         "NullReferenceException: Object reference not set to an instance of an object."},
        {"child index too high", [&] { root->GetChild(4); }, "OrvexException: Transform child out of bounds"},
        {"child index negative", [&] { root->GetChild(-1); }, "OrvexException: Transform child out of bounds"},
        {"IsChildOf destroyed", [&] { root->IsChildOf(goneTransform); }, "NullReferenceException: "},
        {"path null", [&] { root->Find(nullptr); }, "NullReferenceException: (null)"},
        {"tag empty", [&] { OrvexEngine::GameObject::FindGameObjectsWithTag(S("")); },
         "ArgumentException: Tag: tag name is null or empty."},
        {"tag unknown", [&] { OrvexEngine::GameObject::FindGameObjectsWithTag(S("Nope")); },
         "OrvexException: Tag: Nope is not defined."},
        {"component type null", [&] { h.root->GetComponent(nullptr); }, "ArgumentException: Type cannot be null."},
        {"objects of a null type", [&] { OrvexEngine::Object::FindObjectsOfType(nullptr); },
         "NullReferenceException: (null)"},
        {"vector index", [&] { Vector3{}.get_Item(3); }, "IndexOutOfRangeException: Invalid Vector3 index!"},
        {"offset without block", [&] { offsetWithoutBlock->get_left(); }, "NullReferenceException: GetRef"},
        {"instantiate null", [&] { OrvexEngine::Object::Instantiate(nullptr); },
         "ArgumentException: The Object you want to instantiate is null."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Raised(c.call), c.expected) << c.what;
    // Refusals that leave the engine consistent raise nothing.
    EXPECT_EQ(Raised([&] { OrvexEngine::Object::Destroy(Ref<OrvexEngine::Object>(gone.get())); }), "nothing raised");
    // A destroyed target makes LookAt do nothing, while IsChildOf in the table above raises for
    // the same transform.
    EXPECT_EQ(Raised([&] { root->LookAt(goneTransform, Vector3::get_up()); }), "nothing raised");
    // A defined tag nobody carries gives an empty array.
    EXPECT_EQ(OrvexEngine::GameObject::FindGameObjectsWithTag(S("Untagged"))->get_Length(), 0);
}

// The search behind FindObjectsOfType: active scene objects only, in
// ascending instance-id order, and a type that is no engine-object type is
// logged and answers null.
TEST(GameObjects, FindObjectsOfTypeAnswersActiveSceneObjectsOnly)
{
    Ref<OrvexEngine::GameObject> shown = zaltro::New<OrvexEngine::GameObject>(S("shown"));
    Ref<OrvexEngine::GameObject> idle = zaltro::New<OrvexEngine::GameObject>(S("idle"));
    Ref<OrvexEngine::GameObject> secret = zaltro::New<OrvexEngine::GameObject>(S("secret"));
    Ref<Mover> active = shown->AddComponent<Mover>();
    // The script is added while its object is still active. Only then is the object switched off,
    // so the script exists but is inactive during the searches.
    Ref<Mover> inactive = idle->AddComponent<Mover>();
    idle->SetActive(false);
    auto* secretNative = reinterpret_cast<::GameObject*>(secret->m_CachedPtr);
    // This object stays active. The flag alone keeps it out of modes 0 and 1, and it shows up only
    // in mode 2.
    secretNative->SetHideFlags(4);
    // Accepts a null array as well: the loop condition tests the pointer before the length, and
    // the answer is an empty list.
    auto names = [](Ref<zaltro::Array<Ref<OrvexEngine::Object>>> found)
    {
        std::vector<std::string> out;
        for (int32_t i = 0; found.get() && i < found->get_Length(); ++i)
            out.push_back((*found)[i]->get_name()->ToUtf8());
        return out;
    };
    struct Case
    {
        const char* what;
        zaltro::Class* klass;
        // By the rows below, mode 1 answers active objects, mode 0 adds inactive ones and mode 2
        // also adds the object with hide flags.
        int mode;
        std::vector<std::string> found;
    };
    // Run-time instance ids count down: the later object comes first.
    const Case cases[] = {
        {"game objects, mode 1", OrvexEngine::GameObject::StaticClass(), 1, {"shown"}},
        {"game objects, mode 0", OrvexEngine::GameObject::StaticClass(), 0, {"idle", "shown"}},
        {"game objects, mode 2", OrvexEngine::GameObject::StaticClass(), 2, {"secret", "idle", "shown"}},
        {"scripts, mode 1", Mover::StaticClass(), 1, {"shown"}},
        {"scripts, mode 0", Mover::StaticClass(), 0, {"idle", "shown"}},
    };
    for (const Case& c : cases)
    {
        Ref<zaltro::Array<Ref<OrvexEngine::Object>>> found(
            reinterpret_cast<zaltro::Array<Ref<OrvexEngine::Object>>*>(FindAllObjectsOfType(
                reinterpret_cast<ScriptingObjectPtr>(System::Type::GetTypeFromClass(c.klass).get()), c.mode)));
        std::vector<std::string> got = names(found);
        // Only this test's objects: others may be alive.
        std::erase_if(got, [](const std::string& n) { return n != "shown" && n != "idle" && n != "secret"; });
        EXPECT_EQ(got, c.found) << c.what;
    }
    // A lower bound instead of an exact count, since scripts left by other tests may be found too.
    EXPECT_TRUE(
        OrvexEngine::Object::FindObjectsOfType(System::Type::GetTypeFromClass(Mover::StaticClass()))->get_Length() >=
        1);

    // A class that is no engine object: logged, null.
    LogCapture log;
    EXPECT_EQ(FindAllObjectsOfType(reinterpret_cast<ScriptingObjectPtr>(
                                       System::Type::GetTypeFromClass(System::String::StaticClass()).get()),
                                   1),
              nullptr);
    EXPECT_TRUE(log.Has("FindAllObjectsOfType: The type has to be derived from OrvexEngine.Object. Type is String."));
    for (Ref<OrvexEngine::GameObject> go : {shown, idle, secret})
        DestroyObjectWithChecks(reinterpret_cast<::GameObject*>(go->m_CachedPtr));
    (void)active;
    (void)inactive;
}

TEST(RectOffsets, KeepTheirInsetsInANativeBlock)
{
    Ref<RectOffset> offset = zaltro::New<RectOffset>();
    offset->set_left(3);
    offset->set_right(4);
    offset->set_top(-1);
    offset->set_bottom(2);
    // The sums pair opposite sides: left 3 + right 4 = 7 and top -1 + bottom 2 = 1, so a negative
    // inset is kept as it is.
    EXPECT_EQ(offset->get_horizontal(), 7);
    EXPECT_EQ(offset->get_vertical(), 1);
    EXPECT_EQ(offset->ToString()->ToUtf8(), "RectOffset (l:3 r:4 t:-1 b:2)");
    // Released once: the field is cleared, later reads refuse, a second
    // release finds nothing to free.
    offset->Finalize();
    EXPECT_EQ(offset->m_Ptr, 0);
    EXPECT_THROW(offset->get_left(), zaltro::ManagedException);
    offset->Finalize();
}
} // namespace

namespace
{
TEST(GenericMembers, LookupsCastToTheirTypeArgument)
{
    Ref<OrvexEngine::GameObject> go = zaltro::New<OrvexEngine::GameObject>(S("generic"));
    Ref<ApiTests::Mover> mover = go->AddComponent<ApiTests::Mover>();
    Ref<OrvexEngine::Transform> transform = go->get_transform();
    // The fast path of both classes, and a type the object lacks.
    EXPECT_TRUE(go->GetComponent<ApiTests::Mover>() == mover);
    EXPECT_TRUE(transform->GetComponent<ApiTests::Mover>() == mover);
    EXPECT_TRUE(mover->GetComponent<OrvexEngine::Transform>() == transform);
    // Asking for a base class finds the derived script. The transform comes earlier in the
    // component order but is not a Behaviour, so it is passed over.
    EXPECT_TRUE(go->GetComponent<OrvexEngine::Behaviour>() == mover);
    Ref<OrvexEngine::GameObject> child = zaltro::New<OrvexEngine::GameObject>(S("child"));
    child->get_transform()->SetParent(transform, false);
    // The plain lookup stays on the object itself; the parent lookup after it climbs to the object
    // that has the script.
    EXPECT_TRUE(child->GetComponent<ApiTests::Mover>() == nullptr);
    EXPECT_TRUE(child->GetComponentInParent<ApiTests::Mover>() == mover);
    auto transforms = go->GetComponentsInChildren<OrvexEngine::Transform>();
    // The search includes the starting object, whose transform comes first, followed by the
    // child's at index 1.
    ASSERT_EQ(transforms->get_Length(), 2);
    EXPECT_TRUE((*transforms)[1] == child->get_transform());
    auto all = go->GetComponents<OrvexEngine::Component>();
    EXPECT_EQ(all->get_Length(), 2);
    OrvexEngine::Object::DestroyImmediate(Ref<OrvexEngine::Object>(go.get()));
    // A destroyed receiver raises before the call.
    EXPECT_EQ(Raised([&] { go->GetComponent<ApiTests::Mover>(); }), "NullReferenceException: ");
}
} // namespace

namespace
{
TEST(ScriptableObjects, CreateInstanceAndNewBothMakeTheNativeObject)
{
    Ref<ApiTests::Settings> made = OrvexEngine::ScriptableObject::CreateInstance<ApiTests::Settings>();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->volume, 7);
    EXPECT_NE(made->m_CachedPtr, 0);
    // The capture starts only after CreateInstance, so the entry found below must come from the
    // plain New.
    LogCapture log;
    Ref<ApiTests::Settings> fresh = zaltro::New<ApiTests::Settings>();
    // The plain New still yields a working native object. The log entry is a complaint, not a
    // refusal, and both objects have to be destroyed.
    EXPECT_NE(fresh->m_CachedPtr, 0);
    EXPECT_TRUE(log.Has("ApiTests.Settings must be instantiated using the ScriptableObject.CreateInstance method "
                        "instead of new Settings."));
    OrvexEngine::Object::DestroyImmediate(Ref<OrvexEngine::Object>(made.get()));
    OrvexEngine::Object::DestroyImmediate(Ref<OrvexEngine::Object>(fresh.get()));
    EXPECT_TRUE(made == nullptr);
    EXPECT_THROW(OrvexEngine::ScriptableObject::CreateInstance(nullptr), zaltro::ManagedException);
}
} // namespace

namespace
{
TEST(ObjectText, ScriptsNameTheirClassAndEngineObjectsTheirEngineClass)
{
    Ref<OrvexEngine::GameObject> go = zaltro::New<OrvexEngine::GameObject>(S("named"));
    Ref<ApiTests::Mover> mover = go->AddComponent<ApiTests::Mover>();
    EXPECT_EQ(go->ToString()->ToUtf8(), "named (OrvexEngine.GameObject)");
    EXPECT_EQ(mover->ToString()->ToUtf8(), "named (ApiTests.Mover)");
    OrvexEngine::Object::DestroyImmediate(Ref<OrvexEngine::Object>(go.get()));
    // ToString can still be called on a wrapper whose engine object is gone; it answers "null"
    // instead of raising as other calls do.
    EXPECT_EQ(mover->ToString()->ToUtf8(), "null");
}
} // namespace

#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/core/math/Rectf.h"
#include "engine/objects/transform/RectTransform.h"
#include "zaltro/api.h"

namespace
{
// The UI rectangle's calls, reached by name as the UI library's thunks reach them.
TEST(RectTransformCalls, WrittenValuesAreSeenByTheNextRead)
{
    ::GameObject* go = CreateGameObject("panel", "RectTransform", nullptr);
    ASSERT_NE(go, nullptr);
    // The object was created with a RectTransform by name, so index 0 holds that component where a
    // plain object has its Transform.
    auto* rect = dynamic_object_cast<UI::RectTransform>(go->GetComponentAtIndex(0));
    ASSERT_NE(rect, nullptr);
    // The wrapper needs a managed class to be made from, so the type is mapped before
    // GetOrCreateScriptingWrapper runs. The mapping is shared state and is reset to null at the
    // end.
    SetScriptClassForNativeType(&UI::RectTransform::s_TypeRecord, OrvexEngine::Transform::StaticClass());
    ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(rect);
    using Set = void (*)(ScriptingObjectPtr, const Vector2f*);
    using GetRect = void (*)(ScriptingObjectPtr, Rectf*);
    // The call is looked up by its full text name and cast to a function pointer. The compiler
    // cannot check that cast, so Set and GetRect must match the registered signatures.
    auto setSize =
        reinterpret_cast<Set>(ZaltroResolveInternalCall("OrvexEngine.RectTransform::INTERNAL_set_sizeDelta"));
    auto setPivot = reinterpret_cast<Set>(ZaltroResolveInternalCall("OrvexEngine.RectTransform::INTERNAL_set_pivot"));
    auto getRect = reinterpret_cast<GetRect>(ZaltroResolveInternalCall("OrvexEngine.RectTransform::INTERNAL_get_rect"));
    ASSERT_TRUE(setSize && setPivot && getRect);
    const Vector2f size(100, 40), pivot(0, 1);
    setSize(wrapper, &size);
    setPivot(wrapper, &pivot);
    Rectf r;
    getRect(wrapper, &r);
    // A root rectangle's anchors coincide: its size is the size delta, placed by its pivot.
    EXPECT_FLOAT_EQ(r.width, 100.0f);
    EXPECT_FLOAT_EQ(r.height, 40.0f);
    EXPECT_FLOAT_EQ(r.x, 0.0f);
    EXPECT_FLOAT_EQ(r.y, -40.0f);
    SetScriptClassForNativeType(&UI::RectTransform::s_TypeRecord, nullptr);
    DestroyObjectWithChecks(go);
}
} // namespace

// The engine class that hosts a managed class: by name up the parents, script
// classes on the script behaviour whatever their own name.
TEST(GameObjects, ManagedClassesMapToTheEngineClassThatHostsThem)
{
    struct Case
    {
        const char* what;
        zaltro::Class* klass;
        const char* native; // null: none
    };
    const Case cases[] = {
        {"an engine class", OrvexEngine::Transform::StaticClass(), "Transform"},
        {"the game object", OrvexEngine::GameObject::StaticClass(), "GameObject"},
        {"an abstract engine class", OrvexEngine::Component::StaticClass(), "Component"},
        {"the script-object base", OrvexEngine::ScriptableObject::StaticClass(), "NovaBehaviour"},
        {"a script object", ApiTests::Settings::StaticClass(), "NovaBehaviour"},
        {"a behaviour script", Mover::StaticClass(), "NovaBehaviour"},
        {"a script named like an engine class", ApiTests::Transform::StaticClass(), "NovaBehaviour"},
        {"no engine class of its name: its parent's", ApiTests::Handle::StaticClass(), "Object"},
        {"no engine object", System::String::StaticClass(), nullptr},
    };
    for (const Case& c : cases)
    {
        const TypeRecord* native = GetNativeTypeForScriptClass(reinterpret_cast<ScriptingClassPtr>(c.klass));
        if (c.native == nullptr)
            EXPECT_EQ(native, nullptr) << c.what;
        else
        {
            // ASSERT here instead of EXPECT, because the next line reads className through the
            // pointer.
            ASSERT_NE(native, nullptr) << c.what;
            EXPECT_STREQ(native->className, c.native) << c.what;
        }
    }
}

// A script object made from its type: the instance's constructor runs, and
// the creation is finished (its awake) only when asked.
TEST(ScriptableObjects, MadeFromTheirTypeAwakeOnlyWhenTheCreationIsFinished)
{
    // Both values run the same steps, so the single difference allowed between the rounds is
    // whether the awake has happened.
    for (bool finish : {false, true})
    {
        SCOPED_TRACE(finish ? "finished" : "not finished");
        auto* type = reinterpret_cast<ScriptingObjectPtr>(
            System::Type::GetTypeFromClass(ApiTests::Settings::StaticClass()).get());
        ScriptingObjectPtr made = CreateScriptableObjectFromType(type, finish);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(reinterpret_cast<ApiTests::Settings*>(made)->volume, 7) << "the constructor ran";
        // The host is the engine behaviour behind the managed object. A data object belongs to no
        // game object, so its game object pointer is null.
        auto* host = static_cast<::NovaBehaviour*>(GetCachedPtrFromScriptingWrapper(made));
        ASSERT_NE(host, nullptr);
        EXPECT_EQ(host->GetGameObjectPtr(), nullptr);
        EXPECT_EQ(host->IsAwakeCalled(), finish);
        DestroyObjectWithChecks(host);
    }
    // Here a null type gives a null result, whereas the managed CreateInstance raises for it.
    EXPECT_EQ(CreateScriptableObjectFromType(nullptr, true), nullptr);
}
