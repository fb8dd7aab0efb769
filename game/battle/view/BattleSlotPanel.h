#pragma once
// BattleSlotPanel: the panel of the battle view that runs up to four dispatch
// battles side by side, one per slot column. The battle controllers register
// here and raise the flags when a battle ends; the panel handles one finished
// slot per frame. It lays its four columns out for the screen's shape and
// shows a rotating tip line. The sound player reads `slotEntries` to choose
// the battle view's tune.

#include "System/Collections/Generic/List.h"
#include "core/objects/Component.h"
#include "core/objects/GameObject.h"
#include "zaltro/iterator.h"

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
    using Flags = zaltro::Array<bool>;
    using Ints = zaltro::Array<int32_t>;

    Ref<System::Collections::Generic::List<Ref<BattleController>>> battleSlots;
    Ref<Objects> runningMarks;
    Ref<Objects> slotButtons;
    Ref<Objects> columns;
    Ref<Objects> columnBacks;
    Ref<Flags> isFinished;
    Ref<Flags> showResult;
    Ref<Flags> keepAllRewards;
    Ref<Ints> slotEntries;
    Ref<OrvexEngine::UI::UIText> tipText;
    Ref<Ints> reservedB;
    Ref<Flags> applyResult;
    Ref<Ints> slotCodes;
    Ref<GameObject> notchLeft;
    Ref<GameObject> notchRight;
    Ref<GameObject> edgeLeft;
    Ref<GameObject> edgeRight;
    Ref<zaltro::Array<Ref<GameObject>>> headerRects;
    // What the last Setup chose, for the columns' rectangles.
    float rowHeight;
    float columnWidth;
    // Per-lane scene objects of the battle runs.
    using Texts = System::Collections::Generic::List<Ref<OrvexEngine::UI::UIText>>;
    Ref<Objects> stageRoots;
    Ref<Objects> popupParents;
    Ref<Texts> messageLabels;
    Ref<Texts> statusLabels;
    Ref<Texts> statusGraphics;
    Ref<Objects> playerGauges;
    Ref<Objects> enemyGauges;
    Ref<Objects> lootAnchors;
    Ref<Objects> backgroundAnchors;
    Ref<Objects> clearedBanners;
    Ref<Objects> defeatBanners;

    static constexpr int32_t kLanes = 4;

    void ctor();
    void Setup();
    // Handles at most one finished slot, the lowest first, unless the result window shows.
    void FrameUpdate();
    void MarkSlotFinished(int32_t column);
    void ApplyBattleResult(int32_t memberIndex, Ref<System::Collections::Generic::List<int32_t>> rewards,
                           int32_t experience, int32_t slotIndex, bool keepAll, Ref<BattleController> controller);
    zaltro::Iterator Routine1();

    struct Layout
    {
        float rowHeight;
        float columnWidth;
    };
    // The row height and column width for a screen of w × h pixels.
    static Layout ComputeLayout(int32_t width, int32_t height, bool notched);
    // The keep chance of a reward for a work-slot level and member; -1 when
    // no roll is made and every reward is kept.
    static int32_t KeepChance(int32_t slotLevel, int32_t memberIndex);
    // Drops each reward, from the last to the first, whose roll of 0..99 is above `chance`.
    static void RollRewards(Ref<System::Collections::Generic::List<int32_t>> rewards, int32_t chance);
    // Raises a stat's level by its experience total along the cost ladder;
    // stat 0 climbs the fifth ladder to 9999, the others to 999.
    static void RaiseStat(int32_t stat, int32_t& level, int32_t& total);
    static void GrantRewards(Ref<System::Collections::Generic::List<int32_t>> rewards, int32_t areaId);
    static void UnlockLevelAchievements(int32_t level);
    static void UnlockTechniqueAchievement(int32_t techniqueId);
    static int32_t FirstUnmaxedStatLevel(int32_t memberIndex);

    static constexpr int32_t kMoneyBag = 112;
    static constexpr const char* kTextLineBreak = "\n";
    static constexpr const char* kTextLogEnd = ".";
    static constexpr const char* kTextNameOpen = " \u201c";
    static constexpr const char* kTextMarkTail = "\u201d";
    static constexpr const char* kTextNoteOpen = " (";
    static constexpr const char* kTextNoteClose = ")";

private:
    void SetSlotButton(int32_t slot, bool interactable);
};
