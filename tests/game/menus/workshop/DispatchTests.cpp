// The dispatch slot: area rows, the area panel at each tier with its folded
// opponent portraits, the tier arrows, the dispatch and the supply place.

#include "game/battle/BattleController.h"
#include "tests/support/game/MenuFixture.h"
#include "ui-library/events/EventDispatch.h"

namespace
{
using namespace menutest;

class Dispatch : public MenuFixture
{
protected:
    // Opens save row r of the area table with every count at `count`.
    void Reach(int r, int runs = 2, int count = 1)
    {
        Ref<SaveTables::TextList> row = SaveTables::PaddedRow(SaveTables::CategoryRows(), r, 22);
        row->set_Item(0, S(std::to_string(runs).c_str()));
        for (int k = 1; k <= 21; ++k)
            row->set_Item(k, S(std::to_string(count).c_str()));
    }
    Ref<SlotGridController> OpenGate(int worker = 5)
    {
        Ref<SlotGridController> slot = MakeSlot(4, 1, 0, worker, 1);
        // HP 500: no foe of the fixture's stages fells the worker with one
        // blow; a blade of 10 in hand A: the worker can strike.
        SetMember(5, {500, 2, 3, 4, 5, 6}); // fee 4
        SetEquipment(5, 0, {130, 0, 0, 10, 10});
        OpenMenu(slot);
        return slot;
    }
    bool SeventhShown()
    {
        return (*menu->areaOpponentImages)[6]->get_transform()->get_parent()->get_gameObject()->get_activeSelf();
    }
    int InfoId(const Ref<UIImage>& image)
    {
        return image->get_transform()->get_parent()->get_gameObject()->GetComponent<InfoButtonA>()->entryId;
    }
};

TEST_F(Dispatch, AreaRowsRunFourATiersThenTheFinalStages)
{
    const int cases[][3] = {{2, 3, 11}, {2, 4, 34}, {0, 0, 0}, {7, 4, 39}, {5, 1, 21}};
    for (const auto& c : cases)
        EXPECT_EQ(MenuScreen::AreaRow(c[0], c[1]), c[2]) << c[0] << "," << c[1];
}

TEST_F(Dispatch, TheAreaPanelShowsTheTierAndFoldsOpponentPortraits)
{
    Reach(8);
    Reach(34);
    OpenGate();
    (*SaveTables::CategoryTiers())[2] = 4;
    menu->ShowArea(2);
    EXPECT_TRUE(ui->menuPartC->get_activeSelf());
    EXPECT_EQ(menu->selectedEntry, 2);
    EXPECT_EQ(Txt((*menu->dispatchTexts)[2]), "Area8");
    EXPECT_EQ(Txt((*menu->dispatchTexts)[3]), "T350L0");
    EXPECT_FALSE(SeventhShown());
    // Row 34's opponents 178, 205, 200, 10, 11, then 178 and 12.
    const int icons[] = {79, 5, 100, 10, 11, 178};
    const int ids[] = {178, 205, 200, 10, 11, 178};
    for (int v = 0; v < 6; ++v)
    {
        EXPECT_EQ(Sprite((*menu->areaOpponentImages)[v], opponents), icons[v]) << v;
        EXPECT_EQ(InfoId((*menu->areaOpponentImages)[v]), ids[v]) << v;
    }
    EXPECT_EQ(Sprite((*menu->areaKindImages)[0], kinds), 31);
    EXPECT_EQ(InfoId((*menu->areaKindImages)[0]), 31);
    EXPECT_EQ(Txt((*menu->dispatchTexts)[4]), "T26L0T350L0");

    // Tier 0 of an area met nothing yet: empty places, seven of them.
    Reach(9, 1, 0);
    Reach(8, 2, 0);
    (*SaveTables::CategoryTiers())[2] = 0;
    menu->ShowArea(2);
    EXPECT_EQ(Txt((*menu->dispatchTexts)[3]), "T35L0");
    EXPECT_TRUE(SeventhShown());
    EXPECT_TRUE((*menu->areaOpponentImages)[0]->GetSprite().get() == assets->emptySprite.get());
    EXPECT_EQ(InfoId((*menu->areaOpponentImages)[0]), -1);
    EXPECT_TRUE(menu->areaNewBadge->get_activeSelf()); // row 9 was run exactly once
}

// A tap on a foe or a find the area panel shows names it in the notice's
// title and says what it is in its body (the scene marks the first seven
// places as foes'); an empty place says nothing.
TEST_F(Dispatch, ATapOnAFoeOrAFindMetNamesItAndSaysWhatItIs)
{
    Reach(8);
    Reach(34);
    OpenGate();
    (*SaveTables::CategoryTiers())[2] = 4;
    menu->ShowArea(2);
    auto info = [&](const Ref<UIImage>& image)
    { return image->get_transform()->get_parent()->get_gameObject()->GetComponent<InfoButtonA>(); };
    for (int v = 0; v < 7; ++v)
        info((*menu->areaOpponentImages)[v])->monsterEntry = true;
    struct Case
    {
        Ref<UIImage> place;
        const char* message; // "": none
    } cases[] = {
        // Unit 178's name (its description is empty in the fixture) and kind 31's name and description.
        {(*menu->areaOpponentImages)[0], "Mon178||T18L0"},
        {(*menu->areaKindImages)[0], "Kind31|Desc31|T18L0"},
    };
    for (const Case& c : cases)
    {
        message->get_gameObject()->SetActive(false);
        info(c.place)->Setup();
        EXPECT_EQ(MessageShown() ? Message() : std::string(), c.message);
    }
    // Tier 0 met nothing yet: its first foe's place is empty.
    Reach(9, 1, 0);
    Reach(8, 2, 0);
    (*SaveTables::CategoryTiers())[2] = 0;
    menu->ShowArea(2);
    message->get_gameObject()->SetActive(false);
    info((*menu->areaOpponentImages)[0])->Setup();
    EXPECT_FALSE(MessageShown());
}

TEST_F(Dispatch, AnAreaNotOpenYetKeepsThePanelAsItWas)
{
    OpenGate();
    menu->selectedEntry = 5;
    menu->ShowArea(3);
    EXPECT_EQ(menu->selectedEntry, 5);
    EXPECT_FALSE(ui->menuPartC->get_activeSelf());
}

// The area buttons show which areas can be entered: area a opens with save
// row 4a, so with rows 0 (area 0), 4 (area 1) and 29 (a later tier of area
// 7, its first stage still closed) only the first two take a press. A press
// on a greyed one says how the areas open (text 26's part 76); a lit one's
// press says nothing of the kind.
TEST_F(Dispatch, TheAreaButtonsOfAreasNotOpenYetAreGreyedAndSayHowAreasOpen)
{
    using namespace OrvexEngine::EventSystems;
    Ref<MasterTables::TextList> top = (*GameState::masterData->GetTexts())[26];
    std::string row;
    for (int part = 0; part < 76; ++part)
        row += "|";
    row += "tasks open the areas|77";
    top->set_Item(0, System::String::FromUtf8(row));
    Reach(0);
    Reach(4);
    Reach(29);
    OpenGate();
    std::string open;
    for (int a = 0; a < 8; ++a)
        open += (*menu->areaButtons)[a]->GetInteractable() ? 'o' : '-';
    EXPECT_EQ(open, "oo------");
    const struct
    {
        int area;
        const char* message; // "": none
    } cases[] = {{0, ""}, {1, ""}, {2, "T47L0|tasks open the areas|T18L0"}, {7, "T47L0|tasks open the areas|T18L0"}};
    Ref<PointerEventRecord> press = zaltro::New<PointerEventRecord>(nullptr);
    press->pointerButton = PointerButton::Left;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.area);
        system->messageWindow->SetActive(false);
        EventDispatch::SendToObject<PressListener>((*menu->areaButtons)[c.area]->get_gameObject(), press,
                                                   EventDispatch::pressHandler());
        EXPECT_EQ(MessageShown() ? Message() : std::string(), c.message);
    }
}

