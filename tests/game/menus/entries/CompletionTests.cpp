// Completing an entry or an offer: its states and follow-ups, the cost
// taken, each reward with its message piece, the story consequences and the
// auto-save; a malformed entry or offer that pays nothing; and a story
// event's outcome, the same entry given without its cost.

#include <gtest/gtest.h>

#include <filesystem>

#include "game/core/GameKeys.h"
#include "game/core/data/SaveSlot.h"
#include "game/core/entries/EntryKeys.h"
#include "game/menus/windows/UIManager.h"
#include "tests/support/game/EntriesWorld.h"
#include "ui-library/text/UIText.h"

namespace
{
using gametest::FakeEngine;
using gameworld::E;
using gameworld::PopupsShown;
using gameworld::S;
using gameworld::U;

class Completion : public entriestest::EntriesWorld
{
protected:
    std::vector<std::string> Window()
    {
        Ref<MessageWindow> w = messageWindow->GetComponent<MessageWindow>();
        return {Text(w->titleText), Text(w->bodyText), Text(w->footerText)};
    }
    std::vector<int> UnitIds()
    {
        std::vector<int> out;
        for (int i = 0; i < Save()->stateList->Count(); ++i)
            out.push_back(std::stoi(U((*(*Save()->stateList)[i])[0])) * 100 +
                          std::stoi(U((*(*Save()->stateList)[i])[1])));
        return out;
    }
};

TEST_F(Completion, StatesOpenersAndDoneMarksMoveOnlyUp)
{
    // Entry 20: C500, opens 21, 76 and 23, marks 22 done, gives 100 and 3 of item 5.
    struct Case
    {
        int before75, before8, before23;
        int after21, after23, after76;
    };
    for (const Case& c : {Case{0, 2, 2, 1, 2, 0}, Case{2, 2, 0, 1, 1, 1}, Case{2, 0, 1, 1, 1, 0}})
    {
        SetUp();
        Save()->money = 600;
        (*Save()->counts350)[75] = c.before75;
        (*Save()->counts350)[8] = c.before8;
        (*Save()->counts350)[23] = c.before23;
        system->CompleteEntry(20);
        EXPECT_EQ((*Save()->counts350)[20], 2);
        EXPECT_EQ((*Save()->counts350)[21], c.after21);
        EXPECT_EQ((*Save()->counts350)[22], 2);
        EXPECT_EQ((*Save()->counts350)[23], c.after23);
        EXPECT_EQ((*Save()->counts350)[76], c.after76);
        // 600 - 500 + 100.
        EXPECT_EQ(Save()->money, 200);
        EXPECT_EQ(MoneyText(), "200");
        EXPECT_EQ((*Save()->counts1002)[5], 3);
        EXPECT_TRUE(messageWindow->get_activeSelf());
        EXPECT_EQ(Window(), (std::vector<std::string>{"T179L0", "100 G\nItem5 ×3", "T74L0"}));
        TearDown();
    }
}

TEST_F(Completion, UnitsAreTakenFromTheStartAndRemoved)
{
    struct Case
    {
        const char* name;
        int entry;
        std::vector<std::array<int, 3>> units; // id, element 4, element 5
        std::vector<int> left;                 // id x 100 + position in the list before
    };
    // A time of day reads in plain brackets, "(evening)", never "(~evening)".
    const Case cases[] = {
        // W10 x2 M1 A10: the first two that match, 0 and 2; 1 fails A10.
        {"conditions", 23, {{10, 10, 1}, {10, 9, 1}, {10, 12, 1}, {10, 20, 1}}, {1001, 1003}},
        // Entry 1 ignores its condition M1: the first two units of id 10.
        {"entry 1", 1, {{10, 0, 2}, {11, 0, 1}, {10, 0, 3}, {10, 0, 1}}, {1101, 1003}},
        // Three asked, two match: both are taken.
        {"short", 54, {{10, 0, 0}, {12, 0, 0}, {10, 0, 0}}, {1201}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        int n = 0;
        for (const auto& u : c.units)
            Save()->stateList->Add(Row({std::to_string(u[0]), std::to_string(n++), "0", "0", std::to_string(u[1]),
                                        std::to_string(u[2]), "0", "0"}));
        system->CompleteEntry(c.entry);
        EXPECT_EQ(UnitIds(), c.left);
        TearDown();
    }
}

TEST_F(Completion, EachRewardGivesItsChangeAndMessagePiece)
{
    struct Case
    {
        int language;
        const char* body;
    };
    // Entry 40: C5, S7, R130, A6, I (member 3), G5^2, D1.
    const Case cases[] = {
        {0, "5 G\nItem130T269L0\nT182L0 Area6L0 (T37L0)\nMember3 T186L0\nItem5 ×2\nT285L0\n★ T178L0"},
        {1, "5 G\nItem130_frT269L1\nT182L1 Area6L1 (T37L1)\nMember3T186L1\nItem5_fr ×2\nT285L1\n★ T178L1"},
    };
    for (const Case& c : cases)
    {
        SetUp();
        GameState::languageIndex = c.language;
        Save()->money = 50;
        SetMember(3, {1, 1, 1, 1, 1, 1});
        system->CompleteEntry(40);
        EXPECT_EQ(Window()[1], c.body);
        EXPECT_EQ(Save()->money, 5);
        EXPECT_TRUE((*Save()->flags1001)[130]);
        EXPECT_EQ(Cells((*Save()->state40)[6]), std::vector<std::string>(22, "0"));
        EXPECT_EQ(U((*(*Save()->state60)[3])[18]), "1");
        EXPECT_EQ((*Save()->counts1002)[5], 2);
        EXPECT_EQ(Save()->valueB, 1);
        // The recruit's row: its name in the language, from the character row.
        EXPECT_EQ(U((*(*Save()->state60)[7])[0]), "Name7L" + std::to_string(c.language));
        GameState::languageIndex = 0;
        TearDown();
    }
}

TEST_F(Completion, AnAreaAboveThirtyOneTakesTheLateTimeWord)
{
    // Entry 25: A33 (above 31: text 350), A5 (5 mod 4 = 1: text 36, the first opening).
    (*Save()->state300a)[78] = Row({"1"});
    system->CompleteEntry(25);
    EXPECT_EQ(Window()[1], "T182L0 Area33L0 (T350L0)\nT182L0 Area5L0 (T36L0)");
    EXPECT_TRUE((*Save()->state40)[33].get());
    EXPECT_TRUE((*Save()->state40)[5].get());
}

TEST_F(Completion, AnAreasTimeWordFollowsItsNumberModFour)
{
    // Entry 67: A4 (4 mod 4 = 0: the first opening and text 35), A31 (31 mod
    // 4 = 3: the second opening and text 38), A32 (above 31: the second
    // opening and text 350). With A5 and A6 of entry 25 and 40 that is every
    // residue and both sides of 31.
    system->CompleteEntry(67);
    EXPECT_EQ(Window()[1], "T182L0 Area4L0 (T35L0)\nT182L0 Area31L0 (T38L0)\nT182L0 Area32L0 (T350L0)");
    for (int area : {4, 31, 32})
        EXPECT_EQ(Cells((*Save()->state40)[area]), std::vector<std::string>(22, "0")) << area;
}

TEST_F(Completion, StoryEntriesMoveTheStoryOn)
{
    StartGameSystem();
    PopupsShown().clear();
    // Entry 10: the fixed window and story step 100.
    system->CompleteEntry(10);
    EXPECT_EQ(Window(), (std::vector<std::string>{"T270L0", "T271L0", "T74L0"}));
    EXPECT_EQ(Save()->storyStep, 100);
    // Entry 1: step 5, screen 0, pop-up 12.
    system->CompleteEntry(1);
    EXPECT_EQ(Save()->storyStep, 5);
    EXPECT_EQ(ScreenCode(), 0);
    EXPECT_EQ(PopupsShown(), std::vector<int>{12});
    // Entry 0: screen 0 and pop-up 0; its own state is left as it was.
    PopupsShown().clear();
    (*Save()->counts350)[0] = 1;
    system->CompleteEntry(0);
    EXPECT_EQ(PopupsShown(), std::vector<int>{0});
    EXPECT_EQ((*Save()->counts350)[0], 1);
    // Entry 2: step 11 and screen 6, then pop-ups 33 and 34 three seconds
    // apart, and step 99 three seconds after the last. Screen 6 lights every
    // button and marks none (the guide's last pages speak of the yard), so it
    // reads as screen 8 does.
    PopupsShown().clear();
    system->CompleteEntry(2);
    EXPECT_EQ(Save()->storyStep, 11);
    EXPECT_EQ(ScreenCode(), 8);
    EXPECT_EQ(PopupsShown(), std::vector<int>{33});
    RunFor(3.05);
    EXPECT_EQ(PopupsShown(), (std::vector<int>{33, 34}));
    EXPECT_EQ(Save()->storyStep, 11);
    RunFor(3.05);
    EXPECT_EQ(Save()->storyStep, 99);
}

// A story event's outcome is the entry of its id, given rather than bought:
// marked done (entry 0 too), its openers and done marks, its achievement,
// reward, message and story step, with no requirement paid and no auto-save.
TEST_F(Completion, AStoryOutcomeGivesItsEntryWithoutPayingForIt)
{
    struct Case
    {
        const char* name;
        int outcome;
        int money; // the entry's requirement is not met: nothing is taken
        int moneyAfter;
        std::vector<std::pair<int, int>> states; // entry, state after
        std::vector<std::string> window;
        int storyStep, screen;
        std::vector<int> popups;
        int achievement; // -1 for none
    };
    const Case cases[] = {
        // Entry 20: C500 not paid, + C100 and 3 of item 5; opens 21 and 23
        // (76 waits for 75 and 8), marks 22 done.
        {"follow-ups",
         20,
         50,
         150,
         {{20, 2}, {21, 1}, {22, 2}, {23, 1}, {76, 0}},
         {"T179L0", "100 G\nItem5 ×3", "T74L0"},
         0,
         -2,
         {},
         -1},
        // Entry 1: its two units of kind 10 stay; + C10; story step 5, screen 0, pop-up 12.
        {"units kept", 1, 0, 10, {{1, 2}}, {"T179L0", "10 G", "T74L0"}, 5, 0, {12}, -1},
        // Entry 0 (the first event's): marked done, screen 0 and pop-up 0.
        {"first event", 0, 0, 100, {{0, 2}}, {"T179L0", "100 G", "T74L0"}, 0, 0, {0}, -1},
        // Entry 10: the fixed window, story step 100 and achievement 119.
        {"last event", 10, 0, 10, {{10, 2}}, {"T270L0", "T271L0", "T74L0"}, 100, -2, {}, 119},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        StartGameSystem();
        PopupsShown().clear();
        FakeEngine::prefs[OfferKeys::kAutoSave] = 1;
        Save()->money = c.money;
        Save()->storyStep = 0;
        (*Save()->counts350)[0] = 1;
        AddUnit(10, 0, 1, 0);
        AddUnit(10, 0, 1, 0);
        const int screen = ScreenCode();
        system->ApplyEventOutcome(c.outcome);
        EXPECT_EQ(Save()->money, c.moneyAfter);
        EXPECT_EQ(Save()->stateList->Count(), 2);
        for (const auto& [entry, state] : c.states)
            EXPECT_EQ((*Save()->counts350)[entry], state) << "entry " << entry;
        EXPECT_TRUE(messageWindow->get_activeSelf());
        EXPECT_EQ(Window(), c.window);
        EXPECT_EQ(Save()->storyStep, c.storyStep);
        EXPECT_EQ(ScreenCode(), c.screen == -2 ? screen : c.screen);
        EXPECT_EQ(PopupsShown(), c.popups);
        if (c.achievement >= 0)
        {
            EXPECT_EQ(FakeEngine::prefs.count(PrefKeys::kAchievementPrefix + std::to_string(c.achievement)), 1u);
        }
        EXPECT_FALSE(savingIndicator->get_activeSelf()) << "an outcome is not saved by itself";
        TearDown();
    }
}

TEST_F(Completion, AnOutcomeThatIsNoEntryIsReportedAndChangesNothing)
{
    for (int outcome : {-1, -2, 400})
    {
        SCOPED_TRACE(outcome);
        SetUp();
        Save()->money = 100;
        system->ApplyEventOutcome(outcome);
        EXPECT_EQ(Save()->money, 100);
        EXPECT_FALSE(messageWindow->get_activeSelf());
        EXPECT_TRUE(FakeEngine::Logged("The story outcome " + std::to_string(outcome) + " was not applied", 0));
        TearDown();
    }
}

TEST_F(Completion, AnOfferPaysFromItsPreferences)
{
    E().stringPrefs[OfferKeys::kOffers[0].requirement] = "W130@N1@M2";
    E().stringPrefs[OfferKeys::kOffers[0].reward] = "C300";
    AddUnit(130, 0, 1, 0);
    AddUnit(130, 0, 2, 0);
    const std::vector<int> before(Save()->counts350->Data(), Save()->counts350->Data() + 350);
    system->CompleteEntry(-1);
    ASSERT_EQ(Save()->stateList->Count(), 1);
    EXPECT_EQ(U((*(*Save()->stateList)[0])[5]), "1");
    EXPECT_EQ(Save()->money, 300);
    EXPECT_EQ(Window()[1], "300 G");
    EXPECT_EQ(before, std::vector<int>(Save()->counts350->Data(), Save()->counts350->Data() + 350));
}

// The task-done window reads its money as the money box does: in groups of
// three with the language's mark (a no-break space in French).
TEST_F(Completion, ThePaidMoneyReadsInGroupsByTheLanguagesMark)
{
    struct Case
    {
        int language;
        const char *reward, *line;
    };
    const Case cases[] = {
        {0, "C1300", "1,300 G"},        {1, "C1300", "1\u00a0300 G"}, {2, "C250000", "250.000 G"},
        {3, "C1234567", "1.234.567 G"}, {1, "C999", "999 G"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reward);
        SetUp();
        GameState::languageIndex = c.language;
        E().stringPrefs[OfferKeys::kOffers[0].requirement] = "W130@N1";
        E().stringPrefs[OfferKeys::kOffers[0].reward] = c.reward;
        AddUnit(130, 0, 0, 0);
        system->CompleteEntry(-1);
        EXPECT_EQ(Window()[1], c.line);
        GameState::languageIndex = 0;
        TearDown();
    }
}

TEST_F(Completion, TheAutoSaveRunsOnlyWithToggleA)
{
    for (int toggle : {0, 1})
    {
        SetUp();
        StartGameSystem();
        FakeEngine::prefs[OfferKeys::kAutoSave] = toggle;
        const std::string file = U(GameState::saveSlot->SlotFilePath());
        std::filesystem::remove(file);
        Save()->money = 600;
        system->CompleteEntry(20);
        EXPECT_EQ(savingIndicator->get_activeSelf(), toggle == 1);
        RunFor(0.25);
        EXPECT_FALSE(savingIndicator->get_activeSelf());
        ASSERT_EQ(std::filesystem::exists(file), toggle == 1);
        if (toggle == 1)
        {
            Ref<SaveSlot> reread = zaltro::New<SaveSlot>(0);
            reread->Load();
            EXPECT_EQ(reread->record->money, 200);
            EXPECT_EQ((*reread->record->counts350)[20], 2);
            EXPECT_EQ((*reread->record->counts1002)[5], 3);
        }
        TearDown();
    }
}

TEST_F(Completion, AMalformedEntryOrOfferPaysAndGivesNothing)
{
    struct Case
    {
        const char* name;
        int entry;
        const char* requirement; // offer A's preferences
        const char* reward;
    };
    const Case cases[] = {
        {"unknown reward letter", 48, "", ""},
        {"item reward without count", 52, "", ""},
        {"member beyond the table", 53, "", ""},
        {"requirement not a number", 49, "", ""},
        {"requirement without count", 50, "", ""},
        {"item beyond the table", 51, "", ""},
        {"requirement with an unknown letter", 46, "", ""},
        {"entry beyond the table", 400, "", ""},
        {"no entry", -3, "", ""},
        {"offer with a damaged requirement", -1, "Wx@N1", "C300"},
        {"offer with an empty requirement", -1, "", "C300"},
        {"offer with a damaged reward", -1, "W130@N1", "C"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        E().stringPrefs[OfferKeys::kOffers[0].requirement] = c.requirement;
        E().stringPrefs[OfferKeys::kOffers[0].reward] = c.reward;
        Save()->money = 100;
        AddUnit(130, 0, 0, 0);
        system->CompleteEntry(c.entry);
        EXPECT_EQ(Save()->money, 100);
        EXPECT_EQ(Save()->stateList->Count(), 1);
        EXPECT_EQ((*Save()->counts350)[std::max(0, std::min(c.entry, 349))], 0);
        EXPECT_FALSE(messageWindow->get_activeSelf());
        EXPECT_TRUE(FakeEngine::Logged("was not completed", 0));
        TearDown();
    }
}
} // namespace
