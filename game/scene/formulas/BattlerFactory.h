#pragma once
// BattlerFactory: fills battler records from a party member's save rows and
// equipment, from the monster table, or from another battler. Its operations
// are static and keep no state; the behaviour only marks the scene's copy.

#include "core/objects/Component.h"
#include "game/scene/formulas/BattlerData.h"

class BattlerFactory final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(BattlerFactory)
    using IntList = BattlerData::IntList;

    static void Fill(Ref<BattlerData>& battler, int32_t memberIndex);
    static Ref<IntList> GetLearnedIds(int32_t memberIndex);
    static void FillEnemy(Ref<BattlerData>& battler, int32_t monsterId);
    static void CopyFrom(Ref<BattlerData>& battler, Ref<BattlerData> source);

    static void ApplyEquipment(Ref<BattlerData>& battler, int32_t memberIndex);
    static void ApplyAccessory(Ref<BattlerData>& battler, int32_t memberIndex);
    static void ApplyTraitBonuses(Ref<BattlerData>& battler);
    static void ApplyShieldSlots(Ref<BattlerData>& battler, int32_t memberIndex);

    static constexpr const char* kTextNameOpen = "<b>";
    static constexpr const char* kTextMonsterNameOpen = "<b>";
    static constexpr const char* kTextMarkTail = "</b>";
};
