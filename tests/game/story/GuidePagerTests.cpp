// The guide pager: word wrap by language, colour tags repeated around every
// character they cover, at signs dropped, paging clamped to the pages opened,
// and nothing shown once the guide is closed, which the slot keeps.
// Expected pages are written out by hand from the wrapping rule (a line is
// full at its 40th or 20th character; language 0 then waits for a space).

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/objects/GameObject.h"
#include "game/core/GameState.h"
#include "game/core/data/MasterDataManager.h"
#include "game/menus/windows/UIManager.h"
#include "game/scene/GameSystem.h"
#include "game/story/GuidePager.h"
#include "tests/support/game/StageFixture.h"
#include "ui-library/layout/RectGeometry.h"
#include "ui-library/text/UIText.h"

namespace
{
using namespace stagetest;
using fieldtest::S;
using fieldtest::U;

const std::string kEnd = GuidePager::kTextPageEnd;

class Guide : public StageFixture
{
protected:
    void AddMasterRows(std::vector<masterdb::Table>& tables) override
    {
        StageFixture::AddMasterRows(tables);
        masterdb::Table* labels = gametest::FindTable(tables, "labels");
        labels->columns = {"id", "l0", "l1", "l2", "l3"};
        labels->rows.clear();
        for (int id = 0; id < 4; ++id)
            labels->rows.push_back(
                {std::to_string(id), "Page " + std::to_string(id), "P" + std::to_string(id), "x", "x"});
    }
    void SetUp() override
    {
        StageFixture::SetUp();
        Ref<OrvexEngine::GameObject> core = Make("Core");
        system = core->AddComponent<GameSystem>();
        system->set_enabled(false);
        GameState::gameSystem = system;
        window = Make("Guide");
        pager = window->AddComponent<GuidePager>();
        pager->bodyText = Make("Body")->AddComponent<OrvexEngine::UI::UIText>();
        prev = Make("Prev")->AddComponent<OrvexEngine::UI::UIText>();
        next = Make("Next")->AddComponent<OrvexEngine::UI::UIText>();
        pager->prevButtonGraphic = prev;
        pager->nextButtonGraphic = next;
    }
    void TearDown() override
    {
        GameState::gameSystem = nullptr;
        StageFixture::TearDown();
    }
    static bool Red(Ref<OrvexEngine::UI::UIText> g)
    {
        const OrvexEngine::Color c = g->GetColor();
        return c.r == 1 && c.g == 0 && c.b == 0;
    }
    Ref<GameSystem> system;
    Ref<OrvexEngine::GameObject> window;
    Ref<GuidePager> pager;
    Ref<OrvexEngine::UI::UIText> prev, next;
};

TEST_F(Guide, PagesKeepTheirWordsWholeInEveryLanguageAndKeepTagsWhole)
{
    // No line break goes into a page: the band's text box wraps it between
    // words at its width. A count of characters broke "Ouvrez la" as
    // "Ouvrez l" / "a" and German compounds in two.
    const std::string a45(45, 'a');
    struct Case
    {
        std::string page;
        std::string shown;
    };
    const Case cases[] = {
        {"Welcome! Open the shop with the marked button.", "H\nWelcome! Open the shop with the marked button." + kEnd},
        {"Bienvenue ! Ouvrez la boutique avec le bouton marqué.",
         "H\nBienvenue ! Ouvrez la boutique avec le bouton marqué." + kEnd},
        {"Touchez une pièce pour la voir, encore pour la faire : l'établi l'attend.",
         "H\nTouchez une pièce pour la voir, encore pour la faire : l'établi l'attend." + kEnd},
        {"Öffne die Werkstattübersicht mit der markierten Schaltfläche.",
         "H\nÖffne die Werkstattübersicht mit der markierten Schaltfläche." + kEnd},
        {a45, "H\n" + a45 + kEnd},
        {"<color=#f00>Hi</color> all", "H\n<color=#f00>H</color><color=#f00>i</color> all" + kEnd},
        {"a@b@c", "H\nabc" + kEnd},
        {"", "H\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(U(GuidePager::Format(S("H"), S(c.page.c_str()))), c.shown) << c.page;
}

TEST_F(Guide, ThePageEndMarkHoldsToTheLastWordByASpaceThatDoesNotBreak)
{
    // The band wraps at its spaces; the mark after a page's last word joins
    // it by a no-break space (U+00A0), so it never stands alone on a line.
    EXPECT_EQ(U(GuidePager::Format(S("H"), S("Buy the storehouse."))), "H\nBuy the storehouse.\u00a0\u25bc");
}

TEST_F(Guide, TaggedWordsStayWholeWithoutABreak)
{
    // A tagged word carries each of its letters in its own tag, one after
    // another with no break between them; the page's last character closes
    // a tag, so no page-end mark follows.
    const char* page = "ppppppppppppppppppp<size=9>xyz</size>";
    const std::string shown = "H\nppppppppppppppppppp<size=9>x</size><size=9>y</size><size=9>z</size>";
    EXPECT_EQ(U(GuidePager::Format(S("H"), S(page))), shown);
}

TEST_F(Guide, ShowPageUsesTheLanguageAndPagingStopsAtTheEnds)
{
    pager->ShowPage(2);
    EXPECT_EQ(U(pager->bodyText->GetText()), "T216L0\nPage 2" + kEnd);
    EXPECT_EQ(pager->maxPage, 2);
    EXPECT_TRUE(Red(prev));
    EXPECT_FALSE(Red(next)) << "no page beyond the highest opened";
    pager->StepPage(1);
    EXPECT_EQ(pager->currentPage, 2);
    pager->StepPage(-1);
    EXPECT_EQ(pager->currentPage, 1);
    EXPECT_TRUE(Red(next));
    pager->StepPage(-5);
    EXPECT_EQ(pager->currentPage, 0);
    EXPECT_FALSE(Red(prev));
    EXPECT_EQ(U(pager->bodyText->GetText()), "T216L0\nPage 0" + kEnd);
    GameState::languageIndex = 1;
    pager->ShowPage(1);
    EXPECT_EQ(U(pager->bodyText->GetText()), "T216L1\nP1" + kEnd);
    GameState::languageIndex = 0;
}

TEST_F(Guide, OnceTheGuidedStartIsOverTheOnArrowPastTheLastPageClosesTheGuide)
{
    // The story step: 11 shows the last pages, 99 and 100 follow them.
    struct Case
    {
        int step;
        bool closes;
    } cases[] = {{11, false}, {99, true}, {100, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.step);
        pager->guideOff = false;
        Save()->guideOff = false;
        window->SetActive(true);
        Save()->storyStep = c.step;
        pager->ShowPage(3);
        EXPECT_EQ(Red(next), c.closes) << "the on arrow is lit where it closes";
        pager->StepPage(-1);
        pager->StepPage(1); // back to the last page: paging still works
        EXPECT_EQ(pager->currentPage, 3);
        EXPECT_FALSE(pager->guideOff);
        pager->StepPage(1);
        EXPECT_EQ(pager->guideOff, c.closes);
        EXPECT_EQ(Save()->guideOff, c.closes);
        EXPECT_EQ(window->get_activeSelf(), !c.closes);
    }
}

// The on arrow on the last page opened, whose step is not done yet, says
// why it does not turn the page: a notice with text 26's part 22. Where it
// turns a page, or closes the guide once the guided start is over, no
// notice shows; nor where the step is done and a timed routine waits to
// open the next page: that page opens at once.
TEST_F(Guide, TheOnArrowOnAPageThatWaitsForItsStepSaysWhy)
{
    Ref<MasterTables::TextList> top = (*GameState::masterData->GetTexts())[26];
    top->set_Item(0, S("Top|1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16|17|18|19|20|21|waits for its step|23"));
    Ref<OrvexEngine::GameObject> message = Make("Message");
    Ref<MessageWindow> shown = message->AddComponent<MessageWindow>();
    shown->titleText = Make("Title")->AddComponent<OrvexEngine::UI::UIText>();
    shown->bodyText = Make("Body Text")->AddComponent<OrvexEngine::UI::UIText>();
    shown->footerText = Make("Footer")->AddComponent<OrvexEngine::UI::UIText>();
    system->messageWindow = message;
    struct Case
    {
        const char* what;
        int step;      // the story step
        int back;      // pages back before the on arrow
        bool notice;   // the notice shows
        int pageAfter; // -1: the guide closed
        int onItsWay;  // 1 + the page a timed routine waits to open (0: none)
    } cases[] = {
        {"the last page opened, its step not done", 11, 0, true, 2, 0},
        {"a page before the last opened", 11, 1, false, 2, 0},
        {"the last page once the guided start is over", 99, 0, false, -1, 0},
        {"the last page opened, its step done and the next on its way", 11, 0, false, 3, 4},
    };
    system->popupWindow = pager;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        pager->guideOff = false;
        window->SetActive(true);
        message->SetActive(false);
        Save()->storyStep = c.step;
        pager->ShowPage(2);
        system->guidePageOnItsWay = c.onItsWay;
        pager->StepPage(-c.back);
        pager->StepPage(1);
        EXPECT_EQ(message->get_activeSelf(), c.notice);
        if (c.notice)
        {
            EXPECT_EQ(U(shown->titleText->GetText()), "T47L0");
            EXPECT_EQ(U(shown->bodyText->GetText()), "waits for its step");
            EXPECT_EQ(U(shown->footerText->GetText()), "T18L0");
        }
        EXPECT_EQ(pager->guideOff, c.pageAfter < 0);
        if (c.pageAfter >= 0)
        {
            EXPECT_EQ(pager->currentPage, c.pageAfter);
        }
    }
}

TEST_F(Guide, AfterTheCloseNothingShows)
{
    pager->ShowPage(1);
    EXPECT_FALSE(Save()->guideOff);
    pager->Setup();
    EXPECT_TRUE(pager->guideOff);
    EXPECT_TRUE(Save()->guideOff) << "the slot keeps the close";
    EXPECT_FALSE(window->get_activeSelf());
    pager->ShowPage(3);
    EXPECT_EQ(pager->currentPage, 1);
    EXPECT_EQ(pager->maxPage, 1);
    EXPECT_EQ(U(pager->bodyText->GetText()), "T216L0\nPage 1" + kEnd);
}

// Where the band stands for what is open, in the canvas's pixels from the
// bottom left: 630 along the top, 58 over the log box, 0 at the very foot.
TEST_F(Guide, TheBandStandsWhereWhatIsOpenLeavesItAndItsButtonsClear)
{
    Ref<OrvexEngine::GameObject> stack = Make("Window Stack");
    Ref<UIManager> ui = stack->AddComponent<UIManager>();
    ui->pauseMenu = Make("Pause");
    ui->battleResultWindow = Make("Result");
    ui->menuWindow = Make("Workshop");
    // The band is a laid-out box: its place is its anchored position.
    Ref<OrvexEngine::GameObject> band = Ref<OrvexEngine::GameObject>(reinterpret_cast<OrvexEngine::GameObject*>(
        GetOrCreateScriptingWrapper(reinterpret_cast<::Object*>(CreateGameObject("Band", "RectTransform", nullptr)))));
    Ref<GuidePager> placed = band->AddComponent<GuidePager>();
    GameState::uiManager = ui;
    struct Case
    {
        bool battleView, result, pause, taskList, workshop;
        float x, y;
    } cases[] = {
        {false, false, false, false, false, 340, 630}, // the yard
        {true, false, false, false, false, 340, 58},   // the battle view: its close and first lane at the top
        {true, true, false, false, false, 340, 630},   // a run's result over the view: Close and Repeat at its foot
        {false, false, true, false, false, 340, 0},    // the pause menu
        {true, true, true, false, false, 340, 0},
        {false, false, false, true, false, 340, 58}, // the task list: its tabs and close at the top
        {false, true, false, true, false, 340, 58},  // ... even while a result taken at the gate is up
        // A workshop's window: its title at its top left (window x 207 to
        // 439 on the 1334-pixel screen) and its close at its top right (1095
        // to 1135) stay clear of the 600-pixel band; its Make, Upgrade and
        // Status buttons stand below the band's 120 pixels.
        {false, false, false, false, true, 440, 630},
        {false, false, true, false, true, 340, 0}, // the pause menu over it
    };
    Ref<OrvexEngine::GameObject> taskList = Make("Entry List");
    for (const Case& c : cases)
    {
        GameState::battleMode = c.battleView;
        ui->battleResultWindow->SetActive(c.result);
        ui->pauseMenu->SetActive(c.pause);
        taskList->SetActive(c.taskList);
        ui->menuWindow->SetActive(c.workshop);
        placed->LateUpdate();
        const OrvexEngine::Vector2 at = OrvexEngine::UI::RectGeometry::AnchoredPosition(band->get_transform());
        EXPECT_EQ(at.x, c.x) << c.battleView << c.result << c.pause << c.taskList << c.workshop;
        EXPECT_EQ(at.y, c.y) << c.battleView << c.result << c.pause << c.taskList << c.workshop;
    }
    GameState::battleMode = false;
    GameState::uiManager = nullptr;
    OrvexEngine::Object::DestroyImmediate(Ref<OrvexEngine::Object>(band.get()));
}
} // namespace
