// The roster: the rows of the member rows in six orders, each row's labels
// and colours by the member's work place, assigning a member to the first
// free work slot and taking one off, the tab bar and the roster's opener.

#include <gtest/gtest.h>

#include "core/objects/Transform.h"
#include "game/core/data/SaveTables.h"
#include "game/core/texts/FieldTexts.h"
#include "game/menus/lists/RosterListView.h"
#include "game/menus/windows/RosterTabBar.h"
#include "game/scene/formulas/BattlerData.h"
#include "game/yard/SlotGridController.h"
#include "tests/support/game/ListsFixture.h"

namespace liststest
{
namespace
{
class Roster : public ListsFixture
{
protected:
    void SetUp() override
    {
        ListsFixture::SetUp();
        prefab = Make("RowPrefab");
        Ref<PartyMemberView> row = prefab->AddComponent<PartyMemberView>();
        row->portrait = NewImage("Portrait", prefab);
        row->labels = Texts(7, prefab);
        row->captionObject = Make("Caption", prefab);
        NewText("CaptionText", row->captionObject);
        bar = ui->rosterWindow->AddComponent<RosterTabBar>();
        bar->set_enabled(false);
        bar->tabButtons = zaltro::New<List<OrvexEngine::UI::UISelectable>>();
        for (int i = 0; i < 6; ++i)
            bar->tabButtons->Add(NewButton("Tab", ui->rosterWindow));
        Ref<GameObject> listObject = Make("RosterList", ui->rosterWindow);
        list = listObject->AddComponent<RosterListView>();
        list->set_enabled(false);
        list->cellPrefab = prefab;
        list->rowParent = Make("Rows", listObject);
        list->scrollbarObject = ScrollbarObject(listObject);
        bar->rosterList = list;
    }
    // The members in row order, read from the portraits the rows show.
    std::vector<int> Order()
    {
        std::vector<int> members;
        for (int i = 0; i < list->cells->Count(); ++i)
            members.push_back(ShownIn(Row(i)->portrait, assets->memberSprites));
        return members;
    }
    Ref<PartyMemberView> Row(int i) { return (*list->cells)[i]->GetComponent<PartyMemberView>(); }
    Ref<PartyMemberView> RowOf(int member)
    {
        for (int i = 0; i < list->cells->Count(); ++i)
            if (Row(i)->memberIndex == member)
                return Row(i);
        return nullptr;
    }
    std::string Label(const Ref<PartyMemberView>& r, int k) { return U((*r->labels)[k]->GetText()); }
    // Label colours 1 to 4: 'w' white, 'g' green, 'y' yellow.
    std::string Colours(const Ref<PartyMemberView>& r)
    {
        std::string s;
        for (int k = 1; k <= 4; ++k)
        {
            OrvexEngine::Color c = (*r->labels)[k]->GetColor();
            s += Same(c, {1, 1, 1, 1})                        ? 'w'
                 : Same(c, {0, 1, 0, 1})                      ? 'g'
                 : Same(c, {1, 0.92156863f, 0.015686275f, 1}) ? 'y'
                                                              : '?';
        }
        return s;
    }
    void Name(int member, const char* name) { (*Save()->state60)[member]->set_Item(0, S(name)); }
    Ref<SlotGridController> BattleSlot(int worker, bool busy)
    {
        Ref<GameObject> go = Make("BattleSlot");
        TagAs(go, FieldTexts::kTagWorkSlot4);
        Ref<SlotGridController> slot = go->AddComponent<SlotGridController>();
        slot->set_enabled(false);
        slot->category = 4;
        slot->workerIndex = worker;
        slot->busy = busy;
        return slot;
    }

