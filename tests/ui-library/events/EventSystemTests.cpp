// The event system: the ordering of raycast hits, selection changes with their
// events, which module runs in a frame, and the hover walk of the module base.

#include <gtest/gtest.h>

#include "tests/ui-library/UiTestSupport.h"
#include "ui-library/events/EventSystem.h"
#include "zaltro/register.h"

namespace UiTests
{
using namespace OrvexEngine::EventSystems;

// A raycaster that appends the hits a test gives it, behind an optional camera.
class ScriptedRaycaster : public RaycasterBase
{
    ZALTRO_DECLARE(ScriptedRaycaster)
public:
    Ref<RaycastResultListOf> hits;
    Ref<OrvexEngine::Camera> camera;
    int32_t sortPriority;
    int32_t renderPriority;
    void Raycast(Ref<PointerEventRecord>, Ref<RaycastResultListOf> results) override
    {
        // The list may be null, which counts as no hits, so the check comes before the count is
        // read.
        for (int32_t i = 0; hits.get() && i < hits->get_Count(); ++i)
        {
            // Works on a local copy, which gets this raycaster and its place in the results. The
            // index is taken before Add, so the first hit in an empty list gets 0. Sorting falls
            // back on it when all other keys tie, which keeps hits in append order.
            RaycastResult r = hits->get_Item(i);
            r.raycaster = Ref<RaycasterBase>(this);
            r.hitIndex = float(results->get_Count());
            results->Add(r);
        }
    }
    Ref<OrvexEngine::Camera> RaycastCamera() override { return camera; }
    int32_t sortOrderPriority() override { return sortPriority; }
    int32_t renderOrderPriority() override { return renderPriority; }
};

// Records select, deselect and hover events; may select another object from
// its select listener.
class SelectionProbe : public OrvexEngine::NovaBehaviour,
                       public SelectListener,
                       public DeselectListener,
                       public HoverEnterListener,
                       public HoverExitListener
{
    ZALTRO_DECLARE(SelectionProbe)
public:
    Ref<OrvexEngine::GameObject> selectOnSelect;
    void HandleSelect(Ref<EventDataBase> record) override
    {
        Heard().push_back("select " + get_gameObject()->get_name()->ToUtf8());
        // This runs while the event system is still in the middle of a selection change, so the
        // call below re-enters SetSelection from inside itself.
        if (selectOnSelect != nullptr)
            record->ownerSystem->SetSelection(selectOnSelect, record);
    }
    void HandleDeselect(Ref<EventDataBase>) override
    {
        Heard().push_back("deselect " + get_gameObject()->get_name()->ToUtf8());
    }
    void HandleHoverEnter(Ref<PointerEventRecord>) override
    {
        Heard().push_back("enter " + get_gameObject()->get_name()->ToUtf8());
    }
    void HandleHoverExit(Ref<PointerEventRecord>) override
    {
        Heard().push_back("exit " + get_gameObject()->get_name()->ToUtf8());
    }
};

// A module whose support and wish to run a test sets; logs its calls.
class ScriptedModule : public InputModuleBase
{
    ZALTRO_DECLARE(ScriptedModule)
public:
    Ref<System::String> tag;
    bool supported;
    bool wants;
    // Calls are only logged, so the order of entries in Heard() shows whether an Update switched
    // modules or let one process the frame.
    void ProcessFrame() override { Heard().push_back(tag->ToUtf8() + " process"); }
    bool IsSupported() override { return supported; }
    bool WantsActivation() override { return wants; }
    void OnActivated() override { Heard().push_back(tag->ToUtf8() + " activated"); }
    void OnDeactivated() override { Heard().push_back(tag->ToUtf8() + " deactivated"); }
};
} // namespace UiTests

using namespace UiTests;

