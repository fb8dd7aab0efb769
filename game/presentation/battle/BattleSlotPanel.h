#pragma once
// BattleSlotPanel: the battle view's panel of four lanes, as the battle
// controllers use it: each lane's controller, its stage objects (stage root,
// pop-up parent, message line, status label and graphic, the two gauges,
// the loot and background anchors, the two banners) and the per-lane flags
// and codes the controllers and the result panel exchange. The panel's own
// layout, tips and direct result application land with the battle view.

#include "System/Collections/Generic/List.h"
#include "core/objects/Component.h"
#include "core/objects/GameObject.h"

namespace OrvexEngine::UI
{
class UIText;
}
class BattleController;

class BattleSlotPanel final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(BattleSlotPanel)
    using GameObject = OrvexEngine::GameObject;
    using Objects = System::Collections::Generic::List<Ref<GameObject>>;
    using Texts = System::Collections::Generic::List<Ref<OrvexEngine::UI::UIText>>;
    using Flags = zaltro::Array<bool>;
    using Ints = zaltro::Array<int32_t>;

    Ref<System::Collections::Generic::List<Ref<BattleController>>> battleSlots;
    Ref<Flags> isFinished;     // the lane's run was stopped or ended and waits for handling
    Ref<Flags> showResult;     // the lane's run has finished: hand it to the result panel
    Ref<Flags> keepAllRewards; // a run is active on the lane (cleared by a defeat)
    Ref<Ints> slotEntries;     // the special enemy met on the lane, 0 for none
    Ref<Flags> applyResult;    // restart the lane's run (automatic repetition)
    Ref<Ints> slotCodes;       // the area chosen for automatic repetition
    // Per-lane scene objects.
    Ref<Objects> stageRoots;
    Ref<Objects> popupParents;
    Ref<Texts> messageLabels;
    Ref<Texts> statusLabels;
    Ref<Texts> statusGraphics; // outlined with a UIShadow, pulsed by a ScalePulse
    Ref<Objects> playerGauges; // bars; each bar's parent is its frame
    Ref<Objects> enemyGauges;
    Ref<Objects> lootAnchors;
    Ref<Objects> backgroundAnchors;
    Ref<Objects> clearedBanners;
    Ref<Objects> defeatBanners;

    static constexpr int32_t kLanes = 4;

    void ctor();
    // The lane's stop: its run is marked finished and its controller asked to stop.
    void MarkSlotFinished(int32_t column);
};
