// The rebuild queue and the layout rebuild over real game-object trees: the
// order of stages and depths, duplicates, refusals during a pass, one task
// per layout root however often its tree is marked, the four passes in their
// order, and the size queries over layout elements.

#include <gtest/gtest.h>

#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/objects/GameObject.h"
#include "tests/ui-library/UiTestSupport.h"
#include "ui-library/drawing/UIRebuildQueue.h"
#include "ui-library/layout/LayoutElement.h"
#include "ui-library/layout/LayoutRebuildTask.h"
#include "ui-library/layout/LayoutSizeQuery.h"
#include "ui/Canvas.h"
#include "zaltro/register.h"

namespace UiTests
{
using namespace OrvexEngine::UI;
using OrvexEngine::GameObject;
using OrvexEngine::Transform;

// A queued element that logs its stages; may throw, or queue another element
// while it runs.
class QueueProbe : public System::Object, public RebuildableElement
{
    ZALTRO_DECLARE(QueueProbe)
public:
    Ref<System::String> tag;
    Ref<Transform> place;
    bool throwInLayout;
    Ref<QueueProbe> addDuringLayout;
    Ref<QueueProbe> addDuringGraphics;
    bool destroyed;
    void ctor() {}
    void PerformStage(RebuildStage stage) override
    {
        Heard().push_back(tag->ToUtf8() + " " + std::to_string(int(stage)));
        if (stage == RebuildStage::Layout && addDuringLayout.get())
            UIRebuildQueue::RegisterForLayoutRebuild(Ref<RebuildableElement>(addDuringLayout.get()));
        if (stage == RebuildStage::Layout && throwInLayout)
            zaltro::Throw<System::InvalidOperationException>(u"rebuild failure");
        if (stage == RebuildStage::BeforeRender && addDuringGraphics.get())
            Heard().push_back(
                UIRebuildQueue::TryRegisterForGraphicRebuild(Ref<RebuildableElement>(addDuringGraphics.get()))
                    ? "accepted"
                    : "refused");
    }
    Ref<Transform> GetTransform() override { return place; }
    void LayoutPassDone() override { Heard().push_back(tag->ToUtf8() + " layout done"); }
    void GraphicPassDone() override { Heard().push_back(tag->ToUtf8() + " graphic done"); }
    bool IsDestroyedElement() override { return destroyed; }
};

// A layout group stand-in: reports fixed totals and logs every pass.
class GroupProbe : public OrvexEngine::NovaBehaviour,
                   public ILayoutSizeSource,
                   public ILayoutDriver,
                   public ILayoutGroupDriver
{
    ZALTRO_DECLARE(GroupProbe)
public:
    float reported;
    void Note(const char* what) { Heard().push_back(get_gameObject()->get_name()->ToUtf8() + " " + what); }
    void ComputeWidthInputs() override { Note("size w"); }
    void ComputeHeightInputs() override { Note("size h"); }
    float widthMin() override { return reported; }
    float widthPreferred() override { return reported; }
    float widthFlexible() override { return -1; }
    float heightMin() override { return -1; }
    float heightPreferred() override { return -1; }
    float heightFlexible() override { return -1; }
    int32_t sizePriority() override { return 0; }
    void DriveWidth() override { Note("drive w"); }
    void DriveHeight() override { Note("drive h"); }
};

class FitterProbe : public OrvexEngine::NovaBehaviour, public ILayoutDriver, public ILayoutSelfDriver
{
    ZALTRO_DECLARE(FitterProbe)
public:
    void DriveWidth() override { Heard().push_back(get_gameObject()->get_name()->ToUtf8() + " fit w"); }
    void DriveHeight() override { Heard().push_back(get_gameObject()->get_name()->ToUtf8() + " fit h"); }
};
} // namespace UiTests

using namespace UiTests;