ZALTRO_CLASS_NAMED(ScriptedRaycaster, "UiTests", "ScriptedRaycaster", "UiLibraryTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<RaycasterBase>();
    c.Field("hits", &ScriptedRaycaster::hits);
    c.Field("camera", &ScriptedRaycaster::camera);
    c.Field("sortPriority", &ScriptedRaycaster::sortPriority);
    c.Field("renderPriority", &ScriptedRaycaster::renderPriority);
}
ZALTRO_CLASS_NAMED(SelectionProbe, "UiTests", "SelectionProbe", "UiLibraryTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Implements<SelectListener>();
    c.Implements<DeselectListener>();
    c.Implements<HoverEnterListener>();
    c.Implements<HoverExitListener>();
    c.Field("selectOnSelect", &SelectionProbe::selectOnSelect);
}
ZALTRO_CLASS_NAMED(ScriptedModule, "UiTests", "ScriptedModule", "UiLibraryTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<InputModuleBase>();
    c.Field("tag", &ScriptedModule::tag);
    c.Field("supported", &ScriptedModule::supported);
    c.Field("wants", &ScriptedModule::wants);
}

namespace
{
using OrvexEngine::GameObject;
using OrvexEngine::Vector2;

// Leaves raycaster and hitIndex unset. ScriptedRaycaster fills them in when it appends the hit; a
// test that compares hits directly has to set the raycaster itself.
RaycastResult Hit(Ref<GameObject> go, int32_t layer, int32_t order, int32_t depth, float distance)
{
    RaycastResult r{};
    r.m_GameObject = go;
    r.sortLayerId = layer;
    r.sortOrderInLayer = order;
    r.drawDepth = depth;
    r.hitDistance = distance;
    return r;
}

// Hits of one raycaster, given in the order the raycaster appends them; the
// expected order of their names after sorting was worked out by hand from the
// keys: layer value (default 0, layer id 9 has 1, id 3 has 2), then order in
// layer, then depth (greater first), then distance (nearer first), then
// append order.
struct OrderCase
{
    const char* what;
    // Each tuple holds the object name, layer id, order in layer, depth and distance, as Hit takes
    // them.
    std::vector<std::tuple<const char*, int32_t, int32_t, int32_t, float>> hits;
    std::vector<std::string> expected;
};

TEST(EventSystem, RaycastHitsOfOneRaycasterSortByLayerOrderDepthDistanceAndIndex)
{
    // Each case ties on the earlier keys and lets a later one speak against the winner. For "layer
    // values, not ids", id 9 has value 1 and id 3 has value 2, so b comes first despite its
    // smaller id and greater distance. In the depth case 4, 3, 2 gives b, c, a, although c is the
    // nearest.
    const std::vector<OrderCase> cases = {
        {"layer value decides before everything", {{"a", 0, 9, 9, 1}, {"b", 3, 0, 0, 50}}, {"b", "a"}},
        {"layer values, not ids", {{"a", 9, 0, 0, 1}, {"b", 3, 0, 0, 9}}, {"b", "a"}},
        {"order in layer", {{"a", 1, 1, 5, 1}, {"b", 1, 3, 0, 9}}, {"b", "a"}},
        {"depth", {{"a", 1, 1, 2, 1}, {"b", 1, 1, 4, 9}, {"c", 1, 1, 3, 0}}, {"b", "c", "a"}},
        {"distance", {{"a", 0, 0, 0, 4}, {"b", 0, 0, 0, 2}}, {"b", "a"}},
        {"append order last", {{"a", 0, 0, 0, 2}, {"b", 0, 0, 0, 2}}, {"a", "b"}},
    };
    Ref<GameObject> host = MakeObject("raycaster");
    // One raycaster serves all cases, so the raycaster priorities tie and only the keys of the
    // hits decide.
    Ref<ScriptedRaycaster> caster = host->AddComponent<ScriptedRaycaster>();
    Ref<GameObject> system = MakeObject("system");
    Ref<EventSystem> es = system->AddComponent<EventSystem>();
    std::vector<Ref<GameObject>> made;
    for (const OrderCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh list for each case keeps the hits of earlier cases out of the results.
        caster->hits = zaltro::New<RaycastResultListOf>();
        for (const auto& [name, layer, order, depth, distance] : c.hits)
        {
            made.push_back(MakeObject(name));
            caster->hits->Add(Hit(made.back(), layer, order, depth, distance));
        }
        Ref<RaycastResultListOf> results = zaltro::New<RaycastResultListOf>();
        // The raycaster is not passed in: it was registered when it was added, and the event
        // system finds it through the registry. The results come back already sorted.
        es->CollectPointerHits(zaltro::New<PointerEventRecord>(es), results);
        std::vector<std::string> names;
        for (int32_t i = 0; i < results->get_Count(); ++i)
            names.push_back(results->get_Item(i).m_GameObject->get_name()->ToUtf8());
        EXPECT_EQ(names, c.expected);
    }
    for (auto& go : made)
        DestroyNow(go);
    DestroyNow(host);
    DestroyNow(system);
}

TEST(EventSystem, RaycasterPrioritiesComeBeforeHitKeys)
{
    Ref<GameObject> host = MakeObject("casters");
    Ref<ScriptedRaycaster> low = host->AddComponent<ScriptedRaycaster>();
    Ref<ScriptedRaycaster> high = host->AddComponent<ScriptedRaycaster>();
    low->sortPriority = 0;
    high->sortPriority = 1;
    low->renderPriority = high->renderPriority = 0;
    Ref<GameObject> a = MakeObject("a"), b = MakeObject("b");
    // ra has the greater order in layer, the greater depth and the smaller distance, so only the
    // priority of its raycaster can place rb in front.
    RaycastResult ra = Hit(a, 5, 5, 5, 0), rb = Hit(b, 0, 0, 0, 100);
    ra.raycaster = Ref<RaycasterBase>(low.get());
    rb.raycaster = Ref<RaycasterBase>(high.get());
    // A positive result means that the first argument sorts after the second. Swapping the
    // arguments must flip the sign, as a sort needs a consistent order.
    EXPECT_GT(EventSystem::CompareRaycastResults(ra, rb), 0);
    EXPECT_LT(EventSystem::CompareRaycastResults(rb, ra), 0);
    // Equal sort priorities fall to the render priority.
    high->sortPriority = 0;
    // With the sort priorities level at 0, render priority 3 beats 0 and ra now comes first.
    low->renderPriority = 3;
    EXPECT_LT(EventSystem::CompareRaycastResults(ra, rb), 0);
    // Both registered while enabled, once each.
    Ref<RaycasterRegistry::List> all = RaycasterRegistry::All();
    // Adding the component already registered it, so this call must leave the list with a single
    // entry for it.
    RaycasterRegistry::Register(Ref<RaycasterBase>(low.get()));
    int listed = 0;
    for (int32_t i = 0; i < all->get_Count(); ++i)
        listed += zaltro::ReferenceEquals(all->get_Item(i), low);
    EXPECT_EQ(listed, 1);
    low->set_enabled(false);
    // The list was fetched before the raycaster was disabled and still shows the removal, so All()
    // hands out the live list and not a snapshot. Code that walks it has to expect it to change
    // when raycasters are switched on or off.
    EXPECT_LT(all->IndexOf(Ref<RaycasterBase>(low.get())), 0);
    DestroyNow(a);
    DestroyNow(b);
    DestroyNow(host);
}

TEST(EventRecords, AHitPrintsAsOneLineInFieldOrderAndADestroyedTargetPrintsNothing)
{
    Ref<GameObject> host = MakeObject("caster");
    Ref<ScriptedRaycaster> caster = host->AddComponent<ScriptedRaycaster>();
    // 7 and 8 appear in no other value set on this hit, so finding them in the text points to the
    // two priorities.
    caster->sortPriority = 7;
    caster->renderPriority = 8;
    Ref<GameObject> target = MakeObject("target");
    RaycastResult hit = Hit(target, 0, 0, 0, 2);
    hit.raycaster = Ref<RaycasterBase>(caster.get());
    const std::string text = hit.ToString()->ToUtf8();
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    // The object, the raycaster, then the two priorities, in that order.
    const size_t object = text.find("target"), module = text.find("caster"), priorities = text.find("7, ");
    // A failed find gives npos, the largest size_t, which would make the order checks below
    // meaningless, so these checks stop the test first.
    ASSERT_NE(object, std::string::npos) << text;
    ASSERT_NE(module, std::string::npos) << text;
    ASSERT_NE(priorities, std::string::npos) << text;
    EXPECT_LT(object, module);
    EXPECT_LT(module, priorities);
    EXPECT_NE(text.find("8, "), std::string::npos) << text;

    // The reference stays set, but a destroyed object counts as none.
    DestroyNow(target);
    EXPECT_FALSE(hit.HasTarget());
    EXPECT_EQ(hit.ToString()->ToUtf8(), "");
    DestroyNow(host);
}

TEST(EventSystem, SelectionSendsDeselectThenSelectAndRefusesReentry)
{
    Heard().clear();
    LogCapture log;
    Ref<GameObject> system = MakeObject("system");
    Ref<EventSystem> es = system->AddComponent<EventSystem>();
    Ref<GameObject> a = MakeObject("A"), b = MakeObject("B"), c = MakeObject("C");
    a->AddComponent<SelectionProbe>();
    Ref<SelectionProbe> pb = b->AddComponent<SelectionProbe>();
    c->AddComponent<SelectionProbe>();
    // The first call selects A with nothing to deselect. The second finds A already selected and
    // must send no events.
    es->SetSelectionSimple(a);
    es->SetSelectionSimple(a);
    EXPECT_EQ(Heard(), std::vector<std::string>{"select A"});
    Heard().clear();
    // B's select listener asks for C while the change to B is still going on. The inner request is
    // refused and logged, so C hears nothing and B stays selected.
    pb->selectOnSelect = c;
    es->SetSelectionSimple(b);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"deselect A", "select B"}));
    EXPECT_TRUE(es->get_currentSelection() == b);
    EXPECT_EQ(log.Count("while already selecting"), 1);
    DestroyNow(system);
    DestroyNow(a);
    DestroyNow(b);
    DestroyNow(c);
}