    Ref<GameObject> prefab;
    Ref<RosterTabBar> bar;
    Ref<RosterListView> list;
};

TEST_F(Roster, EightRowsShowTheScrollbarAndSevenDoNot)
{
    for (int m = 1; m <= 7; ++m)
        SetMember(m, {1, 1, 1, 1, 1, 1});
    list->Rebuild(0);
    EXPECT_EQ(list->cells->Count(), 7);
    EXPECT_FALSE(list->scrollbarObject->get_activeSelf());
    EXPECT_FLOAT_EQ(ScrollbarValue(list->scrollbarObject), 1.0f);
    SetMember(9, {1, 1, 1, 1, 1, 1});
    list->Rebuild(0);
    EXPECT_EQ(list->cells->Count(), 8);
    EXPECT_TRUE(list->scrollbarObject->get_activeSelf());
    Frame();
    EXPECT_EQ(list->rowParent->get_transform()->get_childCount(), 8);
}

TEST_F(Roster, TheSixOrdersSortByNameLevelsAndWorkPlace)
{
    // member: levels of stats 1 to 4 (attack, accuracy, element, defence)
    SetMember(1, {0, 5, 1, 9, 2, 0});
    SetMember(2, {0, 7, 8, 3, 4, 0});
    SetMember(4, {0, 2, 6, 1, 9, 0});
    SetMember(6, {0, 9, 3, 5, 1, 0});
    Name(1, "delta");
    Name(2, "alpha");
    Name(4, "charlie");
    Name(6, "bravo");
    SetFacility(0, {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 4}); // member 4 on the battle slot of column 0
    SetFacility(1, {1, 0, 0, 0, 0, 0, 2});             // member 2 on category 0 of column 1
    struct Case
    {
        int mode;
        std::vector<int> order;
    } cases[] = {
        {0, {2, 6, 4, 1}}, {1, {6, 2, 1, 4}}, {2, {2, 4, 6, 1}}, {3, {1, 6, 2, 4}},
        {4, {4, 2, 1, 6}}, {5, {4, 2, 1, 6}}, {9, {1, 2, 4, 6}}, {-1, {1, 2, 4, 6}},
    };
    for (const Case& c : cases)
    {
        list->Rebuild(c.mode);
        std::vector<int> order = Order();
        if (c.mode == 5) // the two idle members may come in either order
            std::sort(order.begin() + 2, order.end());
        EXPECT_EQ(order, c.order) << c.mode;
    }
}

TEST_F(Roster, AMemberInTwoPlacesTakesTheLaterOne)
{
    SetMember(3, {1, 1, 1, 1, 1, 1});
    SetFacility(1, {0, 0, 1, 0, 0, 0, 0, 0, 3});    // category 2, column 1
    SetFacility(0, {0, 0, 0, 1, 0, 0, 0, 0, 0, 3}); // category 3, column 0
    list->Rebuild(0);
    Ref<PartyMemberView> r = RowOf(3);
    EXPECT_TRUE(r->isAssigned);
    EXPECT_EQ(r->assignedKind, 3);
    EXPECT_EQ(r->record->assignedPosition, 0);
    EXPECT_EQ(Label(r, 5), "Kind1113L0"); // level 1 of category 3
}

TEST_F(Roster, ARowShowsItsLevelsAndColoursItsWorkPlacesStat)
{
    for (int m = 1; m <= 4; ++m)
        SetMember(m, {0, 10 + m, 20 + m, 30 + m, 40 + m, 0});
    SetFacility(0, {2, 0, 1, 0, 1, 0, 1, 0, 2, 0, 3});
    list->Rebuild(9);
    Ref<PartyMemberView> worker = RowOf(1), smith = RowOf(2), fighter = RowOf(3), idle = RowOf(4);
    EXPECT_EQ(Label(worker, 0), "Member1");
    EXPECT_EQ((*worker->labels)[0]->GetFontSize(), 12);
    EXPECT_EQ(Label(worker, 1), "11");
    EXPECT_EQ(Label(worker, 4), "41");
    EXPECT_EQ(Label(worker, 5), "Kind1102L0"); // category 0 at level 2
    EXPECT_EQ(Label(worker, 6), T(188));
    EXPECT_EQ(Colours(worker), "wwwg");
    EXPECT_EQ(Colours(smith), "wgww");
    EXPECT_EQ(Label(smith, 5), "Kind1109L0");
    EXPECT_EQ(Colours(fighter), "yyyy");
    // Both rows read as a caption over its value: "Workplace" over the
    // workshop's name, or over "Free, resting" for a member with none.
    EXPECT_EQ(Label(idle, 5), T(189));
    EXPECT_EQ(Label(idle, 6), T(188));
    EXPECT_EQ(Colours(idle), "wwww");
    EXPECT_FALSE(idle->isAssigned);
    EXPECT_EQ(U(worker->captionObject->GetComponentInChildren<UIText>()->GetText()), T(22));
}

TEST_F(Roster, AssigningPutsTheMemberOnTheFirstFreeSlotAndTakingOffFreesIt)
{
    SetMember(5, {1, 1, 1, 1, 1, 1});
    SetFacility(0, {1, 0, 0, 0, 0, 0, 7});
    SetFacility(1, {0, 1});
    list->Rebuild(0);
    RowOf(5)->HandleEvent();
    EXPECT_EQ(FacilityCell(1, 7), "5");
    Ref<PartyMemberView> r = RowOf(5); // the list was rebuilt
    EXPECT_TRUE(r->isAssigned);
    EXPECT_EQ(r->assignedKind, 1);
    EXPECT_EQ(r->record->assignedPosition, 1);
    r->HandleEvent();
    EXPECT_EQ(FacilityCell(1, 7), "0");
    EXPECT_FALSE(RowOf(5)->isAssigned);
}

TEST_F(Roster, WithNoFreeSlotTheRowStaysUnassigned)
{
    SetMember(5, {1, 1, 1, 1, 1, 1});
    SetFacility(0, {1, 0, 0, 0, 0, 0, 7});
    list->Rebuild(0);
    RowOf(5)->HandleEvent();
    EXPECT_FALSE(RowOf(5)->isAssigned);
    EXPECT_EQ(FacilityCell(0, 6), "7");
}

TEST_F(Roster, AFighterWhoseBattleRunsCannotBeTakenOff)
{
    SetMember(5, {1, 1, 1, 1, 1, 1});
    for (int k = 0; k < 4; ++k)
        SetFacility(k, {});
    SetFacility(2, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 5});
    Ref<SlotGridController> slot = BattleSlot(5, true);
    list->Rebuild(0);
    RowOf(5)->HandleEvent();
    EXPECT_EQ(FacilityCell(2, 10), "5");
    slot->busy = false;
    RowOf(5)->HandleEvent();
    EXPECT_EQ(FacilityCell(2, 10), "0");
}

TEST_F(Roster, TheGuidedStepsSevenToNineKeepWorkersInPlaceButLetAnIdleMemberTakeAFreeWorkshop)
{
    // Facility 0's first place is open; the worker cell is 6. A member
    // already at work stays there while the guide is on; an idle one may
    // still take the free workshop (to make a blade a task took).
    struct Case
    {
        int step;
        const char* before;
        const char* after;
    } cases[] = {{7, "5", "5"}, {8, "5", "5"}, {9, "5", "5"}, {7, "0", "5"}, {9, "0", "5"}, {6, "5", "0"}};
    SetMember(5, {1, 1, 1, 1, 1, 1});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.step);
        SetFacility(0, {1, 0, 0, 0, 0, 0, std::atoi(c.before)});
        Save()->storyStep = c.step;
        list->Rebuild(0);
        RowOf(5)->HandleEvent();
        EXPECT_EQ(FacilityCell(0, 6), c.after) << c.before;
    }
    SetFacility(0, {1, 0, 0, 0, 0, 0, 5});
    Save()->storyStep = 7;
    SetGuideOff(true);
    list->Rebuild(0);
    RowOf(5)->HandleEvent();
    EXPECT_EQ(FacilityCell(0, 6), "0");
}

