// The guide pager: word wrap by language, colour tags repeated around every
// character they cover, at signs dropped, paging clamped to the pages opened,
// and nothing shown once the guide is closed, which the slot keeps.
// Expected pages are written out by hand from the wrapping rule (a line is
// full at its 40th or 20th character; language 0 then waits for a space).

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "System/Runtime/Serialization/BinaryObjectSerializer.h"
#include "engine/objects/GameObject.h"
#include "game/core/GameState.h"
#include "game/core/data/MasterDataManager.h"
#include "game/menus/windows/UIManager.h"
#include "game/scene/GameSystem.h"
#include "game/story/GuidePager.h"
#include "tests/support/BuildTreePath.h"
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
        // Pages 0 to 3, then the great task's page 33, which is not the
        // guide's closing word.
        for (int id = 0; id < 4; ++id)
            labels->rows.push_back(
                {std::to_string(id), "Page " + std::to_string(id), "P" + std::to_string(id), "x", "x"});
        for (int id = 4; id < 33; ++id)
            labels->rows.push_back({std::to_string(id), "", "", "", ""});
        labels->rows.push_back({"33", "Great task done", "Fait", "x", "x"});
        // The page off the road's numbering, 59, past the labels' rows:
        // its words are text 26's part 62 (below).
    }
    void SetUp() override
    {
        StageFixture::SetUp();
        // The closing word: text 26's part 61 (parts 0 to 60 empty), then
        // the words of the page off the road's numbering.
        std::string top;
        for (int part = 0; part < 61; ++part)
            top += "|";
        (*GameState::masterData->GetTexts())[26]->set_Item(
            0, System::String::FromUtf8(top + "The guide is done|Off the road|63"));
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

TEST_F(Guide, OnceTheGuidedStartIsOverTheOnArrowPastTheLastPageSaysTheClosingWordThenClosesTheGuide)
{
    // The story step: 11 shows the last pages, 99 and 100 follow them. Past
    // the last page the on arrow first shows the closing word (text 26's part 61) on
    // the band, which stays up (award pop-ups wait while it is), and only
    // the next on arrow closes the guide.
    struct Case
    {
        int step;
        bool closes;
    } cases[] = {{11, false}, {99, true}, {100, true}};
    system->popupWindow = pager;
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
        EXPECT_FALSE(pager->guideOff) << "the first on arrow past the last page closes nothing";
        EXPECT_TRUE(window->get_activeSelf());
        EXPECT_TRUE(system->GuideBandShown()) << "the band holds the award pop-ups back";
        EXPECT_EQ(U(pager->bodyText->GetText()),
                  c.closes ? "T216L0\nThe guide is done" + kEnd : "T216L0\nPage 3" + kEnd);
        pager->StepPage(1);
        EXPECT_EQ(pager->guideOff, c.closes);
        EXPECT_EQ(Save()->guideOff, c.closes);
        EXPECT_EQ(window->get_activeSelf(), !c.closes);
    }
    // A page shown takes the closing word away: the on arrow past the last
    // page says it again before it closes.
    pager->guideOff = false;
    window->SetActive(true);
    Save()->storyStep = 99;
    pager->ShowPage(3);
    pager->StepPage(1);
    pager->StepPage(-1);
    EXPECT_EQ(U(pager->bodyText->GetText()), "T216L0\nPage 2" + kEnd);
    pager->StepPage(1);
    pager->StepPage(1);
    EXPECT_FALSE(pager->guideOff);
    EXPECT_EQ(U(pager->bodyText->GetText()), "T216L0\nThe guide is done" + kEnd);
    pager->StepPage(1);
    EXPECT_TRUE(pager->guideOff);
}

