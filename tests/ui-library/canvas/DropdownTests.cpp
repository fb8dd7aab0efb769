// The dropdown over an overlay canvas: the chosen index and its event, the
// caption, the pop-up list built from the template (rows, their placement,
// the chained navigation, the blocker under the list), choosing a row, the
// blocker closing the list, mirroring a list that would leave the canvas,
// and the template checks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui-library/UiTestSupport.h"
#include "tests/ui-library/canvas/UiCanvasFixture.h"
#include "ui-library/controls/Button.h"
#include "ui-library/controls/Dropdown.h"
#include "ui-library/drawables/GraphicRaycaster.h"
#include "ui-library/drawables/UIImage.h"
#include "ui-library/events/EventSystem.h"
#include "ui-library/text/UIText.h"
#include "zaltro/icall.h"

namespace
{
using namespace OrvexEngine::UI;
using namespace OrvexEngine::EventSystems;
using OrvexEngine::Vector2;
namespace RGeo = OrvexEngine::UI::RectGeometry;

bool PlayingStandIn()
{
    return true;
}
float FrameTimeStandIn()
{
    return 1.0f / 60;
}

std::vector<int32_t>& Fired()
{
    static std::vector<int32_t> fired;
    return fired;
}

class Dropdowns : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (zaltro::ResolveInternalCall("OrvexEngine.Application::get_isPlaying") == nullptr)
            zaltro::AddInternalCall("OrvexEngine.Application::get_isPlaying", reinterpret_cast<void*>(&PlayingStandIn));
        if (zaltro::ResolveInternalCall("OrvexEngine.Time::get_unscaledDeltaTime") == nullptr)
            zaltro::AddInternalCall("OrvexEngine.Time::get_unscaledDeltaTime",
                                    reinterpret_cast<void*>(&FrameTimeStandIn));
        Fired().clear();
        events = UiTests::MakeObject("Events");
        system = events->AddComponent<EventSystem>();
        EventSystem::set_Current(system);
    }
    void TearDown() override
    {
        EventSystem::set_Current(nullptr);
        UiTests::DestroyNow(events);
        canvas.Destroy();
    }

    // A 160 x 30 dropdown centred at (x, y) from the canvas centre, with the
    // default shape of template: a 150 high list under the control (2 apart),
    // a 28 high content at its top and one 20 high toggle row in the middle
    // of the content.
    Ref<UIDropdown> Make(float x, float y, int options)
    {
        Ref<OrvexEngine::GameObject> g = canvas.Element("Dropdown", x, y, 160, 30, Vector2{0.5f, 0.5f});
        g->AddComponent<UIImage>();
        Ref<OrvexEngine::GameObject> tmpl = Child("Template", g);
        Place(tmpl, {0, 0}, {1, 0}, {0.5f, 1}, {0, 2}, {0, 150});
        Ref<OrvexEngine::GameObject> content = Child("Content", tmpl);
        Place(content, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 28});
        Ref<OrvexEngine::GameObject> item = Child("Item", content);
        Place(item, {0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 20});
        Ref<OrvexEngine::GameObject> back = Child("Item Background", item);
        Place(back, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
        Ref<UIToggle> toggle = item->AddComponent<UIToggle>();
        toggle->SetStateDrawable(Ref<UIDrawable>(back->AddComponent<UIImage>().get()));

        Ref<UIDropdown> d = g->AddComponent<UIDropdown>();
        d->SetTemplate(tmpl->get_transform());
        tmpl->SetActive(false);
        Ref<UIDropdown::StringList> labels = zaltro::New<UIDropdown::StringList>();
        const char* names[] = {"red", "green", "blue", "cyan"};
        for (int i = 0; i < options; ++i)
            labels->Add(UiTests::S(names[i]));
        d->AddEntries(labels);
        d->GetOnValueChanged()->AddListener(
            zaltro::BindLambda<OrvexEngine::Events::ActionCallback<int32_t>>([](int32_t v) { Fired().push_back(v); }));
        return d;
    }
    static Ref<OrvexEngine::GameObject> Child(const char* name, Ref<OrvexEngine::GameObject> parent)
    {
        Ref<OrvexEngine::GameObject> g =
            graphicsapitest::Wrap<OrvexEngine::GameObject>(CreateGameObject(name, "RectTransform", nullptr));
        g->get_transform()->SetParent(parent->get_transform(), false);
        g->AddComponent<OrvexEngine::CanvasRenderer>();
        return g;
    }
    static void Place(Ref<OrvexEngine::GameObject> g, Vector2 aMin, Vector2 aMax, Vector2 pivot, Vector2 pos,
                      Vector2 size)
    {
        Ref<OrvexEngine::Transform> t = g->get_transform();
        RGeo::SetAnchorMin(t, aMin);
        RGeo::SetAnchorMax(t, aMax);
        RGeo::SetPivot(t, pivot);
        RGeo::SetAnchoredPosition(t, pos);
        RGeo::SetSizeDelta(t, size);
    }
    static std::string Name(Ref<OrvexEngine::Component> c) { return c->get_gameObject()->get_name()->ToUtf8(); }

    uicanvastest::OverlayCanvas canvas;
    Ref<OrvexEngine::GameObject> events;
    Ref<EventSystem> system;
};