ZALTRO_CLASS_NAMED(QueueProbe, "UiTests", "QueueProbe", "UiLibraryTests.dll", zaltro::TypeAttr::Public)
{
    c.Implements<RebuildableElement>();
    c.Field("tag", &QueueProbe::tag);
    c.Field("place", &QueueProbe::place);
    c.Field("throwInLayout", &QueueProbe::throwInLayout);
    c.Field("addDuringLayout", &QueueProbe::addDuringLayout);
    c.Field("addDuringGraphics", &QueueProbe::addDuringGraphics);
    c.Field("destroyed", &QueueProbe::destroyed);
    c.Ctor<&QueueProbe::ctor>();
}
ZALTRO_CLASS_NAMED(GroupProbe, "UiTests", "GroupProbe", "UiLibraryTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Implements<ILayoutSizeSource>();
    c.Implements<ILayoutDriver>();
    c.Implements<ILayoutGroupDriver>();
    c.Field("reported", &GroupProbe::reported);
}
ZALTRO_CLASS_NAMED(FitterProbe, "UiTests", "FitterProbe", "UiLibraryTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Implements<ILayoutDriver>();
    c.Implements<ILayoutSelfDriver>();
}

namespace
{
// Layout runs over rect transforms: the trees here are made of them.
Ref<OrvexEngine::GameObject> MakeRect(const char* name, Ref<OrvexEngine::GameObject> parent = nullptr)
{
    ::GameObject* native = CreateGameObject(name, "RectTransform", nullptr);
    Ref<OrvexEngine::GameObject> go(static_cast<OrvexEngine::GameObject*>(GetOrCreateScriptingWrapper(native)));
    if (parent != nullptr)
        go->get_transform()->SetParent(parent->get_transform(), false);
    return go;
}

Ref<QueueProbe> Probe(const char* tag, Ref<OrvexEngine::GameObject> at = nullptr)
{
    Ref<QueueProbe> p = zaltro::New<QueueProbe>();
    p->tag = S(tag);
    if (at != nullptr)
        p->place = at->get_transform();
    return p;
}

Ref<RebuildableElement> AsElement(const Ref<QueueProbe>& p)
{
    return Ref<RebuildableElement>(p.get());
}

int32_t LayoutQueued()
{
    return UIRebuildQueue::GetInstance()->layoutQueue->get_Count();
}

TEST(UIRebuildQueue, LayoutRunsParentsFirstOncePerStageThenGraphics)
{
    Heard().clear();
    Ref<OrvexEngine::GameObject> root = MakeObject("root");
    Ref<OrvexEngine::GameObject> child = MakeObject("child", root);
    Ref<OrvexEngine::GameObject> grandchild = MakeObject("grandchild", child);
    Ref<QueueProbe> deep = Probe("deep", grandchild), top = Probe("top", root), draw = Probe("draw");
    UIRebuildQueue::RegisterForLayoutRebuild(AsElement(deep));
    EXPECT_FALSE(UIRebuildQueue::TryRegisterForLayoutRebuild(AsElement(deep)));
    UIRebuildQueue::RegisterForLayoutRebuild(AsElement(top));
    UIRebuildQueue::RegisterForGraphicRebuild(AsElement(draw));
    UIRebuildQueue::PerformUpdate();
    EXPECT_EQ(Heard(),
              (std::vector<std::string>{"top 0", "deep 0", "top 1", "deep 1", "top 2", "deep 2", "top layout done",
                                        "deep layout done", "draw 3", "draw 4", "draw graphic done"}));
    Heard().clear();
    UIRebuildQueue::PerformUpdate();
    EXPECT_TRUE(Heard().empty());
    DestroyNow(root);
}

TEST(UIRebuildQueue, JoiningRefusalsAndFailuresDuringAPass)
{
    Heard().clear();
    LogCapture log;
    Ref<QueueProbe> failing = Probe("failing"), late = Probe("late"), draw = Probe("draw"), redraw = Probe("redraw");
    failing->throwInLayout = true;
    failing->addDuringLayout = late;
    draw->addDuringGraphics = redraw;
    UIRebuildQueue::RegisterForLayoutRebuild(AsElement(failing));
    UIRebuildQueue::RegisterForGraphicRebuild(AsElement(draw));
    UIRebuildQueue::PerformUpdate();
    // The failure is logged after the late element joined; the late one runs
    // from the stage it joined in. A graphic registration in the graphic pass
    // is refused.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"failing 0", "failing 1", "late 1", "failing 2", "late 2",
                                                 "failing layout done", "late layout done", "draw 3", "refused",
                                                 "draw 4", "draw graphic done"}));
    EXPECT_EQ(log.Count("rebuild failure"), 1);
    EXPECT_EQ(log.Count("while it is being rebuilt"), 1);

    // Never queued, still told both passes are done.
    Heard().clear();
    UIRebuildQueue::Unregister(AsElement(late));
    EXPECT_EQ(Heard(), (std::vector<std::string>{"late layout done", "late graphic done"}));
}

