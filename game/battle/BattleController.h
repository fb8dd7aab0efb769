#pragma once
// BattleController: the per-lane behaviour that owns one battle run. It sits
// on the lane's work slot beside its SlotGridController; the slot stores the
// area in `areaId` and calls `Setup`, which builds the run (the member's
// battler, the ten positions, the background) and starts the turn loop.
// `FrameUpdate` walks the figure and scrolls the row; every step of the run
// is a coroutine of this behaviour that waits for the ones it starts.
//
// The operations are split by concept:
//   BattleSetup.cpp      set-up, placing the figure and the background
//   BattleMotion.cpp     the per-frame walk and scroll, gauges, pop-ups
//   BattlePositions.cpp  the position-kind roll and the spawning
//   BattleOutcome.cpp    cleared, defeated, the end of a run, the counters
//   BattleLoot.cpp       drops, gathering draws and the loot icons
//   BattleCombat.cpp     action choice, hit roll and action motions
//   BattleTurnLoop.cpp   the turn loop, its position sequences, the return
//   BattlePresenter.cpp  message line, sparks, misses, trait announcements
//   BattleDuel.cpp       the encounter, the duel rounds, the enemy's defeat
//   BattleAction.cpp     one battler's action and the lane's consumables
//   BattleHitPoints.cpp  HP changes, damage, heal, revival, regeneration
//   BattlePhysical.cpp   normal attacks, counter-attacks, a landed strike
//   BattleSkill.cpp      skills and the resolution of their amounts
//   BattleAbility.cpp    abilities and the steal
//   BattleTechnique.cpp  weapon techniques: hands, multi-strikes, drain strikes
//   BattleTechniqueSpecial.cpp  the special techniques 8 to 36
// Engine messages: Update runs `FrameUpdate`.

#include "System/Collections/Generic/List.h"
#include "core/coroutines/Coroutine.h"
#include "core/math/Color.h"
#include "core/math/Vector.h"
#include "core/objects/Component.h"
#include "core/objects/GameObject.h"
#include "game/scene/formulas/BattlerData.h"
#include "zaltro/iterator.h"

class SlotGridController;
class BattleSlotPanel;
class EffectAnimator;

