#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "engine/objects/Behaviour.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/TagManager.h"
#include "tests/objects/ObjectTestEnvironment.h"

namespace
{
// A tag manager as a loader leaves it: constructed for loading, filled with
// stored sorting layers in stored order, then awakened.
TagManager* LoadedTagManager(std::initializer_list<std::pair<const char*, uint32_t>> layers)
{
    Object* o = Object::ProduceFromFactory(&TagManager::s_TypeRecord, &TagManager::s_TypeRecord, 0, kMemTagManager,
                                           kCreateObjectDefault);
    auto* tm = static_cast<TagManager*>(o);
    // Ids must differ within one list: a layer with a known id is refused, and the result is not
    // looked at here.
    for (auto& [name, id] : layers)
        tm->AddSortingLayer(name, id);
    tm->AwakeAfterLoad(kAwakeAfterFileLoad);
    // The caller owns the manager and has to end it with Object::DestroyObject.
    return tm;
}
} // namespace

TEST(TagManager, TagsAndLayerNames)
{
    // This is the shared manager, so the test needs to be the first to add a user tag: "Enemy" is
    // expected to get exactly kFirstUserTag.
    TagManager& tm = GetTagManager();
    EXPECT_EQ(tm.AddTag("Enemy"), int32_t(kFirstUserTag));
    EXPECT_EQ(tm.AddTag("Enemy"), int32_t(kFirstUserTag)); // known names keep their id
    // A built-in name gives its fixed id and uses up no user id.
    EXPECT_EQ(tm.AddTag("MainCamera"), 5);
    EXPECT_EQ(tm.AddTag(""), -1);

    // Ids without a name must give an empty string and not null, which EXPECT_STREQ tells apart.
    // That covers a gap among the low ids (3), the next user id not yet handed out, and the
    // largest 16-bit value.
    struct IdCase
    {
        uint32_t tag;
        const char* text;
    } ids[] = {{0, "Untagged"},          {5, "MainCamera"},       {3, ""},
               {kFirstUserTag, "Enemy"}, {kFirstUserTag + 1, ""}, {65535, ""}};
    for (const IdCase& c : ids)
        EXPECT_STREQ(tm.TagToString(c.tag), c.text) << c.tag;

    // Matching is case-sensitive, so "enemy" is unknown although "Enemy" exists. Empty and null
    // names give -1 as well.
    struct NameCase
    {
        const char* text;
        int32_t tag;
    } names[] = {{"Untagged", 0}, {"MainCamera", 5}, {"Enemy", int32_t(kFirstUserTag)},
                 {"enemy", -1},   {"", -1},          {nullptr, -1}};
    for (const NameCase& c : names)
        EXPECT_EQ(tm.StringToTag(c.text), c.tag) << (c.text ? c.text : "(null)");

    EXPECT_STREQ(tm.LayerToName(0), "Default");
    tm.SetLayerName(8, "Water");
    EXPECT_EQ(tm.NameToLayer("Water"), 8);
    EXPECT_EQ(tm.NameToLayer(""), -1); // unnamed layers are not found by the empty name
    EXPECT_EQ(tm.NameToLayer("Lava"), -1);
    EXPECT_STREQ(tm.LayerToName(32), "");
    EXPECT_STREQ(tm.LayerToName(-1), "");
    // Takes the name off again, because the shared manager outlives this test.
    tm.SetLayerName(8, "");
}

