#pragma once
// The game test environment: the game's behaviours over the engine's object
// model, in this process. A test builds the scene objects it needs, calls the
// engine messages it wants (the behaviours' Setup, FrameUpdate and the like)
// and runs frames of a virtual 60 Hz clock: each frame advances the scaled
// game clock by 1/60 s times the time scale, runs the per-frame calls the
// test listed, then the coroutine passes, as the player loop does. The
// engine services the game calls are answered here: preferences, the
// running platform and system language, quit requests, scene loads, keys,
// the screen's size, sounds, animator parameters and the local Game Center;
// random draws come from the script a case lists (GameplayFixture::Draw).

#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/objects/GameObject.h"
#include "game/scene/GameSystem.h"
#include "game/story/GuidePager.h"
#include "game/story/StoryEventPlayer.h"
#include "tests/support/game/GameplayFixture.h"
#include "zaltro/gc.h"
#include "zaltro/iterator.h"

class UIManager;
class AchievementManager;
class SceneAssets;
class PlatformServices;

namespace gameworld
{
// What the engine stand-ins were asked and what they answer.
struct Engine
{
    std::map<std::string, float> floatPrefs; // ints live in FakeEngine::prefs
    std::map<std::string, std::string> stringPrefs;
    int32_t platform = 8; // iPhone
    int32_t systemLanguage = 42;
    int32_t screenWidth = 1334;
    int32_t screenHeight = 750;
    float timeScale = 1.0f;
    std::set<int> keysDown; // this frame only
    std::vector<std::string> scenesLoaded;
    int quits = 0;
    int quitsCancelled = 0;
    std::vector<std::string> urlsOpened;
    int soundsPlayed = 0;
    std::vector<const void*> sourcesPlayed; // in order
    float lastVolume = -1;
    std::vector<std::pair<std::string, bool>> animatorBools;
    // Game Center: reports and the achievements it answers at sign-in.
    int authentications = 0;
    std::vector<std::string> reported;                       // achievement ids
    std::vector<std::pair<std::string, int64_t>> scores;     // leaderboard, score
    std::vector<std::pair<std::string, double>> platformHas; // answered to the achievement load
    int leaderboardViews = 0;
    // Scene loads in the background: the progress and completion they report.
    float loadProgress = 0;
    bool loadDone = false;
    // The iCloud key-value store: its values, the keys in the order they
    // were written, whether a text request is answered at once, and the
    // data request last made (its key and callback) until a test answers it.
    std::map<std::string, std::string> cloud;
    std::vector<std::string> cloudWrites;
    bool cloudAnswersAtOnce = false;
    bool cloudAnswerErrs = false;
    std::string dataRequested;
    // Screen modes asked for: width, height, full screen.
    std::vector<std::tuple<int, int, bool>> resolutions;
};
Engine& E();
void RegisterStandIns();

Ref<System::String> S(const char* utf8);
std::string U(const Ref<System::String>& text);

// The guide window of the tests: it records the pop-ups shown, and holds the
// last one as the page shown, as the guide window does.
class TestPager final : public GuidePager
{
    ZALTRO_DECLARE(TestPager)
    void ShowPage(int32_t index) override;
};
// A story event player of the tests: it records the events begun.
class TestStoryPlayer final : public StoryEventPlayer
{
    ZALTRO_DECLARE(TestStoryPlayer)
    void Begin(int32_t id) override;
};
std::vector<int>& PopupsShown();
std::vector<int>& EventsBegun();

class GameWorld : public gametest::GameplayFixture
{
protected:
    using GameObject = OrvexEngine::GameObject;

    void SetUp() override;
    void TearDown() override;
    void AddMasterRows(std::vector<masterdb::Table>& tables) override;

    Ref<GameObject> Make(const char* name, Ref<GameObject> parent = nullptr);
    // The game scene's central objects as its description has them: the
    // window stack with its menu buttons, guide markers, guide window, the
    // two texts for the core and the saving indicator; the scene's assets
    // with three companion prefabs and five sound objects; the achievement
    // manager with its pop-up; the game system with its message window and
    // quit panel; the story player and the pop-up component. GameState's
    // scene fields point at them. The game system's object is inactive:
    // StartGameSystem activates it and runs the frame in which its set-up runs.
    void BuildGameScene();
    void StartGameSystem()
    {
        system->get_gameObject()->SetActive(true);
        Frame();
    }
    // Adds the behaviour to a new inactive object; `Activate` then wakes it
    // (Awake) and the next frame starts it (Start), as when a scene starts.
    template <class T> Ref<T> Inactive(const char* name)
    {
        Ref<GameObject> go = Make(name);
        go->SetActive(false);
        return go->AddComponent<T>();
    }
    static void Activate(const Ref<OrvexEngine::Component>& c) { c->get_gameObject()->SetActive(true); }
    // The facade of the given kind, published as the process's one; Setup has run.
    Ref<PlatformServices> MakeFacade(int32_t kind);
    // Answers the Game Center sign-in (and the achievement load after it).
    void SignInGameCenter(bool success = true);

    // Answers the last data request of the cloud store: its stored value, or
    // an error, or the given Base64 text.
    void AnswerDataRequest(bool error, const std::string* base64 = nullptr);

    // One frame of 1/60 s real time.
    void Frame();
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame();
    }
    // Frames until `seconds` of scaled game time have passed (to the frame).
    void RunFor(double seconds);

    // The screen code the window stack's guided state shows: the code whose
    // buttons and markers are lit (-1 when none matches).
    int ScreenCode();
    std::string MoneyText();
    std::string LogText();
    Ref<OrvexEngine::UI::UIText> TextOf(Ref<GameObject> go);

    double gameTime = 0;
    int64_t frame = 0;
    std::vector<std::function<void()>> updates;

    Ref<UIManager> ui;
    Ref<SceneAssets> assets;
    Ref<AchievementManager> achievements;
    Ref<GameSystem> system;
    Ref<GameObject> guideWindow, moneyObject, logObject, savingIndicator;
    Ref<GameObject> achievementPopup, messageWindow, quitPanel;

private:
    zaltro::RootVector<Ref<GameObject>> made_;
};
} // namespace gameworld
