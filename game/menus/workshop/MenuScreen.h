#pragma once
// MenuScreen: the window a tap on a work slot opens. For that one slot it
// shows the job queue, the list tabs of the kinds the slot makes with the
// inventory under them, the detail of the chosen entry with its materials,
// the make and repeat buttons, the slot's add-on level and its worker. The
// dispatch slot (category 4) shows the area and supply panels instead.
//
// Sections: the frame, tabs, add-on and worker (MenuScreen.cpp); the entry
// detail and information messages (MenuScreenDetail.cpp); the job queue,
// making and repeat (MenuScreenQueue.cpp); the area dispatch and the supply
// place (MenuScreenDispatch.cpp).
//
// Engine messages: Update runs `UpdateProgressBar`.

#include "System/Collections/Generic/List.h"
#include "core/objects/Component.h"
#include "core/objects/GameObject.h"
#include "graphics/Sprite.h"
#include "zaltro/array.h"

namespace OrvexEngine::UI
{
class UIButton;
class UIImage;
class UIText;
} // namespace OrvexEngine::UI
class SlotGridController;
class InventoryView;

class MenuScreen final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(MenuScreen)
    using GameObject = OrvexEngine::GameObject;
    using UIText = OrvexEngine::UI::UIText;
    using UIImage = OrvexEngine::UI::UIImage;
    using Objects = System::Collections::Generic::List<Ref<GameObject>>;
    using Renderers = System::Collections::Generic::List<Ref<OrvexEngine::SpriteRenderer>>;
    using Texts = System::Collections::Generic::List<Ref<UIText>>;
    using Images = System::Collections::Generic::List<Ref<UIImage>>;

    Ref<SlotGridController> slot;
    Ref<UIText> upgradeNameText;
    Ref<UIText> queueHeadText;
    Ref<UIText> upgradeButtonText;
    Ref<Objects> queueSlots;
    Ref<Renderers> queueIcons;
    Ref<OrvexEngine::SpriteRenderer> upgradeIcon;
    Ref<OrvexEngine::SpriteRenderer> workerIcon;
    Ref<UIImage> progressBar;
    Ref<UIText> workerNameText;
    Ref<Texts> workerStatTexts;
    Ref<UIText> workerCostText;
    Ref<UIText> workerActionText;
    Ref<OrvexEngine::SpriteRenderer> detailIcon;
    Ref<UIImage> detailTechniqueIcon;
    Ref<Texts> detailTexts;
    Ref<Texts> materialNameTexts;
    Ref<Texts> materialCountTexts;
    Ref<zaltro::Array<int32_t>> materialKinds;
    Ref<Renderers> materialIcons;
    int32_t category;
    int32_t column;
    int32_t detailTechnique;
    Ref<Objects> tabObjects;
    Ref<Renderers> tabIcons;
    Ref<InventoryView> inventoryView;
    Ref<UIImage> workerHintIcon;
    Ref<UIText> workerHintText;
    int32_t currentTab;
    int32_t selectedEntry;
    // The stage (area row) whose warning the worker was last given: a second
    // Set out there goes all the same; -1 when none.
    int32_t warnedStage;
    Ref<GameObject> makeButton;
    Ref<GameObject> repeatButton;
    Ref<GameObject> variantSelectorObject;
    Ref<GameObject> queueArea;
    Ref<GameObject> supplyArea;
    Ref<Images> supplyImages;
    Ref<Images> areaOpponentImages;
    Ref<Images> areaKindImages;
    Ref<GameObject> areaNewBadge;
    Ref<Texts> dispatchTexts;
    Ref<Objects> statMarkers;
    Ref<GameObject> productionPanel;
    Ref<GameObject> bonusSizedObject;
    Ref<GameObject> bonusObject;
    // The supply place's eight area buttons: an area not open yet cannot be
    // entered, and its button shows so (greyed, as every button that takes
    // no press).
    Ref<System::Collections::Generic::List<Ref<OrvexEngine::UI::UIButton>>> areaButtons;

    void ctor();

    // ---- the frame, tabs, add-on and worker
    void Open();
    static void HidePanels();
    void UpdateProgressBar();
    void BuildTabs();
    void SelectTab(int32_t tabIndex, int32_t tab);
    void ShowUpgrade();
    void ShowWorker();
    void OpenAddOnWindow();
    void OpenWorkerStatus();
    static void HideObject(Ref<OrvexEngine::Component> component);
    // The menu screen of the window stack's menu window while that window is
    // open; null when it is closed or there is no window stack.
    static Ref<MenuScreen> Shown();

    // ---- the entry detail and information messages
    void ShowEntryDetail(int32_t entry);
    // The make button's word: the gathering bench gathers, the others make.
    Ref<System::String> MakeWord();
    void ShowMaterials(int32_t kindId);
    void ShowTechniqueInfo();
    void ShowMaterialSources(int32_t position);
    void ShowHelp(int32_t topic);

    // ---- the job queue, making and repeat
    void ShowQueue();
    void StartJob();
    // The make button's word when the stock lacks the job's materials.
    void SayMaterialsShort();
    void RemoveQueued(int32_t kind, int32_t position);
    void ToggleRepeat();

    // ---- the area dispatch and the supply place
    void ShowArea(int32_t area);
    // At the guided dispatch, while the page that names it is up, the area
    // panel's Set out wears the guide's marker (a copy of the bar's, a
    // child of the button); elsewhere the copy is hidden.
    void MarkSetOutForTheGuide();
    // The slot's worker would go out with nothing to strike with.
    bool WorkerEmptyHanded();
    static constexpr const char* kSetOutMarkerName = "Guide Marker Set Out";
    static int32_t AreaRow(int32_t area, int32_t tier);
    void Dispatch();
    void DispatchAndRecord();
    void ShowSupplyPanel();
    void RefreshSupplyPanel() { ShowSupplyPanel(); }
    void ShowSupply();
    void OpenSupplyPicker();
    void ReturnSupply();

    // The save-table column of the slot: column + 4 × category.
    int32_t SlotColumn() const { return column + 4 * category; }

    // The menu screen of the window stack's menu window; null without one.
    static Ref<MenuScreen> Current();

private:
    void Build();
    void RunDispatch(bool record);
    // The slot's repeat kind from the save tables, -1 when none is set.
    int32_t SavedRepeatKind();
    bool RepeatOwned();
};