// The arrows step to the nearest tier that way whose row is open (area 2:
// rows 8 to 11, final stage 34); a tier whose row is closed is passed over,
// and a stored tier whose row is closed is shown as tier 0. With only the
// final stage open besides the first (a task opens it), the up arrow goes
// from tier 0 straight to tier 4. An arrow with nothing open that way says
// so (text 26's part 29, here the fixture's whole row).
TEST_F(Dispatch, TierArrowsStepOnlyToTiersWhoseRowIsOpen)
{
    struct Case
    {
        std::vector<int> rows;
        int from, step, to;
        bool said;
    } cases[] = {{{9, 10}, 2, 1, 2, true},         {{9, 10}, 0, -1, 0, true},  {{9, 10, 11, 34}, 3, 1, 4, false},
                 {{11}, 0, 1, 3, false},           {{11}, 1, 1, 3, false},     {{11}, 3, -1, 0, false},
                 {{9, 10, 11, 34}, 4, 1, 4, true}, {{34}, 0, 1, 4, false},     {{34}, 4, -1, 0, false},
                 {{34}, 1, 1, 4, false},           {{10, 34}, 4, -1, 2, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.rows.size()) + ":" + std::to_string(c.from));
        for (int r : {9, 10, 11, 34})
            (*SaveTables::CategoryRows())[r] = nullptr;
        Reach(8);
        for (int r : c.rows)
            Reach(r);
        OpenGate();
        (*SaveTables::CategoryTiers())[2] = c.from;
        menu->ShowArea(2);
        Ref<MenuButtonA> arrow = Rect("Arrow")->AddComponent<MenuButtonA>();
        arrow->step = c.step;
        system->messageWindow->SetActive(false);
        arrow->OnPressed();
        EXPECT_EQ((*SaveTables::CategoryTiers())[2], c.to);
        EXPECT_EQ(MessageShown() ? Message() : std::string(), c.said ? "T47L0|T26L0|T18L0" : "");
    }
}