// Work on a member already working: where the member must stay, the list
// says why (text 26's parts 6 and 7, and 12 for a run that is over with its
// result still to take); where the member may go, it is taken off without a
// word.
TEST_F(Roster, WorkOnAWorkingMemberWhoMustStaySaysWhy)
{
    Ref<MasterTables::TextList> text = (*GameState::masterData->GetTexts())[26];
    for (int l = 0; l < 4; ++l)
        text->set_Item(l, System::String::FromUtf8("Top|a|b|c|d|e|out on a run|kept by the guide|f|g|h|i|run over"));
    struct Case
    {
        const char* what;
        int step;
        bool fighting;
        float progress;      // the run's, 1 once it has ended
        const char* message; // "" = none
        const char* gateWorkerAfter;
    } cases[] = {
        {"out on a run past the guide", 20, true, 0.4f, "out on a run", "5"},
        {"a run ended, its result not taken", 20, true, 1.0f, "run over", "5"},
        {"at the gate while the guide keeps it", 8, false, 0.0f, "kept by the guide", "5"},
        {"out on a run while the guide keeps it", 9, true, 0.4f, "kept by the guide", "5"},
        {"at the gate, no run, past the guide", 20, false, 0.0f, "", "0"},
    };
    SetMember(5, {1, 1, 1, 1, 1, 1});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        system->messageWindow->SetActive(false);
        for (int k = 0; k < 4; ++k)
            SetFacility(k, {});
        SetFacility(2, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 5});
        Ref<SlotGridController> slot = BattleSlot(5, c.fighting);
        slot->progress = c.progress;
        Save()->storyStep = c.step;
        list->Rebuild(0);
        RowOf(5)->HandleEvent();
        EXPECT_EQ(FacilityCell(2, 10), c.gateWorkerAfter);
        EXPECT_EQ(MessageShown(), *c.message != 0);
        if (*c.message)
        {
            EXPECT_EQ(MessageTitle(), "T47L0");
            EXPECT_EQ(MessageBody(), c.message);
        }
        OrvexEngine::Object::DestroyImmediate(slot->get_gameObject());
    }
}

