// Event records and the dispatch: which listeners an event reaches, in what
// order, and what happens when one of them throws or gets the wrong record.

#include <gtest/gtest.h>

#include "tests/ui-library/UiTestSupport.h"
#include "ui-library/events/EventDispatch.h"
#include "ui-library/events/EventSystem.h"
#include "zaltro/register.h"

namespace UiTests
{
// Sends event records to probe components and compares what the probes log with the calls
// expected, in order. AddProbe attaches a tagged listener, EventDispatch receives the record
// together with the handler for one event kind, and the probe's listener method appends to the
// list returned here. That list is static and is also filled by probes in other test files, so a
// test clears it before it sends anything. Where failures are expected, a LogCapture is created
// before the send so that it can count the messages.
std::vector<std::string>& Heard()
{
    static std::vector<std::string> heard;
    return heard;
}

using namespace OrvexEngine::EventSystems;

// Records every press, click and move it gets under its tag; throws on press
// when asked to.
class PressProbe : public OrvexEngine::NovaBehaviour, public PressListener, public ClickListener, public MoveListener
{
    ZALTRO_DECLARE(PressProbe)
public:
    Ref<System::String> tag;
    bool throwOnPress;
    void HandlePress(Ref<PointerEventRecord>) override
    {
        // The entry is written before the throw, so a failing probe still shows that it was
        // reached.
        Heard().push_back(tag->ToUtf8() + " press");
        if (throwOnPress)
            zaltro::Throw<System::InvalidOperationException>(u"probe failure");
    }
    void HandleClick(Ref<PointerEventRecord>) override { Heard().push_back(tag->ToUtf8() + " click"); }
    void HandleMove(Ref<AxisEventRecord>) override { Heard().push_back(tag->ToUtf8() + " move"); }
};
} // namespace UiTests

ZALTRO_CLASS_NAMED(UiTests::PressProbe, "UiTests", "PressProbe", "UiLibraryTests.dll", zaltro::TypeAttr::Public)
{
    // These entries mirror the C++ base list and the fields of the probe, so a listener interface
    // added to the class belongs here too.
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Implements<OrvexEngine::EventSystems::PressListener>();
    c.Implements<OrvexEngine::EventSystems::ClickListener>();
    c.Implements<OrvexEngine::EventSystems::MoveListener>();
    c.Field("tag", &UiTests::PressProbe::tag);
    c.Field("throwOnPress", &UiTests::PressProbe::throwOnPress);
}

