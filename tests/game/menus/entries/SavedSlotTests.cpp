// The entry list over a slot saved and loaded through the game's own save
// code: the game system starts on it late in the story, the list's tabs are
// switched, an entry is completed with the auto-save on, the slot file read
// back holds the completion, and the offers' countdown draws a new offer.

#include <gtest/gtest.h>

#include "game/core/data/SaveSlot.h"
#include "game/core/entries/EntryKeys.h"
#include "game/core/entries/EntryRules.h"
#include "tests/support/game/EntriesWorld.h"

namespace
{
using gametest::FakeEngine;
using gameworld::E;
using gameworld::U;

System::DateTime s_now;
System::DateTime FixedNow()
{
    return s_now;
}

class SavedSlot : public entriestest::EntriesWorld
{
protected:
    void TearDown() override { EntriesWorld::TearDown(); }
};

TEST_F(SavedSlot, ACompletionIsSavedWithTheSlot)
{
    s_now = System::DateTime::New(2027, 3, 4, 9, 30, 0, System::DateTimeKind::Local);
    EntryRules::clock = &FixedNow;
    // The slot as a player left it at story step 51.
    Save()->storyStep = 51;
    Save()->money = 1000;
    (*Save()->counts1002)[5] = 4;
    for (int id : {40, 41, 43})
        (*Save()->counts350)[id] = 1;
    (*Save()->flags1001)[130] = true;
    SetMember(3, {1, 1, 1, 1, 1, 1});
    AddUnit(130, 0, 2, 0);
    GameState::saveSlot->Save();
    GameState::saveSlot = zaltro::New<SaveSlot>(0);
    GameState::saveSlot->Load();
    ASSERT_EQ(Save()->storyStep, 51);

    // The game system draws both offers as it starts: A asks for unit 130
    // (the only candidate) at 50 + 120; B for 6 of it at (50 + 130) x 8.
    FakeEngine::ints.assign({104, 0, 120, 0, 107, 0, 130, 6, 0});
    StartGameSystem();
    EXPECT_EQ(Pref(OfferKeys::kOffers[0].requirement), "W130@N1");
    EXPECT_EQ(Pref(OfferKeys::kOffers[0].reward), "C170");
    EXPECT_EQ(Pref(OfferKeys::kOffers[1].requirement), "W130@N6");
    EXPECT_EQ(Pref(OfferKeys::kOffers[1].reward), "C1440");
    EXPECT_EQ(Pref(OfferKeys::kOffers[0].stamp), "3/4/2027 9:30:00 AM");

    BuildList();
    list->ShowCategory(1);
    EXPECT_EQ(Ids(), (std::vector<int>{-1, -2}));
    EXPECT_FALSE(Interactable((*list->tabButtons)[1]));
    EXPECT_EQ(Text(Rows()[0]->countText), "1 / 1");
    EXPECT_EQ(Text(Rows()[1]->countText), "1 / 6");

    list->ShowCategory(4);
    EXPECT_EQ(Ids(), (std::vector<int>{40, 43, 41}));
    EXPECT_TRUE(Interactable((*list->tabButtons)[1]));
    EXPECT_FALSE(Interactable((*list->tabButtons)[4]));

    // Entry 40: C50 for 5, a recruit, a mark, an area, growth, two of item 5 and chapter 1.
    FakeEngine::prefs[OfferKeys::kAutoSave] = 1;
    Rows()[0]->Execute();
    EXPECT_TRUE(messageWindow->get_activeSelf());
    EXPECT_EQ(MoneyText(), "955");
    EXPECT_EQ(Ids(), (std::vector<int>{43, 41}));
    RunFor(0.3);
    Ref<SaveSlot> reread = zaltro::New<SaveSlot>(0);
    reread->Load();
    SaveTableRecord* r = reread->record.get();
    EXPECT_EQ(r->money, 955);
    EXPECT_EQ((*r->counts350)[40], 2);
    EXPECT_EQ((*r->counts350)[43], 1);
    EXPECT_EQ((*r->counts1002)[5], 6);
    EXPECT_EQ(r->valueB, 1);
    EXPECT_TRUE((*r->flags1001)[130]);
    EXPECT_TRUE((*r->state60)[7].get());
    EXPECT_TRUE((*r->state40)[6].get());
    EXPECT_EQ(U((*(*r->state60)[3])[18]), "1");

    // Five minutes and a second later offer A is drawn anew: unit 130 again
    // at 50 + 199, icon 150; offer B's half hour runs on.
    list->ShowCategory(1);
    s_now = s_now.AddSeconds(301);
    FakeEngine::ints.assign({150, 0, 199, 0});
    for (const Ref<EntryRowView>& row : Rows())
        row->Setup();
    EXPECT_EQ(Pref(OfferKeys::kOffers[0].reward), "C249");
    EXPECT_EQ(FakeEngine::prefs[OfferKeys::kOffers[0].icon], 150);
    EXPECT_EQ(Pref(OfferKeys::kOffers[0].stamp), "3/4/2027 9:35:01 AM");
    EXPECT_EQ(Text(Rows()[0]->timerText), "T305L05:00");
    EXPECT_EQ(Text(Rows()[1]->timerText), "T305L024:59");
    EXPECT_EQ(Pref(OfferKeys::kOffers[1].reward), "C1440");
}
} // namespace