TEST(EventSystem, OnlyTheFirstEnabledSystemRunsAndModulesSwitchBeforeProcessing)
{
    Heard().clear();
    Ref<GameObject> first = MakeObject("first");
    Ref<EventSystem> one = first->AddComponent<EventSystem>();
    Ref<GameObject> second = MakeObject("second");
    Ref<EventSystem> two = second->AddComponent<EventSystem>();
    // Both systems are enabled, and the one enabled first is current.
    EXPECT_TRUE(EventSystem::get_Current() == one);

    auto add = [&](Ref<GameObject> go, const char* tag, bool supported, bool wants)
    {
        Ref<ScriptedModule> m = go->AddComponent<ScriptedModule>();
        m->tag = S(tag);
        m->supported = supported;
        m->wants = wants;
        return m;
    };
    // m1 wants to run but is not supported, so it must be passed over. m2 and m3 both qualify, and
    // m2 wins by coming first.
    add(first, "m1", false, true);
    Ref<ScriptedModule> m2 = add(first, "m2", true, true);
    add(first, "m3", true, true);
    add(second, "other", true, true);
    // The modules were added after their event system, so the module lists are refreshed before
    // the first Update.
    one->RefreshModules();
    two->RefreshModules();

    // An Update that switches modules does not process the frame as well: the first call only
    // activates m2, and the second runs it.
    one->Update();
    two->Update(); // not current: nothing
    EXPECT_EQ(Heard(), std::vector<std::string>{"m2 activated"});
    one->Update();
    EXPECT_EQ(Heard(), (std::vector<std::string>{"m2 activated", "m2 process"}));

    // With no module wanting to run and none active, the first supported one
    // is activated.
    Heard().clear();
    // Disabling the current system deactivates its module and lets the other take over. Enabling
    // it again puts it behind the other, so it becomes current only through the set_Current call
    // below.
    one->set_enabled(false);
    EXPECT_TRUE(EventSystem::get_Current() == two);
    m2->wants = false;
    one->set_enabled(true);
    EXPECT_TRUE(EventSystem::get_Current() == two);
    EventSystem::set_Current(one);
    // The module list follows the order of adding and includes the unsupported m1, so index 2 is
    // m3.
    Ref<ScriptedModule> m3 = zaltro::Cast<ScriptedModule>(one->inputModules->get_Item(2));
    m3->wants = false;
    one->Update();
    // The deactivation comes from disabling the system. In the Update that follows, m1 is
    // unsupported and neither m2 nor m3 wants to run, so the fallback picks m2 as the first
    // supported module, even though its wish is false.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"m2 deactivated", "m2 activated"}));
    DestroyNow(first);
    DestroyNow(second);
}

