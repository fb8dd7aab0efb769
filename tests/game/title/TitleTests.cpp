// The loading screen and the title menu: the one-time start-up wait, the
// animated text and pictures, the percentage of a background load and its
// cancelling of the hand-over; the title's defaults, backdrop by chapter,
// labels and quit button by platform and back-end kind.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteRenderer.h"
#include "engine/textures/Texture2D.h"

#include "audio/Audio.h"
#include "game/core/GameKeys.h"
#include "game/core/GameState.h"
#include "game/core/data/SaveSlot.h"
#include "game/core/platform/PlatformServices.h"
#include "game/title/SceneLoader.h"
#include "game/title/SettingsManager.h"
#include "tests/support/BuildTreePath.h"
#include "tests/support/game/GameWorld.h"
#include "ui-library/drawables/UIImage.h"
#include "ui-library/text/UIText.h"
#include "zaltro/gc.h"

namespace
{
using gametest::FakeEngine;
using gameworld::E;
using gameworld::S;
using gameworld::U;
using Sprites = System::Collections::Generic::List<Ref<OrvexEngine::Sprite>>;

class Title : public gameworld::GameWorld
{
protected:
    void SetUp() override
    {
        GameWorld::SetUp();
        sprites = zaltro::New<Sprites>();
        // The fixture lives in native memory, which the collector does not
        // scan: the list is held by a handle until the scene holds it.
        keepSprites = zaltro::GCHandle(sprites.get());
        // Distinct sprites cut from one texture stand for the pictures and backdrops.
        native = CreateObjectFromCode<::Texture2D>();
        native->InitTexture(64, 64, kTexFormatRGBA32, 0, 1, 1);
        Ref<OrvexEngine::Texture2D> texture(
            reinterpret_cast<OrvexEngine::Texture2D*>(GetOrCreateScriptingWrapper(native)));
        for (int i = 0; i < 4; ++i)
        {
            OrvexEngine::Rect r{};
            r.ctor(float(i) * 16, 0, 16, 16);
            sprites->Add(OrvexEngine::Sprite::Create(texture, r, {0.5f, 0.5f}));
        }
    }
    void TearDown() override
    {
        GameWorld::TearDown();
        Object::DestroyObject(native);
    }
    // The title scene: the menu (inactive until a case starts it) and the
    // loading screen that hands over to it.
    void BuildTitle(bool startLoader = true, bool everyLanguage = false)
    {
        menu = Inactive<SettingsManager>("Title Menu");
        menu->mainPanel = Hidden("Main Panel");
        menu->slotPanel = Hidden("Slot Panel");
        menu->extraPanel = Hidden("Extra Panel");
        menu->titleRoot = Hidden("Title Root");
        menu->startupObject = Make("Start-up Picture");
        menu->labels = zaltro::New<System::Collections::Generic::List<Ref<OrvexEngine::UI::UIText>>>();
        for (int i = 0; i < 3; ++i)
            menu->labels->Add(Make(("Label " + std::to_string(i)).c_str())->AddComponent<OrvexEngine::UI::UIText>());
        menu->versionText = Make("Version")->AddComponent<OrvexEngine::UI::UIText>();
        menu->backdrop = Make("Backdrop")->AddComponent<OrvexEngine::SpriteRenderer>();
        menu->backdrops = sprites;
        menu->musicSource = Make("Music")->AddComponent<OrvexEngine::AudioSource>();
        menu->effectSource = Make("Click")->AddComponent<OrvexEngine::AudioSource>();
        loader = Inactive<SceneLoader>("Loading Screen");
        loader->loadingText = Make("Loading Text")->AddComponent<OrvexEngine::UI::UIText>();
        loader->loadingImage = Make("Loading Picture")->AddComponent<OrvexEngine::UI::UIImage>();
        loader->loadingSprites = sprites;
        loader->titleMenu = menu;
        loader->baseTextOther = S("Loading");
        loader->baseTextLanguage1 = S("Chargement");
        if (everyLanguage)
        {
            loader->baseTextLanguage2 = S("Laden");
            loader->baseTextLanguage3 = S("Cargando");
        }
        loader->noticeObject = Make("Notice");
        loader->skipStartRoutine = !startLoader;
        Activate(menu);
        Activate(loader);
        Frame(); // both start
    }
    Ref<GameObject> Hidden(const char* name)
    {
        Ref<GameObject> go = Make(name);
        go->SetActive(false);
        return go;
    }
    std::string Loading() { return U(loader->loadingText->GetText()); }
    // The backdrop the title's sprite renderer shows, by index in the list.
    int Backdrop()
    {
        auto* native = reinterpret_cast<::SpriteRenderer*>(
            GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(menu->backdrop.get())));
        for (int i = 0; i < sprites->Count(); ++i)
        {
            auto* sprite = reinterpret_cast<::Sprite*>(
                GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>((*sprites)[i].get())));
            if (native->GetSpriteID() == sprite->GetInstanceID())
                return i;
        }
        return -1;
    }
    int Picture()
    {
        Ref<OrvexEngine::Sprite> shown = loader->loadingImage->GetSprite();
        for (int i = 0; i < sprites->Count(); ++i)
            if ((*sprites)[i].get() == shown.get())
                return i;
        return -1;
    }

    ::Texture2D* native = nullptr;
    Ref<Sprites> sprites;
    zaltro::GCHandle keepSprites;
    Ref<SettingsManager> menu;
    Ref<SceneLoader> loader;
};