// The guide's equip step (step 7) is for the worker at the gate: that row's
// Status carries the guide's marker, and another member's Status (a member
// who joined since may stand first in the list) opens nothing and says,
// after the gate worker's name (text 26's part 28), which member is meant.
TEST_F(Roster, TheEquipStepMarksTheGateWorkersStatusAndAnotherMembersStatusNamesIt)
{
    std::string parts = "Top";
    for (int p = 1; p < 28; ++p)
        parts += "|p" + std::to_string(p);
    parts += "| is the one meant";
    Ref<MasterTables::TextList> text = (*GameState::masterData->GetTexts())[26];
    for (int l = 0; l < 4; ++l)
        text->set_Item(l, System::String::FromUtf8(parts.c_str()));
    prefab->GetComponent<PartyMemberView>()->guideMarker = Make("Marker", prefab);
    SetMember(3, {1, 1, 1, 1, 1, 1});
    SetMember(5, {1, 1, 1, 1, 1, 1});
    Name(3, "Aro");
    Name(5, "Velsin");
    struct Case
    {
        const char* what;
        int step;
        bool guideOff;
        int gateWorker; // 0: nobody at the gate
        int tapped;
        const char* message; // "" = none
        bool markerOn3, markerOn5;
    } cases[] = {
        {"the new member first in the list", 7, false, 5, 3, "Velsin is the one meant", false, true},
        {"the gate's worker itself", 7, false, 5, 5, "", false, true},
        {"the step after", 8, false, 5, 3, "", false, false},
        {"the guide switched off", 7, true, 5, 3, "", false, false},
        {"nobody at the gate", 7, false, 0, 3, "", false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        system->messageWindow->SetActive(false);
        ui->statusWindow->SetActive(false);
        for (int k = 0; k < 4; ++k)
            SetFacility(k, {});
        SetFacility(2, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, c.gateWorker});
        Save()->storyStep = c.step;
        SetGuideOff(c.guideOff);
        list->Rebuild(0);
        ASSERT_EQ(Order(), (std::vector<int>{3, 5}));
        EXPECT_EQ(RowOf(3)->guideMarker->get_activeSelf(), c.markerOn3);
        EXPECT_EQ(RowOf(5)->guideMarker->get_activeSelf(), c.markerOn5);
        RowOf(c.tapped)->Setup();
        EXPECT_EQ(MessageShown(), *c.message != 0);
        if (*c.message)
        {
            EXPECT_EQ(MessageBody(), c.message);
            EXPECT_FALSE(ui->statusWindow->get_activeSelf());
        }
    }
    SetGuideOff(false);
}