// The panel opens at the time of day of the area's last run; past the
// morning the set-out button names that time (text 26's set-out part, here
// the fixture's whole row, before the time's word), so a run at late night
// is never sent unseen. The morning keeps the plain "Set out" (text 39).
TEST_F(Dispatch, TheSetOutButtonNamesTheTimeOfDayPastTheMorning)
{
    const struct
    {
        int tier;
        const char* button;
    } cases[] = {{0, "T39L0"}, {1, "T26L0T36L0"}, {2, "T26L0T37L0"}, {3, "T26L0T38L0"}, {4, "T26L0T350L0"}};
    for (int r : {8, 9, 10, 11, 34})
        Reach(r);
    OpenGate();
    for (const auto& c : cases)
    {
        (*SaveTables::CategoryTiers())[2] = c.tier;
        menu->ShowArea(2);
        EXPECT_EQ(Txt((*menu->dispatchTexts)[4]), c.button) << c.tier;
    }
}

// A stored tier whose row is not open is shown, and sent out, as the
// area's first stage: the run has a save row to count in.
TEST_F(Dispatch, AStoredTierWhoseRowIsClosedShowsAndSendsTheFirstStage)
{
    Reach(8);
    Reach(34);
    SaveTables::StoryProgress() = 20;
    SaveTables::Money() = 10;
    Ref<BattleController> run = OpenGate()->get_gameObject()->AddComponent<BattleController>();
    (*SaveTables::CategoryTiers())[2] = 1;
    menu->ShowArea(2);
    EXPECT_EQ((*SaveTables::CategoryTiers())[2], 0);
    EXPECT_EQ(Txt((*menu->dispatchTexts)[3]), "T35L0");
    menu->DispatchAndRecord();
    EXPECT_EQ(SaveTables::Money(), 6);
    EXPECT_EQ(run->areaId, 8);
}

TEST_F(Dispatch, ADispatchPaysTheFeeRecordsTheRowAndClosesTheMenu)
{
    Reach(8);
    Reach(9);
    SaveTables::StoryProgress() = 20;
    SaveTables::Money() = 10;
    // A slot with its battle controller on its own object takes the run there.
    Ref<BattleController> run = OpenGate()->get_gameObject()->AddComponent<BattleController>();
    (*SaveTables::CategoryTiers())[2] = 1;
    menu->ShowArea(2);
    menu->DispatchAndRecord();
    EXPECT_EQ(SaveTables::Money(), 6);
    EXPECT_EQ(run->areaId, 9);
    EXPECT_EQ((*battlePanel->slotCodes)[1], 9);
    EXPECT_FALSE(ui->menuWindow->get_activeSelf());
}

