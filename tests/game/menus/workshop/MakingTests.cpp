// Making jobs: the make button's refusals and its payment, the queue places,
// taking a job back, repeat, the guide's step 3, and the refining slot's two
// refusals that keep every entry where it is.

#include "tests/support/game/MenuFixture.h"

namespace
{
using namespace menutest;

class Making : public MenuFixture
{
protected:
    // A category-0 slot in column 0 with worker 5 (fee of kind 20: 5 × 8 = 40).
    Ref<SlotGridController> OpenMaker()
    {
        Ref<SlotGridController> slot = MakeSlot(0, 0, 0, 5, 1);
        OpenMenu(slot);
        return slot;
    }
    std::string State()
    {
        return std::to_string(SaveTables::Money()) + " " + std::to_string((*SaveTables::StockCounts())[30]) + " " +
               std::to_string((*SaveTables::StockCounts())[31]) + " " + Queue(0);
    }
    // A grid place holding an entry of kind `kind`, refined with variant `variant`.
    void Grid(int place, int kind, int variant, int colour = 1)
    {
        auto row = zaltro::New<SaveTables::TextList>();
        for (int v : {kind, 0, 0, 4, 5, colour, 0, 0, 5, 30, variant})
            row->Add(S(std::to_string(v).c_str()));
        (*SaveTables::GridRows())[place] = row;
    }
};

TEST_F(Making, EachRefusalLeavesMoneyStockAndQueueAsTheyWere)
{
    // Text 26's parts: the sixth says the materials fall short, the ninth
    // that the queue is full, the 46th is the gathering bench's make word
    // (the slot is one), which heads its refusals.
    Ref<MasterTables::TextList> text = (*GameState::masterData->GetTexts())[26];
    std::string parts = "Top|no offer|short|no money|no piece yet|piece short|a|b|queue full";
    for (int part = 9; part < 45; ++part)
        parts += "|-";
    parts += "|gather";
    for (int l = 0; l < 4; ++l)
        text->set_Item(l, System::String::FromUtf8(parts.c_str()));
    struct Case
    {
        const char* name;
        int worker, money, stock30;
        bool full;
        const char* message; // "" = silent
    } cases[] = {{"no worker", 0, 100, 5, false, "T47L0|T66L0|T18L0"},
                 {"full queue", 5, 100, 5, true, "gather|queue full|T18L0"},
                 {"money below the fee", 5, 39, 5, false, "gather|T174L0|T18L0"},
                 {"materials short", 5, 100, 4, false, "gather|piece short|T18L0"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        message->get_gameObject()->SetActive(false);
        SaveTables::Money() = c.money;
        (*SaveTables::StockCounts())[30] = c.stock30;
        (*SaveTables::StockCounts())[31] = 1;
        SaveTables::QueueCapacity() = 2;
        SetQueue(0, c.full ? std::initializer_list<const char*>{"21", "21", "21", "0", "0"}
                           : std::initializer_list<const char*>{"0", "0", "0", "0", "0"});
        OpenMenu(MakeSlot(0, 0, 0, c.worker, 1));
        menu->ShowEntryDetail(20);
        const std::string before = State();
        menu->StartJob();
        EXPECT_EQ(State(), before);
        EXPECT_EQ(MessageShown(), *c.message != 0);
        if (*c.message)
        {
            EXPECT_EQ(Message(), c.message);
        }
    }
}

TEST_F(Making, ASecondTapPaysTheFeeAndMaterialsAndQueuesTheJobBehindTheOthers)
{
    SaveTables::Money() = 100;
    (*SaveTables::StockCounts())[30] = 6;
    (*SaveTables::StockCounts())[31] = 2;
    SetQueue(0, {"21", "0"});
    UnlockTab(1, 0);
    Know({20, 21});
    OpenMaker();
    ASSERT_EQ(menu->inventoryView->cells->Count(), 2);
    Ref<ListRowButton> cell = Cell(menu->inventoryView, 0);
    ASSERT_EQ(cell->entryId, 20);
    cell->Choose(); // the first tap shows it
    EXPECT_EQ(Queue(0), "21,0,0,0,0");
    EXPECT_EQ(menu->selectedEntry, 20);
    cell->Choose(); // the second makes it
    EXPECT_EQ(State(), "60 1 1 21,20,0,0,0");
    EXPECT_EQ(Txt(menu->queueHeadText), "Kind21");
    EXPECT_EQ(Kind((*menu->queueIcons)[0]), 21);
    EXPECT_EQ(Kind((*menu->queueIcons)[1]), 20);
    EXPECT_TRUE((*menu->queueSlots)[1]->get_activeSelf());
    EXPECT_FALSE((*menu->queueSlots)[2]->get_activeSelf());
    EXPECT_EQ((*menu->queueSlots)[1]->GetComponentInChildren<MenuButtonB>(true)->kind, 20);
}

TEST_F(Making, AJobIntoAnEmptyQueueStartsOnTheSlot)
{
    SaveTables::Money() = 40;
    (*SaveTables::StockCounts())[30] = 5;
    (*SaveTables::StockCounts())[31] = 1;
    Ref<SlotGridController> slot = OpenMaker();
    menu->ShowEntryDetail(20);
    menu->StartJob();
    EXPECT_EQ(State(), "0 0 0 20,0,0,0,0");
    EXPECT_TRUE(slot->busy);
    EXPECT_EQ(slot->jobKind, 20);
}

TEST_F(Making, RemovingAQueuedJobClosesTheGapAndGivesItsMaterialsBack)
{
    SetQueue(0, {"21", "20", "22", "21"});
    OpenMaker();
    (*menu->queueSlots)[1]->GetComponentInChildren<MenuButtonB>(true)->OnPressed();
    EXPECT_EQ(Queue(0), "21,22,21,0,0");
    EXPECT_EQ((*SaveTables::StockCounts())[30], 5);
    EXPECT_EQ((*SaveTables::StockCounts())[31], 1);
    // The last job only clears its place.
    menu->RemoveQueued(21, 2);
    EXPECT_EQ(Queue(0), "21,22,0,0,0");
}

TEST_F(Making, ARefiningQueueWithAGapStillShowsBothJobs)
{
    Grid(40, 140, 1003); // colour (1003 − 1001) mod 6 = 2
    Grid(41, 142, 1006); // colour 5
    Ref<SlotGridController> slot = MakeSlot(3, 1, 0, 5, 1);
    SetQueue(13, {"40", "0", "41"});
    OpenMenu(slot);
    EXPECT_TRUE((*menu->queueSlots)[0]->get_activeSelf());
    EXPECT_FALSE((*menu->queueSlots)[1]->get_activeSelf());
    EXPECT_TRUE((*menu->queueSlots)[2]->get_activeSelf());
    EXPECT_EQ(Kind((*menu->queueIcons)[0]), 140);
    EXPECT_EQ(Kind((*menu->queueIcons)[2]), 142);
    Ref<MaterialColorSetter> setter = (*menu->queueIcons)[2]->GetComponent<MaterialColorSetter>();
    EXPECT_TRUE(setter->get_enabled());
    EXPECT_TRUE(Same(setter->color, OrvexEngine::Color::Divide((*GameState::KindColours())[5], 255.0f)));
    EXPECT_TRUE(Same((*menu->queueIcons)[0]->GetComponent<MaterialColorSetter>()->color,
                     OrvexEngine::Color::Divide((*GameState::KindColours())[2], 255.0f)));
    EXPECT_EQ((*menu->queueSlots)[2]->GetComponentInChildren<MenuButtonB>(true)->kind, 41);
}

TEST_F(Making, RepeatClearsTheRepeatKindOrSetsAnotherAndStartsItInAnEmptyQueue)
{
    SaveTables::QueueRow(10)->set_Item(12, S("1"));
    SaveTables::QueueRow(10)->set_Item(0, S("21"));
    SaveTables::Money() = 100;
    (*SaveTables::StockCounts())[30] = 5;
    (*SaveTables::StockCounts())[31] = 1;
    Ref<SlotGridController> slot = OpenMaker();
    slot->LoadRepeatKind();
    menu->ShowEntryDetail(21);
    menu->ToggleRepeat();
    EXPECT_EQ(U((*SaveTables::QueueRow(10))[0]), "0");
    EXPECT_EQ(slot->repeatKind, -1);
    EXPECT_EQ(Queue(0), "0,0,0,0,0");
    menu->ShowEntryDetail(20);
    menu->ToggleRepeat();
    EXPECT_EQ(U((*SaveTables::QueueRow(10))[0]), "20");
    EXPECT_EQ(slot->repeatKind, 20);
    EXPECT_EQ(State(), "60 0 0 20,0,0,0,0");
    EXPECT_EQ(Txt(menu->repeatButton->GetComponentInChildren<UIText>(true)), "T310L0");
}

TEST_F(Making, AtGuideStepThreeTheMakeButtonMovesTheGuideOnAndClosesTheMenuWithTheJobPaid)
{
    SaveTables::StoryProgress() = 3;
    SaveTables::Money() = 100;
    (*SaveTables::StockCounts())[30] = 5;
    (*SaveTables::StockCounts())[31] = 1;
    OpenMaker();
    menu->ShowEntryDetail(20);
    menu->StartJob();
    EXPECT_EQ(SaveTables::StoryProgress(), 4);
    EXPECT_FALSE(ui->menuWindow->get_activeSelf());
    EXPECT_EQ(State(), "60 0 0 20,0,0,0,0");
}

TEST_F(Making, ARefiningJobTakesTheVariantsMaterialsAndMovesTheEntryToTheGrid)
{
    SaveTables::Money() = 100;
    (*SaveTables::StockCounts())[30] = 5;
    (*SaveTables::StockCounts())[31] = 1;
    Own({150, 0, 0, 4, 5, 0, 0, 0, 5, 30});
    Ref<SlotGridController> slot = MakeSlot(3, 1, 0, 5, 1);
    SetMember(5, {1, 2, 3, 4, 5, 6});
    OpenMenu(slot);
    ASSERT_EQ(menu->inventoryView->cells->Count(), 1);
    Cell(menu->inventoryView, 0)->Choose();
    selector->SetVariant(2);
    menu->StartJob();
    // Fee 4 (the worker's stats), variant 1003's materials, the entry on the last free place.
    EXPECT_EQ(SaveTables::Money(), 96);
    EXPECT_EQ((*SaveTables::StockCounts())[30], 0);
    EXPECT_EQ(SaveTables::EntryRows()->Count(), 0);
    EXPECT_EQ(Queue(13, 1), "49");
    EXPECT_EQ(U((*(*SaveTables::GridRows())[49])[10]), "1003");
    EXPECT_EQ(menu->selectedEntry, -1);
    // A second tap on the make button has nothing chosen and pays nothing.
    menu->StartJob();
    EXPECT_EQ(SaveTables::Money(), 96);
}

// The refinery's detail of an owned piece names its maker after "Made by"
// (text 17); a piece refined before (colour 2) names the member who refined
// it after its own word (text 26's refiner part, the fixture's whole row).
TEST_F(Making, TheRefinerysDetailNamesAMakerOrARefinerByItsOwnWord)
{
    const struct
    {
        int colour;
        const char* line;
    } cases[] = {{0, "T17L0 Member5"}, {2, "T26L0 Member5"}};
    for (const auto& c : cases)
    {
        SaveTables::EntryRows()->Clear();
        Own({150, 0, 0, 4, 5, c.colour, 0, 0, 5, 30});
        SetMember(5, {1, 2, 3, 4, 5, 6});
        OpenMenu(MakeSlot(3, 1, 0, 5, 1));
        // The refinery lists only pieces not yet refined, so the detail is
        // asked for the owned entry itself.
        menu->ShowEntryDetail(0);
        EXPECT_EQ(Line(6), c.line) << c.colour;
    }
}

// The refinery's detail of an owned piece reads its strike range as the
// storehouse does: two ends where they differ, one value where they meet
// ("36", not "36 - 36", a forged blade's one strike value).
TEST_F(Making, TheRefinerysDetailReadsARangeWhoseEndsMeetAsItsOneValue)
{
    const struct
    {
        int low, high;
        const char* line;
    } cases[] = {{4, 5, "4 - 5"}, {36, 36, "36"}, {0, 0, "0"}};
    for (const auto& c : cases)
    {
        SaveTables::EntryRows()->Clear();
        Own({150, 0, 0, c.low, c.high, 0, 0, 0, 5, 30});
        SetMember(5, {1, 2, 3, 4, 5, 6});
        OpenMenu(MakeSlot(3, 1, 0, 5, 1));
        menu->ShowEntryDetail(0);
        const std::string value = Line(1).substr(0, Line(1).find('\n'));
        EXPECT_EQ(value.substr(value.find(' ') + 1), c.line) << c.low << " " << c.high;
    }
}

TEST_F(Making, TakingBackARefiningJobWithTheOwnedListFullKeepsTheJobAndSaysWhy)
{
    Grid(40, 140, 1003);
    SetQueue(13, {"40", "40"});
    SaveTables::PartyLimit() = 2;
    Own({142, 0, 0, 1, 1, 0, 0, 0, 5, 30});
    Own({142, 0, 0, 1, 1, 0, 0, 0, 5, 30});
    OpenMenu(MakeSlot(3, 1, 0, 5, 1));
    menu->RemoveQueued(40, 1);
    EXPECT_EQ(Queue(13, 3), "40,40,0");
    EXPECT_NE((*SaveTables::GridRows())[40], nullptr);
    EXPECT_EQ(SaveTables::EntryRows()->Count(), 2);
    EXPECT_EQ((*SaveTables::StockCounts())[30], 0);
    EXPECT_EQ(Message(), "T47L0|T311L0|T18L0");
    // With room the entry comes back to the end of the list with the variant's materials.
    SaveTables::PartyLimit() = 3;
    menu->RemoveQueued(40, 1);
    EXPECT_EQ(Queue(13, 3), "40,0,0");
    EXPECT_EQ((*SaveTables::GridRows())[40], nullptr);
    ASSERT_EQ(SaveTables::EntryRows()->Count(), 3);
    EXPECT_EQ(U((*(*SaveTables::EntryRows())[2])[0]), "140");
    EXPECT_EQ((*SaveTables::StockCounts())[30], 5);
    EXPECT_EQ((*SaveTables::StockCounts())[31], 1);
}

TEST_F(Making, ARefiningJobWithEveryGridPlaceInUseIsRefusedBeforeThePayment)
{
    for (int p = 0; p < 50; ++p)
        Grid(p, 142, 1001);
    SaveTables::Money() = 100;
    (*SaveTables::StockCounts())[30] = 5;
    (*SaveTables::StockCounts())[31] = 1;
    Own({150, 0, 0, 4, 5, 0, 0, 0, 5, 30});
    OpenMenu(MakeSlot(3, 1, 0, 5, 1));
    Cell(menu->inventoryView, 0)->Choose();
    menu->StartJob();
    EXPECT_EQ(SaveTables::Money(), 100);
    EXPECT_EQ((*SaveTables::StockCounts())[30], 5);
    EXPECT_EQ(SaveTables::EntryRows()->Count(), 1);
    EXPECT_EQ(Queue(13, 1), "0");
    EXPECT_EQ(Message(), "T47L0|T312L0|T18L0");
    EXPECT_TRUE(gametest::FakeEngine::Logged("refused before payment", 0));
}

// The refinery lists the owned pieces that are not refined yet; opened with
// none it says where they come from, titled with its own name (kind row
// 1113, the refinery's first level), and a list with a piece says nothing.
// A gathering bench, forge or workbench that knows no kind yet says how it
// learns one (text 26's part 20), titled with its first level's name (kind
// rows 1101, 1105, 1109).
TEST_F(Making, TheRefineryOpenedWithNoPieceToRefineSaysWhereItsPiecesComeFrom)
{
    Ref<MasterTables::TextList> text = (*GameState::masterData->GetTexts())[26];
    for (int l = 0; l < 4; ++l)
        text->set_Item(l, System::String::FromUtf8("Top|no offer|short|no money|no piece yet|5|6|7|8|9|10|11|12|13|14|"
                                                   "15|16|17|18|19|no kind yet"));
    struct Case
    {
        const char* what;
        int category;
        std::vector<std::vector<int>> owned;
        const char* message; // "" = none
    } cases[] = {
        {"nothing owned", 3, {}, "Kind1113|no piece yet|T18L0"},
        {"only a refined piece", 3, {{140, 0, 0, 1, 1, 2, 0, 0, 5, 10}}, "Kind1113|no piece yet|T18L0"},
        {"a piece to refine", 3, {{150, 0, 0, 4, 5, 0, 0, 0, 5, 30}}, ""},
        {"a gathering bench with no kind", 0, {}, "Kind1101|no kind yet|T18L0"},
        {"a forge with no kind", 1, {}, "Kind1105|no kind yet|T18L0"},
        {"a workbench with no kind", 2, {}, "Kind1109|no kind yet|T18L0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        message->get_gameObject()->SetActive(false);
        SaveTables::EntryRows()->Clear();
        for (const std::vector<int>& e : c.owned)
            Own(e);
        OpenMenu(MakeSlot(c.category, 1, 0, 5, 1));
        EXPECT_EQ(MessageShown(), *c.message != 0);
        if (*c.message)
        {
            EXPECT_EQ(Message(), c.message);
        }
    }
}

TEST_F(Making, UnreadableQueueOrFacilityCellsGiveOneErrorLineAndChangeNothing)
{
    struct Case
    {
        const char* what;
        bool facility;
    } cases[] = {{"queue", false}, {"facility", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Ref<SlotGridController> slot = MakeSlot(0, 2, 0, 5, 1);
        if (c.facility)
            SaveTables::FacilityRow(2)->set_Item(0, S("lots"));
        else
            SetQueue(2, {"x"});
        gametest::FakeEngine::log.clear();
        ui->menuWindow->SetActive(true);
        menu->slot = slot;
        menu->category = 0;
        menu->column = 2;
        menu->Open();
        int errors = 0;
        for (const auto& l : gametest::FakeEngine::log)
            errors += l.type == 0;
        EXPECT_EQ(errors, 1);
        EXPECT_EQ(U((*SaveTables::FacilityRow(2))[0]), c.facility ? "lots" : "0");
        SaveTables::FacilityRow(2)->set_Item(0, S("0"));
        SetQueue(2, {"0"});
    }
}
} // namespace