TEST_F(Dropdowns, TheIndexIsClampedAndReportedOnlyWhenItChanges)
{
    Ref<UIDropdown> d = Make(0, 0, 3);
    struct Case
    {
        int32_t set;
        int32_t stored;
        std::vector<int32_t> fired;
    };
    const Case cases[] = {
        {0, 0, {}},  // the current value
        {7, 2, {2}}, // past the end: the last option
        {-4, 0, {0}},
        {1, 1, {1}},
    };
    for (const Case& c : cases)
    {
        Fired().clear();
        d->SetChosenIndex(c.set);
        EXPECT_EQ(d->GetChosenIndex(), c.stored) << c.set;
        EXPECT_EQ(Fired(), c.fired) << c.set;
    }
    Ref<UIDropdown> empty = Make(0, 0, 0);
    Fired().clear();
    empty->SetChosenIndex(2);
    EXPECT_EQ(empty->GetChosenIndex(), 0);
    EXPECT_TRUE(Fired().empty());
}

TEST_F(Dropdowns, TheCaptionImageShowsOnlyAPicture)
{
    Ref<UIDropdown> d = Make(0, 0, 2);
    Ref<UIImage> caption = canvas.Element("Caption", 0, 0, 20, 20)->AddComponent<UIImage>();
    d->SetCaptionImage(caption);
    EXPECT_FALSE(caption->get_enabled()); // the options have labels only
    d->ClearEntries();
    EXPECT_FALSE(caption->get_enabled());
    EXPECT_EQ(d->GetOptions()->get_Count(), 0);
}

