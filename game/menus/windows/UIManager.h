#pragma once
// UIManager: the field scene's window layer. It owns the window stack that
// back and escape close (lowest index first), the guided menu bar with its
// markers, the collapse toggle, the speed, save and battle-view keys, the
// animated menu buttons and a few reactions of the two field characters.
// Every other game class reaches it through the scene references.
//
// Sections (UIManager.cpp): set-up and menu look; per frame and the save
// routine; back and escape; guided state and collapse; opening handlers and
// field characters; the animated buttons.

#include "System/Collections/Generic/List.h"
#include "core/math/Curves.h"
#include "core/math/Vector.h"
#include "core/objects/Component.h"
#include "core/objects/GameObject.h"
#include "game/core/data/EntryRecord.h"
#include "graphics/Sprite.h"
#include "zaltro/iterator.h"

namespace OrvexEngine::UI
{
class UIImage;
}
class GameSpeedSelector;

// One menu-bar button that slides between a resting and a hidden anchored
// position; notch screens use a second pair.
struct AnimateButton
{
    ZALTRO_DECLARE(AnimateButton)
    Ref<OrvexEngine::GameObject> buttonObj;
    OrvexEngine::Vector2 shownPosition;
    OrvexEngine::Vector2 hiddenPosition;
    OrvexEngine::Vector2 notchShownPosition;
    OrvexEngine::Vector2 notchHiddenPosition;

    OrvexEngine::Vector2 GetShownPosition() const;
    OrvexEngine::Vector2 GetHiddenPosition() const;
};

class UIListController;
class UIStatusPanel;