// With no blade to hold, the equip step's page (22) says to set a free
// member to work at the workbench: the marker leaves the gate worker's
// Status for the Work button of each free member, and comes back with the
// step's other pages. The first assignment's page (4, "Tap Work") marks
// the free members' Work too.
TEST_F(Roster, ThePagesThatSayTapWorkMarkAFreeMembersWorkInsteadOfTheGateWorkersStatus)
{
    prefab->GetComponent<PartyMemberView>()->guideMarker = Make("Marker", prefab);
    prefab->GetComponent<PartyMemberView>()->workMarker = Make("Work Marker", prefab);
    SetMember(3, {1, 1, 1, 1, 1, 1});
    SetMember(5, {1, 1, 1, 1, 1, 1});
    for (int k = 0; k < 4; ++k)
        SetFacility(k, {});
    SetFacility(2, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 5});
    struct Case
    {
        int step, page;
        bool status3, status5, work3, work5;
    } cases[] = {
        {7, 15, false, true, false, false}, {7, 22, false, false, true, false}, {8, 22, false, false, false, false},
        {2, 4, false, false, true, false},  {2, 3, false, false, false, false}, {3, 4, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.step) + " " + std::to_string(c.page));
        Save()->storyStep = c.step;
        switches->currentPage = c.page;
        list->Rebuild(0);
        EXPECT_EQ(RowOf(3)->guideMarker->get_activeSelf(), c.status3);
        EXPECT_EQ(RowOf(5)->guideMarker->get_activeSelf(), c.status5);
        EXPECT_EQ(RowOf(3)->workMarker->get_activeSelf(), c.work3);
        EXPECT_EQ(RowOf(5)->workMarker->get_activeSelf(), c.work5);
    }
}

TEST_F(Roster, TheTabBarKeepsItsTabDisabledAndTheOpenerStartsOnTabZero)
{
    SetMember(1, {1, 1, 1, 1, 1, 1});
    bar->SelectTab(2);
    bar->SelectTab(2);
    std::string tabs;
    for (int i = 0; i < 6; ++i)
        tabs += (*bar->tabButtons)[i]->GetInteractable() ? char('0' + i) : '-';
    EXPECT_EQ(tabs, "01-345");
    EXPECT_EQ(bar->selectedTab, 2);
    Frame();
    EXPECT_EQ(list->rowParent->get_transform()->get_childCount(), 1);

    for (auto [step, page] : std::vector<std::pair<int, int>>{{2, 4}, {7, 16}, {3, -1}})
    {
        Save()->storyStep = step;
        switches->pages->Clear();
        ui->OpenRoster();
        EXPECT_TRUE(ui->rosterWindow->get_activeSelf());
        EXPECT_EQ(bar->selectedTab, 0);
        EXPECT_EQ(PagesOpened(), page < 0 ? std::vector<int>{} : std::vector<int>{page}) << step;
    }
}

TEST_F(Roster, ClosingAtStepNineOpensPopUpTwentyThree)
{
    for (int step : {9, 8})
    {
        switches->pages->Clear();
        Save()->storyStep = step;
        ui->rosterWindow->SetActive(true);
        ui->guideMarker4->SetActive(true);
        bar->Close();
        EXPECT_FALSE(ui->rosterWindow->get_activeSelf());
        EXPECT_FALSE(ui->guideMarker4->get_activeSelf());
        EXPECT_EQ(PagesOpened(), step == 9 ? std::vector<int>{23} : std::vector<int>{});
    }
}
// The list closed before its step was done: the page that speaks of a
// button in it gives way to the page that opens the list by its marked
// button (page 4 "Tap Work" to page 3 at step 2, page 16 "Tap the marked
// Status" to page 15 at step 7). Any other page, or the same page at
// another step, stays.
TEST_F(Roster, ClosedBeforeItsStepTheListsPageGivesWayToTheOneThatOpensIt)
{
    struct Case
    {
        int step, shown;
        std::vector<int> opened;
    } cases[] = {{2, 4, {3}}, {7, 16, {15}}, {2, 5, {}}, {3, 4, {}}, {7, 22, {}}, {8, 16, {}}, {7, 17, {}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("step " + std::to_string(c.step) + " page " + std::to_string(c.shown));
        switches->pages->Clear();
        switches->currentPage = c.shown;
        Save()->storyStep = c.step;
        ui->rosterWindow->SetActive(true);
        bar->Close();
        EXPECT_FALSE(ui->rosterWindow->get_activeSelf());
        EXPECT_EQ(PagesOpened(), c.opened);
    }
}
} // namespace
} // namespace liststest