TEST_F(Dropdowns, ShowBuildsOneRowPerOptionUnderTheControlWithTheBlockerBelow)
{
    Ref<UIDropdown> d = Make(0, 0, 3);
    d->SetChosenIndex(1);
    d->Show();
    ASSERT_NE(d->listObject, nullptr);
    ASSERT_NE(d->blockerObject, nullptr);
    EXPECT_FALSE(d->GetTemplate()->get_gameObject()->get_activeSelf());

    // Rows by hand: the content spans y -28..0 and the row -10..10 around
    // local y -14, so the row sits 4 above the content's bottom and 4 below
    // its top; three rows of 20 make the content 68 high and shrink the 150
    // high list to 68.
    ASSERT_EQ(d->rows->get_Count(), 3);
    Ref<OrvexEngine::Transform> content = d->rows->get_Item(0)->rowRect->get_parent();
    EXPECT_FLOAT_EQ(RGeo::SizeDelta(content).y, 68);
    EXPECT_FLOAT_EQ(RGeo::SizeDelta(d->listObject->get_transform()).y, 68);
    const float expectedY[] = {54, 34, 14};
    const char* expectedName[] = {"Item 0: red", "Item 1: green", "Item 2: blue"};
    for (int j = 0; j < 3; ++j)
    {
        Ref<DropdownRow> row = d->rows->get_Item(j);
        EXPECT_FLOAT_EQ(RGeo::AnchoredPosition(row->rowRect).y, expectedY[j]) << j;
        EXPECT_FLOAT_EQ(RGeo::AnchorMax(row->rowRect).y, 0) << j;
        EXPECT_EQ(Name(row), expectedName[j]);
        EXPECT_EQ(row->rowToggle->IsOn(), j == 1) << j;
    }
    EXPECT_EQ(system->get_currentSelection().get(), d->rows->get_Item(1)->get_gameObject().get());

    // Navigation chains neighbours explicitly.
    Navigation first = d->rows->get_Item(0)->rowToggle->GetNavigation();
    Navigation middle = d->rows->get_Item(1)->rowToggle->GetNavigation();
    EXPECT_EQ(first.m_Mode, NavigationMode::Explicit);
    EXPECT_EQ(first.m_SelectOnDown.get(), d->rows->get_Item(1)->rowToggle.get());
    EXPECT_EQ(first.m_SelectOnRight.get(), d->rows->get_Item(1)->rowToggle.get());
    EXPECT_EQ(middle.m_SelectOnUp.get(), d->rows->get_Item(0)->rowToggle.get());
    EXPECT_EQ(middle.m_SelectOnLeft.get(), d->rows->get_Item(0)->rowToggle.get());
    EXPECT_EQ(middle.m_SelectOnDown.get(), d->rows->get_Item(2)->rowToggle.get());

    // The list draws over everything; the blocker covers the canvas just under it.
    Ref<OrvexEngine::Canvas> listCanvas = d->listObject->GetComponent<OrvexEngine::Canvas>();
    Ref<OrvexEngine::Canvas> blockerCanvas = d->blockerObject->GetComponent<OrvexEngine::Canvas>();
    EXPECT_EQ(listCanvas->get_sortingOrder(), 30000);
    EXPECT_EQ(blockerCanvas->get_sortingOrder(), 29999);
    EXPECT_NE(d->listObject->GetComponent<OrvexEngine::CanvasGroup>(), nullptr);
    EXPECT_NE(d->blockerObject->GetComponent<GraphicRaycaster>(), nullptr);
    EXPECT_EQ(RGeo::AnchorMax(d->blockerObject->get_transform()).x, 1);
}

TEST_F(Dropdowns, ChoosingARowStoresItsIndexAndClosesTheList)
{
    Ref<UIDropdown> d = Make(0, 0, 3);
    d->Show();
    Ref<OrvexEngine::GameObject> list = d->listObject;
    Fired().clear();
    // The third row is child 3 of the content, after the template row's copy.
    d->rows->get_Item(2)->rowToggle->SetIsOn(true);
    EXPECT_EQ(d->GetChosenIndex(), 2);
    EXPECT_EQ(Fired(), std::vector<int32_t>{2});
    EXPECT_EQ(d->blockerObject, nullptr);

    // Closing: the list waits for its fade-out, and showing again is refused.
    EXPECT_EQ(d->listObject.get(), list.get());
    d->Show();
    EXPECT_EQ(d->listObject.get(), list.get());
}

TEST_F(Dropdowns, TheBlockersClickClosesWithoutChanging)
{
    Ref<UIDropdown> d = Make(0, 0, 3);
    d->Show();
    Fired().clear();
    d->blockerObject->GetComponent<UIButton>()->Press();
    EXPECT_EQ(d->blockerObject, nullptr);
    EXPECT_EQ(d->GetChosenIndex(), 0);
    EXPECT_TRUE(Fired().empty());
}

TEST_F(Dropdowns, AListThatWouldLeaveTheCanvasOpensOnTheOtherSide)
{
    // The control's bottom is 5 above the canvas's bottom edge: a list under
    // it would leave the canvas, so it is mirrored to open above.
    Ref<UIDropdown> d = Make(0, -384 + 20, 2);
    d->Show();
    Ref<OrvexEngine::Transform> list = d->listObject->get_transform();
    EXPECT_FLOAT_EQ(RGeo::Pivot(list).y, 0);
    EXPECT_FLOAT_EQ(RGeo::AnchorMin(list).y, 1);
    EXPECT_FLOAT_EQ(RGeo::AnchorMax(list).y, 1);
    // It now lies inside the canvas (y 0..768 from the canvas's bottom).
    Ref<zaltro::Array<OrvexEngine::Vector3>> corners = zaltro::Array<OrvexEngine::Vector3>::New(4);
    RGeo::WorldCornersInto(list, corners);
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE((*corners)[k].y >= 0 && (*corners)[k].y <= 768) << k << " " << (*corners)[k].y;
    EXPECT_FLOAT_EQ(RGeo::AnchorMin(list).x, 0); // the sides fit: x unchanged

    Ref<UIDropdown> centred = Make(0, 0, 2);
    centred->Show();
    EXPECT_FLOAT_EQ(RGeo::Pivot(centred->listObject->get_transform()).y, 1);
}