// The frame's rebuild is one UI profiler sample of type 0 around both
// passes; removing a queued element moves the last one into its place, and
// the pass runs in that order; an element destroyed while queued is dropped
// (told its pass is done) without an error.
TEST(UIRebuildQueue, OneProfilerSampleRemovalsMoveTheLastAndDestroyedElementsAreDropped)
{
    Heard().clear();
    ProfilerSamples().clear();
    LogCapture log;
    Ref<QueueProbe> a = Probe("a"), b = Probe("b"), c = Probe("c"), gone = Probe("gone");
    for (const Ref<QueueProbe>& p : {a, b, c, gone})
        UIRebuildQueue::RegisterForGraphicRebuild(AsElement(p));
    UIRebuildQueue::Unregister(AsElement(a));
    gone->destroyed = true;
    UIRebuildQueue::PerformUpdate();
    // a's removal moved the last one (gone) into its place: gone, b, c. At
    // the start of the update gone is dropped the same way (c takes its
    // place), so the pass runs c before b.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"a layout done", "a graphic done", "gone graphic done", "c 3", "b 3",
                                                 "c 4", "b 4", "c graphic done", "b graphic done"}));
    EXPECT_EQ(ProfilerSamples(), (std::vector<int32_t>{1, -1}));
    EXPECT_TRUE(log.entries.empty());
}

// outer (group) > middle (group) > inner (group) > leaf (layout element)
struct Tree
{
    Ref<OrvexEngine::GameObject> outer, middle, inner, leaf;
    Ref<GroupProbe> middleGroup;
    Ref<LayoutElement> element;
    Tree()
    {
        outer = MakeRect("outer");
        middle = MakeRect("middle", outer);
        inner = MakeRect("inner", middle);
        leaf = MakeRect("leaf", inner);
        outer->AddComponent<GroupProbe>();
        middleGroup = middle->AddComponent<GroupProbe>();
        inner->AddComponent<GroupProbe>();
        element = leaf->AddComponent<LayoutElement>();
        UIRebuildQueue::PerformUpdate(); // what enabling queued
        Heard().clear();
    }
    ~Tree() { DestroyNow(outer); }
};

TEST(LayoutRebuildTask, NestedGroupsRebuildOnceFromTheOutermostRoot)
{
    Tree t;
    // Three changes in two places of one tree: one task, for the outer group.
    t.element->SetWidthPreferred(40);
    t.element->SetWidthPreferred(40); // no change, no request
    LayoutRebuildTask::MarkForRebuild(t.inner->get_transform());
    EXPECT_EQ(LayoutQueued(), 1);
    UIRebuildQueue::PerformUpdate();
    EXPECT_EQ(Heard(), (std::vector<std::string>{"inner size w", "middle size w", "outer size w", "outer drive w",
                                                 "middle drive w", "inner drive w", "inner size h", "middle size h",
                                                 "outer size h", "outer drive h", "middle drive h", "inner drive h"}));
    Heard().clear();
    UIRebuildQueue::PerformUpdate();
    EXPECT_TRUE(Heard().empty());
}