TEST(TagManager, SortingLayerLookups)
{
    // Stored order: one layer before the default one, a repeated name after.
    TagManager* tm = LoadedTagManager({{"Back", 111}, {"Default", 0}, {"Front", 222}, {"Front", 444}, {"UI", 333}});
    EXPECT_EQ(tm->GetDefaultSortingLayerIndex(), 1);
    EXPECT_FALSE(tm->AddSortingLayer("Again", 222)); // unique ids stay unique

    // A layer's value is its stored index minus the default layer's index, here 1: "Back" at index
    // 0 gives -1 and "UI" at index 4 gives 3. Unknown ids also give 0, the default layer's value,
    // so only IsValidSortingLayerID tells them apart.
    struct Case
    {
        int32_t id;
        bool valid;
        int32_t value;
    } byID[] = {{0, true, 0},   {111, true, -1}, {222, true, 1}, {444, true, 2},
                {333, true, 3}, {5, false, 0},   {-1, false, 0}};
    for (const Case& c : byID)
    {
        EXPECT_EQ(tm->IsValidSortingLayerID(c.id), c.valid) << c.id;
        EXPECT_EQ(tm->GetSortingLayerValueFromID(c.id), c.value) << c.id;
    }

    // The way back adds the default index, so five layers cover the values -1 to 3 and anything
    // outside falls back to id 0. INT_MAX plus 1 does not fit in an int, so the range check must
    // hold without relying on that sum.
    struct ValueCase
    {
        int32_t value, id;
    } byValue[] = {{-1, 111}, {0, 0}, {1, 222}, {3, 333}, {4, 0}, {-2, 0}, {INT_MIN, 0}, {INT_MAX, 0}};
    for (const ValueCase& c : byValue)
        EXPECT_EQ(tm->GetSortingLayerIDFromValue(c.value), c.id) << c.value;

    // Of two layers with the same name the first stored wins, 222 and not 444. Unknown, empty and
    // null names fall back to the default layer's id.
    struct NameCase
    {
        const char* name;
        int32_t id;
    } byName[] = {{"Front", 222}, {"Default", 0}, {"UI", 333}, {"Back", 111}, {"", 0}, {"Nope", 0}, {nullptr, 0}};
    for (const NameCase& c : byName)
        EXPECT_EQ(tm->GetSortingLayerIDFromName(c.name), c.id) << (c.name ? c.name : "(null)");
    Object::DestroyObject(tm);

    // Stored data without the default layer gets it back, first; values are
    // measured from it.
    tm = LoadedTagManager({{"A", 7}, {"B", 8}});
    // Two stored layers plus the default one at index 0, so "A" has the value 1 and "B" 2, and
    // nothing lies below 0.
    EXPECT_EQ(tm->GetSortingLayerCount(), 3u);
    EXPECT_STREQ(tm->GetSortingLayer(0).name.c_str(), "Default");
    EXPECT_EQ(tm->GetSortingLayerValueFromID(7), 1);
    EXPECT_EQ(tm->GetSortingLayerIDFromValue(2), 8);
    EXPECT_EQ(tm->GetSortingLayerIDFromValue(-1), 0);
    Object::DestroyObject(tm);

    // The project's own manager starts with the default layer alone.
    EXPECT_EQ(GetTagManager().GetSortingLayerCount(), 1u);
    EXPECT_TRUE(GetTagManager().IsSortingLayerIDValid(0));
    EXPECT_FALSE(GetTagManager().IsSortingLayerIDValid(111));
}

namespace
{
// Stands in for the camera class: a behaviour found by its type record.
class StandInCamera : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(StandInCamera, Behaviour)
public:
    using Behaviour::Behaviour;
};
ORVEX_DEFINE_OBJECT_CLASS(StandInCamera, "StandInCamera", "", 940, false, false)
TestClassRegistrar s_StandInCamera({&StandInCamera::s_TypeRecord});
} // namespace

TEST(GameObjectActiveLists, MainCameraIsFirstEnabledCameraAmongMainCameraTags)
{
    auto make = [](const char* name, bool camera, uint16_t tag)
    {
        // The class names form a list of variable length that nullptr ends.
        GameObject* go = camera ? CreateGameObject(name, "Transform", "StandInCamera", nullptr)
                                : CreateGameObject(name, "Transform", nullptr);
        go->SetTag(tag);
        return go;
    };
    // Activation order, which is the tagged list's order: a, b, c, d, e.
    GameObject* a = make("a", true, kMainCameraTag);
    GameObject* b = make("b", false, kMainCameraTag);
    GameObject* c = make("c", true, 6);
    GameObject* d = make("d", true, kMainCameraTag);
    GameObject* e = make("e", true, kMainCameraTag);
    GameObject* all[] = {a, b, c, d, e};
    auto cam = [](GameObject* go) { return go->QueryComponent<StandInCamera>(); };
    // Disabled before the table starts, so the first step can check this state with an empty
    // action.
    cam(a)->SetEnabled(false);

    // The list starts as a, b, d, e. Re-activating a makes it b, d, e, a, so d still wins; once d
    // is untagged and e has another tag, a is the first with an enabled camera. b has the tag but
    // no camera, and is passed over throughout.
    struct Step
    {
        const char* what;
        void (*apply)(GameObject** all);
        int expected; // index into all, -1 for none
    } steps[] = {
        {"disabled first camera is skipped", [](GameObject**) {}, 3},
        {"enabling the first wins again",
         [](GameObject** g) { g[0]->QueryComponent<StandInCamera>()->SetEnabled(true); }, 0},
        {"inactive object is not listed", [](GameObject** g) { g[0]->SetActive(false); }, 3},
        {"re-activation moves it to the end", [](GameObject** g) { g[0]->SetActive(true); }, 3},
        {"untagging removes it", [](GameObject** g) { g[3]->SetTag(0); }, 4},
        {"another tag does not count", [](GameObject** g) { g[4]->SetTag(6); }, 0},
        {"no enabled camera left", [](GameObject** g) { g[0]->QueryComponent<StandInCamera>()->SetEnabled(false); },
         -1},
        {"retagging appends", [](GameObject** g) { g[2]->SetTag(kMainCameraTag); }, 2},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.apply(all);
        Orvex::Component* expected = step.expected < 0 ? nullptr : cam(all[step.expected]);
        EXPECT_EQ(FindMainCamera(&StandInCamera::s_TypeRecord), expected);
    }
    for (GameObject* go : all)
        DestroyObjectWithChecks(go);
    // Destroyed objects must have left the tagged list, or the search would reach them here.
    EXPECT_EQ(FindMainCamera(&StandInCamera::s_TypeRecord), nullptr);
}
