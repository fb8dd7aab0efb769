#pragma once
// What the game core uses of the window stack (`GameState.uiManager`), in
// one place: its objects by role and its guided-menu state. The objects are
// found by the names of the window stack's fields (see SceneLinks.h), so a
// role the window stack does not carry yet is simply absent: the money and
// the log are shown by the two objects the window stack keeps for the game
// core, the pop-ups by its guide window.

#include "core/objects/GameObject.h"

namespace OrvexEngine::UI
{
class UIText;
}

namespace WindowStack
{
inline constexpr const char* kPopupRoot = "guideWindow";
inline constexpr const char* kMoneyText = "systemRefA";
inline constexpr const char* kLogText = "systemRefB";
inline constexpr const char* kUiObjects = "uiObjects";
inline constexpr const char* kSavingIndicator = "savingIndicator";
inline constexpr const char* kShownPrefabIndex = "shownPrefabIndex";
inline constexpr const char* kFieldContainer = "fieldSpawnerObject";
inline constexpr const char* kStoryStep2Object = "storyStep2Object";
// Deactivated and reactivated, it refreshes the texts of the menus under it.
inline constexpr const char* kMenuRoot = "menuRoot";
inline constexpr const char* kSetGuidedMenuState = "SetGuidedMenuState";
// The guide pager: its open flag and its story pop-up operation.
inline constexpr const char* kPagerOpen = "guideOff";
inline constexpr const char* kShowStoryPopup = "ShowPage";
// The field object spawner on the field container.
inline constexpr const char* kSpawnerClass = "FieldObjectSpawner";
inline constexpr const char* kSpawnAt = "SpawnAt";
inline constexpr const char* kRemoveAt = "RemoveAt";
// The story event player's start of an event.
inline constexpr const char* kStoryBegin = "Begin";

Ref<OrvexEngine::GameObject> Object(const char* role);
Ref<OrvexEngine::UI::UIText> Text(const char* role);
Ref<OrvexEngine::GameObject> UiObject(int32_t index);
void SetShownPrefabIndex(int32_t index);
// Closes windows 2 to 6, resets the menu buttons and opens the screen of the code.
void SetGuidedMenuState(int32_t code);
// The field object spawner on the field container, null when there is none.
Ref<OrvexEngine::Component> FieldSpawner();
} // namespace WindowStack