class BattleController final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(BattleController)
    using String = System::String;
    using GameObject = OrvexEngine::GameObject;
    using Vector3 = OrvexEngine::Vector3;
    using TextList = System::Collections::Generic::List<Ref<String>>;
    using IntList = System::Collections::Generic::List<int32_t>;
    using Objects = System::Collections::Generic::List<Ref<GameObject>>;
    using Places = System::Collections::Generic::List<Vector3>;

    // ---- fields, in declaration order ("scene" ones are set by the scene)
    // The area's row: element 0 the id, then the table's columns.
    Ref<TextList> areaRow;
    Vector3 walkFrom; // scene, relative to the stage root plus lineupOrigin
    Vector3 walkTo;   // scene: the member's standing place
    Vector3 lineupOrigin;
    float walkSpeed; // progress per second of the walk and the scroll
    float walkProgress;
    int32_t position; // 0 to 9; 10 once every position is done
    // scene: the places of the row; position p stands at element p - position + 2.
    Ref<Places> positionOffsets;
    float scrollProgress;
    Ref<BattlerData> player;
    Ref<BattlerData> enemy;
    int32_t memberIndex;
    int32_t slotIndex; // the lane: indexes every per-lane list of the panel
    Ref<IntList> positionKinds;
    int32_t slotItemCode;
    // w0 to w5 of the position-kind roll, set to 10, 10, 10, 1, 1, 2 at set-up.
    Ref<zaltro::Array<float>> rewardWeights;
    int32_t areaId;
    Ref<GameObject> playerObject;
    Ref<Objects> positionObjects;
    Vector3 backgroundOffset;
    Ref<Objects> backgroundTiles;
    bool isWalking;
    bool isScrolling;
    bool isReturning;
    bool stopRequested;
    // The guided first dispatch's fixed line-up stands on this run's row.
    bool guidedLineup;
    // Rounds in a row in which a member with nothing to strike with and the
    // foe left each other's HP as it was; at kHarmlessRoundsToTurnBack the
    // member turns back home, since such a duel could never end.
    int32_t harmlessRounds;
    static constexpr int32_t kHarmlessRoundsToTurnBack = 10;
    Ref<IntList> loot;
    Ref<EffectAnimator> playerAnimator;
    Ref<GameObject> lootIconPrefab; // scene
    Ref<Objects> lootIcons;
    int32_t rewardPoints;
    Ref<BattleSlotPanel> menu;
    Ref<Objects> spawnedObjects; // every pop-up and effect of the run
    // The damage numbers the lane shows: they rest where the last hit left
    // them until the lane's result banner takes their place.
    Ref<Objects> damageNumbers;
    Ref<GameObject> playerStatusIcon;
    Ref<GameObject> horizonObject;
    bool attackerIsPlayer;
    // The work slot component on the same game object.
    Ref<SlotGridController> slot;

    void ctor();

    // ---- set-up (BattleSetup.cpp)
    void Setup();
    void ApplyScreenOffsets();
    static void CountRunStarted();
    void ResetRewardWeights();
    void PlacePlayer();
    void DressPlayerSprite();
    void SpawnPlayerStatusIcon();
    void BuildBackground();

    // ---- motion, gauges and pop-ups (BattleMotion.cpp)
    void FrameUpdate();
    void UpdateGauges();
    void SpawnPopup(Ref<GameObject> prefab, float x, float y, float z);
    static void SpawnStatusIcon(Ref<BattlerData> battler, Ref<GameObject> target);
    zaltro::Iterator GaugeCollapseRoutine();

    // ---- positions (BattlePositions.cpp)
    void BuildPositionKinds(Ref<IntList>& kinds);
    void PickPositionKind(Ref<IntList>& kinds);
    void SpawnPositionObjects();

    // ---- outcome (BattleOutcome.cpp)
    void OnAreaCleared();
    void OnDefeated();
    void EndRun();
    // A money bag found now is the story's token (event 10 follows and it
    // pays nothing) rather than money: at story step 99, in the run whose
    // tenth place the story fills (area 29).
    static bool BagIsStoryToken(int32_t areaId);
    // The work slot's four run indicators go.
    void HideSlotButtons();
    // After a result is applied: the work slot shows its worker at rest again.
    void ResetView();
    static void CountReturn();
    // The run has ended (cleared, defeated or turned back): a guided run
    // that ended before the story's third win has the guide lead the player
    // back onto the road.
    static void TellTheGuideTheRunEnded();

    // ---- loot (BattleLoot.cpp)
    void RollDrops(int32_t enemyId);
    void RollGathering(Ref<String> tag);
    void ShowLoot(Ref<IntList> items);
    // The distance between two loot icons at rest in a row of `count`: 16
    // units for a row of up to kLootRowLength, then closer, the last icon
    // kLootRowSpan after the first.
    static float LootStep(int32_t count);
    static constexpr float kLootSpacing = 16.0f;
    static constexpr int32_t kLootRowLength = 17;
    static constexpr float kLootRowSpan = 268.0f;
    static void UnlockKillAchievement(int32_t enemyId);

    // ---- combat helpers (BattleCombat.cpp)
    static int32_t ChooseAction(Ref<BattlerData> battler);
    static bool RollHit(Ref<BattlerData> attacker, Ref<BattlerData> defender, int32_t kind);
    void PlayStrikeMotion(bool playerSide, int32_t hand, float seconds);
    void PlaySkillMotion(bool playerSide, int32_t skillId, float seconds);
    void PlaySkillEndMotion(bool playerSide, float seconds);
    void PlayAbilityMotion(bool playerSide, float seconds);
    void PlayAbilityEndMotion(bool playerSide, float seconds);

    // ---- coroutines: the turn loop and its position sequences (BattleTurnLoop.cpp)
    zaltro::Iterator TurnLoopRoutine();
    zaltro::Iterator ResultFlagRoutine();
    zaltro::Iterator GatherRoutineA();
    zaltro::Iterator GatherRoutineB();
    zaltro::Iterator GatherRoutine(bool kindA);
    zaltro::Iterator GatherRoutineC();
    zaltro::Iterator HazardSlotRoutine();
    zaltro::Iterator ReturnRoutine();
    zaltro::Iterator HazardRoundRoutine();
    zaltro::Iterator InflictStatusRoutine(Ref<BattlerData> battler, int32_t status, int32_t turns);

    // ---- coroutines: presentation (BattlePresenter.cpp)
    zaltro::Iterator MessageRoutine(Ref<String> text);
    zaltro::Iterator HitSparksRoutine(Ref<GameObject> target, bool critical);
    zaltro::Iterator MissRoutine(Ref<GameObject> target, Ref<String> attackerName);
    zaltro::Iterator TraitAnnounceRoutine(int32_t traitId, Ref<BattlerData> battler, Ref<GameObject> target);

    // ---- coroutines: the duel (BattleDuel.cpp)
    zaltro::Iterator EncounterRoutine();
    zaltro::Iterator DuelRoundRoutine();
    zaltro::Iterator EnemyDefeatedRoutine();
    bool MemberActsFirst(int32_t memberAction, int32_t enemyAction);
    int32_t CurrentUnitId();
    // Every field of the source, with a stats array of its own (lists shared).
    static Ref<BattlerData> FullCopy(Ref<BattlerData> source);

    // ---- coroutines: an action (BattleAction.cpp)
    zaltro::Iterator ActionRoutine(bool playerSide, int32_t actionId, bool counter);
    zaltro::Iterator UseItemRoutine(int32_t effect);
    bool ItemConditionHolds(int32_t item);
    void RestartStatusBlink();

    // ---- coroutines: HP, damage and heal (BattleHitPoints.cpp)
    zaltro::Iterator HpChangeRoutine(Ref<BattlerData> battler, int32_t delta, Ref<GameObject> target);
    zaltro::Iterator SimpleDamageRoutine(Ref<GameObject> target, Ref<BattlerData> attacker, Ref<BattlerData> defender,
                                         bool critical, int32_t damage);
    zaltro::Iterator DamageRoutine(Ref<GameObject> target, Ref<BattlerData> attacker, Ref<BattlerData> defender,
                                   bool critical, int32_t damage, bool noReversal);
    zaltro::Iterator HealRoutine(Ref<GameObject> target, Ref<BattlerData> battler, int32_t amount, bool noReversal);
    zaltro::Iterator ReviveRoutine(Ref<BattlerData> battler, Ref<GameObject> target);
    zaltro::Iterator RegenerationRoutine(Ref<BattlerData> battler, Ref<GameObject> target);
    Ref<String> DamageLine(Ref<BattlerData> attacker, Ref<BattlerData> target, bool critical, int32_t damage);
    void ShowNumber(Ref<GameObject> target, int32_t amount, float rise, float rest, int32_t fontSize,
                    OrvexEngine::Color outline);
    // Effect prefab `effect` as a pop-up 15 units above the target.
    void SpawnEffectAt(int32_t effect, Ref<GameObject> target);

    // ---- coroutines: physical strikes (BattlePhysical.cpp)
    zaltro::Iterator PhysicalAttackRoutine(bool playerSide, bool critical, bool selfTarget, bool counter);
    zaltro::Iterator CounterAttackRoutine(bool playerSide);
    zaltro::Iterator PhysicalHitRoutine(bool playerSide, bool selfTarget, int32_t damage, bool critical, bool counter);
    bool HandUsable(int32_t hand);
    // Whether the member holds something to make a plain strike with.
    bool MemberCanStrike();

    // ---- coroutines: skills (BattleSkill.cpp)
    zaltro::Iterator SkillRoutine(bool playerSide, bool selfTarget, int32_t reflectDepth, int32_t skillId,
                                  bool counter);
    zaltro::Iterator SkillHitRoutine(Ref<GameObject> targetObject, Ref<GameObject> actorObject, Ref<BattlerData> actor,
                                     Ref<BattlerData> target, int32_t amount, int32_t skillId, int32_t reflectDepth);
    // Effect `effect` 15 units above the target, moved by up to 10 units each way.
    void SpawnJittered(int32_t effect, Ref<GameObject> target);
    // Effect `effect` at a world point under the panel, turned round for the enemy.
    void PlaceEffect(int32_t effect, Vector3 at, bool turned);
    static Ref<String> QuotedName(int32_t id);

    // ---- coroutines: weapon techniques (BattleTechnique.cpp)
    zaltro::Iterator TechniqueRoutine(bool playerSide, bool critical, bool selfTarget, int32_t technique, bool counter);
    // Techniques 8 to 36 over the hands the routine found.
    zaltro::Iterator SpecialTechniqueRoutine(bool playerSide, bool critical, bool selfTarget, int32_t technique,
                                             bool counter, int32_t first, int32_t last);
    // The rising miss marker and the defender's bounce of a missed blow.
    void ShowBlowMissed(Ref<GameObject> defenderObject);

    // ---- coroutines: abilities (BattleAbility.cpp)
    zaltro::Iterator AbilityRoutine(bool playerSide, bool selfTarget, int32_t ability);
    // The steal: the defender's first item, more by chance, marked in its bestiary row.
    void StealFrom(Ref<BattlerData> defender);

    // ---- shared small steps
    // Starts the routine on this controller; yield the handle to wait for it.
    Ref<OrvexEngine::Coroutine> Run(const zaltro::Iterator& routine);
    // Effect `index` of the figure's animator's name table, at speed 1.
    void PlayEffect(int32_t index);
    // The stage root of the lane and its world position.
    Ref<GameObject> StageRoot();
    // The object of the current position; null past the row.
    Ref<GameObject> CurrentPositionObject();
    static Ref<String> Text(int32_t id);
    // A battle's exclamation naming WHO and the foe FOE, joined by text
    // TEXT: "Ada meets a wild Sod Mite!"; the rare foe's and the master's
    // texts carry their own article.
    static Ref<String> MeetingLine(Ref<String> who, int32_t text, Ref<String> foe);

    // Literals named by role; the position prefabs carry the same tags.
    static constexpr const char* kSortingLayer = "Battle";
    static constexpr const char* kTagEnemySlot = "EnemySlot";
    static constexpr const char* kTagGatherA = "GatherPointA";
    static constexpr const char* kTagGatherB = "GatherPointB";
    static constexpr const char* kTagGatherC = "GatherPointC";
    static constexpr const char* kTagHazardSlot = "HazardSlot";
    // A loot line names its items one after another, ", " between them; a
    // run of the same item reads once with its count ("3 × Money bag").
    static constexpr const char* kItemSeparator = ", ";
    static constexpr const char* kItemCount = " × ";
    static constexpr const char* kGainSeparator = "+";
    static constexpr const char* kLineEnd = "!";
    // French sets its exclamation mark off by a (no-break) space.
    static constexpr const char* kLineEndFrench = "\u00a0!";
    static constexpr const char* kLineBreak = "\n";
    // A log line that is a plain sentence ends with a full stop.
    static constexpr const char* kLogEnd = ".";
    static constexpr const char* kAmountUnit = " ";
    static constexpr const char* kHealClose = "";
    static constexpr const char* kGainClose = " ";
    static constexpr const char* kQuoteOpen = "\"";
    static constexpr const char* kQuoteClose = "\"";
    // The unit table's cells after its id, four names and four descriptions:
    // the reward points, then the common, uncommon and rare drops.
    static constexpr int32_t kUnitRewardCell = 9;
    static constexpr int32_t kUnitDropCell = 10;
    static constexpr const char* kIdleWordName = "Idle Word ";
    // The share of a result's colour its label's outline draws in.
    static constexpr float kResultRimShade = 0.5f;
    static constexpr const char* kRunCountError = "The area's save row is damaged: the run was not counted.";

private:
    // The lane's stop button: shown while a run is on the lane, from its
    // set-up until its end, never on an empty lane.
    void ShowStopButton(bool on);
    // The line an empty lane shows in its middle (how a lane fills): hidden
    // from a run's set-up until its end. The lane's child "Idle Word N".
    void ShowIdleWord(bool on);
    // The member's figure back under its slot at the work spot, its effect stopped.
    void ReturnFigure();
};