// A stage whose foes fell the worker with one blow is named before the fee
// is paid; a second Set out there goes all the same. Opponent 178, the
// stage's first, strikes with 10 and a weapon of 5: 15, less the worker's
// defence stat 5 (no guard worn) leaves 10, above a fifth of 15 (3); the
// other foes strike with nothing, their least blow 1. HP 10 falls to it, 11
// does not.
TEST_F(Dispatch, AStageWhoseFoesFellTheWorkerWithOneBlowIsNamedFirst)
{
    for (int hp : {10, 11})
    {
        SCOPED_TRACE(hp);
        Ref<MasterTables::Table> units = GameState::masterData->GetRows278();
        for (int id = 0; id < units->get_Length(); ++id)
            if ((*units)[id] != nullptr)
            {
                (*(*units)[id])[12] = S("0");
                (*(*units)[id])[18] = S("0");
            }
        (*(*units)[178])[12] = S("5");
        (*(*units)[178])[18] = S("10");
        Reach(8);
        SaveTables::StoryProgress() = 20;
        SaveTables::Money() = 10;
        message->get_gameObject()->SetActive(false);
        // The lane of column 1 for HP 10, of column 2 for HP 11.
        Ref<SlotGridController> slot = MakeSlot(4, hp - 9, 0, 5, 1);
        SetMember(5, {hp, 2, 3, 4, 5, 6}); // fee 4
        SetEquipment(5, 0, {130, 0, 0, 10, 10});
        OpenMenu(slot);
        Ref<BattleController> run = slot->get_gameObject()->AddComponent<BattleController>();
        run->areaId = -1;
        menu->ShowArea(2);
        menu->Dispatch();
        const bool warned = hp == 10;
        EXPECT_EQ(MessageShown() ? Message() : std::string(), warned ? "T47L0|Member5T26L0|T18L0" : "");
        EXPECT_EQ(SaveTables::Money(), warned ? 10 : 6);
        EXPECT_EQ(run->areaId, warned ? -1 : 8);
        if (warned)
        {
            message->get_gameObject()->SetActive(false);
            menu->Dispatch();
            EXPECT_EQ(SaveTables::Money(), 6);
            EXPECT_EQ(run->areaId, 8);
        }
    }
}

// The guided dispatch (step 9): the gate's menu shows "Choose an area"
// (page 24) and nothing more while the player chooses; the battle's first
// page (25) comes five seconds after Set out, not after the menu opened.
TEST_F(Dispatch, TheGuidedDispatchsBattlePagesBeginWhenTheRunSetsOut)
{
    Reach(8);
    SaveTables::StoryProgress() = 9;
    SaveTables::Money() = 10;
    switches->currentPage = 23;
    OpenGate()->get_gameObject()->AddComponent<BattleController>();
    EXPECT_EQ(PagesOpened(), (std::vector<int>{24}));
    switches->currentPage = 24;
    (*SaveTables::CategoryTiers())[2] = 1;
    // The page names Set out: once an area is chosen, the area panel's Set
    // out wears a copy of the guide's marker (36 wide, over the 200 x 60
    // button's middle: x = (200 - 36) / 2 = 82, y = the button's top, 60).
    Ref<GameObject> barMarker = Rect("Bar Marker", nullptr);
    zaltro::IsInst<OrvexEngine::RectTransform>(barMarker->get_transform())->set_sizeDelta({36, 36});
    barMarker->SetActive(false);
    ui->guideMarker1 = barMarker;
    Ref<OrvexEngine::RectTransform> setOut =
        zaltro::IsInst<OrvexEngine::RectTransform>((*menu->dispatchTexts)[4]->get_transform()->get_parent());
    setOut->set_sizeDelta({200, 60});
    auto marker = [&]
    {
        Ref<OrvexEngine::Transform> m = setOut->Find(S(MenuScreen::kSetOutMarkerName));
        return m == nullptr ? Ref<GameObject>() : m->get_gameObject();
    };
    EXPECT_EQ(marker().get(), nullptr);
    menu->ShowArea(2);
    ASSERT_NE(marker().get(), nullptr) << "Set out is marked once the area is chosen";
    EXPECT_TRUE(marker()->get_activeSelf());
    const OrvexEngine::Vector2 at =
        zaltro::IsInst<OrvexEngine::RectTransform>(marker()->get_transform())->get_anchoredPosition();
    EXPECT_EQ(at.x, 82.f);
    EXPECT_EQ(at.y, 60.f);
    RunFor(10.0);
    EXPECT_EQ(PagesOpened(), (std::vector<int>{24})) << "no battle page before the run sets out";
    menu->Dispatch();
    EXPECT_EQ(SaveTables::Money(), 6);
    EXPECT_FALSE(marker()->get_activeSelf()) << "Set out is done: its marker goes";
    RunFor(4.9);
    EXPECT_EQ(PagesOpened(), (std::vector<int>{24}));
    RunFor(0.2);
    EXPECT_EQ(PagesOpened(), (std::vector<int>{24, 25}));
    // The menu opened again once the battle's pages have begun leaves them,
    // and its Set out unmarked.
    switches->currentPage = 25;
    OpenMenu(MakeSlot(4, 2, 0, 5, 1));
    EXPECT_EQ(PagesOpened(), (std::vector<int>{24, 25}));
    menu->ShowArea(2);
    EXPECT_FALSE(marker()->get_activeSelf());
}