// The on arrow on the last page opened, whose step is not done yet, says
// why it does not turn the page: a notice with text 26's part 22, laid on
// the band (the page's text steps aside under it), not the message window
// in the screen's middle, which lay over the bench the page speaks of.
// Where it turns a page, or closes the guide once the guided start is over,
// no notice shows; nor where the step is done and a timed routine waits to
// open the next page: that page opens at once. The next page shown, or a
// tap on the notice, takes it away and brings the page's text back.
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
    Ref<OrvexEngine::GameObject> notice = Make("Guide Waits Notice");
    notice->get_transform()->SetParent(window->get_transform(), false);
    pager->waitsNotice = notice;
    pager->waitsText = Make("Guide Waits Text")->AddComponent<OrvexEngine::UI::UIText>();
    pager->waitsText->get_transform()->SetParent(notice->get_transform(), false);
    Ref<OrvexEngine::GameObject> page = pager->bodyText->get_gameObject();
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
        {"the last page once the guided start is over (its closing word)", 99, 0, false, 2, 0},
        {"the last page opened, its step done and the next on its way", 11, 0, false, 3, 4},
    };
    system->popupWindow = pager;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        pager->guideOff = false;
        window->SetActive(true);
        message->SetActive(false);
        notice->SetActive(false);
        Save()->storyStep = c.step;
        pager->ShowPage(2);
        system->guidePageOnItsWay = c.onItsWay;
        pager->StepPage(-c.back);
        pager->StepPage(1);
        EXPECT_EQ(notice->get_activeInHierarchy(), c.notice);
        EXPECT_FALSE(message->get_activeSelf()) << "no notice in the screen's middle";
        EXPECT_EQ(page->get_activeSelf(), !c.notice) << "the page's text steps aside under the notice";
        if (c.notice)
        {
            EXPECT_EQ(U(pager->waitsText->GetText()), "waits for its step");
        }
        EXPECT_EQ(pager->guideOff, c.pageAfter < 0);
        if (c.pageAfter >= 0)
        {
            EXPECT_EQ(pager->currentPage, c.pageAfter);
        }
    }
    // What takes the notice away: the next page (its step done) or a tap on it.
    for (const bool tapped : {false, true})
    {
        SCOPED_TRACE(tapped ? "a tap on it" : "the next page");
        pager->guideOff = false;
        window->SetActive(true);
        Save()->storyStep = 11;
        // The last page opened: 2, then 3 once the first round has opened it.
        const int last = tapped ? 3 : 2;
        pager->maxPage = 0;
        pager->ShowPage(last);
        pager->StepPage(1);
        ASSERT_TRUE(notice->get_activeSelf());
        if (tapped)
            pager->HideWaitsNotice();
        else
            pager->ShowPage(last + 1);
        EXPECT_FALSE(notice->get_activeSelf());
        EXPECT_TRUE(page->get_activeSelf());
        EXPECT_EQ(pager->currentPage, 3);
    }
}

// A page the game opens off the road's numbering (59, after a guided run
// that ended short) keeps the furthest page where it was: paging back from
// it goes to the furthest page, and paging on from there comes back to it
// (the on arrow red on the way). Once the game opens a road page again,
// paging on stops at the furthest page.
TEST_F(Guide, APageOffTheRoadKeepsTheFurthestPageAndPagingComesBackToIt)
{
    struct Step
    {
        int opened; // a page the game opens (-1: none), then
        int delta;  // the arrow pressed (0: none)
        int shown;
        int maxPage;
        bool nextRed;
    } steps[] = {
        {3, 0, 3, 3, false},
        {59, 0, 59, 3, false},
        {-1, -1, 3, 3, true},
        {-1, -1, 2, 3, true},
        {-1, 1, 3, 3, true},
        {-1, 1, 59, 3, false},
        {-1, 1, 59, 3, false}, // the last opened: it stays
        {2, 0, 2, 3, true},
        {-1, 1, 3, 3, false},
        {-1, 1, 3, 3, false},
        // Off the road again, then the road's pages opened anew from an
        // earlier one (the area page, then the run's): the furthest goes on.
        {59, 0, 59, 3, false},
        {2, 0, 2, 3, true},
        {3, 0, 3, 3, false},
        {4, 0, 4, 4, false},
    };
    for (const Step& st : steps)
    {
        SCOPED_TRACE("opened " + std::to_string(st.opened) + " then " + std::to_string(st.delta));
        if (st.opened >= 0)
            pager->ShowPage(st.opened);
        if (st.delta != 0)
            pager->StepPage(st.delta);
        EXPECT_EQ(pager->currentPage, st.shown);
        EXPECT_EQ(pager->maxPage, st.maxPage);
        EXPECT_EQ(Red(next), st.nextRed);
    }
    pager->ShowPage(59);
    EXPECT_EQ(U(pager->bodyText->GetText()), "T216L0\nOff the road" + kEnd);
}

