#include "tests/scripts/StartProbe.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "platform/core/ScriptBoard.h"

#include "core/app/Application.h"
#include "core/app/Debug.h"
#include "core/app/Time.h"
#include "core/objects/GameObject.h"
#include "game/core/GameKeys.h"
#include "game/core/GameState.h"
#include "game/menus/windows/PauseMenu.h"
#include "game/menus/windows/UIManager.h"
#include "game/scene/AchievementManager.h"
#include "game/scene/GameSystem.h"
#include "game/story/SpeechBubble.h"
#include "game/story/StoryEventPlayer.h"
#include "game/story/TypedBalloon.h"
#include "game/title/NewGameScreen.h"
#include "game/title/OptionSelector.h"
#include "game/title/SceneLoader.h"
#include "game/title/SettingsManager.h"
#include "tests/scripts/ScreenCheck.h"
#include "ui-library/text/UIText.h"
#include "ui/Canvas.h"
#include "zaltro/delegate.h"
#include "zaltro/metadata.h"

namespace SampleScripts
{
namespace
{
using OrvexEngine::GameObject;
using OrvexEngine::Object;

// The last printed value of each watched name (one probe runs per process;
// managed objects do not run the constructors of native members).
std::map<std::string, std::string> seen;

std::string Text(const Ref<System::String>& s)
{
    return s.get() ? zaltro::ToUtf8(s) : std::string("(none)");
}

std::string Shown(const Ref<GameObject>& o)
{
    return Object::IsAlive(o) && o->get_activeInHierarchy() ? "shown" : "hidden";
}

// The active behaviours of a class.
template <class T> std::vector<Ref<T>> All()
{
    std::vector<Ref<T>> out;
    Ref<zaltro::Array<Ref<Object>>> found = Object::FindObjectsOfType(System::Type::GetTypeFromClass(T::StaticClass()));
    for (int32_t i = 0; found.get() && i < found->get_Length(); ++i)
        if (Ref<T> t = zaltro::Cast<T>((*found)[i]); t.get())
            out.push_back(t);
    return out;
}

// The slot's save lines while the pause menu's message shows, with the
// message of that moment: the save runs inside one frame, so what the
// message says while it runs shows nowhere else.
void OnLog(Ref<System::String> message, Ref<System::String>, OrvexEngine::LogType)
{
    const std::string line = Text(message);
    if (line.rfind("Save slot ", 0) != 0)
        return;
    for (const Ref<PauseMenu>& menu : All<PauseMenu>())
        if (Object::IsAlive(menu->messagePanel) && menu->messagePanel->get_activeInHierarchy() &&
            Object::IsAlive(menu->messageText))
        {
            std::printf("probe save: %s while the message reads %s\n", line.c_str(),
                        Text(menu->messageText->GetText()).c_str());
            std::fflush(stdout);
        }
}
// A world position to the unit, "x y".
std::string At(const OrvexEngine::Vector3& p)
{
    char at[48];
    std::snprintf(at, sizeof at, "%.0f %.0f", double(p.x), double(p.y));
    return at;
}
} // namespace

void StartProbe::Awake()
{
    OrvexEngine::Object::DontDestroyOnLoad(get_gameObject());
    OrvexEngine::Application::add_logMessageReceived(
        zaltro::BindStatic<OrvexEngine::Application::LogCallback, &OnLog>());
}

void StartProbe::Start()
{
    OrvexEngine::SceneManagement::SceneManager::LoadScene(System::String::FromUtf8(SceneNames::kStartup));
}

void StartProbe::Watch(const std::string& name, const std::string& value)
{
    auto it = seen.find(name);
    if (it != seen.end() && it->second == value)
        return;
    seen[name] = value;
    // The input script's waits read the same values.
    plat::SetBoardValue(name, value);
    std::printf("probe %d (%.4f s, game %.4f s): %s = %s\n", frame,
                double(OrvexEngine::Time::get_realtimeSinceStartup()), double(OrvexEngine::Time::get_time()),
                name.c_str(), value.c_str());
    std::fflush(stdout);
}

void StartProbe::LateUpdate()
{
    ++frame;
    // "f": game time runs four times as fast, so that the opening's 100.5 s
    // pass in a quarter of the frames (the loading screen sets it back).
    if (OrvexEngine::Input::GetKeyDown(System::String::FromUtf8("f")))
        OrvexEngine::Time::set_timeScale(4.0f);
    const std::string scene = Text(OrvexEngine::SceneManagement::SceneManager::GetActiveScene().get_name());
    Watch("scene", scene);
    char scale[32];
    std::snprintf(scale, sizeof scale, "%.1f", double(OrvexEngine::Time::get_timeScale()));
    Watch("time scale", scale);

    // A loading screen that loads: its text (the prefix and the percentage).
    for (const Ref<SceneLoader>& loader : All<SceneLoader>())
        if (loader->loadingStarted && Object::IsAlive(loader->loadingText))
            Watch("loading", Text(loader->loadingText->GetText()));

    if (scene == SceneNames::kTitle)
        for (const Ref<SettingsManager>& title : All<SettingsManager>())
        {
            Watch("main panel", Shown(title->mainPanel));
            Watch("slot panel", Shown(title->slotPanel));
            Watch("scores notice", Shown(title->scoresNotice));
        }
    if (scene == SceneNames::kTitle)
        for (const Ref<SceneLoader>& loader : All<SceneLoader>())
            if (!loader->skipStartRoutine)
                Watch("notice", Shown(loader->noticeObject));

    if (scene == SceneNames::kNewGame)
        for (const Ref<NewGameScreen>& screen : All<NewGameScreen>())
        {
            const bool name = Shown((*screen->panels)[0]) == "shown";
            const bool option = Shown((*screen->panels)[1]) == "shown";
            Watch("new game panel", name ? "name" : option ? "option" : "none");
            Watch("option", std::to_string(screen->optionSelector->currentIndex));
            Watch("skip", Shown(screen->skipLabel->get_transform()->get_parent()->get_gameObject()));
            Watch("loading overlay", Shown(screen->loadingObject));
            // The opening's story lines (the story block's children with a
            // text; the balloons shown under it have theirs deeper), where
            // the newest stands ("N: x y", the frame it comes in showing it
            // before the layout has placed it), and the companion's balloon.
            Ref<OrvexEngine::Transform> story = screen->storyParent->get_transform();
            int32_t lines = 0;
            Ref<OrvexEngine::Transform> newest;
            for (int32_t i = 0; i < story->get_childCount(); ++i)
                if (Ref<OrvexEngine::Transform> child = story->GetChild(i);
                    child->GetComponent<OrvexEngine::UI::UIText>().get())
                {
                    ++lines;
                    newest = child;
                }
            Watch("story lines", std::to_string(lines));
            if (newest.get())
                Watch("story line at", std::to_string(lines) + ": " + At(newest->get_position()));
            for (int32_t k = 0; k < 3 && screen->balloons.get() && k < screen->balloons->get_Count(); ++k)
                if (Ref<TypedBalloon> b = (*screen->balloons)[k]; !b.get() || !Object::IsAlive(b->balloon))
                    lastLine[k] = nullptr;
                else if (b->text.get() != lastLine[k])
                {
                    lastLine[k] = b->text.get();
                    ++openingBalloons;
                }
            Watch("opening balloons", std::to_string(openingBalloons));
            // Whether every opening balloon up has typed its line out, with
            // the count it holds for (both change in one frame).
            bool typed = true;
            for (int32_t k = 0; k < 3 && screen->balloons.get() && k < screen->balloons->get_Count(); ++k)
                if (Ref<TypedBalloon> b = (*screen->balloons)[k]; b.get() && StillTyping(b->balloon, b->text))
                    typed = false;
            Watch("opening balloons typed", std::to_string(openingBalloons) + (typed ? " typed" : " typing"));
            Ref<TypedBalloon> said = screen->companion->GetComponent<TypedBalloon>();
            const bool saying = said.get() && Object::IsAlive(said->balloon);
            Watch("companion balloon", saying ? "shown" : "none");
            if (saying)
            {
                Watch("companion balloon at", At(said->balloon->get_transform()->get_position()));
                Watch("companion at", At(screen->companion->get_transform()->get_position()));
            }
        }

    if (scene != SceneNames::kGame || !GameState::initialised || !Object::IsAlive(GameState::gameSystem))
        return;
    Ref<GameSystem> system = GameState::gameSystem;
    Watch("companion", Object::IsAlive(system->shownPrefab) ? Text(system->shownPrefab->get_name()) : "none");
    if (Object::IsAlive(GameState::uiManager) && Object::IsAlive(GameState::uiManager->systemRefA))
        if (Ref<OrvexEngine::UI::UIText> money =
                GameState::uiManager->systemRefA->GetComponent<OrvexEngine::UI::UIText>();
            Object::IsAlive(money))
            Watch("money text", Text(money->GetText()));
    // Whether a balloon shown still types its line, as the screen check reads
    // it ("still typing"), and how many balloons are shown: the yard's figures
    // say their idle lines at random times, each in a balloon that closes a
    // little after its line stands whole, and a run's picture waits for none
    // to be up (no new one starts while a window is open).
    {
        bool typing = false;
        int32_t up = 0;
        auto shown = [](const Ref<GameObject>& balloon)
        { return Object::IsAlive(balloon) && balloon->get_activeInHierarchy(); };
        for (const Ref<SpeechBubble>& b : All<SpeechBubble>())
            if (b->get_isActiveAndEnabled() && shown(b->balloon))
            {
                ++up;
                typing = typing || StillTyping(b->balloon, b->text);
            }
        for (const Ref<TypedBalloon>& b : All<TypedBalloon>())
            if (b->get_isActiveAndEnabled() && shown(b->balloon))
            {
                ++up;
                typing = typing || StillTyping(b->balloon, b->text);
            }
        Watch("balloons typing", typing ? "yes" : "no");
        Watch("balloons up", std::to_string(up));
    }
    // The story event's spoken line: its number, whether it still types
    // ("N-typing") or stands complete ("N-shown"), and how many speakers'
    // balloons it has up.
    if (Ref<StoryEventPlayer> story = GameState::storyPlayer; Object::IsAlive(story) && story->lines.get())
    {
        if (story->lines.get() != static_cast<void*>(lastStoryLine.get()) && story->lines->Count() > 0)
        {
            lastStoryLine = story->lines;
            ++storyLines;
        }
        int32_t up = 0;
        for (int32_t i = 0; i < story->lines->Count(); ++i)
            up += Object::IsAlive((*story->lines)[i]->balloon) ? 1 : 0;
        Watch("story line", !story->running || up == 0
                                ? "none"
                                : std::to_string(storyLines) + (story->typing ? "-typing" : "-shown"));
        Watch("story balloons", std::to_string(up));
    }
    char clock[32];
    std::snprintf(clock, sizeof clock, "%.1f", std::floor(double(OrvexEngine::Time::get_time()) * 10.0) / 10.0);
    Watch("game clock", clock);
    if (Object::IsAlive(GameState::uiManager) && Object::IsAlive(GameState::uiManager->pauseMenu))
        if (Ref<PauseMenu> menu = GameState::uiManager->pauseMenu->GetComponent<PauseMenu>(); menu.get())
        {
            Watch("pause menu", Shown(GameState::uiManager->pauseMenu));
            Watch("pause message", Shown(menu->messagePanel) == "shown" && Object::IsAlive(menu->messageText)
                                       ? Text(menu->messageText->GetText())
                                       : "hidden");
            Watch("pause done", Shown(menu->doneButton));
            Watch("pause saving", Shown(menu->savingIndicator));
        }
    if (Ref<AchievementManager> achievements = GameState::achievements; Object::IsAlive(achievements))
    {
        // How many awards have a picture of their own.
        if (achievements->icons != nullptr)
        {
            std::set<const void*> distinct;
            for (int32_t i = 0; i < achievements->icons->Count(); ++i)
                if (Ref<OrvexEngine::Sprite> icon = (*achievements->icons)[i]; icon != nullptr)
                    distinct.insert(icon.get());
            Watch("award badges",
                  std::to_string(distinct.size()) + " of " + std::to_string(achievements->icons->Count()));
        }
        Watch("achievement popup", achievements->popupShowing && Object::IsAlive(achievements->nameText)
                                       ? Text(achievements->nameText->GetText())
                                       : "hidden");
        // Where its animator has put the pop-up (its lower left corner on the HUD).
        if (Ref<OrvexEngine::RectTransform> rect =
                zaltro::Cast<OrvexEngine::RectTransform>(achievements->get_transform());
            rect.get())
        {
            char at[48];
            const OrvexEngine::Vector2 p = rect->get_anchoredPosition();
            std::snprintf(at, sizeof at, "%.0f %.0f", double(p.x), double(p.y));
            Watch("achievement popup at", at);
        }
    }
}
} // namespace SampleScripts

ZALTRO_CLASS_NAMED(SampleScripts::StartProbe, "SampleScripts", "StartProbe", "Assembly-Tests.dll",
                   zaltro::TypeAttr::Public)
{
    using SampleScripts::StartProbe;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Method<&StartProbe::Awake>("Awake").Private();
    c.Method<&StartProbe::Start>("Start").Private();
    c.Method<&StartProbe::LateUpdate>("LateUpdate").Private();
}