// A worker whose hands hold no weapon strikes no blow in a fight, so Set
// out names it first; a second Set out goes all the same. A hand strikes
// with a kind below 660 (130 a blade); 700, a guard piece, strikes only for
// a member whose trait strikes with shields.
TEST_F(Dispatch, AWorkerWithEmptyHandsIsNamedBeforeSettingOut)
{
    struct Case
    {
        const char* name;
        int handA, handB; // the kinds held, -1 for an empty hand
        bool warned;
    } cases[] = {{"both hands empty", -1, -1, true},
                 {"a blade in hand A", 130, -1, false},
                 {"a blade in hand B", -1, 130, false},
                 {"a guard piece in hand A", 700, -1, true}};
    Ref<MasterTables::Table> texts = GameState::masterData->GetTexts();
    (*(*texts)[26])[0] = S("p0|p1|p2|p3|p4|p5|p6|p7|p8|p9|p10|p11|p12|p13|p14|p15|p16|p17|p18|p19|p20|p21|p22|p23");
    int column = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        column = column % 2 + 1; // the lanes of columns 1 and 2 in turn
        Reach(8);
        SaveTables::StoryProgress() = 20;
        SaveTables::Money() = 10;
        message->get_gameObject()->SetActive(false);
        Ref<SlotGridController> slot = MakeSlot(4, column, 0, 5, 1);
        SetMember(5, {500, 2, 3, 4, 5, 6}); // fee 4
        (*Save()->state290)[25] = nullptr;
        (*Save()->state290)[26] = nullptr;
        if (c.handA >= 0)
            SetEquipment(5, 0, {c.handA, 0, 0, 10, 10});
        if (c.handB >= 0)
            SetEquipment(5, 1, {c.handB, 0, 0, 10, 10});
        OpenMenu(slot);
        Ref<BattleController> run = slot->get_gameObject()->AddComponent<BattleController>();
        run->areaId = -1;
        menu->ShowArea(2);
        menu->Dispatch();
        EXPECT_EQ(MessageShown() ? Message() : std::string(), c.warned ? "T47L0|Member5p23|T18L0" : "");
        EXPECT_EQ(SaveTables::Money(), c.warned ? 10 : 6);
        EXPECT_EQ(run->areaId, c.warned ? -1 : 8);
        if (c.warned)
        {
            message->get_gameObject()->SetActive(false);
            menu->Dispatch();
            EXPECT_EQ(SaveTables::Money(), 6);
            EXPECT_EQ(run->areaId, 8);
        }
    }
}

// The empty-handed warning says where a blade comes from; with a weapon in
// the storehouse already it says to equip that one instead (part 30). A
// piece lies in the storehouse as a row of the loose list (made there, or
// taken off a member); a guard piece (700) is no weapon, and a blade another
// member holds is not in the storehouse, so for those the warning stays part
// 23. The stock's counts are materials: a count under a blade's kind (130)
// is no piece.
TEST_F(Dispatch, TheEmptyHandsWarningNamesAWeaponAlreadyInStock)
{
    struct Case
    {
        const char* name;
        int looseKind;   // a piece on the loose list, -1 for none
        int heldByOther; // a piece member 6 holds in hand A, -1 for none
        int countedKind; // a stock count of 1 under this kind, -1 for none
        const char* part;
    } cases[] = {{"nothing in the storehouse", -1, -1, -1, "p23"},
                 {"a blade in the storehouse", 130, -1, -1, "p30"},
                 {"a guard piece in the storehouse", 700, -1, -1, "p23"},
                 {"a blade another member holds", -1, 130, -1, "p23"},
                 {"a stock count under a blade's kind", -1, -1, 130, "p23"}};
    Ref<MasterTables::Table> texts = GameState::masterData->GetTexts();
    std::string parts;
    for (int i = 0; i <= 30; ++i)
        parts += (i ? "|p" : "p") + std::to_string(i);
    (*(*texts)[26])[0] = S(parts.c_str());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Reach(8);
        SaveTables::StoryProgress() = 20;
        SaveTables::Money() = 10;
        message->get_gameObject()->SetActive(false);
        Ref<SlotGridController> slot = MakeSlot(4, 1, 0, 5, 1);
        SetMember(5, {500, 2, 3, 4, 5, 6});
        (*Save()->state290)[25] = nullptr;
        (*Save()->state290)[26] = nullptr;
        (*Save()->state290)[30] = nullptr;
        if (c.heldByOther >= 0)
            SetEquipment(6, 0, {c.heldByOther, 0, 0, 10, 10});
        Ref<SaveTables::Ints> stock = SaveTables::StockCounts();
        for (int k = 0; k < stock->get_Length(); ++k)
            (*stock)[k] = 0;
        if (c.countedKind >= 0)
            (*stock)[c.countedKind] = 1;
        SaveTables::EntryRows()->Clear();
        if (c.looseKind >= 0)
        {
            auto row = zaltro::New<SaveTables::TextList>();
            row->Add(System::Int32::ToString(c.looseKind));
            for (int k = 1; k < 10; ++k)
                row->Add(S("0"));
            SaveTables::EntryRows()->Add(row);
        }
        OpenMenu(slot);
        Ref<BattleController> run = slot->get_gameObject()->AddComponent<BattleController>();
        run->areaId = -1;
        menu->ShowArea(2);
        menu->Dispatch();
        EXPECT_EQ(MessageShown() ? Message() : std::string(), std::string("T47L0|Member5") + c.part + "|T18L0");
        EXPECT_EQ(SaveTables::Money(), 10);
    }
}

