/*
 * Stands in for the engine in process and builds a small game scene, so that game behaviours can
 * be run frame by frame. RegisterStandIns binds the engine's call names to the functions of the
 * unnamed namespace; they share the Engine record behind E(), where a test puts answers and reads
 * what the game asked. SetUp returns that record and the shared statics to a known state,
 * BuildGameScene makes the objects and points GameState at them, and Frame moves the clocks and
 * runs behaviours and delayed calls. TearDown destroys what Make listed before the base fixture
 * collects.
 */
#include "tests/support/game/GameWorld.h"

#include "animation/Animator.h"
#include "audio/Audio.h"
#include "core/app/Application.h"
#include "core/coroutines/AsyncOperation.h"
#include "core/objects/Transform.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/DelayedCallManager.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/platform/CloudStore.h"
#include "game/core/platform/PlatformServices.h"
#include "game/menus/windows/UIManager.h"
#include "game/scene/AchievementManager.h"
#include "game/scene/SoundPlayer.h"
#include "game/yard/FieldDragController.h"
#include "gamecenter/GameCenterPlatform.h"
#include "ui-library/controls/Button.h"
#include "ui-library/drawables/UIImage.h"
#include "ui-library/text/UIText.h"
#include "zaltro/icall.h"
#include "zaltro/register.h"