namespace
{
using namespace UiTests;
using namespace OrvexEngine::EventSystems;
using OrvexEngine::GameObject;

Ref<PressProbe> AddProbe(Ref<GameObject> go, const char* tag, bool throwOnPress = false)
{
    Ref<PressProbe> p = go->AddComponent<PressProbe>();
    // The listener methods read the tag without a null check, so it has to be set before any event
    // is sent.
    p->tag = S(tag);
    p->throwOnPress = throwOnPress;
    return p;
}

Ref<ConsumableEventRecord> PointerRecord()
{
    // Dispatch takes the record by its base type. The object remains a PointerEventRecord, which
    // the press and click handlers need, and its event system is null.
    return Ref<ConsumableEventRecord>(zaltro::New<PointerEventRecord>(Ref<EventSystem>()).get());
}

TEST(EventRecords, NewPointerRecordAndPressedObjectHistory)
{
    Ref<PointerEventRecord> r = zaltro::New<PointerEventRecord>(Ref<EventSystem>());
    EXPECT_EQ(r->sourceId, -1);
    EXPECT_TRUE(r->applyDragThreshold);
    EXPECT_FALSE(r->dragActive);
    EXPECT_EQ(r->pointerButton, PointerButton::Left);
    EXPECT_EQ(r->hoveredChain->get_Count(), 0);
    EXPECT_TRUE(r->pointerCurrentRaycast.m_GameObject == nullptr);
    // A new record's raycast is plain zeros, unlike one passed through MakeEmpty, whose normal is
    // (0, 1, 0) as checked further down.
    EXPECT_EQ(r->pointerCurrentRaycast.worldNormal.y, 0.0f);
    EXPECT_FALSE(r->IsMoving());

    Ref<GameObject> x = MakeObject("x");
    // A change of object moves the old one into previousPressedObject. Null to x leaves null
    // there, x to x is ignored (otherwise x would be recorded as its own predecessor), and x to
    // null leaves x.
    r->set_pressedObject(x);
    r->set_pressedObject(x);
    EXPECT_TRUE(r->previousPressedObject == nullptr); // the same object twice changes nothing
    r->set_pressedObject(nullptr);
    EXPECT_TRUE(r->previousPressedObject == x);

    RaycastResult hit{};
    hit.MakeEmpty();
    EXPECT_EQ(hit.worldNormal.x, 0.0f);
    EXPECT_EQ(hit.worldNormal.y, 1.0f);
    EXPECT_EQ(hit.worldNormal.z, 0.0f);
    DestroyNow(x);
}

TEST(EventDispatch, ThrowingListenerIsLoggedAndTheNextStillRuns)
{
    Heard().clear();
    LogCapture log;
    Ref<GameObject> go = MakeObject("button");
    AddProbe(go, "first", true);
    AddProbe(go, "second");
    // The result is true although the first listener throws: the exception is caught and logged
    // for that listener alone and does not reach the caller.
    EXPECT_TRUE(EventDispatch::SendToObject<PressListener>(go, PointerRecord(), EventDispatch::pressHandler()));
    EXPECT_EQ(Heard(), (std::vector<std::string>{"first press", "second press"}));
    EXPECT_EQ(log.Count("probe failure"), 1);
    DestroyNow(go);
}

TEST(EventDispatch, DisabledInactiveAndMissingListenersReceiveNothing)
{
    Heard().clear();
    Ref<GameObject> parent = MakeObject("parent");
    Ref<GameObject> child = MakeObject("child", parent);
    AddProbe(parent, "parent");
    Ref<PressProbe> off = AddProbe(child, "disabled");
    off->set_enabled(false);
    // A disabled probe does not count as a listener, so the upward search passes over the child
    // and settles on the parent.
    EXPECT_FALSE(EventDispatch::HasListener<PressListener>(child));
    EXPECT_TRUE(EventDispatch::FindListenerObject<PressListener>(child) == parent);

    Ref<GameObject> hidden = MakeObject("hidden");
    Ref<GameObject> under = MakeObject("under", hidden);
    AddProbe(under, "under");
    // The object under it is not switched off itself; an inactive parent is enough to cut it off
    // from events.
    hidden->SetActive(false);
    EXPECT_FALSE(EventDispatch::SendToObject<PressListener>(under, PointerRecord(), EventDispatch::pressHandler()));
    EXPECT_FALSE(EventDispatch::SendToObject<PressListener>(nullptr, PointerRecord(), EventDispatch::pressHandler()));
    EXPECT_TRUE(Heard().empty());
    DestroyNow(parent);
    DestroyNow(hidden);
}

TEST(EventDispatch, UpwardDeliveryStopsAtTheFirstListeningAncestor)
{
    Heard().clear();
    Ref<GameObject> grand = MakeObject("grand");
    Ref<GameObject> parent = MakeObject("parent", grand);
    Ref<GameObject> child = MakeObject("child", parent);
    AddProbe(grand, "grand");
    AddProbe(parent, "parent");
    // The child has no probe, so the search climbs to the parent, which takes the click and is
    // returned. The grandparent listens too but hears nothing, because delivery ends with the
    // first taker.
    Ref<GameObject> taker =
        EventDispatch::SendUpHierarchy<ClickListener>(child, PointerRecord(), EventDispatch::clickHandler());
    EXPECT_TRUE(taker == parent);
    EXPECT_EQ(Heard(), std::vector<std::string>{"parent click"});
    EXPECT_TRUE(EventDispatch::SendUpHierarchy<ClickListener>(nullptr, PointerRecord(),
                                                              EventDispatch::clickHandler()) == nullptr);
    DestroyNow(grand);
}

TEST(EventDispatch, WrongRecordTypeIsLoggedPerListenerAndCallsNone)
{
    Heard().clear();
    LogCapture log;
    Ref<GameObject> go = MakeObject("mover");
    AddProbe(go, "a");
    AddProbe(go, "b");
    // The move handler needs an AxisEventRecord and this is only the base record. The mismatch is
    // found before HandleMove runs, once for each of the two probes, which gives two log messages
    // and an empty Heard(). The send still returns true.
    Ref<ConsumableEventRecord> plain(zaltro::New<EventDataBase>(Ref<EventSystem>()).get());
    EXPECT_TRUE(EventDispatch::SendToObject<MoveListener>(go, plain, EventDispatch::moveHandler()));
    EXPECT_TRUE(Heard().empty());
    EXPECT_EQ(log.Count("passed to event expecting"), 2);
    DestroyNow(go);
}
} // namespace