// A guided run that ended short takes its battle pages back: they are
// behind the player, not ahead. From its page (59) the back arrow goes to
// the area page (24), whose on arrow comes back to 59; back at the gate the
// area page's on arrow has nothing ahead, and the next run's pages light the
// on arrow only for a page that run has opened (26 after 28 had been reached
// by the lost run read as a way on to the lost run's pages). A page the
// arrows showed is marked as paged to, one the game opened is not.
TEST_F(Guide, ARunEndedShortTakesItsBattlePagesBackSoTheNextRunsPagesLeadOnAnew)
{
    constexpr int kEnded = -2, kGate = -3;
    struct Step
    {
        int opened; // a page the game opens, kEnded (the run ended short), kGate (the gate's menu, a blade in
                    // hand) or -1: none; then
        int delta;  // the arrow pressed (0: none)
        int shown;
        int maxPage;
        bool nextRed;
    } steps[] = {
        {24, 0, 24, 24, false},    {25, 0, 25, 25, false},     {26, 0, 26, 26, false}, {27, 0, 27, 27, false},
        {28, 0, 28, 28, false},    {kEnded, 0, 59, 24, false}, {-1, -1, 24, 24, true}, {-1, 1, 59, 24, false},
        {kGate, 0, 24, 24, false}, {25, 0, 25, 25, false},     {26, 0, 26, 26, false}, {-1, -1, 25, 26, true},
        {-1, 1, 26, 26, false},    {27, 0, 27, 27, false},
    };
    system->popupWindow = pager;
    Save()->storyStep = 9;
    for (const Step& st : steps)
    {
        SCOPED_TRACE("opened " + std::to_string(st.opened) + " then " + std::to_string(st.delta));
        if (st.opened == kEnded)
            system->GuideRunEndedShort();
        else if (st.opened == kGate)
            system->GuideGateMenuOpened(false);
        else if (st.opened >= 0)
            pager->ShowPage(st.opened);
        if (st.delta != 0)
            pager->StepPage(st.delta);
        EXPECT_EQ(pager->currentPage, st.shown);
        EXPECT_EQ(pager->maxPage, st.maxPage);
        EXPECT_EQ(Red(next), st.nextRed);
        EXPECT_EQ(pager->pagedTo, st.delta != 0);
    }
    system->popupWindow = nullptr;
}