class UIManager final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(UIManager)
    using GameObject = OrvexEngine::GameObject;
    using Objects = System::Collections::Generic::List<Ref<GameObject>>;

    Ref<GameObject> extraPanelA;
    Ref<GameObject> menuWindow;
    Ref<GameObject> menuSubWindow;
    Ref<GameObject> menuPartA;
    Ref<GameObject> menuPartB;
    Ref<GameObject> menuPartC;
    Ref<GameObject> rosterWindow;
    Ref<GameObject> statusWindow;
    Ref<GameObject> itemListWindow;
    Ref<GameObject> rewardWindow;
    Ref<GameObject> fieldSpawnerObject;
    Ref<GameObject> listWindow;
    Ref<GameObject> guideWindow;
    Ref<GameObject> sceneRefA;
    Ref<GameObject> shopWindow;
    Ref<GameObject> systemRefA;
    Ref<GameObject> systemRefB;
    Ref<GameObject> battleArea;
    Ref<GameObject> pauseMenu;
    Ref<GameObject> floatingIconPrefab;
    Ref<Objects> menuButtons;
    Ref<GameObject> battleViewRoot;
    Ref<GameObject> battleResultWindow;
    Ref<Objects> balloonList;
    Ref<GameObject> balloonPrefab;
    Ref<System::Collections::Generic::List<Ref<OrvexEngine::UI::UIImage>>> menuIcons;
    Ref<System::Collections::Generic::List<Ref<OrvexEngine::Component>>> collapsibleParts;
    Ref<GameObject> fieldButton;
    Ref<GameObject> guideMarker1;
    Ref<GameObject> guideMarker2;
    Ref<GameObject> guideMarker3;
    Ref<GameObject> guideMarker4;
    Ref<GameObject> guideMarker5;
    Ref<GameObject> guideMarker6;
    // The guide's markers over the menu bar's buttons (1 to 4) that were up
    // when the bar folded, one bit each (bit 0 marker 1): they hide with the
    // buttons they mark and come back with them.
    int32_t foldedMarkers = 0;
    // The guided state last set, plus one: 0 before any is set (a fresh
    // component's fields start at zero) and 9 once the guide is over; neither
    // marks anything.
    int32_t guidedModeSet = 0;
    Ref<System::Collections::Generic::List<Ref<OrvexEngine::Sprite>>> collapseIcons;
    Ref<OrvexEngine::UI::UIImage> collapseButtonImage;
    Ref<GameObject> coinPrefab;
    Ref<GameObject> sceneRefD;
    Ref<GameObject> sceneRefE;
    Ref<Objects> windows;
    Ref<GameObject> extraPanelB;
    Ref<GameObject> savingIndicator;
    // The speed indicator; keys 1 to 3 refresh its highlight.
    Ref<GameSpeedSelector> speedIndicator;
    Ref<GameObject> pauseDialog;
    Ref<GameObject> extraPanelC;
    int32_t companionKind;
    Ref<OrvexEngine::AnimationCurve> buttonCurve;
    Ref<zaltro::Array<AnimateButton>> animatedButtons;
    // What the game core shows through the window stack: UI objects by
    // number (25 follows the companion shown), the companion shown (the
    // record's value D), the object hidden when story step 2 ends, the root
    // whose reactivation refreshes the menus' texts after a language change,
    // and the sign that a unit was met for the first time.
    Ref<Objects> uiObjects;
    int32_t shownPrefabIndex;
    Ref<GameObject> storyStep2Object;
    Ref<GameObject> menuRoot;
    Ref<GameObject> newEntryIndicator;

    // ---- set-up and menu look
    void Setup();
    void ApplyMenuLook();
    // ---- per frame
    void FrameUpdate();
    zaltro::Iterator SaveRoutine();
    // ---- back and escape
    bool NoWindowOpen();
    void CloseTopWindow();
    // Closes every open window of the stack but the battle result, as a menu
    // bar button does before it opens its own window.
    void CloseMenuWindows();
    void HandleEscape();
    // ---- guided state and collapse
    // The menu-bar buttons the guided start lights one at a time.
    static constexpr int32_t kGuidedEntries[5] = {2, 3, 5, 6, 4};
    void SetGuidedMenuState(int32_t mode);
    // Says on the guide's band why a control does nothing yet; nothing
    // when the guide is off or its band hidden.
    static void SayOnGuideBand(Ref<System::String> text);
    void ToggleMenuCollapse();
    // The bar's markers follow its fold: hidden (and remembered) while it
    // is folded, shown again as remembered once it is back.
    void FoldBarMarkers();
    // A guided window closed: the current guided state's marker points
    // again at the menu bar button that reopens what the guide needs.
    void ShowGuidedMarker();
    // The marker a guided state shows; none for the states without one.
    Ref<GameObject> GuidedMarker(int32_t mode) const;
    // The guide's pages that name a thing to tap off the menu bar wear a
    // marker on it, as the bar's buttons do: the workshop on the field
    // (the workbench, the gate), the status's technique place and the
    // technique picker's Set. Looked at each frame while the guide is on.
    static constexpr const char* kFieldMarkerName = "Guide Marker Field";
    // Where the field marker's tip stands over a workshop's picture: this part
    // of its half height above the middle.
    static constexpr float kFieldMarkerDrop = 0.3f;
    // A window button's marker: its side against the button's height (the
    // arrow fills the middle of its square).
    static constexpr float kButtonMarkerSize = 1.6f;
    static constexpr const char* kPlaceMarkerName = "Guide Marker Technique Place";
    static constexpr const char* kEquipPlaceMarkerName = "Guide Marker Equipment Place";
    static constexpr const char* kSetMarkerName = "Guide Marker Set";
    static constexpr const char* kListConfirmName = "List Confirm";
    void MarkWhatThePageNames();
    // While the pause menu is up the guide's markers are put away (the
    // bits of `foldedMarkers` from kPausedMarkerBits on remember which).
    static constexpr int32_t kPausedMarkerBits = 8;
    void KeepMarkersUnderThePause(bool paused);
    // The field's workshop a guide page names (its category), -1 for none.
    static int32_t FieldWorkshopOfPage(int32_t page);
    // A guide page that speaks of what a window shows (a piece in the
    // workshop's list, a place of the status, a piece in the picker) while
    // that window was closed before the page's step was done: the page
    // before it, which says how to open the window again, takes the band.
    void KeepThePageWithItsWindow();
    static constexpr int32_t kGuideGatePage = 23;
    // ---- opening handlers and field characters
    void ShowExtraPanelA();
    void ShowExtraPanelB();
    void ShowExtraPanelC();
    void ShowPauseMenu();
    // The platform services' screenshot share (the two phone platforms only);
    // once the picture is shared, the message window says where it went
    // (on a machine whose share sheet is a folder) or that it could not go.
    void ShareScreenshot();
    static void SayWhereTheShareWent(Ref<System::String> file);
    // The roster, catalogue and shop openers (UIManagerOpeners.cpp).
    void OpenRoster();
    void OpenCatalogue();
    void OpenShop();
    // The status panel on the status window and the list controller on the list window.
    Ref<UIStatusPanel> StatusPanel();
    Ref<UIListController> ListController();
    void LeadTalk();
    void CompanionTap();
    static void AddCoinCount(int32_t n);
    // ---- entry, grid and equipment transfers (UIManagerTransfers.cpp)
    static void AddEntry(Ref<EntryRecord> entry);
    static void RemoveEntry(int32_t index);
    static void ReadEntry(int32_t index, Ref<EntryRecord> entry);
    static void ReadGridEntry(Ref<EntryRecord> entry, int32_t place);
    static void ReadEquipEntry(int32_t place, Ref<EntryRecord> entry);
    static void PutEntryInGrid(Ref<EntryRecord> entry, int32_t column, int32_t category);
    // False, with nothing moved, when all fifty places are in use.
    static bool MoveEntryToGrid(int32_t index, int32_t value, int32_t& place);
    static bool HasFreeGridPlace();
    static void TakeFromGrid(int32_t column, int32_t category);
    static void TakeFromGridPlace(int32_t place);
    static void ClearGridPlace(int32_t place);
    static bool IsGridPlaceActive(int32_t column, int32_t category);
    static void RefreshGridCells();
    // The open storehouse window's "Pieces" count reads the loose list again.
    static void FollowTheStorehouseRoom();
    void Equip(int32_t member, int32_t index, int32_t k);
    bool Unequip(int32_t member, int32_t k);
    void RecheckTechniques(int32_t member);
    bool ClearTechnique(int32_t p, int32_t member);
    Ref<System::Collections::Generic::List<int32_t>> GetEquipTechniques(int32_t member);

    // ---- animated buttons
    void SetEventMode(bool eventRunning);
    zaltro::Iterator ShowButtonsRoutine();
    zaltro::Iterator HideButtonsRoutine();
    // ---- the battle view (UIManagerBattleView.cpp)
    void OpenBattleView();
    void CloseBattleView();

    // The key that toggles the battle view (with the middle mouse button).
    static constexpr const char* kKeyBattleView = "b";

private:
    // The menu bar's fold arrow drawn and tapped, or put away while the
    // battle view lies over the bar.
    void ShowFoldArrow(bool shown);
    // The first active window of the stack by index, -1 when none is.
    int32_t LowestOpenWindow();
    void CloseWindow(int32_t index);
    zaltro::Iterator SlideButtons(bool show);
    void SetButtonInteractable(Ref<GameObject> button, bool on);
    bool GuideOn();
};
