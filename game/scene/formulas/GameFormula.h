#pragma once
// GameFormula: the game's formulas as static operations. Battle damage and
// chance rolls (GameFormulaBattle.cpp), growth, fees and bands
// (GameFormulaGrowth.cpp), the grade, price and name of what a work slot
// produces (GameFormulaHarvest.cpp), and the rolls of its values and stock,
// which read the work slot and are defined beside it
// (game/yard/GameFormulaSlotRolls.cpp). No formula reads the instance.

#include "core/objects/Component.h"
#include "game/core/data/EntryRecord.h"
#include "game/scene/formulas/BattlerData.h"

class SlotGridController;

class GameFormula final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(GameFormula)

    // ---- battle
    static int32_t ComputeDamage(Ref<BattlerData> attacker, Ref<BattlerData> defender, bool ignoreDefence,
                                 bool useMainWeapon);
    static int32_t ComputeWeaponElementDamage(Ref<BattlerData> attacker, Ref<BattlerData> defender, int32_t element,
                                              int32_t power);
    static int32_t ComputeAbilityElementDamage(Ref<BattlerData> attacker, Ref<BattlerData> defender, int32_t element,
                                               int32_t power);
    static bool RollSpecialHit(Ref<BattlerData> attacker, Ref<BattlerData> defender);
    static bool RollEffectChance(Ref<BattlerData> attacker, Ref<BattlerData> defender, int32_t chancePercent);
    static bool RollContest(Ref<BattlerData> attacker, Ref<BattlerData> defender);

    // ---- growth, fees and bands
    static int32_t QuadraticReward(int32_t level);
    static int32_t QuadraticRewardFifth(int32_t level);
    // How full a stat's growth bar stands (0..1): the points toward the next
    // level over what it costs; while each level costs one point (the low
    // levels) no level has a part-way, so the bar shows how far the stat
    // has come through those one-point levels instead.
    static float GrowthBarFill(int32_t level, int32_t points, bool hitPoints);
    static int32_t MultiplyBySquare(int32_t a, int32_t b);
    static int32_t GetFee(int32_t memberIndex, int32_t itemId);
    static int32_t LevelForValue(int32_t value);
    static float DivideByPercentBonus(float percent, float seconds);

    // ---- harvest
    static float RollWorkerFactor(int32_t memberIndex);
    static void RollEntryValues(int32_t kindId, int32_t memberIndex, int32_t tier, int32_t& outA, int32_t& outB,
                                Ref<SlotGridController> slot, float x);
    static void RollVariantValues(int32_t kindId, int32_t memberIndex, int32_t tier, int32_t& outVariant, int32_t& outB,
                                  Ref<SlotGridController> slot, float x);
    static void RollRefinedValues(int32_t kindId, int32_t memberIndex, int32_t tier, int32_t& outC, int32_t& outD,
                                  int32_t bonusLevel, Ref<SlotGridController> slot, float x);
    static void RollRefinedVariant(int32_t kindId, int32_t memberIndex, int32_t tier, int32_t& outVariant,
                                   int32_t& outD, Ref<SlotGridController> slot, float x);
    static void RollStockYield(int32_t memberIndex, int32_t tier, int32_t& outCount, int32_t& outExtra,
                               Ref<SlotGridController> slot, float x);
    static void GradeEntry(Ref<EntryRecord> entry);
    static void ComputeEntryPrice(Ref<EntryRecord> entry);
    static Ref<System::String> GetEntryText(Ref<EntryRecord> entry);
    // A word said before a kind's name, in the form that agrees with the
    // kind's noun in the game's language: `word` holds its forms joined by
    // "|" (masculine, feminine, neuter) where they differ.
    static Ref<System::String> AgreeingWord(Ref<System::String> word, int32_t kindId);
    // A made piece's name with its words in the language's order: English
    // and German put the refined word and the grade word before the kind's
    // name ("Tide-blessed Decent Mimon Blade"); French and Spanish put the
    // grade word after it, and the refined word after that in brackets
    // ("Lame de Mimon grossière (marée)"). The words carry their trailing
    // spaces as the prefix table holds them.
    static Ref<System::String> OrderedPieceName(Ref<System::String> refined, Ref<System::String> grade,
                                                Ref<System::String> name, int32_t language);

    static constexpr const char* kTextStars1 = "\u2605 ";
    static constexpr const char* kTextStars2 = "\u2605\u2605 ";
    static constexpr const char* kTextStars3 = "\u2605\u2605\u2605 ";
    static constexpr const char* kTextMarkHead = "\u2605\u2605\u2605\u2605 ";
    static constexpr const char* kTextStars5 = "\u2605\u2605\u2605\u2605\u2605 ";
    static constexpr const char* kTextMarkTail = "";
};
