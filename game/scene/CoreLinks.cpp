/*
 * Gives the field, workshop and window code free functions that forward to GameState, GameSystem
 * and the platform, achievement and story classes, so callers need not reach into those directly.
 * Nothing is cached here: a call reads or writes the shared state as it stands at that moment.
 * Functions returning a reference let the caller change the core's own variable. Those that go
 * straight through `GameState::gameSystem` need it set first; `StoryRunning`, `GuideOff` and
 * `IsNotchScreen` test their objects and answer false without them.
 */
#include "game/scene/CoreLinks.h"

#include "core/app/Time.h"
#include "game/core/GameKeys.h"
#include "game/core/GameState.h"
#include "game/core/platform/PlatformServices.h"
#include "game/menus/windows/UIManager.h"
#include "game/scene/AchievementManager.h"
#include "game/scene/GameSystem.h"
#include "game/story/GuidePager.h"
#include "game/story/StoryEventPlayer.h"
#include "game/yard/FieldDragController.h"

namespace CoreLinks
{
const char* const kPrefEffectsVolume = PrefKeys::kEffectsVolume;

Ref<UIManager> UI()
{
    return zaltro::IsInst<UIManager>(GameState::uiManager);
}
Ref<GameSystem> System()
{
    return GameState::gameSystem;
}
Ref<OrvexEngine::GameObject> LeadCharacter()
{
    return GameState::gameSystem->leadCharacter;
}
Ref<OrvexEngine::GameObject> CompanionCharacter()
{
    return GameState::gameSystem->companionCharacter;
}
bool& MenuCollapsed()
{
    return GameState::menuCollapsed;
}
bool& BattleViewOpen()
{
    return GameState::battleMode;
}
bool& IsReady()
{
    return GameState::initialised;
}
// The reference points into the game system object itself, so it must not be kept beyond that
// object's life.
int32_t& GameSpeed()
{
    return GameState::gameSystem->gameSpeed;
}
bool& Dragging()
{
    return GameState::gameSystem->dragging;
}
bool IsNotchScreen()
{
    return PlatformServices::Instance != nullptr && PlatformServices::Instance->isNotchScreen;
}
bool StoryRunning()
{
    Ref<StoryEventPlayer> story = GameState::storyPlayer;
    return OrvexEngine::Object::IsAlive(story) && story->running;
}
bool GuideOff()
{
    if (!OrvexEngine::Object::IsAlive(GameState::gameSystem))
        return false;
    Ref<GuidePager> pager = GameState::gameSystem->popupWindow;
    return OrvexEngine::Object::IsAlive(pager) && pager->guideOff;
}

// The link holds no pointer of its own: assignment writes the shared field and the conversion
// below reads it back through `UI`, so all users see the same window layer.
UiManagerLink& UiManagerLink::operator=(const Ref<UIManager>& ui)
{
    GameState::uiManager = ui;
    return *this;
}
UiManagerLink::operator Ref<UIManager>() const
{
    return UI();
}
void Reset()
{
    GameState::menuCollapsed = GameState::battleMode = false;
    FieldDragController::ForgetCarry();
}

void PlaySound(Ref<OrvexEngine::AudioSource> source)
{
    // A building without its sound still reacts, silently.
    if (OrvexEngine::Object::IsAlive(source))
        GameSystem::PlaySound(source);
}
Ref<String> GetText(int32_t id)
{
    return GameState::gameSystem->GetText(id);
}
int32_t GetMoney()
{
    return GameSystem::GetMoney();
}
// Negative amounts end as 0 in `GameSystem::SetMoney`, which also refreshes the money label and
// records the score.
void SetMoney(int32_t value)
{
    GameSystem::SetMoney(value);
}
void AddLogLine(Ref<String> line)
{
    GameState::gameSystem->AddLogLine(line);
}
void LogColoured(Ref<String> line, OrvexEngine::Color colour)
{
    GameState::gameSystem->LogColoured(line, colour);
}
void OpenPopup(int32_t page)
{
    if (!GuideOff())
        GameState::gameSystem->OpenPopup(page);
}
bool ConsumeMaterials(int32_t kind)
{
    return GameSystem::ConsumeMaterials(kind);
}
void AddCoinCounter(int32_t n)
{
    AchievementManager::AddCounterB(n);
}
void ResumePauseMenu(Ref<OrvexEngine::GameObject> pauseMenu)
{
    const int32_t speed = GameSpeed();
    // Speed 3 gives a time scale of 3.0; a speed of 0 is raised to 1, since a scale of 0 would
    // leave the game frozen after the menu closes.
    OrvexEngine::Time::set_timeScale(float(speed == 0 ? 1 : speed));
    pauseMenu->SetActive(false);
}
} // namespace CoreLinks