namespace gameworld
{
using gametest::FakeEngine;
using OrvexEngine::GameObject;
using namespace OrvexEngine::SocialPlatforms::GameCenter;

namespace
{
// Call arguments arrive as raw string pointers, while ToUtf8 takes a Ref. OpenURL and LoadScene
// test for null before they come here and record "<null>" instead.
std::string Key(System::String* key)
{
    return zaltro::ToUtf8(Ref<System::String>(key));
}

// ---- preferences: ints in the data layer's fake store, floats and texts here
bool HasKey(System::String* key)
{
    // A key is present when any of the three stores has it: a float saved as "volume" gives true
    // here, while GetInt for "volume" still returns its fallback.
    const std::string k = Key(key);
    return FakeEngine::prefs.count(k) || E().floatPrefs.count(k) || E().stringPrefs.count(k);
}
int32_t GetInt(System::String* key, int32_t fallback)
{
    auto it = FakeEngine::prefs.find(Key(key));
    return it == FakeEngine::prefs.end() ? fallback : it->second;
}
float GetFloat(System::String* key, float fallback)
{
    auto it = E().floatPrefs.find(Key(key));
    return it == E().floatPrefs.end() ? fallback : it->second;
}
System::String* GetString(System::String* key, System::String* fallback)
{
    auto it = E().stringPrefs.find(Key(key));
    return it == E().stringPrefs.end() ? fallback : System::String::FromUtf8(it->second).get();
}
// Writes the int store alone. A float or text saved earlier under the same key stays, and GetFloat
// or GetString still finds it.
bool SetInt(System::String* key, int32_t v)
{
    FakeEngine::prefs[Key(key)] = v;
    return true;
}
bool SetFloat(System::String* key, float v)
{
    E().floatPrefs[Key(key)] = v;
    return true;
}
bool SetString(System::String* key, System::String* v)
{
    E().stringPrefs[Key(key)] = zaltro::ToUtf8(Ref<System::String>(v));
    return true;
}
// Clears all three stores because HasKey looks in each of them; a value left in one would keep the
// key present.
void DeleteKey(System::String* key)
{
    FakeEngine::prefs.erase(Key(key));
    E().floatPrefs.erase(Key(key));
    E().stringPrefs.erase(Key(key));
}

// ---- the application, the screen, scenes, time and keys
int32_t Platform()
{
    return E().platform;
}
int32_t SystemLanguage()
{
    return E().systemLanguage;
}
void Quit()
{
    ++E().quits;
}
void CancelQuit()
{
    ++E().quitsCancelled;
}
void OpenURL(System::String* url)
{
    E().urlsOpened.push_back(url ? Key(url) : std::string("<null>"));
}
// The caller gets a raw pointer, so the static Ref holds the operation until the next load
// replaces it. Progress and completion come from the Engine record, whichever operation is asked
// about.
System::Object* LoadScene(System::String* name, int32_t, bool, bool)
{
    E().scenesLoaded.push_back(name ? Key(name) : std::string("<null>"));
    static Ref<OrvexEngine::AsyncOperation> operation;
    operation = zaltro::New<OrvexEngine::AsyncOperation>();
    return operation.get();
}
bool LoadDone(OrvexEngine::AsyncOperation*)
{
    return E().loadDone;
}
float LoadProgress(OrvexEngine::AsyncOperation*)
{
    return E().loadProgress;
}
void LoadDestroy(OrvexEngine::AsyncOperation*) {}
// ---- the iCloud key-value store of the native-services plugin
Ref<System::Object>& DataCallback()
{
    // Holds the callback between CloudRequestData and AnswerDataRequest. SetUp empties it, so that
    // an unanswered request doesn't pass into the next test.
    static Ref<System::Object> callback;
    return callback;
}
// Serves both StoreString and StoreData, so texts and data share one map. A second write under a
// key replaces the value, while cloudWrites gains an entry for each write.
void CloudStoreString(System::String* key, System::String* text)
{
    E().cloud[Key(key)] = Key(text);
    E().cloudWrites.push_back(Key(key));
}
// With cloudAnswersAtOnce set, the answer comes back inside the request, before this call returns.
// Otherwise the request gets no answer and leaves no record.
void CloudRequestString(System::String* key)
{
    if (!E().cloudAnswersAtOnce)
        return;
    auto it = E().cloud.find(Key(key));
    // A key that was never stored is answered as an error, just as cloudAnswerErrs forces one for
    // a stored key. The iterator is read only when there is no error.
    const bool error = E().cloudAnswerErrs || it == E().cloud.end();
    CloudStore::OnStringAnswer(error, error ? nullptr : S(it->second.c_str()));
}
// Waits for the test to answer through AnswerDataRequest. A second request before that replaces
// key and callback, so only the latest can be answered.
void CloudRequestData(System::String* key, System::Object* callback)
{
    E().dataRequested = Key(key);
    DataCallback() = Ref<System::Object>(callback);
}
void CurrentResolution(OrvexEngine::Resolution* r)
{
    *r = OrvexEngine::Resolution{E().screenWidth, E().screenHeight, 60};
}
void SetFullScreen(bool) {}
void SetResolution(int32_t w, int32_t h, bool full, int32_t)
{
    E().resolutions.emplace_back(w, h, full);
}
int32_t ScreenWidth()
{
    return E().screenWidth;
}
int32_t ScreenHeight()
{
    return E().screenHeight;
}
// Follows the time scale: 0.5 gives 1/120 s and 0 gives no time at all, while UnscaledDeltaTime
// stays at 1/60 s.
float DeltaTime()
{
    return E().timeScale / 60.0f;
}
float UnscaledDeltaTime()
{
    return 1.0f / 60.0f;
}
float TimeScale()
{
    return E().timeScale;
}
void SetTimeScale(float v)
{
    E().timeScale = v;
}
// ---- what the UI library asks of the engine
bool Yes()
{
    return true;
}
int32_t Zero()
{
    return 0;
}
// The world's game clock, as the engine's scaled time reads it.
double s_GameTime = 0;
// A free function can't reach the fixture's gameTime, so SetUp and Frame copy it to s_GameTime.
// The sum is kept in double and narrowed only here, so float rounding doesn't build up over the
// frames.
float GameTime()
{
    return float(s_GameTime);
}
// Moves on by 1/60 s at each read, not at each frame, so two reads in one frame differ. SetUp
// doesn't reset it, so a test can't count on its starting value.
float UnscaledTime()
{
    static float t = 0;
    return t += 1.0f / 60.0f;
}
void ProfilerMarker(System::String*, System::Object*) {}
void ProfilerSample(int32_t) {}

// A key put in keysDown before Frame reads as down for that whole frame, however often it is
// asked, since Frame empties the set as its last step.
bool KeyDown(int32_t key)
{
    return E().keysDown.count(key) != 0;
}

// ---- sounds and animator parameters are recorded
void Play(OrvexEngine::AudioSource* source, uint64_t)
{
    ++E().soundsPlayed;
    // Kept as a bare address to compare with; the entry doesn't keep the source alive.
    E().sourcesPlayed.push_back(source);
}
void SetVolume(OrvexEngine::AudioSource*, float v)
{
    E().lastVolume = v;
}
void SetBool(OrvexEngine::Animator*, System::String* name, bool value)
{
    E().animatorBools.emplace_back(Key(name), value);
}

// ---- the local Game Center
Ref<System::Object>& AchievementLoad()
{
    // LoadAchievements leaves the game's callback here, and SignInGameCenter answers it after a
    // successful sign-in.
    static Ref<System::Object> callback;
    return callback;
}
void Authenticate()
{
    ++E().authentications;
}
System::String* NoText()
{
    return nullptr;
}
bool No()
{
    return false;
}
System::Object* NoImage()
{
    return nullptr;
}
void LoadAchievements(System::Object* callback)
{
    AchievementLoad() = Ref<System::Object>(callback);
}
// Keeps only the id. The percentage is dropped and the callback is not run, so game code that
// waits for it gets no answer.
void ReportProgress(System::String* id, double, System::Object*)
{
    E().reported.push_back(Key(id));
}
void ReportScore(int64_t score, System::String* board, System::Object*)
{
    E().scores.emplace_back(Key(board), score);
}
void ShowLeaderboards()
{
    ++E().leaderboardViews;
}
} // namespace

// Built on first use and afterwards only assigned to, so a reference to the record stays valid
// across SetUp while its values return to their defaults.
Engine& E()
{
    static Engine engine;
    return engine;
}

// This list and EventsBegun sit outside Engine, so resetting E() doesn't touch them and SetUp
// clears each one itself.
std::vector<int>& PopupsShown()
{
    static std::vector<int> shown;
    return shown;
}
std::vector<int>& EventsBegun()
{
    static std::vector<int> begun;
    return begun;
}
// The base's ShowPage isn't called, so a test sees the page number change and nothing else.
void TestPager::ShowPage(int32_t index)
{
    PopupsShown().push_back(index);
    currentPage = index;
}
// The base's Begin isn't called either: no story runs, and the id is all that remains of the
// request.
void TestStoryPlayer::Begin(int32_t id)
{
    EventsBegun().push_back(id);
}

void RegisterStandIns()
{
    auto add = [](const char* name, auto fn) { zaltro::AddInternalCall(name, reinterpret_cast<void*>(fn)); };
    add("OrvexEngine.PlayerPrefs::HasKey", &HasKey);
    add("OrvexEngine.PlayerPrefs::GetInt", &GetInt);
    add("OrvexEngine.PlayerPrefs::GetFloat", &GetFloat);
    add("OrvexEngine.PlayerPrefs::GetString", &GetString);
    add("OrvexEngine.PlayerPrefs::TrySetInt", &SetInt);
    add("OrvexEngine.PlayerPrefs::TrySetFloat", &SetFloat);
    add("OrvexEngine.PlayerPrefs::TrySetSetString", &SetString);
    add("OrvexEngine.PlayerPrefs::DeleteKey", &DeleteKey);
    add("OrvexEngine.Application::get_platform", &Platform);
    add("OrvexEngine.Application::get_systemLanguage", &SystemLanguage);
    add("OrvexEngine.Application::Quit", &Quit);
    add("OrvexEngine.Application::CancelQuit", &CancelQuit);
    add("OrvexEngine.Application::OpenURL", &OpenURL);
    add("OrvexEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal", &LoadScene);
    add("OrvexEngine.AsyncOperation::get_isDone", &LoadDone);
    add("OrvexEngine.AsyncOperation::get_progress", &LoadProgress);
    add("OrvexEngine.AsyncOperation::InternalDestroy", &LoadDestroy);
    add("OrvexEngine.Screen::INTERNAL_get_currentResolution", &CurrentResolution);
    add("OrvexEngine.Screen::SetResolution", &SetResolution);
    add("OrvexEngine.Screen::set_fullScreen", &SetFullScreen);
    add("Orvex.NativeServices.CloudStore::StoreString", &CloudStoreString);
    add("Orvex.NativeServices.CloudStore::StoreData", &CloudStoreString);
    add("Orvex.NativeServices.CloudStore::RequestString", &CloudRequestString);
    add("Orvex.NativeServices.CloudStore::RequestData", &CloudRequestData);
    add("OrvexEngine.Screen::get_width", &ScreenWidth);
    add("OrvexEngine.Screen::get_height", &ScreenHeight);
    add("OrvexEngine.Time::get_deltaTime", &DeltaTime);
    add("OrvexEngine.Time::get_unscaledDeltaTime", &UnscaledDeltaTime);
    add("OrvexEngine.Time::get_timeScale", &TimeScale);
    add("OrvexEngine.Time::set_timeScale", &SetTimeScale);
    add("OrvexEngine.Input::GetKeyDownInt", &KeyDown);
    // These answers are constants: the game is told that it is playing and not in the editor, and
    // no field of Engine changes that.
    add("OrvexEngine.Application::get_isPlaying", &Yes);
    add("OrvexEngine.Application::get_isEditor", &No);
    add("OrvexEngine.Cursor::get_lockState", &Zero);
    add("OrvexEngine.SystemInfo::get_operatingSystemFamily", &Zero);
    add("OrvexEngine.Time::get_unscaledTime", &UnscaledTime);
    add("OrvexEngine.Time::get_time", &GameTime);
    add("OrvexEngine.UISystemProfilerApi::AddMarker", &ProfilerMarker);
    add("OrvexEngine.UISystemProfilerApi::BeginSample", &ProfilerSample);
    add("OrvexEngine.UISystemProfilerApi::EndSample", &ProfilerSample);
    add("OrvexEngine.AudioSource::Play", &Play);
    add("OrvexEngine.AudioSource::set_volume", &SetVolume);
    add("OrvexEngine.Animator::SetBoolString", &SetBool);
    const std::string gc = "OrvexEngine.SocialPlatforms.GameCenter.GameCenterPlatform::";
    add((gc + "Internal_Authenticate").c_str(), &Authenticate);
    add((gc + "Internal_UserName").c_str(), &NoText);
    add((gc + "Internal_UserID").c_str(), &NoText);
    add((gc + "Internal_Underage").c_str(), &No);
    add((gc + "Internal_UserImage").c_str(), &NoImage);
    add((gc + "Internal_LoadAchievements").c_str(), &LoadAchievements);
    add((gc + "Internal_ReportProgress").c_str(), &ReportProgress);
    add((gc + "Internal_ReportScore").c_str(), &ReportScore);
    add((gc + "Internal_ShowLeaderboardUI").c_str(), &ShowLeaderboards);
}

Ref<System::String> S(const char* utf8)
{
    return System::String::FromUtf8(utf8);
}
// Gives a null text a visible form, so that an assertion can tell a text that was never set from
// an empty one.
std::string U(const Ref<System::String>& text)
{
    return text.get() == nullptr ? std::string("<null>") : zaltro::ToUtf8(text);
}

void GameWorld::SetUp()
{
    // The base comes first: it resets the fake engine, writes the database, calling AddMasterRows
    // on the way, and makes the masterData and saveSlot that the test then uses.
    gametest::GameplayFixture::SetUp();
    // Everything in the record returns to its default here, so a test has to put in its answers
    // after SetUp.
    E() = Engine{};
    PopupsShown().clear();
    EventsBegun().clear();
    // These statics outlive a test. A callback left behind would otherwise still be there for the
    // next test, though the scene it belonged to is gone.
    AchievementLoad() = nullptr;
    DataCallback() = nullptr;
    CloudStore::stringAnswered = nullptr;
    GameCenterPlatform::ResetState();
    GameState::menuCollapsed = GameState::battleMode = false;
    FieldDragController::ForgetCarry();
    PlatformServices::Instance = nullptr;
    GetDelayedCallManager().ClearAll();
    gameTime = 0;
    s_GameTime = 0;
    frame = 0;
    // Hands over the zeroed clocks, so that a delay asked for before the first Frame counts from 0
    // and not from the time the test before had reached.
    GetDelayedCallManager().SetClocks(gameTime, gameTime, gameTime, frame);
}

void GameWorld::TearDown()
{
    // The listed calls and the delayed calls go first, so that none of them is left to act on the
    // objects destroyed below.
    updates.clear();
    GetDelayedCallManager().ClearAll();
    // Newest first: Make takes a parent that already exists, so a child stands later in the list
    // and goes before its parent. IsAlive passes over objects that the test has destroyed already.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it)
        if (OrvexEngine::Object::IsAlive(*it))
            OrvexEngine::Object::DestroyImmediate(Ref<OrvexEngine::Object>(it->get()));
    made_.clear();
    ui = nullptr;
    assets = nullptr;
    achievements = nullptr;
    system = nullptr;
    PlatformServices::Instance = nullptr;
    // These two belong to the base fixture, which makes them in its SetUp and drops them in its
    // TearDown, so they are carried across the reset of the rest of GameState.
    const auto masterData = GameState::masterData;
    const auto saveSlot = GameState::saveSlot;
    GameState::ResetForTests();
    GameState::masterData = masterData;
    GameState::saveSlot = saveSlot;
    GameState::menuCollapsed = GameState::battleMode = false;
    FieldDragController::ForgetCarry();
    // The base ends with a collection and the finalisers, so it runs after the scene is destroyed
    // and made_ is empty; objects still listed there would stay reachable.
    gametest::GameplayFixture::TearDown();
}

// Runs inside the base SetUp, after its own rows are in and just before the tables are written to
// master.db. The texts, achievements and characters tables have their rows replaced, while items
// only gains rows, so the base's items stay available.
void GameWorld::AddMasterRows(std::vector<masterdb::Table>& tables)
{
    masterdb::Table* texts = gametest::FindTable(tables, "texts");
    texts->columns = {"id", "l0", "l1", "l2", "l3"};
    texts->rows.clear();
    // Each cell names its own place: text 12 in language 3 reads "T12L3", so a failed comparison
    // shows which row and which language the game took.
    for (int id = 0; id < 370; ++id)
    {
        std::vector<std::string> row = {std::to_string(id)};
        for (int l = 0; l < 4; ++l)
            row.push_back("T" + std::to_string(id) + "L" + std::to_string(l));
        texts->rows.push_back(row);
    }
    masterdb::Table* names = gametest::FindTable(tables, "achievements");
    names->columns = {"id", "n0", "n1", "n2", "n3", "d0", "d1", "d2", "d3"};
    names->rows.clear();
    // Ids 0 to 130, as many as the icon slots that BuildGameScene adds; change the two together.
    // Names read like "A5L2" and descriptions like "D5L2".
    for (int id = 0; id < 131; ++id)
    {
        std::vector<std::string> row = {std::to_string(id)};
        for (int l = 0; l < 4; ++l)
            row.push_back("A" + std::to_string(id) + "L" + std::to_string(l));
        for (int l = 0; l < 4; ++l)
            row.push_back("D" + std::to_string(id) + "L" + std::to_string(l));
        names->rows.push_back(row);
    }
    // Characters 3 and 7: names by language, then values 5 to 10 as the member row takes them.
    masterdb::Table* characters = gametest::FindTable(tables, "characters");
    characters->columns = {"id"};
    for (int c = 0; c < 22; ++c)
        characters->columns.push_back("c" + std::to_string(c));
    characters->rows.clear();
    for (int id : {3, 7})
    {
        std::vector<std::string> row = {std::to_string(id)};
        // From c4 on, a value is 10 * c + id, so its last digit tells the character and the rest
        // the column: c5 holds 53 for character 3 and 57 for character 7.
        for (int c = 0; c < 22; ++c)
            row.push_back(c < 4 ? "Name" + std::to_string(id) + "L" + std::to_string(c) : std::to_string(10 * c + id));
        characters->rows.push_back(row);
    }
    // Items 61, 62 and 688: collection columns 2, 5 and 1, materials 1 (x3),
    // 2 (x1) and 3 (x2); item 62's third material is "x".
    masterdb::Table* items = gametest::FindTable(tables, "items");
    for (int id : {61, 62, 688})
    {
        // The columns stay as the base set them, so a row has to fill all 24: the id, the
        // collection cell, 16 fillers and six material cells.
        std::vector<std::string> row = {std::to_string(id), id == 61 ? "2" : id == 62 ? "5" : "1"};
        for (int c = 1; c < 17; ++c)
            row.push_back("v");
        for (const char* v : {"1", "3", "2", "1", id == 61 ? "3" : "x", "2"})
            row.push_back(v);
        items->rows.push_back(row);
    }
}

// The entry in made_ keeps the object reachable and lets TearDown destroy it. An object created
// without Make is left for the test to destroy. A null parent leaves the object without one.
Ref<GameObject> GameWorld::Make(const char* name, Ref<GameObject> parent)
{
    Ref<GameObject> go = zaltro::New<GameObject>(S(name));
    if (parent != nullptr)
        go->get_transform()->SetParent(parent->get_transform(), false);
    made_.push_back(go);
    return go;
}

Ref<OrvexEngine::UI::UIText> GameWorld::TextOf(Ref<GameObject> go)
{
    return go->GetComponent<OrvexEngine::UI::UIText>();
}

// Has to run before StartGameSystem, ScreenCode, MoneyText and LogText, which use the fields
// filled here without checking them.
void GameWorld::BuildGameScene()
{
    using namespace OrvexEngine::UI;
    // The window stack with what the game core and the guided state touch.
    // Kept inactive: the tests drive its guided state, not its own set-up.
    Ref<GameObject> stack = Make("Window Stack");
    // Switched off before UIManager is added, since a behaviour added to an active object would
    // wake at once.
    stack->SetActive(false);
    ui = stack->AddComponent<UIManager>();
    ui->menuButtons = zaltro::New<UIManager::Objects>();
    for (int i = 0; i < 7; ++i)
    {
        Ref<GameObject> button = Make(("Menu Button " + std::to_string(i)).c_str(), stack);
        button->AddComponent<UIButton>();
        ui->menuButtons->Add(button);
    }
    ui->fieldButton = Make("Field Button", stack);
    ui->fieldButton->AddComponent<UIButton>();
    // Pointers to the fields themselves, so that the loop fills the component's six markers in
    // order: index 0 is guideMarker1.
    Ref<GameObject>* markers[] = {&ui->guideMarker1, &ui->guideMarker2, &ui->guideMarker3,
                                  &ui->guideMarker4, &ui->guideMarker5, &ui->guideMarker6};
    for (int i = 0; i < 6; ++i)
        *markers[i] = Make(("Guide Marker " + std::to_string(i + 1)).c_str(), stack);
    // The double assignments put one object in both the component's field and the fixture's, so
    // what a test checks is the object the game changes.
    guideWindow = ui->guideWindow = Make("Guide Window", stack);
    moneyObject = ui->systemRefA = Make("Money", stack);
    moneyObject->AddComponent<UIText>();
    logObject = ui->systemRefB = Make("Log", stack);
    logObject->AddComponent<UIText>();
    savingIndicator = ui->savingIndicator = Make("Saving", stack);
    savingIndicator->SetActive(false);

    // The asset lists: three companions (templates kept inactive) and five sound objects.
    Ref<GameObject> holder = Make("Assets");
    assets = holder->AddComponent<SceneAssets>();
    for (int i = 0; i < 3; ++i)
    {
        Ref<GameObject> companion = Make(("Companion " + std::to_string(i)).c_str());
        // Companions stand at x = 5, 6 and 7, so a position tells which one was taken.
        companion->get_transform()->set_position({5.0f + float(i), 7.0f, 0.0f});
        // This list and soundObjects are filled but not created here: SceneAssets has to bring
        // them itself, unlike menuButtons and icons.
        assets->companionPrefabs->Add(companion);
    }
    for (int i = 0; i < 5; ++i)
    {
        Ref<GameObject> sound = Make(("Sound " + std::to_string(i)).c_str(), holder);
        sound->AddComponent<OrvexEngine::AudioSource>();
        assets->soundObjects->Add(sound);
    }

    // The achievement manager with its pop-up.
    achievementPopup = Make("Achievement Pop-up");
    achievements = achievementPopup->AddComponent<AchievementManager>();
    achievementPopup->AddComponent<OrvexEngine::Animator>();
    achievements->icons = zaltro::New<System::Collections::Generic::List<Ref<OrvexEngine::Sprite>>>();
    // Each achievement id from 0 to 130 gets a slot, so a lookup by id stays in range, though the
    // sprite it finds is null.
    for (int i = 0; i < 131; ++i)
        achievements->icons->Add(nullptr);
    Ref<GameObject> icon = Make("Achievement Icon", achievementPopup);
    achievements->iconImage = icon->AddComponent<UIImage>();
    achievements->nameText = Make("Achievement Name", achievementPopup)->AddComponent<UIText>();
    achievements->descriptionText = Make("Achievement Text", achievementPopup)->AddComponent<UIText>();

    // The game system with its message window, quit panel, pop-up component and key sequence.
    // Its set-up runs when a test activates it, as the scene's start runs it.
    Ref<GameObject> core = Make("Game System");
    core->SetActive(false);
    system = core->AddComponent<GameSystem>();
    messageWindow = system->messageWindow = Make("Message Window");
    Ref<MessageWindow> window = messageWindow->AddComponent<MessageWindow>();
    window->titleText = Make("Title", messageWindow)->AddComponent<UIText>();
    window->bodyText = Make("Body", messageWindow)->AddComponent<UIText>();
    window->footerText = Make("Footer", messageWindow)->AddComponent<UIText>();
    messageWindow->SetActive(false);
    quitPanel = system->quitPanel = Make("Quit Panel");
    quitPanel->SetActive(false);
    // The pager sits on the guide window's own object, so pages that the game system shows through
    // popupWindow end up in PopupsShown.
    system->popupWindow = guideWindow->AddComponent<TestPager>();
    system->achievementsRef = achievements;
    // Ten keys, 97 to 106, in ascending order. Frame empties keysDown, so a test that plays the
    // sequence sets the next key before each frame.
    for (int key = 0; key < 10; ++key)
        system->keySequence->Add(97 + key);

    // Set once the objects and their fields are complete, and before a test starts the game
    // system, whose set-up could not reach them through GameState any earlier.
    GameState::uiManager = ui;
    GameState::assets = assets;
    GameState::achievements = achievements;
    GameState::gameSystem = system;
    GameState::storyPlayer = Make("Story Player")->AddComponent<TestStoryPlayer>();
    // The music player with its two field and four battle-view tunes.
    Ref<GameObject> music = Make("Music");
    music->SetActive(false);
    Ref<SoundPlayer> player = music->AddComponent<SoundPlayer>();
    player->spotSounds = zaltro::New<SoundPlayer::Sources>();
    player->fieldTracks = zaltro::New<SoundPlayer::Sources>();
    player->battleTracks = zaltro::New<SoundPlayer::Sources>();
    // Indexes 0 and 1 go to the field tracks and 2 to 5 to the battle tracks.
    for (int i = 0; i < 6; ++i)
        (i < 2 ? player->fieldTracks : player->battleTracks)
            ->Add(Make("Tune", music)->AddComponent<OrvexEngine::AudioSource>());
    GameState::soundPlayer = player;
    GameState::uiManager = ui;
}

// The kind is set between adding the component and calling Setup, so that Setup already sees the
// kind asked for.
Ref<PlatformServices> GameWorld::MakeFacade(int32_t kind)
{
    Ref<PlatformServices> facade = Make("Platform Services")->AddComponent<PlatformServices>();
    facade->kind = kind;
    facade->Setup();
    return facade;
}

// The game may ask for its achievements while it handles the sign-in callback, so AchievementLoad
// is looked at only after that call. After a refusal, or without a request, there is nothing more
// to answer.
void GameWorld::SignInGameCenter(bool success)
{
    GameCenterPlatform::AuthenticateCallbackWrapper(success ? 1 : 0, success ? nullptr : S("refused"));
    if (!success || AchievementLoad().get() == nullptr)
        return;
    // Fill platformHas before signing in. When it is empty the game still gets its answer, with an
    // array of length 0.
    auto loaded = zaltro::Array<GcAchievementData>::New(int32_t(E().platformHas.size()));
    for (size_t i = 0; i < E().platformHas.size(); ++i)
    {
        (*loaded)[int32_t(i)].m_Identifier = S(E().platformHas[i].first.c_str());
        (*loaded)[int32_t(i)].m_PercentCompleted = E().platformHas[i].second;
    }
    GameCenterPlatform::AchievementCallbackWrapper(zaltro::Cast<AchievementsCallback>(AchievementLoad()), loaded);
}

void GameWorld::AnswerDataRequest(bool error, const std::string* base64)
{
    // A given text takes precedence over the stored value. A key that was never stored reads as
    // empty text, and the lookup adds it to the cloud map.
    std::string value = base64 ? *base64 : E().cloud[E().dataRequested];
    CloudStore::OnDataAnswer(DataCallback(), error, S(value.c_str()));
    DataCallback() = nullptr;
}

// One turn of the player loop. The clocks move before any game code runs, so each step of the
// frame sees the same time.
void GameWorld::Frame()
{
    ++frame;
    // At scale 1 a frame adds 1/60 s and at 0.5 it adds 1/120 s. At 0 the time stands still, yet
    // the frame number rises and all passes still run. A scale changed during a frame counts from
    // the next one here.
    gameTime += double(E().timeScale) / 60.0;
    s_GameTime = gameTime;
    GetDelayedCallManager().SetClocks(gameTime, gameTime, gameTime, frame);
    // The player loop's script steps: behaviours that became active start,
    // every enabled behaviour gets its Update, then the coroutine passes.
    GetDelayedCallManager().Update(kDelayedCallExtraPass);
    GetBehaviourManager().Update();
    // These run after the behaviours' Update and see its results. A listed call must not add to or
    // clear updates, as that would upset the loop over it.
    for (const auto& update : updates)
        update();
    GetDelayedCallManager().Update(kDelayedCallFrameClock);
    GetDelayedCallManager().Update(kDelayedCallEndOfFrame);
    E().keysDown.clear();
}

void GameWorld::RunFor(double seconds)
{
    // The small margin absorbs rounding: sixty steps of 1/60 s may add up to slightly less than 1,
    // and a 61st frame would then run. At scale 0.5 one second takes 120 frames. The time scale
    // has to stay above 0, since the loop waits for gameTime to advance.
    const double end = gameTime + seconds - 1e-9;
    while (gameTime < end)
        Frame();
}

// Spells out what is lit as a text in fixed order, menu buttons first, then the field button, then
// the markers, and looks it up. Menu buttons 0 and 1 are left out. With button 4 and marker 1 lit
// it is "b4m1", which is code 0.
int GameWorld::ScreenCode()
{
    using OrvexEngine::UI::UIButton;
    std::string lit;
    for (int i : {2, 3, 4, 5, 6})
        if ((*ui->menuButtons)[i]->GetComponent<UIButton>()->GetInteractable())
            lit += "b" + std::to_string(i);
    if (ui->fieldButton->GetComponent<UIButton>()->GetInteractable())
        lit += "f";
    const Ref<GameObject> markers[] = {ui->guideMarker1, ui->guideMarker2, ui->guideMarker3,
                                       ui->guideMarker4, ui->guideMarker5, ui->guideMarker6};
    // Asks for each marker's own active flag, because the window stack above them is kept inactive
    // and none of them is active in the hierarchy.
    for (int i = 0; i < 6; ++i)
        if (markers[i]->get_activeSelf())
            lit += "m" + std::to_string(i + 1);
    // What each code lights, as the window stack's guided state gives it
    // (6 lights what 8 does and reads as 8).
    static const std::pair<int, const char*> kCodes[] = {{0, "b4m1"}, {1, "b2m4"},        {2, ""},
                                                         {3, "b5m2"}, {4, "fm5"},         {5, "b6"},
                                                         {7, "b6m6"}, {8, "b2b3b4b5b6f"}, {6, "b2b3b4b5b6f"}};
    // The first match wins, so 8 has to stand before 6 in the table. Patterns must keep the order
    // in which the text is built, and nothing lit at all is code 2.
    for (const auto& [code, pattern] : kCodes)
        if (lit == pattern)
            return code;
    return -1;
}

// Reads "<null>" as long as no text has been set.
std::string GameWorld::MoneyText()
{
    return U(TextOf(moneyObject)->GetText());
}
std::string GameWorld::LogText()
{
    return U(TextOf(logObject)->GetText());
}
} // namespace gameworld

// Makes the type known to the runtime with GuidePager as its base, so that BuildGameScene can add
// it as a component and store it in popupWindow.
ZALTRO_CLASS_NAMED(gameworld::TestPager, "GameTests", "TestPager", "GameTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<GuidePager>();
}
ZALTRO_CLASS_NAMED(gameworld::TestStoryPlayer, "GameTests", "TestStoryPlayer", "GameTests.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<StoryEventPlayer>();
}