TEST_F(Dispatch, DispatchRefusalsLeaveMoneyAndTiers)
{
    struct Case
    {
        const char* name;
        int worker, step, money;
        const char* message;
    } cases[] = {{"no worker", 0, 20, 10, "T47L0|T66L0|T18L0"},
                 {"guide running", 5, 8, 10, ""},
                 {"money short", 5, 20, 3, "T45L0|T174L0|T18L0"},
                 // A yard gate whose column has no battle lane starts nothing
                 // and so pays nothing (the panel here runs no lanes).
                 {"no lane", 5, 20, 10, ""}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        message->get_gameObject()->SetActive(false);
        Reach(8);
        SaveTables::StoryProgress() = c.step;
        SaveTables::Money() = c.money;
        OpenGate(c.worker);
        menu->ShowArea(2);
        menu->Dispatch();
        EXPECT_EQ(SaveTables::Money(), c.money);
        EXPECT_TRUE(ui->menuWindow->get_activeSelf());
        EXPECT_EQ(MessageShown() ? Message() : std::string(), c.message);
    }
}

TEST_F(Dispatch, TheSupplyPlaceRefillsFromStockAndGivesBack)
{
    Ref<SaveTables::TextList> facility = SaveTables::FacilityRow(1);
    facility->set_Item(12, S("950"));
    OpenGate();
    EXPECT_EQ(Txt((*menu->dispatchTexts)[5]), "T40L0");
    EXPECT_TRUE((*menu->supplyImages)[8]->GetSprite().get() == assets->emptySprite.get());
    (*SaveTables::StockCounts())[950] = 3;
    menu->ShowSupply();
    EXPECT_EQ((*SaveTables::StockCounts())[950], 2);
    EXPECT_EQ(U((*facility)[11]), "950");
    EXPECT_EQ(Txt((*menu->dispatchTexts)[5]), "Kind950");
    EXPECT_EQ(Sprite((*menu->supplyImages)[8], kinds), 950);
    // Giving back the refill kind clears both; the stock grows by one (and
    // the reopened menu does not reload it, the refill kind being gone).
    menu->ReturnSupply();
    EXPECT_EQ(U((*facility)[11]), "0");
    EXPECT_EQ(U((*facility)[12]), "0");
    EXPECT_EQ((*SaveTables::StockCounts())[950], 3);
}
} // namespace

// Before a run met a foe or a find at the shown stage, every place of the
// panel is empty and a word under them says what fills them; one foe or one
// find met clears it.
TEST_F(Dispatch, TheAreaPanelSaysWhatFillsItsPlacesUntilARunMetSomething)
{
    struct Case
    {
        int metColumn; // save column set to 1 (0: none)
        const char* word;
    } cases[] = {{0, "T26L0"}, {15, ""}, {3, ""}, {21, ""}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.metColumn);
        Reach(8, 1, 0);
        if (c.metColumn != 0)
            (*SaveTables::CategoryRows())[8]->set_Item(c.metColumn, S("1"));
        OpenGate();
        (*SaveTables::CategoryTiers())[2] = 0;
        menu->ShowArea(2);
        EXPECT_EQ(Txt((*menu->dispatchTexts)[1]), c.word);
    }
}