TEST(InputModuleBase, ClassifyMoveWithTheDefaultDeadZone)
{
    struct Case
    {
        float x, y;
        AxisDirection expected;
    };
    // The squared length is compared with the squared dead zone, 0.6 * 0.6 = 0.36. For (0.5, 0.3)
    // it is 0.25 + 0.09 = 0.34, which is no move. For (-0.7, 0.2) it is 0.53; |x| is the greater,
    // so the sign of x gives Left.
    for (const Case& c : std::vector<Case>{{0.5f, 0.3f, AxisDirection::None},  // 0.34 < 0.36
                                           {0.5f, -0.5f, AxisDirection::Down}, // |x| = |y| goes vertical
                                           {-0.7f, 0.2f, AxisDirection::Left},
                                           {0.0f, 0.6f, AxisDirection::Up}, // 0.36 is not below 0.36
                                           {0.9f, 0.1f, AxisDirection::Right}})
        EXPECT_EQ(InputModuleBase::ClassifyMove(c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST(InputModuleBase, HoverMovesBetweenSiblingsAndOut)
{
    Heard().clear();
    Ref<GameObject> p = MakeObject("P");
    Ref<GameObject> a = MakeObject("A", p), b = MakeObject("B", p);
    for (auto go : {p, a, b})
        go->AddComponent<SelectionProbe>();
    Ref<PointerEventRecord> r = zaltro::New<PointerEventRecord>(Ref<EventSystem>());
    // The chain starts empty, so the walk enters the target and then each of its ancestors, going
    // upwards.
    InputModuleBase::UpdateHover(r, a);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"enter A", "enter P"}));
    Heard().clear();
    // A and B share the parent P, so the walk stops there: A is left, B is entered, and P hears
    // nothing. P keeps its place in the chain and B is added after it, which gives the chain P, B.
    InputModuleBase::UpdateHover(r, b);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"exit A", "enter B"}));
    ASSERT_EQ(r->hoveredChain->get_Count(), 2);
    EXPECT_TRUE(r->hoveredChain->get_Item(0) == p);
    EXPECT_TRUE(r->hoveredChain->get_Item(1) == b);
    Heard().clear();
    // With no target, everything in the chain is left in chain order, which is why P hears its
    // exit before its child B. The chain and the entered object are then cleared, ready for the
    // next hover.
    InputModuleBase::UpdateHover(r, nullptr);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"exit P", "exit B"}));
    EXPECT_EQ(r->hoveredChain->get_Count(), 0);
    EXPECT_TRUE(r->enteredObject == nullptr);
    DestroyNow(p);
}
} // namespace

#include "ui-library/events/RaycastDelegateCache.h"

namespace
{
TEST(RaycastDelegateCache, SlotsStayEmptyWithoutThePhysicsModules)
{
    // This suite links neither physics module: every query is absent, and the
    // instance is made once.
    Ref<RaycastDelegateCache> cache = RaycastDelegateCache::GetInstance();
    EXPECT_TRUE(cache == RaycastDelegateCache::GetInstance());
    EXPECT_EQ(cache->raycast2D, nullptr);
    EXPECT_EQ(cache->rayIntersectionAll2D, nullptr);
    EXPECT_EQ(cache->rayIntersectionNonAlloc2D, nullptr);
    EXPECT_EQ(cache->raycast3D, nullptr);
    EXPECT_EQ(cache->raycast3DAll, nullptr);
    EXPECT_EQ(cache->raycastNonAlloc3D, nullptr);
}
} // namespace
