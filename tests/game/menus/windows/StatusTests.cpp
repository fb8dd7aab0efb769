// The member status panel: stats with their equipment bonus and growth
// bars, the equipment and technique places, the guided start's locks, the
// element page, stepping through the members and renaming; and the
// equipment and technique place buttons beside it.

#include <gtest/gtest.h>

#include "core/objects/Transform.h"
#include "game/core/data/SaveTables.h"
#include "game/core/texts/FieldTexts.h"
#include "game/menus/lists/ListTexts.h"
#include "game/menus/windows/EquipPlaceButton.h"
#include "game/menus/windows/RosterTabBar.h"
#include "game/menus/windows/UIStatusPanel.h"
#include "game/menus/workshop/EntryDetailPanel.h"
#include "game/menus/workshop/EntryPickerWindow.h"
#include "game/scene/effects/Setters.h"
#include "game/yard/SlotGridController.h"
#include "graphics/Sprite.h"
#include "tests/support/game/ListsFixture.h"
#include "ui-library/input/UIInputField.h"
#include "zaltro/register.h"

namespace liststest
{
// The entry picker as the equipment places reach it: the selection it was
// shown with (its mode and place are the window's own).
class PickerStandIn final : public EntryPickerWindow
{
    ZALTRO_DECLARE(PickerStandIn)
    int32_t shownWith;
    // Only the selection is recorded. The picker's mode and targetPlace are fields the place
    // button fills in on the same object, so a test reads all three from here after a click.
    void Show(int32_t selection) override { shownWith = selection; }
};
} // namespace liststest

// The description stands outside liststest, so the type is written with its full name and the
// namespace is closed above and opened again below. It names EntryPickerWindow as the base and
// lists the one field the class adds.
ZALTRO_CLASS_NAMED(liststest::PickerStandIn, "ListsTests", "PickerStandIn", "GameListsTests.dll",
                   zaltro::TypeAttr::Public)
{
    using T = liststest::PickerStandIn;
    c.Base<EntryPickerWindow>();
    c.Field("shownWith", &T::shownWith);
}