// Mirroring on an axis, worked by hand on the template's list shape: the
// pivot becomes 1 - pivot, the anchored position is negated and the anchors
// become (1 - max, 1 - min) on that axis; keeping the positioning flips the
// pivot only; a recursive mirror does the full mirror to every child.
TEST_F(Dropdowns, MirroringALayoutOnAnAxisFlipsPivotPositionAndAnchors)
{
    Ref<OrvexEngine::GameObject> list = canvas.Element("List", 0, 0, 10, 10);
    Place(list, {0, 0}, {1, 0.25f}, {0.25f, 1}, {3, 2}, {0, 150});
    Ref<OrvexEngine::GameObject> row = Child("Row", list);
    Place(row, {0.1f, 0.5f}, {0.7f, 0.5f}, {0.25f, 0.25f}, {4, -14}, {0, 20});
    Ref<OrvexEngine::Transform> t = list->get_transform(), r = row->get_transform();

    RGeo::MirrorLayoutOnAxis(t, 1, false, false);
    EXPECT_FLOAT_EQ(RGeo::Pivot(t).y, 0);
    EXPECT_FLOAT_EQ(RGeo::AnchoredPosition(t).y, -2);
    EXPECT_FLOAT_EQ(RGeo::AnchorMin(t).y, 0.75f);
    EXPECT_FLOAT_EQ(RGeo::AnchorMax(t).y, 1);
    EXPECT_FLOAT_EQ(RGeo::AnchoredPosition(t).x, 3) << "the other axis stays";
    EXPECT_FLOAT_EQ(RGeo::SizeDelta(t).y, 150);
    EXPECT_FLOAT_EQ(RGeo::AnchoredPosition(r).y, -14) << "not recursive: the row stays";

    RGeo::MirrorLayoutOnAxis(t, 0, true, true);
    EXPECT_FLOAT_EQ(RGeo::Pivot(t).x, 0.75f);
    EXPECT_FLOAT_EQ(RGeo::AnchoredPosition(t).x, 3) << "kept positioning";
    EXPECT_FLOAT_EQ(RGeo::AnchorMin(t).x, 0);
    EXPECT_FLOAT_EQ(RGeo::AnchoredPosition(r).x, -4) << "children mirror fully";
    EXPECT_FLOAT_EQ(RGeo::Pivot(r).x, 0.75f);
    EXPECT_FLOAT_EQ(RGeo::AnchorMin(r).x, 0.3f);
    EXPECT_FLOAT_EQ(RGeo::AnchorMax(r).x, 0.9f);
}

TEST_F(Dropdowns, AnInvalidTemplateIsReportedAndShowsNothing)
{
    UiTests::LogCapture log;
    Ref<UIDropdown> none = Make(0, 0, 2);
    none->SetTemplate(nullptr);
    none->Show();
    EXPECT_EQ(none->listObject, nullptr);
    EXPECT_EQ(log.Count("has no list template"), 1);

    // A row text outside the row's toggle.
    Ref<UIDropdown> d = Make(0, 0, 2);
    d->SetItemText(canvas.Element("Stray", 0, 0, 10, 10)->AddComponent<UIText>());
    d->Show();
    d->Show(); // every attempt checks again
    EXPECT_EQ(d->listObject, nullptr);
    EXPECT_FALSE(d->templateValid);
    EXPECT_FALSE(d->GetTemplate()->get_gameObject()->get_activeSelf());
    EXPECT_EQ(log.Count("row text must be the row toggle"), 2);
}
} // namespace
