// The achievement list: one line per master row, each with its state text:
// unlocked (text 351), the counter's progress towards the id's threshold, or
// locked (text 352); the platform note on the withheld ids of the phone.

#include <gtest/gtest.h>

#include "game/core/GameKeys.h"
#include "game/core/GameState.h"
#include "game/menus/lists/AchievementListScreen.h"
#include "game/scene/AchievementManager.h"
#include "tests/support/game/ListsFixture.h"
#include "ui-library/controls/Scrollbar.h"

namespace liststest
{
namespace
{
class AchievementList : public ListsFixture
{
protected:
    void SetUp() override
    {
        ListsFixture::SetUp();
        manager = Make("Achievements")->AddComponent<AchievementManager>();
        manager->set_enabled(false);
        manager->keyPrefix = S("ach.");
        manager->icons = ManySprites(131);
        GameState::achievements = manager;
        prefab = Make("LinePrefab");
        Ref<AchievementListItem> item = prefab->AddComponent<AchievementListItem>();
        item->icon = NewImage("Icon", prefab);
        item->nameText = NewText("Name", prefab);
        item->descriptionText = NewText("Description", prefab);
        item->stateText = NewText("State", prefab);
        // A closed panel; the cases build it by hand or show it.
        panel = Make("AchievementPanel", root);
        panel->SetActive(false);
        screen = panel->AddComponent<AchievementListScreen>();
        screen->set_enabled(false);
        panel->SetActive(true);
        screen->rowPrefab = prefab;
        screen->panelObject = panel;
        screen->scrollbarObject = ScrollbarObject(panel);
        screen->scrollbarObject->SetActive(false);
    }
    Ref<AchievementListItem> Line(int id) { return (*screen->rows)[id]->GetComponent<AchievementListItem>(); }
    std::string State(int id) { return U(Line(id)->stateText->GetText()); }
    int LinesUnderPanel() { return panel->get_transform()->get_childCount() - 1; }

    Ref<AchievementManager> manager;
    Ref<GameObject> prefab, panel;
    Ref<AchievementListScreen> screen;
};

TEST_F(AchievementList, TheStateReadsUnlockedProgressOrLocked)
{
    gametest::FakeEngine::prefs[PrefKeys::kCounterD] = 1500;
    gametest::FakeEngine::prefs[PrefKeys::kCounterB] = 250;
    gametest::FakeEngine::prefs["ach.31"] = 0; // unlocked counter achievement
    gametest::FakeEngine::prefs["ach.60"] = 0;
    Save()->money = 12345;
    screen->Build();
    struct Case
    {
        int id;
        std::string state;
    } cases[] = {
        // Counts read in groups of three (English marks).
        {33, "1,500/2,000"}, {31, T(351)},       {34, "1,500/5,000"}, {0, "12,345/10,000"}, {3, "12,345/10,000,000"},
        {71, "250/100"},     {73, "250/10,000"}, {60, T(351)},        {61, T(352)},         {50, T(352)},
        {39, "0/10,000"},    {45, "0/1"},        {130, T(352)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(State(c.id), c.state) << c.id;
    // French groups with a no-break space, German and Spanish with a point.
    const struct
    {
        int language;
        const char* state;
    } marks[] = {{1, "12\u00a0345/10\u00a0000"}, {2, "12.345/10.000"}, {3, "12.345/10.000"}};
    for (const auto& m : marks)
    {
        GameState::languageIndex = m.language;
        screen->Build();
        EXPECT_EQ(State(0), m.state) << m.language;
    }
    GameState::languageIndex = 0;
    screen->Build();
    EXPECT_EQ(U(Line(5)->nameText->GetText()), "Ach5L0");
    EXPECT_EQ(ShownIn(Line(7)->icon, manager->icons), 7);
}

TEST_F(AchievementList, ThePhoneNoteFollowsTheWithheldIdsOnly)
{
    screen->Build();
    EXPECT_EQ(U(Line(76)->descriptionText->GetText()), "AchDesc76L0");
    EXPECT_EQ(U(Line(77)->descriptionText->GetText()), "AchDesc77L0 " + T(364));
    EXPECT_EQ(U(Line(122)->descriptionText->GetText()), "AchDesc122L0 " + T(364));
    EXPECT_EQ(U(Line(123)->descriptionText->GetText()), "AchDesc123L0");
}

TEST_F(AchievementList, ShowingThePanelBuildsItsLinesOnTheNextFrame)
{
    screen->set_enabled(true); // the engine's enable message
    EXPECT_EQ(screen->rows, nullptr);
    Frame();
    ASSERT_NE(screen->rows, nullptr);
    EXPECT_EQ(screen->rows->Count(), 131);
    screen->set_enabled(false); // hidden: the lines go
    Frame();
    EXPECT_EQ(LinesUnderPanel(), 0);
}

TEST_F(AchievementList, TwoOpeningsLeaveOneSetOfLinesAndClosingRemovesThem)
{
    screen->Build();
    screen->Build();
    Frame();
    EXPECT_EQ(screen->rows->Count(), 131);
    EXPECT_EQ(LinesUnderPanel(), 131);
    // The scrollbar comes a tenth of a second later, its handle at size 0.
    EXPECT_FALSE(screen->scrollbarObject->get_activeSelf());
    RunFor(0.12);
    EXPECT_TRUE(screen->scrollbarObject->get_activeSelf());
    EXPECT_FLOAT_EQ(screen->scrollbarObject->GetComponent<OrvexEngine::UI::UIScrollbar>()->GetHandleSize(), 0.0f);
    screen->Close();
    Frame();
    EXPECT_EQ(LinesUnderPanel(), 0);
    EXPECT_FALSE(panel->get_activeSelf());
}
} // namespace
} // namespace liststest
