// The window layer's transfers over the save tables: the grid's last free
// place, equipping into an occupied place, unequipping into a full list,
// and the techniques that equipment and mastery keep.

#include <gtest/gtest.h>

#include "tests/support/game/SlotFixture.h"

namespace
{
using namespace fieldtest;

// The save tables these tests write are flat. A member's five equipment places start at member * 5
// in EquipRows, so member 2 owns rows 10 to 14, with 10 the main hand and 11 the second. A null
// row is an empty place.
class Transfers : public SlotFixture
{
protected:
    void AddMasterRows(std::vector<masterdb::Table>& tables) override
    {
        // Kind 300, which the tests also use, is not among the kinds added below.
        SlotFixture::AddMasterRows(tables);
        masterdb::Table* items = gametest::FindTable(tables, "items");
        // Kind 320: a lower kind granting 201, hold class empty. Kind 700:
        // an upper kind granting 204, hold class 2.
        auto row = [](int id, const char* technique, const char* hold)
        {
            std::string name = "Kind" + std::to_string(id);
            // Cells count from 0: the id is cell 0, the granted technique cell 14 and the hold
            // class cell 17, in a row of 24. The two that vary must keep their positions, as the
            // row carries no column names.
            return std::vector<std::string>{
                std::to_string(id), "1",  name, name, name, name, "d", "d", "d", "d", "10", "20", "5", "0",
                technique,          "50", "30", hold, "",   "",   "",  "",  "",  ""};
        };
        items->rows.push_back(row(320, "201", ""));
        items->rows.push_back(row(700, "204", "2"));
        // Kind 330: a lower kind of hold class 2, granting nothing.
        items->rows.push_back(row(330, "999", "2"));
    }
    void SetUp() override
    {
        // The base has to run first: system is dereferenced at the end of this method and is not
        // set in this class.
        SlotFixture::SetUp();
        Ref<GameObject> window = Make("Message");
        Ref<MessageWindow> message = window->AddComponent<MessageWindow>();
        message->titleText = Make("Title", window)->AddComponent<OrvexEngine::UI::UIText>();
        message->bodyText = Make("Body", window)->AddComponent<OrvexEngine::UI::UIText>();
        message->footerText = Make("Footer", window)->AddComponent<OrvexEngine::UI::UIText>();
        // Starts hidden, so that finding it active later proves that a transfer showed it.
        window->SetActive(false);
        system->messageWindow = window;
    }
    // A loose entry has ten cells: the kind in cell 0 and "0" in cells 1 to 9. It has no cell 10,
    // which a row in the grid does carry.
    static Ref<SaveTables::TextList> Entry(int kind)
    {
        auto row = zaltro::New<SaveTables::TextList>();
        row->Add(System::Int32::ToString(kind));
        for (int k = 1; k < 10; ++k)
            row->Add(S("0"));
        return row;
    }
    // Joins the member's five technique slots, cells 13 to 17, in slot order. An empty slot reads
    // 999, so a cleared slot shows up in its own position.
    std::string Techniques(int member)
    {
        std::string out;
        for (int k = 13; k <= 17; ++k)
            out += (k > 13 ? "," : "") + U((*(*SaveTables::MemberRows())[member])[k]);
        return out;
    }
};

TEST_F(Transfers, MoveEntryToGridTakesTheLastFreePlace)
{
    // Of these 50 places only 3 and 10 stay free, so a search that stopped at the first free place
    // would give 3.
    for (int p = 0; p < 50; ++p)
        if (p != 3 && p != 10)
            (*SaveTables::GridRows())[p] = Entry(300);
    SaveTables::EntryRows()->Add(Entry(320));
    int place = -1;
    EXPECT_TRUE(UIManager::MoveEntryToGrid(0, 1007, place));
    EXPECT_EQ(place, 10);
    // The entry came with cells 0 to 9 only, so the move supplies cell 10 with the number passed
    // in.
    EXPECT_EQ(U((*(*SaveTables::GridRows())[10])[10]), "1007");
    EXPECT_EQ(SaveTables::EntryRows()->Count(), 0);
    EXPECT_TRUE(UIManager::IsGridPlaceActive(2, 3)) << "place 10 is column 2 of category 3";
    (*(*SaveTables::GridRows())[10]).set_Item(10, S("0"));
    // The row is still there, but "0" in cell 10 makes its place inactive. Both this call and the
    // next fit (category - 1) * 4 + column: 2 * 4 + 2 = 10 and 0 * 4 + 3 = 3, the place left free
    // above.
    EXPECT_FALSE(UIManager::IsGridPlaceActive(2, 3));
    EXPECT_FALSE(UIManager::IsGridPlaceActive(3, 1)) << "an empty place";
}

TEST_F(Transfers, EquippingIntoAnOccupiedPlaceSwapsEvenAtThePartyLimit)
{
    SetMember(2, {1, 1, 1, 1, 1, 1});
    // One loose entry already fills a limit of 1. The swap still goes through because one entry
    // leaves the list as the other comes in.
    SaveTables::PartyLimit() = 1;
    SaveTables::EntryRows()->Add(Entry(320));
    (*SaveTables::EquipRows())[2 * 5 + 3] = Entry(300);
    SaveTables::StoryProgress() = 7;
    ui->Equip(2, 0, 3);
    EXPECT_EQ(U((*(*SaveTables::EquipRows())[13])[0]), "320");
    ASSERT_EQ(SaveTables::EntryRows()->Count(), 1);
    EXPECT_EQ(U((*(*SaveTables::EntryRows())[0])[0]), "300");
    EXPECT_EQ(SaveTables::StoryProgress(), 8) << "the guide moves on";
}

// A lower kind of hold class 2 needs technique 202 to share the hands: the
// other hand's entry goes back to the loose list without it, and stays with
// it; either hand may be the one equipped.
TEST_F(Transfers, AHoldClassTwoEntryReturnsTheOtherHandWithoutTechnique202)
{
    const struct
    {
        const char* what;
        int equippedPlace;     // 1 second hand, 0 main
        int heldKind, newKind; // the other hand's entry, the one equipped
        bool with202;
        bool otherReturned;
    } cases[] = {
        {"second hand beside a hold-class-2 main", 1, 330, 320, false, true},
        {"the same with 202", 1, 330, 320, true, false},
        {"hold-class-2 main beside a second hand", 0, 320, 330, false, true},
        {"the same with 202", 0, 320, 330, true, false},
        {"second hand beside a main of no hold class", 1, 320, 320, false, false},
    };
    for (const auto& c : cases)
    {
        // The tables carry over from case to case, so member 2's places and the loose list are
        // emptied first; the new entry is then at list index 0.
        for (int k = 0; k < 5; ++k)
            (*SaveTables::EquipRows())[10 + k] = nullptr;
        SaveTables::EntryRows()->Clear();
        SetMember(2, {1, 1, 1, 1, 1, 1}, c.with202 ? std::vector<int>{202} : std::vector<int>{});
        // 202 mastered, so that the recheck after equipping keeps it.
        auto mastery = zaltro::New<SaveTables::TextList>();
        // Cell 2 belongs to member 2, and 999 there counts as mastered. The row is set in the
        // cases without 202 too, so these also show that mastery alone does not keep the other
        // hand's entry.
        for (int m = 0; m < 58; ++m)
            mastery->Add(S(m == 2 ? "999" : "0"));
        (*SaveTables::TechniqueRows())[202] = mastery;
        // Leaves room for the entry that may come back, so a full list plays no part here.
        SaveTables::PartyLimit() = 5;
        const int other = c.equippedPlace == 1 ? 0 : 1;
        (*SaveTables::EquipRows())[10 + other] = Entry(c.heldKind);
        SaveTables::EntryRows()->Add(Entry(c.newKind));
        ui->Equip(2, 0, c.equippedPlace);
        // Stops the test on a null row, which the next line would dereference.
        ASSERT_NE((*SaveTables::EquipRows())[10 + c.equippedPlace].get(), nullptr) << c.what;
        EXPECT_EQ(U((*(*SaveTables::EquipRows())[10 + c.equippedPlace])[0]), std::to_string(c.newKind)) << c.what;
        EXPECT_EQ((*SaveTables::EquipRows())[10 + other].get() == nullptr, c.otherReturned) << c.what;
        ASSERT_EQ(SaveTables::EntryRows()->Count(), c.otherReturned ? 1 : 0) << c.what;
        if (c.otherReturned)
        {
            EXPECT_EQ(U((*(*SaveTables::EntryRows())[0])[0]), std::to_string(c.heldKind)) << c.what;
        }
    }
}

TEST_F(Transfers, UnequippingIntoAFullListShowsTheMessageAndChangesNothing)
{
    SetMember(2, {1, 1, 1, 1, 1, 1});
    SaveTables::PartyLimit() = 1;
    SaveTables::EntryRows()->Add(Entry(300));
    (*SaveTables::EquipRows())[10] = Entry(320);
    EXPECT_FALSE(ui->Unequip(2, 0));
    EXPECT_TRUE(system->messageWindow->get_activeSelf());
    Ref<MessageWindow> message = system->messageWindow->GetComponent<MessageWindow>();
    EXPECT_EQ(U(message->titleText->GetText()), "T47L0");
    EXPECT_EQ(U(message->bodyText->GetText()), "T102L0");
    EXPECT_EQ(U(message->footerText->GetText()), "T18L0");
    EXPECT_NE((*SaveTables::EquipRows())[10].get(), nullptr);
    EXPECT_EQ(SaveTables::EntryRows()->Count(), 1);
    // Place 4 is row 14, which holds nothing. Nothing has to go into the list, so the call
    // succeeds although the list is still full.
    EXPECT_TRUE(ui->Unequip(2, 4)) << "an empty place only rechecks";
}

TEST_F(Transfers, AMasteredTechniqueStaysWhenItsEquipmentGoes)
{
    SetMember(2, {1, 1, 1, 1, 1, 1}, {201, 204});
    // Room for both entries; at the limit Unequip would return false and leave them in place.
    SaveTables::PartyLimit() = 5;
    (*SaveTables::EquipRows())[10] = Entry(700); // grants 204
    (*SaveTables::EquipRows())[11] = Entry(320); // grants 201
    // 204 is mastered by member 2; 201 is not.
    auto mastery = zaltro::New<SaveTables::TextList>();
    for (int m = 0; m < 58; ++m)
        mastery->Add(S(m == 2 ? "999" : "0"));
    (*SaveTables::TechniqueRows())[204] = mastery;
    EXPECT_TRUE(ui->Unequip(2, 0));
    EXPECT_TRUE(ui->Unequip(2, 1));
    // 201 goes with kind 320, and its slot turns to 999 where it stands: 204 stays in the second
    // slot and does not move up.
    EXPECT_EQ(Techniques(2), "999,204,999,999,999");
}

TEST_F(Transfers, Clearing202WithAnEmptyHoldClassSucceedsAndKeepsIt)
{
    SetMember(2, {1, 1, 1, 1, 1, 1}, {202});
    (*SaveTables::EquipRows())[10] = Entry(320); // hold class empty
    // The arguments are the slot, then the member. True does not mean that the slot was emptied:
    // here 202 is still in it afterwards.
    EXPECT_TRUE(ui->ClearTechnique(0, 2));
    EXPECT_EQ(Techniques(2), "202,999,999,999,999");
    (*SaveTables::EquipRows())[10] = nullptr;
    EXPECT_TRUE(ui->ClearTechnique(0, 2));
    EXPECT_EQ(Techniques(2), "999,999,999,999,999") << "with nothing held it is cleared";
}
} // namespace