// The notice says why the page does not turn, then gives the band back to
// the page by itself: three real seconds on (180 frames of 1/60 s), so a
// player who does not tap it still reads the page's words again, at any
// game speed and with the game paused.
TEST_F(Guide, TheWaitsNoticeGivesTheBandBackToItsPageByItself)
{
    Ref<MasterTables::TextList> top = (*GameState::masterData->GetTexts())[26];
    top->set_Item(0, S("Top|1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16|17|18|19|20|21|waits for its step|23"));
    Ref<OrvexEngine::GameObject> notice = Make("Guide Waits Notice");
    notice->get_transform()->SetParent(window->get_transform(), false);
    pager->waitsNotice = notice;
    pager->waitsText = Make("Guide Waits Text")->AddComponent<OrvexEngine::UI::UIText>();
    pager->waitsText->get_transform()->SetParent(notice->get_transform(), false);
    Ref<OrvexEngine::GameObject> page = pager->bodyText->get_gameObject();
    system->popupWindow = pager;
    Save()->storyStep = 11;
    for (const float speed : {1.0f, 3.0f, 0.0f})
    {
        SCOPED_TRACE("time scale " + std::to_string(speed));
        fieldtest::TimeScale() = speed;
        pager->ShowPage(2);
        pager->StepPage(1);
        ASSERT_TRUE(notice->get_activeSelf());
        auto frames = [&](int n)
        {
            for (int i = 0; i < n; ++i)
            {
                Frame();
                pager->LateUpdate();
            }
        };
        frames(174); // 2.9 s
        EXPECT_TRUE(notice->get_activeSelf());
        EXPECT_FALSE(page->get_activeSelf());
        frames(12); // 3.1 s
        EXPECT_FALSE(notice->get_activeSelf());
        EXPECT_TRUE(page->get_activeSelf());
        EXPECT_EQ(pager->currentPage, 2);
    }
    fieldtest::TimeScale() = 1.0f;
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

// The scene file's text (data/scenes/game/...).
std::string SceneFile(const std::string& name)
{
    std::ifstream in(std::string(ORVEX_SOURCE_DIR) + "/data/scenes/game/" + name);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// The pager's operation a button of the guide's scene calls (its
// ButtonAction's method); empty where the scene has no such button.
std::string MethodOf(const std::string& scene, const std::string& button)
{
    const size_t at = scene.find("{\"name\": \"" + button + "\"");
    if (at == std::string::npos)
        return {};
    const size_t end = scene.find("\"children\"", at);
    std::smatch m;
    const std::string object = scene.substr(at, end == std::string::npos ? std::string::npos : end - at);
    return std::regex_search(object, m, std::regex(R"re("method":\s*"([A-Za-z]+)")re")) ? m[1].str() : "";
}

// A closed guide stays closed for the rest of the game, so its ✕ asks
// first: the buttons as the scene binds them, pressed in turn. The ✕ alone
// only shows the question (the pager's extra object); then Cancel hides it
// and the guide goes on, Confirm closes the guide, and the slot keeps the
// close through a save and its reading back.
TEST_F(Guide, TheCloseAsksFirstAndOnlyItsConfirmClosesTheGuide)
{
    const std::string buttons = SceneFile("stage/GuideWindow.json");
    EXPECT_NE(SceneFile("Game.json").find("\"extraObject\": \"Guide Close Ask\""), std::string::npos)
        << "the pager's extra object is the close's question";
    // The question lies on the band (a child of the guide's window).
    Ref<OrvexEngine::GameObject> ask = Make("Guide Close Ask");
    ask->get_transform()->SetParent(window->get_transform(), false);
    pager->extraObject = ask;
    auto press = [&](const std::string& button)
    {
        const std::string method = MethodOf(buttons, button);
        if (method == "ShowExtra")
            pager->ShowExtra();
        else if (method == "HideExtra")
            pager->HideExtra();
        else if (method == "Setup")
            pager->Setup();
        else
            ADD_FAILURE() << button << " calls \"" << method << "\"";
    };
    struct Case
    {
        const char* what;
        std::vector<std::string> presses;
        bool asking, off;
    } cases[] = {
        {"the close asks", {"Guide Close"}, true, false},
        {"its Cancel keeps the guide", {"Guide Close", "Guide Close No"}, false, false},
        {"its Confirm closes it", {"Guide Close", "Guide Close Yes"}, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        pager->guideOff = false;
        Save()->guideOff = false;
        window->SetActive(true);
        ask->SetActive(false);
        pager->ShowPage(1);
        for (const std::string& b : c.presses)
            press(b);
        EXPECT_EQ(ask->get_activeInHierarchy(), c.asking);
        EXPECT_EQ(pager->guideOff, c.off);
        EXPECT_EQ(Save()->guideOff, c.off);
        EXPECT_EQ(window->get_activeSelf(), !c.off);
        pager->ShowPage(2);
        EXPECT_EQ(pager->currentPage, c.off ? 1 : 2) << "a closed guide shows no page";
        // The slot as saved and read back keeps the choice.
        std::vector<uint8_t> bytes = System::Runtime::Serialization::BinaryObjectSerializer::ToBytes(Save());
        Ref<SaveTableRecord> back = zaltro::Cast<SaveTableRecord>(
            System::Runtime::Serialization::BinaryObjectSerializer::FromBytes(bytes.data(), bytes.size()));
        ASSERT_TRUE(back.get());
        EXPECT_EQ(back->guideOff, c.off);
    }
}

// Where the band stands for what is open, in the canvas's pixels from the
// bottom left: 630 along the top, 58 over the log box, 0 at the very foot
// (under the pause menu, and over the task list in the log box's place).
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
        // The task list: its tabs and close at the top, its rows down to
        // just above the band at the foot, where the log box steps aside.
        {false, false, false, true, false, 340, 0},
        {false, true, false, true, false, 340, 0}, // ... even while a result taken at the gate is up
        // A workshop's window: its title at its top left (window x 207 to
        // 439 on the 1334-pixel screen) and its close at its top right (1095
        // to 1135) stay clear of the 600-pixel band; its Make, Upgrade and
        // Status buttons stand below the band's 120 pixels.
        {false, false, false, false, true, 440, 630},
        {false, false, true, false, true, 340, 0}, // the pause menu over it
    };
    Ref<OrvexEngine::GameObject> taskList = Make("Entry List");
    Ref<OrvexEngine::GameObject> log = Make("Log Box");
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
        // The log box steps aside for the band over the task list only (the
        // pause menu's own hiding is the pause menu's).
        EXPECT_EQ(log->get_activeSelf(), !c.taskList) << c.battleView << c.result << c.pause << c.taskList;
    }
    // The guide closed over the task list brings the log box back.
    taskList->SetActive(true);
    ui->pauseMenu->SetActive(false);
    placed->LateUpdate();
    ASSERT_FALSE(log->get_activeSelf());
    GameState::uiManager = nullptr; // the window stack's close is not under test here
    placed->Setup();
    EXPECT_TRUE(log->get_activeSelf());
    GameState::battleMode = false;
    GameState::uiManager = nullptr;
    OrvexEngine::Object::DestroyImmediate(Ref<OrvexEngine::Object>(band.get()));
}
} // namespace
