#pragma once
// CoreLinks: the game core's scene references and services in the terms the
// field, the workshop and the window layer use: each forwards to the game
// core (GameState, GameSystem, SceneAssets, the achievements and platform
// services), the guide switch of the guide pager, the running story of the
// story player, and the pause menu's resume.

#include "audio/Audio.h"
#include "core/math/Color.h"
#include "core/objects/GameObject.h"
#include "game/core/GameKeys.h"

class UIManager;
class GameSystem;

namespace CoreLinks
{
using String = System::String;

// ---- scene references and flags
Ref<UIManager> UI();
Ref<GameSystem> System();
Ref<OrvexEngine::GameObject> LeadCharacter();
Ref<OrvexEngine::GameObject> CompanionCharacter();
// GameState's mode flags under their field-side names.
bool& MenuCollapsed();
bool& BattleViewOpen();
bool& IsReady();
// The chosen game speed 1..3 and whether a field character is held.
int32_t& GameSpeed();
bool& Dragging();
bool IsNotchScreen();
// A story event is playing (the story player's `running`).
bool StoryRunning();
// The guide is switched off (the guide pager's `guideOff`).
bool GuideOff();

// ---- services
void PlaySound(Ref<OrvexEngine::AudioSource> source);
Ref<String> GetText(int32_t id);
int32_t GetMoney();
void SetMoney(int32_t value);
void AddLogLine(Ref<String> line);
void LogColoured(Ref<String> line, OrvexEngine::Color colour);
void OpenPopup(int32_t page);
bool ConsumeMaterials(int32_t kind);
void AddCoinCounter(int32_t n);
// The pause menu's resume: the time scale from the game speed (0 gives 1),
// then the menu hides.
void ResumePauseMenu(Ref<OrvexEngine::GameObject> pauseMenu);

// The window layer as an assignable name: it reads and writes
// GameState.uiManager (the earlier form of these links kept its own).
struct UiManagerLink
{
    UiManagerLink& operator=(const Ref<UIManager>& ui);
    operator Ref<UIManager>() const;
};
inline UiManagerLink uiManager;
// Back to a scene that has not been set up: the field's flags in GameState.
void Reset();

// Preference keys the field reads, the game core's own: the two field
// switches are the keys the settings and the first start write them under.
extern const char* const kPrefEffectsVolume;
inline constexpr const char* kPrefIdleChatter = PrefKeys::kToggleC;
inline constexpr const char* kPrefFieldDrag = PrefKeys::kToggleB;
} // namespace CoreLinks
