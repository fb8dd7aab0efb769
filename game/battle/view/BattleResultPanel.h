#pragma once
// BattleResultPanel: the panel that closes a lane's run. `ShowResult` turns
// the run's points into experience for the member's six stats through its
// equipment, levels the stats, advances its learned skills, grants or rolls
// the loot and the money bags, and may open the next area; the six gauges
// then fill frame by frame. `Dismiss` ends the run; `RunAgain` pays the fee
// and sends the member out again.
// Engine messages: Update runs `FrameUpdate`.

#include "System/Collections/Generic/List.h"
#include "core/objects/Component.h"
#include "core/objects/GameObject.h"
#include "graphics/Sprite.h"

namespace OrvexEngine::UI
{
class UIText;
class UIImage;
} // namespace OrvexEngine::UI
class BattleController;

// The item a loot icon of the result panel stands for.
class LootItem final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(LootItem)
    int32_t itemId;
};

class BattleResultPanel final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(BattleResultPanel)
    using String = System::String;
    using GameObject = OrvexEngine::GameObject;
    using Objects = System::Collections::Generic::List<Ref<GameObject>>;
    using Texts = System::Collections::Generic::List<Ref<OrvexEngine::UI::UIText>>;
    using Images = System::Collections::Generic::List<Ref<OrvexEngine::UI::UIImage>>;
    using Floats = System::Collections::Generic::List<float>;
    using IntList = System::Collections::Generic::List<int32_t>;

    Ref<OrvexEngine::SpriteRenderer> portrait;
    Ref<OrvexEngine::UI::UIText> nameText;
    Ref<Texts> levelTexts;
    Ref<Images> gauges;
    Ref<Floats> targetFills;
    Ref<IntList> pendingLevels;
    Ref<IntList> gainedLevels;
    Ref<Texts> plusTexts;
    Ref<GameObject> lootIconPrefab;
    bool animating;
    int32_t slot;
    Ref<Objects> slotObjects;
    Ref<Objects> levelUpMarks;
    Ref<OrvexEngine::UI::UIText> lootTitle;
    Ref<Objects> lootIcons;
    bool specialDrop;
    int32_t member;
    Ref<BattleController> battle;

    void ctor();

    void ShowResult(int32_t member, Ref<IntList> loot, int32_t runPoints, int32_t slot, bool keepAllLoot,
                    Ref<BattleController> battle);
    void FrameUpdate();
    void Dismiss();
    void RunAgain();
    void GrantLoot(Ref<IntList> loot);
    static void CheckAllStatsMaxed(int32_t member);
    static void UnlockLevelAchievements(int32_t level);
    static void UnlockSkillAchievement(int32_t skillId);

    static constexpr const char* kPlusPrefix = "+";
    static constexpr const char* kSkillLineEnd = "!";
    static constexpr const char* kLineBreak = "\n";
    static constexpr const char* kIconChild = "Icon";
    static constexpr const char* kSlotTag = "WorkSlot";
    // The bags' sentence ends after the money's unit.
    static constexpr const char* kMoneyUnit = " G.";
    static constexpr const char* kAreaOpen = " [";
    static constexpr const char* kAreaClose = "]";
    static constexpr const char* kNoteOpen = " (";
    static constexpr const char* kNoteClose = ")";

private:
    // Ends the run on the lane and writes the log line (the first steps of both buttons).
    void EndLane();
    void CloseWithStory();
};