TEST_F(Title, TheStartUpWaitRunsOnlyAtTheFirstTitleOfALaunchInLanguageOne)
{
    // Language, the notice preference, the seconds before the title shows,
    // and the loading text's base.
    struct Case
    {
        int language, notice;
        double wait;
        const char* base;
        bool noticeShown;
    };
    const Case cases[] = {{1, 0, 5.0, "Chargement", true},
                          {0, 0, 0.0, "Loading", true},
                          {1, 1, 0.0, "Chargement", false},
                          {2, 0, 0.0, "Loading", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("language " + std::to_string(c.language) + " notice " + std::to_string(c.notice));
        GameWorld::TearDown();
        GameWorld::SetUp();
        FakeEngine::prefs[PrefKeys::kLanguage] = c.language;
        FakeEngine::prefs[PrefKeys::kStartupNotice] = c.notice;
        BuildTitle();
        EXPECT_EQ(loader->noticeObject->get_activeSelf(), c.noticeShown);
        EXPECT_EQ(Loading(), c.base);
        const double start = gameTime;
        if (c.wait > 0)
        {
            RunFor(c.wait - 0.05);
            EXPECT_FALSE(menu->titleRoot->get_activeSelf());
            EXPECT_EQ(FakeEngine::prefs[PrefKeys::kStartupNotice], 1);
        }
        RunFor(start + c.wait + 0.05 - gameTime);
        EXPECT_TRUE(menu->titleRoot->get_activeSelf());
        EXPECT_FALSE(menu->startupObject->get_activeSelf());
        // The main panel follows two seconds later.
        RunFor(1.9);
        EXPECT_FALSE(menu->mainPanel->get_activeSelf());
        RunFor(0.2);
        EXPECT_TRUE(menu->mainPanel->get_activeSelf());
    }
}

TEST_F(Title, TheLoadingWordReadsInTheLanguageOfThePreference)
{
    // With a word for each language the loader shows the preference's; a
    // damaged preference reads as the other languages' word.
    const struct
    {
        int language;
        const char* base;
    } cases[] = {{0, "Loading"}, {1, "Chargement"}, {2, "Laden"}, {3, "Cargando"}, {7, "Loading"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE("language " + std::to_string(c.language));
        GameWorld::TearDown();
        GameWorld::SetUp();
        FakeEngine::prefs[PrefKeys::kLanguage] = c.language;
        FakeEngine::prefs[PrefKeys::kStartupNotice] = 1;
        BuildTitle(true, true);
        EXPECT_EQ(Loading(), c.base);
        // Three dots later the word is still the language's own.
        RunFor(1.6);
        EXPECT_EQ(Loading(), std::string(c.base) + "...");
    }
}

// Master data that cannot be loaded stops the start on the loading screen,
// which says so in the preference's language and stops cycling.
TEST_F(Title, DataThatCannotBeLoadedStopsTheStartWithALineThePlayerCanRead)
{
    const struct
    {
        int language;
        const char* line;
    } cases[] = {
        {0, "The game's data could not be read. Please reinstall the game."},
        {1, "Les données du jeu sont illisibles. Veuillez réinstaller le jeu."},
        {2, "Die Spieldaten sind nicht lesbar. Bitte installiere das Spiel neu."},
        {3, "No se pueden leer los datos del juego. Reinstala el juego."},
        {7, "The game's data could not be read. Please reinstall the game."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("language " + std::to_string(c.language));
        GameWorld::TearDown();
        GameWorld::SetUp();
        const std::string cache = FakeEngine::streamingAssetsPath + "/master.cache";
        std::ofstream(cache, std::ios::binary | std::ios::trunc) << std::string(64, 'Z');
        FakeEngine::prefs[PrefKeys::kLanguage] = c.language;
        FakeEngine::prefs[PrefKeys::kStartupNotice] = 1;
        BuildTitle(true, true);
        RunFor(0.2);
        EXPECT_FALSE(menu->titleRoot->get_activeSelf());
        EXPECT_EQ(Loading(), c.line);
        EXPECT_TRUE(FakeEngine::Logged("The title could not load the game's data: ", 0));
        // Two seconds on, no dot was added and no menu came.
        RunFor(2.0);
        EXPECT_EQ(Loading(), c.line);
        EXPECT_FALSE(menu->mainPanel->get_activeSelf());
        // The next case's fixture reads the master data again.
        std::remove(cache.c_str());
    }
}

TEST_F(Title, TheLoadingTextCyclesAndThePicturesFollowTheDraws)
{
    // The pictures: one draw every 0.1 s, the scripted ones and then the
    // lower bound.
    Draw({2, 0, 3, 1});
    BuildTitle();
    const double start = gameTime;
    std::vector<int> shown = {Picture()};
    while (gameTime < start + 0.6)
    {
        Frame();
        if (Picture() != shown.back())
            shown.push_back(Picture());
    }
    EXPECT_EQ(shown, (std::vector<int>{2, 0, 3, 1, 0}));
    // The text: the base with 0, 1, 2 and 3 dots, each for half a second.
    const std::pair<double, const char*> texts[] = {
        {0.75, "Loading."}, {1.25, "Loading.."}, {1.75, "Loading..."}, {2.25, "Loading"}, {2.75, "Loading."}};
    for (const auto& [at, text] : texts)
    {
        RunFor(start + at - gameTime);
        EXPECT_EQ(Loading(), text) << at;
    }
}

TEST_F(Title, ALoadShowsItsPercentageAndCancelsTheHandOver)
{
    FakeEngine::prefs[PrefKeys::kLanguage] = 1;
    BuildTitle();
    RunFor(1.0);
    loader->LoadSceneAsync(S("Game"));
    Frame();
    EXPECT_TRUE(E().scenesLoaded.empty()); // after 0.02 s
    Frames(2);
    EXPECT_EQ(E().scenesLoaded, std::vector<std::string>{"Game"});
    // Progress, the text shown: trunc of the share of the read part (0.9 of
    // the engine's progress) times 100, at most 100: 0.3 is a third (33),
    // 0.6 two thirds (66), 0.899 is 99.9 % of it (99); 0.9 (read, the new
    // scene being activated) and 1 show 100.
    const std::pair<float, const char*> cases[] = {{0.0f, "Chargement 0%"},   {0.3f, "Chargement 33%"},
                                                   {0.6f, "Chargement 66%"},  {0.899f, "Chargement 99%"},
                                                   {0.9f, "Chargement 100%"}, {1.0f, "Chargement 100%"}};
    for (const auto& [progress, text] : cases)
    {
        E().loadProgress = progress;
        Frame();
        EXPECT_EQ(Loading(), text);
    }
    // The wait of 5 s has passed: the title was never handed over.
    RunFor(6.0);
    EXPECT_FALSE(menu->titleRoot->get_activeSelf());
}

TEST_F(Title, TheFirstLaunchWritesTheDefaultsAndKeepsThePlayersValues)
{
    E().screenWidth = 1920;
    E().screenHeight = 1080;
    BuildTitle(false);
    EXPECT_EQ(E().floatPrefs[PrefKeys::kMusicVolume], 1.0f);
    for (const char* key : {PrefKeys::kToggleA, PrefKeys::kToggleB, PrefKeys::kToggleC})
        EXPECT_EQ(FakeEngine::prefs[key], 1) << key;
    EXPECT_EQ(FakeEngine::prefs[PrefKeys::kCurrentSlot], 0);
    EXPECT_EQ(E().resolutions, (std::vector<std::tuple<int, int, bool>>{{1920, 1080, true}}));
    // Without a platform facade the line is the game's name alone.
    EXPECT_EQ(U(menu->versionText->GetText()), "Orvex Workshop");

    GameWorld::TearDown();
    GameWorld::SetUp();
    FakeEngine::prefs[PrefKeys::kToggleB] = 0;
    FakeEngine::prefs[PrefKeys::kCurrentSlot] = 2;
    E().floatPrefs[PrefKeys::kMusicVolume] = 0.3f;
    BuildTitle(false);
    EXPECT_EQ(FakeEngine::prefs[PrefKeys::kToggleB], 0);
    EXPECT_EQ(FakeEngine::prefs[PrefKeys::kCurrentSlot], 2);
    EXPECT_EQ(E().lastVolume, 0.3f); // the music plays at the stored volume
}

TEST_F(Title, TheBackdropShowsTheCurrentSlotsChapter)
{
    // The chapter stored in slot 1's record, and the backdrop shown; a slot
    // file that is not a record shows backdrop 0.
    const std::pair<int, int> cases[] = {{0, 0}, {2, 2}, {3, 3}, {7, 3}};
    FakeEngine::prefs[PrefKeys::kCurrentSlot] = 1;
    for (const auto& [chapter, shown] : cases)
    {
        Ref<SaveSlot> slot = zaltro::New<SaveSlot>(1);
        slot->record->valueB = chapter;
        slot->Save();
        EXPECT_EQ(SettingsManager::CurrentChapter(), shown) << chapter;
    }
    BuildTitle(false);
    menu->ShowTitleMenu();
    EXPECT_EQ(Backdrop(), 3);
    {
        Ref<SaveSlot> slot = zaltro::New<SaveSlot>(1);
        slot->record->valueB = 2;
        slot->Save();
        std::ofstream(U(slot->SlotFilePath()), std::ios::trunc) << "not a record";
    }
    EXPECT_EQ(SettingsManager::CurrentChapter(), 0);
    BuildTitle(false);
    menu->ShowTitleMenu();
    EXPECT_EQ(Backdrop(), 0);
}

TEST_F(Title, TheQuitButtonFollowsThePlatformAndTheBackEnd)
{
    // Platform, back-end kind, whether the player is signed in to the score
    // service (0 no, 1 yes, 2 the sign-in failed), quit label, and what a
    // press does: quits, leaderboard views presented, addresses opened,
    // whether the title's notice that the leaderboards are unavailable shows.
    struct Case
    {
        int32_t platform, kind, signIn;
        const char* label;
        int quits, leaderboards;
        size_t urls;
        bool notice;
    };
    const Case cases[] = {
        {7, 0, 0, "T202L0", 1, 0, 0, false}, {8, 2, 1, "T363L0", 0, 1, 0, false}, {8, 2, 0, "T363L0", 0, 0, 0, true},
        {8, 2, 2, "T363L0", 0, 0, 0, true},  {8, 6, 1, "T365L0", 0, 0, 1, false}, {11, 2, 1, "T363L0", 0, 1, 0, false},
        {11, 2, 0, "T363L0", 0, 0, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.platform) + "/" + std::to_string(c.kind) + "/" + std::to_string(c.signIn));
        GameWorld::TearDown();
        GameWorld::SetUp();
        E().platform = c.platform;
        MakeFacade(c.kind);
        BuildTitle(false); // its first frame starts the facade too
        if (c.signIn != 0)
            SignInGameCenter(c.signIn == 1);
        menu->scoresNotice = Hidden("Scores Notice");
        menu->ShowTitleMenu();
        EXPECT_EQ(U((*menu->labels)[0]->GetText()), "T200L0");
        EXPECT_EQ(U((*menu->labels)[1]->GetText()), "T201L0");
        EXPECT_EQ(U((*menu->labels)[2]->GetText()), c.label);
        E().urlsOpened.clear();
        SettingsManager::QuitGame();
        EXPECT_EQ(E().quits, c.quits);
        EXPECT_EQ(E().leaderboardViews, c.leaderboards);
        EXPECT_EQ(E().urlsOpened.size(), c.urls);
        EXPECT_EQ(menu->scoresNotice->get_activeSelf(), c.notice);
    }
}

// The version line reads the game's name and the build's version, never
// the back end's own name, whatever the back end (kinds 0, 2 and 6).
TEST_F(Title, TheVersionLineReadsTheGamesNameAndItsVersion)
{
    const struct
    {
        int kind;
        const char* label;
        const char* line;
    } cases[] = {{2, "0.1", "Orvex Workshop 0.1"}, {0, "1.4", "Orvex Workshop 1.4"}, {6, "", "Orvex Workshop"}};
    for (const auto& c : cases)
    {
        GameWorld::TearDown();
        GameWorld::SetUp();
        MakeFacade(c.kind)->versionLabel = S(c.label);
        BuildTitle(false);
        EXPECT_EQ(U(menu->versionText->GetText()), c.line) << c.kind;
    }
}

// The version line sits in the title's bottom right corner with the room
// from the right edge that the Credits button has from the left one: its
// right-aligned text ends where its box ends, so the box's right edge is
// what keeps the letters off the window's edge. The scene's file gives
// the canvas's width and both boxes (anchored and pivoted bottom left).
TEST(TitleScene, TheVersionLineKeepsTheCreditsButtonsMarginFromTheRightEdge)
{
    std::ifstream in(std::string(ORVEX_SOURCE_DIR) + "/data/scenes/game/Title.json");
    std::stringstream all;
    all << in.rdbuf();
    const std::string scene = all.str();
    // The first two numbers of the array after `key` in the object `name`.
    auto pair = [&](const std::string& name, const std::string& key)
    {
        const size_t at = scene.find("{\"name\": \"" + name + "\"");
        EXPECT_NE(at, std::string::npos) << name;
        std::smatch m;
        const std::string rest = scene.substr(at, 600);
        const std::regex form("\"" + key + "\": \\[(-?[0-9.]+), (-?[0-9.]+)\\]");
        EXPECT_TRUE(std::regex_search(rest, m, form)) << name << " " << key;
        return std::array<double, 2>{std::stod(m[1]), std::stod(m[2])};
    };
    const double width = pair("Title UI", "sizeDelta")[0];
    const double creditsLeft = pair("Credits Button", "anchoredPosition")[0];
    const double versionRight = pair("Version", "anchoredPosition")[0] + pair("Version", "sizeDelta")[0];
    ASSERT_EQ(width, 1334.0);
    ASSERT_EQ(creditsLeft, 16.0);
    // 1334 - 16 = 1318.
    EXPECT_EQ(versionRight, 1318.0);
}

// A phone title without the facade (or before it is set up) cannot show
// the leaderboards either: it says so the same way.
TEST_F(Title, WithoutTheFacadeTheLeaderboardsButtonShowsTheNotice)
{
    E().platform = 8;
    PlatformServices::Instance = nullptr;
    BuildTitle(false);
    menu->scoresNotice = Hidden("Scores Notice");
    menu->ShowTitleMenu();
    SettingsManager::QuitGame();
    EXPECT_EQ(E().leaderboardViews, 0);
    EXPECT_EQ(E().quits, 0);
    EXPECT_TRUE(menu->scoresNotice->get_activeSelf());
}
} // namespace