namespace liststest
{
namespace
{
using IntList = System::Collections::Generic::List<int32_t>;

// Builds the form in which a mastered entry is expected: the text between the head and tail marks
// of ListTexts. The tests use it for a technique whose points are 999 and for the mastery word
// itself.
std::string Marked(const std::string& name)
{
    std::string s = ListTexts::kTextMarkHead;
    s.append(name);
    s.append(ListTexts::kTextMarkTail);
    return s;
}

// Builds the status panel by hand on the fixture's status window and draws it by calling Refresh,
// so each test decides when the save is read. A test first writes the member, equipment or points
// to the save, then calls Show, then reads the widgets.
class StatusPanel : public ListsFixture
{
protected:
    void SetUp() override
    {
        ListsFixture::SetUp();
        Ref<GameObject> w = ui->statusWindow;
        panel = w->AddComponent<UIStatusPanel>();
        // Switched off before its fields are filled; from here on the tests call its methods
        // themselves.
        panel->set_enabled(false);
        panel->portraitImage = NewImage("Portrait", w);
        // There are eight stat texts but six bonus texts and six bars. The number of stat j is in
        // statTexts[j + 2], while its bonus and bar are at j: stat 1 has its number in text 3 and
        // its bonus in text 1.
        panel->statTexts = Texts(8, w);
        panel->bonusTexts = Texts(6, w);
        panel->growthBars = Images(6, w);
        panel->equipSlots = zaltro::New<List<OrvexEngine::SpriteRenderer>>();
        for (int k = 0; k < 5; ++k)
        {
            Ref<GameObject> slot = Make("EquipPlace", w);
            panel->equipSlots->Add(slot->AddComponent<OrvexEngine::SpriteRenderer>());
            // The colour setter starts disabled, so finding it enabled after a Refresh shows that
            // the place holds a refined piece.
            slot->AddComponent<MaterialColorSetter>()->set_enabled(false);
        }
        panel->equipTexts = Texts(5, w);
        panel->techniqueIcons = Images(5, w);
        panel->techniqueTexts = Texts(5, w);
        panel->detailPanel = Make("Detail", w);
        panel->detailToggleText = NewText("Toggle", w);
        // Fourteen rows: 0 to 5 for the elements of the attack, 6 to 11 for the resistances, 12
        // for the whole attack and 13 for the defence. They hang under the detail panel and so
        // vanish with it.
        panel->detailLabels = Texts(14, panel->detailPanel);
        panel->detailValues = Texts(14, panel->detailPanel);
        panel->techniqueRowObjects = zaltro::New<List<GameObject>>();
        for (int k = 0; k < 5; ++k)
            panel->techniqueRowObjects->Add(Make("TechniqueRow", w));
        panel->guidedButtonsA = zaltro::New<List<UIButton>>();
        panel->guidedButtonsB = zaltro::New<List<UIButton>>();
        for (int k = 0; k < 2; ++k)
        {
            panel->guidedButtonsA->Add(NewButton("A", w));
            panel->guidedButtonsB->Add(NewButton("B", w));
        }
        panel->renameButton = Make("Rename", w);
        Ref<GameObject> input = Make("NameInput", w);
        panel->nameInput = input->AddComponent<OrvexEngine::UI::UIInputField>();
        // The label has to be a child of the input under this very name, since it is looked up by
        // name below the input's transform.
        NewText(ListTexts::kChildNameLabel, input);
        panel->badge = Make("Badge", w);
        panel->descriptionText = NewText("About", w);
        panel->emptySlotSprites = SpriteList(5);
        panel->emptyTechniqueSprites = SpriteList(5);
        // The window is switched on last, when every field of the panel is set.
        w->SetActive(true);
        // With -1 in these cells nothing is bought. The renaming test relies on it: cell 5 must
        // hold something else before the name can be edited.
        for (int k = 0; k < 6; ++k)
            (*Save()->intsB)[k] = -1;
    }
    // Draws the panel for a member as an opening window would. Calling it a second time without
    // closing anything is how the tests imitate reopening.
    void Show(int member)
    {
        panel->memberIndex = member;
        panel->Refresh();
    }
    std::string StatText(int k) { return U((*panel->statTexts)[k]->GetText()); }
    bool Green(const Ref<UIText>& t) { return Same(t->GetColor(), {0, 1, 0, 1}); }
    // Gives the state of the four guided buttons as one string, list A first, with a dash for a
    // locked button: "--BB" means both of A are locked and both of B can be pressed.
    std::string Buttons()
    {
        std::string s;
        for (int k = 0; k < 2; ++k)
            s += (*panel->guidedButtonsA)[k]->GetInteractable() ? 'A' : '-';
        for (int k = 0; k < 2; ++k)
            s += (*panel->guidedButtonsB)[k]->GetInteractable() ? 'B' : '-';
        return s;
    }
    // Growth points are kept as text in every second cell of the member's row, from cell 2 on:
    // stat 0 is in cell 2, stat 3 in cell 8. The row must exist, so SetMember comes first.
    void SetGrowth(int member, int stat, int points)
    {
        (*Save()->state60)[member]->set_Item(2 + 2 * stat, System::Int32::ToString(points));
    }
    // Cell 18 of the member's row is the number of technique places that are open; with 3 the
    // panel shows rows 0 to 2 and hides the other two.
    void SetOpenPlaces(int member, int n) { (*Save()->state60)[member]->set_Item(18, System::Int32::ToString(n)); }
    // Points are stored by technique, with one cell for each member. The technique's row may still
    // be null in the save, so it is fetched through PaddedRow before a cell is set.
    void SetPoints(int technique, int member, int points)
    {
        Ref<SaveTables::TextList> row = SaveTables::PaddedRow(SaveTables::TechniqueRows(), technique, 58);
        row->set_Item(member, System::Int32::ToString(points));
    }
    Ref<UIStatusPanel> panel;
};

TEST_F(StatusPanel, AStatRaisedByEquipmentShowsTheBonusInGreenAndEqualValuesHideIt)
{
    SetMember(3, {20, 12, 7, 7, 7, 7});
    // An accessory (place 4) of kind 11, which boosts stat 1, raising stat 1 by 3.
    SetEquipment(3, 4, {11, 0, 0, 1, 3});
    Show(3);
    // The number stays at the stored 12: the 3 from the accessory is shown beside it and is not
    // added to it.
    EXPECT_EQ(StatText(3), "12");
    EXPECT_TRUE((*panel->bonusTexts)[1]->get_gameObject()->get_activeSelf());
    EXPECT_EQ(U((*panel->bonusTexts)[1]->GetText()), "+3");
    EXPECT_TRUE(Green((*panel->bonusTexts)[1]));
    EXPECT_TRUE(Green((*panel->statTexts)[3]));
    for (int j : {0, 2, 3, 4, 5})
        EXPECT_FALSE((*panel->bonusTexts)[j]->get_gameObject()->get_activeSelf()) << j;
    // Text 4 belongs to stat 2, which no piece raises, so the green of stat 1 must not spread to
    // it.
    EXPECT_FALSE(Green((*panel->statTexts)[4]));
}

TEST_F(StatusPanel, GrowthBarsFillByThePointsOfTheNextLevel)
{
    SetMember(1, {50, 10, 100, 100, 1, 1});
    SetGrowth(1, 2, 1000); // level 10 needs 1 point: full
    SetGrowth(1, 3, 25);   // level 100 needs 50 (100 x 100 / 200)
    SetGrowth(1, 0, 0);
    Show(1);
    // 1000 points are many times what the next level costs, and the fraction still stops at 1.
    EXPECT_FLOAT_EQ((*panel->growthBars)[2]->GetFillFraction(), 1.0f);
    EXPECT_FLOAT_EQ((*panel->growthBars)[3]->GetFillFraction(), 0.5f);
    // HP 50 costs one point a level: the bar shows 50 of the one-point
    // levels, which end at 98 (97 x 97 / 1000 rounds to 9, a fifth of it 1;
    // 98 x 98 / 1000 rounds to 10, a fifth 2).
    EXPECT_FLOAT_EQ((*panel->growthBars)[0]->GetFillFraction(), 50.0f / 98.0f);
    EXPECT_TRUE(Same((*panel->growthBars)[3]->GetColor(), {0, 1, 0, 1}));
}

// A fresh member's stats sit where each level costs one point: a point
// raises the level at once, so no level is part-way and the bar shows how
// far the stat has come through those levels (they end at 18 for the five
// stats: 17 x 17 / 200 rounds to 1, 18 x 18 / 200 to 2; at 98 for HP).
TEST_F(StatusPanel, GrowthBarsShowAFreshMembersStatsFromTheFirstLevel)
{
    SetMember(2, {49, 9, 3, 17, 18, 1});
    SetGrowth(2, 4, 1); // level 18 costs 2: half way
    Show(2);
    // Stat 0 is measured against 98, the others against 18. Stat 4 has just left the one-point
    // levels, so its bar counts points instead: 1 of the 2 needed gives 0.5, where 18 / 18 would
    // have been full.
    const float expected[] = {49.0f / 98.0f, 9.0f / 18.0f, 3.0f / 18.0f, 17.0f / 18.0f, 0.5f, 1.0f / 18.0f};
    for (int j = 0; j < 6; ++j)
        EXPECT_FLOAT_EQ((*panel->growthBars)[j]->GetFillFraction(), expected[j]) << j;
}

// Steps 2, 6 and 7 lock list A and step 8 locks list B; steps 7 and 8 also open a guide page, 17
// and 20. Step 9 locks nothing, and neither does step 7 once the guide is off, which opens no page
// either.
TEST_F(StatusPanel, TheGuidedStepsLockTheirButtonsAndOpenTheirPopUps)
{
    SetMember(2, {1, 1, 1, 1, 1, 1});
    struct Case
    {
        int step;
        bool guideOff;
        const char* buttons;
        std::vector<int> pages;
    } cases[] = {
        {2, false, "--BB", {}},   {6, false, "--BB", {}}, {7, false, "--BB", {17}},
        {8, false, "AA--", {20}}, {9, false, "AABB", {}}, {7, true, "AABB", {}},
    };
    for (const Case& c : cases)
    {
        // All four are lit before each case, so a dash in the result is a lock set by this Refresh
        // and not one left over from the case before.
        for (int k = 0; k < 2; ++k)
        {
            (*panel->guidedButtonsA)[k]->SetInteractable(true);
            (*panel->guidedButtonsB)[k]->SetInteractable(true);
        }
        // The list of opened pages grows from case to case unless emptied, and page 17 of step 7
        // would be counted again for step 8.
        switches->pages->Clear();
        SetGuideOff(c.guideOff);
        Save()->storyStep = c.step;
        Show(2);
        EXPECT_EQ(Buttons(), c.buttons) << c.step;
        EXPECT_EQ(PagesOpened(), c.pages) << c.step;
    }
}

TEST_F(StatusPanel, AMemberFightingInABattleSlotHasBothButtonListsLocked)
{
    SetMember(2, {1, 1, 1, 1, 1, 1});
    Ref<GameObject> go = Make("BattleSlot");
    // The slot is found by its tag, so a grid controller without this tag would not stand for a
    // battle slot here.
    TagAs(go, FieldTexts::kTagWorkSlot4);
    Ref<SlotGridController> slot = go->AddComponent<SlotGridController>();
    slot->set_enabled(false);
    slot->workerIndex = 2;
    slot->busy = true;
    Show(2);
    EXPECT_EQ(Buttons(), "----");
    // The member is still assigned to the slot but no longer busy, and the next Refresh frees the
    // buttons: both conditions are needed for the lock, and it is lifted without further help.
    slot->busy = false;
    Show(2);
    EXPECT_EQ(Buttons(), "AABB");
}

// An empty place of either kind reads one word (text 48), and its i and X
// beside it are unlit: there is nothing to show or take off.
TEST_F(StatusPanel, PlacesShowTheirEntryOrTheEmptyPictureAndTheOpenTechniquePlaces)
{
    // The third argument lists the techniques by place, and the id 999 stands for an empty place.
    SetMember(4, {1, 1, 1, 1, 1, 1}, {201, 999, 150});
    SetOpenPlaces(4, 3);
    // As points, 999 means that the technique is mastered, which is why its name is expected
    // between marks below. It has nothing to do with the 999 that marks an empty place.
    SetPoints(150, 4, 999);
    SetEquipment(4, 2, {11, 0, 0, 0, 0, 3}); // refined with colour 3
    // The i and X of each place, by the names the window gives them.
    std::vector<Ref<UIButton>> equipButtons, techniqueButtons;
    // The buttons must exist before Show, because Refresh finds them by name. Each place adds its
    // info button and then its off button, so place k owns entries 2k and 2k + 1 of the list.
    for (int k = 0; k < 5; ++k)
        for (const char* stem : {"Status Place Info ", "Status Place Off "})
            equipButtons.push_back(NewButton((stem + std::to_string(k)).c_str(), ui->statusWindow));
    for (int k = 0; k < 5; ++k)
        for (const char* stem : {"Status Technique Info ", "Status Technique Off "})
            techniqueButtons.push_back(NewButton((stem + std::to_string(k)).c_str(), (*panel->techniqueRowObjects)[k]));
    Show(4);
    // One character for each of the first count buttons, "o" where it can be pressed. Six
    // technique buttons cover the three open places; those in the hidden rows are left out.
    auto lit = [](const std::vector<Ref<UIButton>>& buttons, size_t count)
    {
        std::string s;
        for (size_t i = 0; i < count; ++i)
            s += buttons[i]->GetInteractable() ? 'o' : '-';
        return s;
    };
    // Only equipment place 2 holds a piece; technique places 0 and 2 hold
    // techniques 201 and 150, place 1 none (999). Places 3 and 4 are closed.
    EXPECT_EQ(lit(equipButtons, 10), "----oo----");
    EXPECT_EQ(lit(techniqueButtons, 6), "oo--oo");
    Ref<OrvexEngine::SpriteRenderer> place2 = (*panel->equipSlots)[2];
    EXPECT_TRUE(place2->get_gameObject()->GetComponent<MaterialColorSetter>()->get_enabled());
    OrvexEngine::Color glow = place2->get_gameObject()->GetComponent<MaterialColorSetter>()->color;
    EXPECT_TRUE(Same(glow, {150 / 255.0f, 222 / 255.0f, 118 / 255.0f, 1}));
    EXPECT_FALSE((*panel->equipSlots)[0]->get_gameObject()->GetComponent<MaterialColorSetter>()->get_enabled());
    EXPECT_EQ(U((*panel->equipTexts)[0]->GetText()), T(48));
    EXPECT_NE(U((*panel->equipTexts)[2]->GetText()), T(48));
    std::string rows;
    for (int k = 0; k < 5; ++k)
        rows += (*panel->techniqueRowObjects)[k]->get_activeSelf() ? 'R' : '.';
    EXPECT_EQ(rows, "RRR..");
    EXPECT_EQ(U((*panel->techniqueTexts)[0]->GetText()), "Tech201L0");
    EXPECT_EQ(ShownIn((*panel->techniqueIcons)[0], assets->techniqueIcons), 201);
    EXPECT_EQ(U((*panel->techniqueTexts)[1]->GetText()), T(48));
    // ShownIn gives the index of the picture within the list. An empty place k shows picture k of
    // the empty set, so place 1 shows picture 1.
    EXPECT_EQ(ShownIn((*panel->techniqueIcons)[1], panel->emptyTechniqueSprites), 1);
    EXPECT_EQ(U((*panel->techniqueTexts)[2]->GetText()), Marked("Tech150L0"));
    EXPECT_EQ(U(panel->descriptionText->GetText()), "About4L0");
    EXPECT_EQ(panel->descriptionText->GetFontSize(), 10);
    EXPECT_EQ(ShownIn(panel->portraitImage, assets->memberSprites), 4);
}

// A held piece stored before its maker and price were kept (eight cells):
// the status reads the missing cells as none and still fills its places,
// as the same piece stored with a maker 0 and a price 0 shows.
TEST_F(StatusPanel, AHeldPieceStoredWithoutMakerAndPriceShowsAndTheTechniquePlacesFollow)
{
    SetMember(1, {1, 1, 1, 1, 1, 1}, {201});
    SetOpenPlaces(1, 2);
    // The row is written straight into the table to keep it at eight cells. Each member owns five
    // consecutive rows there, so member 1, place 0 is row 1 x 5 + 0 = 5, the same one that
    // SetEquipment(1, 0, ...) fills further down.
    auto row = zaltro::New<SaveTableRecord::TextList>();
    for (int v : {11, 1, 0, 12, 18, 1, 3, 5})
        row->Add(System::Int32::ToString(v));
    (*Save()->state290)[5] = row;
    ASSERT_NO_THROW(Show(1));
    // Kept for comparison, since the same place is about to be filled again with the ten-cell row.
    const std::string shortRow = U((*panel->equipTexts)[0]->GetText());
    std::string rows;
    for (int k = 0; k < 5; ++k)
        rows += (*panel->techniqueRowObjects)[k]->get_activeSelf() ? 'R' : '.';
    EXPECT_EQ(rows, "RR...");
    EXPECT_EQ(U((*panel->techniqueTexts)[0]->GetText()), "Tech201L0");
    EXPECT_EQ(U((*panel->techniqueTexts)[1]->GetText()), T(48));
    SetEquipment(1, 0, {11, 1, 0, 12, 18, 1, 3, 5, 0, 0});
    Show(1);
    EXPECT_EQ(shortRow, U((*panel->equipTexts)[0]->GetText()));
    // Without this the comparison above would also hold if both rows were drawn as an empty place.
    EXPECT_NE(shortRow, T(48));
}

TEST_F(StatusPanel, TheElementPageSumsBothHandsOfAnElement)
{
    SetMember(1, {1, 1, 1, 1, 1, 1});
    // Two weapons of element 3: attack 10-20 and 4-6, element 5-8 and 2-3.
    SetEquipment(1, 0, {130, 0, 0, 10, 20, 3, 5, 8});
    // In an equipment row cells 3 and 4 are the range of attack or defence, cell 5 the element and
    // cells 6 and 7 the range of that element.
    SetEquipment(1, 1, {130, 0, 0, 4, 6, 3, 2, 3});
    // A guard of element 2 resisting 7-9, defence 1-2.
    SetEquipment(1, 2, {11, 0, 0, 1, 2, 2, 7, 9});
    Show(1);
    panel->ToggleDetail();
    EXPECT_TRUE(panel->detailPanel->get_activeSelf());
    EXPECT_EQ(U(panel->detailToggleText->GetText()), T(18));
    EXPECT_FALSE((*panel->equipSlots)[0]->get_gameObject()->get_activeSelf());
    auto value = [&](int r) { return U((*panel->detailValues)[r]->GetText()); };
    // Element 3 is row 2, counted from 0. Both hands carry it, so the ends are added separately: 5
    // + 2 = 7 and 8 + 3 = 11.
    EXPECT_EQ(value(2), "7 - 11");
    // An element no hand carries: its range's ends meet, and it reads as
    // its one value.
    EXPECT_EQ(value(0), "0");
    EXPECT_EQ(U((*panel->detailLabels)[2]->GetText()), T(7) + T(320));
    EXPECT_TRUE(Same((*panel->detailLabels)[2]->GetColor(), {150 / 255.0f, 222 / 255.0f, 118 / 255.0f, 1}));
    // The resistances start at row 6, so element 2 is row 6 + 1 = 7. Only the guard carries it,
    // and its range is shown as stored.
    EXPECT_EQ(value(7), "7 - 9");
    EXPECT_EQ(U((*panel->detailLabels)[7]->GetText()), T(6) + T(321));
    // The whole attack adds the hands in the same way: 10 + 4 = 14 and 20 + 6 = 26.
    EXPECT_EQ(value(12), "14 - 26");
    EXPECT_EQ(value(13), "1 - 2");
    panel->ToggleDetail();
    EXPECT_FALSE(panel->detailPanel->get_activeSelf());
    EXPECT_EQ(U(panel->detailToggleText->GetText()), T(22));
    EXPECT_TRUE((*panel->equipSlots)[0]->get_gameObject()->get_activeSelf());
}

// A window closed with its element page open comes back on its stats: the
// page is hidden, every place shows, and the toggle offers the page again
// rather than reading "Close" over nothing.
TEST_F(StatusPanel, AWindowLeftOnItsElementPageOpensAgainOnItsStats)
{
    SetMember(1, {1, 1, 1, 1, 1, 1});
    Show(1);
    panel->ToggleDetail();
    ASSERT_EQ(U(panel->detailToggleText->GetText()), T(18));
    // Show runs with the page still open; nothing has toggled it back.
    Show(1);
    EXPECT_FALSE(panel->detailPanel->get_activeSelf());
    EXPECT_TRUE((*panel->equipSlots)[0]->get_gameObject()->get_activeSelf());
    EXPECT_EQ(U(panel->detailToggleText->GetText()), T(22));
    // One press has to open the page. If Refresh had hidden the page but kept it noted as open,
    // this press would close it instead.
    panel->ToggleDetail();
    EXPECT_TRUE(panel->detailPanel->get_activeSelf());
}

// Members 0, 3 and 7 exist and the gaps between them are null rows. From 7 the next is 0 and from
// 0 the one before is 7, so the search wraps in both directions and skips the gaps.
TEST_F(StatusPanel, SteppingWrapsOverThePresentMembers)
{
    for (int m : {0, 3, 7})
        SetMember(m, {1, 1, 1, 1, 1, 1});
    struct Case
    {
        int from;
        bool next;
        int to;
    } cases[] = {{7, true, 0}, {0, true, 3}, {3, true, 7}, {0, false, 7}, {3, false, 0}, {7, false, 3}};
    for (const Case& c : cases)
    {
        panel->memberIndex = c.from;
        c.next ? panel->NextMember() : panel->PreviousMember();
        EXPECT_EQ(panel->memberIndex, c.to) << c.from << c.next;
    }
    (*Save()->state60)[0] = nullptr;
    (*Save()->state60)[3] = nullptr;
    panel->memberIndex = 7;
    // Only member 7 is left, so the search goes all the way round and must end at its own start
    // instead of running on or landing on a null row.
    panel->NextMember();
    EXPECT_EQ(panel->memberIndex, 7);
}

TEST_F(StatusPanel, RenamingIsOfferedOnceBoughtAndStoresWhatTheFilterReturns)
{
    SetMember(1, {1, 1, 1, 1, 1, 1});
    Show(1);
    // Cell 5 of intsB is still -1 from the set-up, so the name is locked and the button hidden
    // until the cell is set to 0.
    EXPECT_FALSE(panel->nameInput->GetInteractable());
    EXPECT_FALSE(panel->renameButton->get_activeSelf());
    (*Save()->intsB)[5] = 0;
    Show(1);
    EXPECT_TRUE(panel->nameInput->GetInteractable());
    EXPECT_TRUE(panel->renameButton->get_activeSelf());
    EXPECT_EQ(U(panel->nameInput->GetText()), "Member1");
    // The name is shown twice, in the input's own text and in the label under it, and Refresh has
    // to fill both.
    Ref<UIText> label = panel->nameInput->get_transform()
                            ->Find(S(ListTexts::kChildNameLabel))
                            ->get_gameObject()
                            ->GetComponent<UIText>();
    EXPECT_EQ(U(label->GetText()), "Member1");
    panel->ShowRenameHelp();
    EXPECT_EQ(MessageTitle(), T(282));
    EXPECT_EQ(MessageBody(), T(283));
}

// ---- the place buttons

class PlaceButtons : public StatusPanel
{
protected:
    void SetUp() override
    {
        StatusPanel::SetUp();
        picker = ui->rewardWindow->AddComponent<PickerStandIn>();
        picker->set_enabled(false);
        // The chooser is expected to pass 0, so the field starts at -1 to tell a call from no
        // call.
        picker->shownWith = -1;
        Ref<GameObject> w = ui->itemListWindow;
        detail = w->AddComponent<EntryDetailPanel>();
        detail->set_enabled(false);
        Ref<GameObject> iconObject = Make("Icon", w);
        detail->icon = iconObject->AddComponent<OrvexEngine::SpriteRenderer>();
        iconObject->AddComponent<MaterialColorSetter>()->set_enabled(false);
        // Pointers to the fields themselves, so that the loop can store a new text in each of
        // them.
        Ref<UIText>* texts[] = {&detail->typeText,     &detail->nameText,        &detail->valueText,
                                &detail->refineText,   &detail->descriptionText, &detail->priceText,
                                &detail->producerText, &detail->masteryText};
        for (Ref<UIText>* t : texts)
            *t = NewText("Part", w);
        // Texts whose parent object is a button or a box of its own.
        for (Ref<UIText>* t :
             {&detail->titleText, &detail->bonusText, &detail->techniqueText, &detail->actionText, &detail->toggleText})
            *t = NewText("Part", MakeRect("Box", w));
        detail->techniqueIcon = NewImage("TechniqueIcon", w);
        Make(ListTexts::kChildItemListShade, w)->AddComponent<UIImage>();
    }
    // Each call makes a new button, so two clicks on one place in a test come from two objects;
    // what lasts between them is in the save and the windows.
    Ref<EquipPlaceButton> PlaceButton(int place)
    {
        Ref<EquipPlaceButton> b = Make("Place", ui->statusWindow)->AddComponent<EquipPlaceButton>();
        b->place = place;
        return b;
    }
    Ref<TechniquePlaceButton> TechniqueButton(int place)
    {
        Ref<TechniquePlaceButton> b = Make("TechniquePlace", ui->statusWindow)->AddComponent<TechniquePlaceButton>();
        b->place = place;
        return b;
    }
    Ref<PickerStandIn> picker;
    Ref<EntryDetailPanel> detail;
};

// For place 0 technique 203 decides first (9), then 204 (4), otherwise 1. For place 1 the order is
// 203 (10), 202 (4), 201 (3), otherwise 2: with 201 and 202 together the mode is 4. Places 2, 3
// and 4 give 5, 6 and 7 whatever the member knows.
TEST_F(PlaceButtons, ThePickerModeFollowsThePlaceAndTheMembersTechniques)
{
    struct Case
    {
        int place;
        std::vector<int> techniques;
        int mode;
    } cases[] = {
        {0, {203, 204}, 9}, {0, {204}, 4}, {0, {}, 1},     {0, {201}, 1}, {1, {201, 203}, 10}, {1, {201, 202}, 4},
        {1, {201}, 3},      {1, {}, 2},    {1, {203}, 10}, {2, {203}, 5}, {3, {}, 6},          {4, {201}, 7},
    };
    for (const Case& c : cases)
    {
        Ref<IntList> ids = zaltro::New<IntList>();
        for (int t : c.techniques)
            ids->Add(t);
        EXPECT_EQ(EquipPlaceButton::PickerMode(c.place, ids), c.mode) << c.place;
    }
    // Technique 204 is in the second place behind an empty one, so the 999 must be passed over,
    // not taken as the end of the list.
    SetMember(2, {1, 1, 1, 1, 1, 1}, {999, 204});
    panel->memberIndex = 2;
    PlaceButton(0)->OpenChooser();
    EXPECT_TRUE(ui->itemListWindow->get_activeSelf());
    EXPECT_TRUE(ui->rewardWindow->get_activeSelf());
    EXPECT_EQ(picker->mode, 4);
    EXPECT_EQ(picker->targetPlace, 0);
    EXPECT_EQ(picker->shownWith, 0);
}

TEST_F(PlaceButtons, BandsAndVariantKinds)
{
    // The values sit at the edges of the bands: 100 still reads text 12 and 101 already 13, 499
    // reads 15 and 500 reads 346. A negative value has no band and gives 0.
    for (auto [t, text] : std::vector<std::pair<int, int>>{{0, 12},
                                                           {100, 12},
                                                           {101, 13},
                                                           {250, 14},
                                                           {401, 15},
                                                           {450, 15},
                                                           {499, 15},
                                                           {-1, 0},
                                                           {500, 346},
                                                           {650, 346}})
        EXPECT_EQ(EquipPlaceButton::BandText(t), text) << t;
    // The two variant ranges differ at their lower end: 800 is outside and 801 inside, while 900
    // itself is inside. Both end at 49, so 850 and 950 are out.
    for (auto [kind, variant] : std::vector<std::pair<int, bool>>{{800, false},
                                                                  {801, true},
                                                                  {820, true},
                                                                  {849, true},
                                                                  {850, false},
                                                                  {899, false},
                                                                  {900, true},
                                                                  {949, true},
                                                                  {950, false}})
        EXPECT_EQ(EquipPlaceButton::IsVariantKind(kind), variant) << kind;
}

TEST_F(PlaceButtons, TheEquippedEntrysInfoShowsItsTechniqueAndTheMembersMastery)
{
    SetMember(1, {1, 1, 1, 1, 1, 1});
    SetMember(6, {1, 1, 1, 1, 1, 1});
    panel->memberIndex = 1;
    // Kind 11 grants technique 150; made by member 6, priced 80.
    SetEquipment(1, 3, {11, 0, 0, 4, 9, 0, 0, 0, 6, 80});
    PlaceButton(3)->ShowInfo();
    EXPECT_FALSE(ui->rewardWindow->get_activeSelf());
    EXPECT_EQ(detail->kindId, 11);
    EXPECT_EQ(detail->techniqueId, 150);
    EXPECT_EQ(U(detail->titleText->GetText()), T(55));
    EXPECT_EQ(U(detail->typeText->GetText()), T(3));
    EXPECT_EQ(U(detail->valueText->GetText()), T(324) + " 4 - 9");
    EXPECT_EQ(U(detail->refineText->GetText()), " ");
    EXPECT_EQ(U(detail->bonusText->GetText()), T(11) + " +3");
    EXPECT_EQ(U(detail->techniqueText->GetText()), T(13) + "\nTech150L0");
    EXPECT_EQ(U(detail->priceText->GetText()), T(16) + "80");
    EXPECT_EQ(U(detail->producerText->GetText()), T(17) + " Member6");
    // For a piece that is already worn the toggle is hidden together with its box.
    EXPECT_FALSE(detail->toggleText->get_transform()->get_parent()->get_gameObject()->get_activeSelf());
    // No technique row: 0 of the points needed, and no row is made.
    EXPECT_EQ(U(detail->masteryText->GetText()), "0 / 120");
    // Reading the mastery must not write to the save: the row of technique 150 is still null after
    // the panel was filled.
    EXPECT_EQ((*Save()->state600)[150], nullptr);
    SetPoints(150, 1, 999);
    PlaceButton(3)->ShowInfo();
    EXPECT_EQ(U(detail->masteryText->GetText()), T(28));
    EXPECT_TRUE(Same(detail->masteryText->GetColor(), {0.1569f, 0.3608f, 0.2510f, 1}));
    // An empty place shows nothing.
    detail->kindId = -5;
    // The -5 is a mark that no piece could leave; it survives because an empty place returns
    // before it touches the detail panel.
    PlaceButton(2)->ShowInfo();
    EXPECT_EQ(detail->kindId, -5);
}

// For a variant kind cell 3 is the stat and cell 4 its raise, shown as one " +7" and not as a
// range. Cell 5 is the refinement's colour, cell 6 its value kind and cell 7 its value. Odd value
// kinds add the percent sign, and kinds 2 and 3 take text 323 in place of 324.
TEST_F(PlaceButtons, AVariantKindShowsItsStatAndItsRefinementInTheVariantForms)
{
    SetMember(1, {1, 1, 1, 1, 1, 1});
    panel->memberIndex = 1;
    // Kind 820 (a variant kind), stat 2 raised by 7, refined with colour 3;
    // refine value kinds 0 to 3 choose the label and the suffix.
    struct Case
    {
        int valueC;
        std::string refine;
    } cases[] = {
        {0, T(7) + " " + T(324) + " 5"},
        {1, T(7) + " " + T(324) + " 5%"},
        {2, T(7) + " " + T(323) + " 5"},
        {3, T(7) + " " + T(323) + " 5%"},
    };
    for (const Case& c : cases)
    {
        SetEquipment(1, 4, {820, 0, 0, 2, 7, 3, c.valueC, 5, 1, 40});
        PlaceButton(4)->ShowInfo();
        EXPECT_EQ(U(detail->valueText->GetText()), T(316) + " +7") << c.valueC;
        EXPECT_EQ(U(detail->refineText->GetText()), c.refine) << c.valueC;
        EXPECT_TRUE(Same(detail->refineText->GetColor(), {150 / 255.0f, 222 / 255.0f, 118 / 255.0f, 1}));
        EXPECT_TRUE(detail->icon->get_gameObject()->GetComponent<MaterialColorSetter>()->get_enabled());
    }
    // In French the element follows the value it colours.
    GameState::languageIndex = 1;
    SetEquipment(1, 4, {820, 0, 0, 2, 7, 3, 1, 5, 1, 40});
    PlaceButton(4)->ShowInfo();
    EXPECT_EQ(U(detail->refineText->GetText()), "T324L1 (T7L1) 5%");
    // The language is shared by the whole process and not part of this fixture, so it is put back
    // to 0, which the expected texts of the other tests count on.
    GameState::languageIndex = 0;
}

TEST_F(PlaceButtons, ATechniquePlacesInfoTellsTheProgressAndAnEmptyPlaceNothing)
{
    SetMember(2, {1, 1, 1, 1, 1, 1}, {201, 202, 999});
    panel->memberIndex = 2;
    SetPoints(201, 2, 999);
    TechniqueButton(0)->ShowInfo();
    EXPECT_EQ(MessageTitle(), "Tech201L0");
    EXPECT_EQ(MessageBody(), "TechDesc201L0\n" + Marked(T(28)));
    TechniqueButton(1)->ShowInfo(); // no row for 202
    EXPECT_EQ(MessageBody(), "TechDesc202L0\n0 / 120");
    // The window is still open from the click before, so it is closed first; otherwise
    // MessageShown could not tell whether the empty place opened it.
    system->messageWindow->SetActive(false);
    TechniqueButton(2)->ShowInfo();
    EXPECT_FALSE(MessageShown());
}

TEST_F(PlaceButtons, RemovingATechniqueEmptiesThePlaceAndRedrawsThePanel)
{
    SetMember(2, {1, 1, 1, 1, 1, 1}, {150});
    SetOpenPlaces(2, 1);
    panel->memberIndex = 2;
    TechniqueButton(0)->Remove();
    // The technique ids start at cell 13 of the member's row, so place 0 is cell 13. Removing
    // writes the empty id 999 there and keeps the cell, which leaves the later cells, such as the
    // count in 18, where they are.
    EXPECT_EQ(U((*(*Save()->state60)[2])[13]), "999");
    // No Show was called in this test, so the text can only come from the redraw that Remove
    // itself starts.
    EXPECT_EQ(U((*panel->techniqueTexts)[0]->GetText()), T(48));
}
} // namespace
} // namespace liststest