TEST(LayoutRebuildTask, ARectTransformWhoseDrivenValuesAreReappliedIsRebuiltFromItsRoot)
{
    Tree t;
    OrvexEngine::RectTransform::SendReapplyDrivenProperties(
        Ref<OrvexEngine::RectTransform>(static_cast<OrvexEngine::RectTransform*>(t.leaf->get_transform().get())));
    EXPECT_EQ(LayoutQueued(), 1);
    UIRebuildQueue::PerformUpdate();
    ASSERT_FALSE(Heard().empty());
    // The task is the outer group's: its passes start with the innermost
    // size source and the outer group drives first.
    EXPECT_EQ(Heard().front(), "inner size w");
    EXPECT_EQ(Heard()[3], "outer drive w");
    Heard().clear();
}

TEST(LayoutRebuildTask, ADisabledGroupBreaksTheClimbButNotTheSizeDescent)
{
    Tree t;
    t.middleGroup->set_enabled(false);
    UIRebuildQueue::PerformUpdate();
    Heard().clear();
    t.element->SetWidthMin(10);
    UIRebuildQueue::PerformUpdate();
    // The climb stops below the disabled middle group: the root is inner.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"inner size w", "inner drive w", "inner size h", "inner drive h"}));

    // From the outer root, the size pass still walks through the disabled
    // group (it skips only its size source), while the drive pass stops there.
    Heard().clear();
    LayoutRebuildTask::RebuildNow(t.outer->get_transform());
    EXPECT_EQ(Heard(), (std::vector<std::string>{"inner size w", "outer size w", "outer drive w", "inner size h",
                                                 "outer size h", "outer drive h"}));
    EXPECT_EQ(LayoutQueued(), 0);
}

TEST(LayoutRebuildTask, NothingIsQueuedWithoutAGroupAboveOrADriverOfItsOwn)
{
    Heard().clear();
    Ref<OrvexEngine::GameObject> lone = MakeRect("lone");
    Ref<LayoutElement> e = lone->AddComponent<LayoutElement>();
    UIRebuildQueue::PerformUpdate();
    e->SetHeightMin(5);
    EXPECT_EQ(LayoutQueued(), 0);

    // A fitter and a group on one element: the fitter drives first.
    lone->AddComponent<GroupProbe>();
    lone->AddComponent<FitterProbe>();
    UIRebuildQueue::PerformUpdate();
    Heard().clear();
    LayoutRebuildTask::MarkForRebuild(lone->get_transform());
    UIRebuildQueue::PerformUpdate();
    EXPECT_EQ(Heard(), (std::vector<std::string>{"lone size w", "lone fit w", "lone drive w", "lone size h",
                                                 "lone fit h", "lone drive h"}));
    DestroyNow(lone);
}

TEST(LayoutSizeQuery, ElementsAndOtherSourcesCombine)
{
    Ref<OrvexEngine::GameObject> go = MakeObject("sized");
    Ref<OrvexEngine::Transform> t = go->get_transform();
    EXPECT_FLOAT_EQ(LayoutSizeQuery::PreferredWidth(t), 0); // no source at all
    Ref<GroupProbe> group = go->AddComponent<GroupProbe>();
    group->reported = 70;
    Ref<LayoutElement> e = go->AddComponent<LayoutElement>();
    // The element's -1 defaults leave the group (priority 0) in charge.
    EXPECT_FLOAT_EQ(LayoutSizeQuery::PreferredWidth(t), 70);
    // Set values with priority 1 win though smaller; preferred is never
    // below the minimum.
    e->SetWidthMin(100);
    e->SetWidthPreferred(40);
    EXPECT_FLOAT_EQ(LayoutSizeQuery::MinWidth(t), 100);
    EXPECT_FLOAT_EQ(LayoutSizeQuery::PreferredWidth(t), 100);
    e->SetWidthMin(10);
    EXPECT_FLOAT_EQ(LayoutSizeQuery::PreferredWidth(t), 40);
    e->set_enabled(false);
    EXPECT_FLOAT_EQ(LayoutSizeQuery::PreferredWidth(t), 70);
    EXPECT_FLOAT_EQ(LayoutSizeQuery::PreferredSize(nullptr, 0), 0);
    DestroyNow(go);
    UIRebuildQueue::PerformUpdate();
}
} // namespace
