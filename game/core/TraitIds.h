#pragma once
// The traits the battle rules test by id (rows of the trait table from 200,
// passive: a battler has them through its equipment and techniques). Each
// name says what the rules do with it.

#include <cstdint>

namespace TraitIds
{
// ---- the battler's make-up
inline constexpr int32_t kSoleMainWeaponBoost = 203; // a lone main weapon of the first group: attack x1.5
inline constexpr int32_t kLeansToSkills = 207;
inline constexpr int32_t kLeansToAttacks = 208;
inline constexpr int32_t kLeansStronglyToSkills = 209;
inline constexpr int32_t kNeverAttacks = 210;
// Three grades each, from the first: every attack bound x1.1, x1.2, x1.3;
// the same for kind-2 weapons on the party's side.
inline constexpr int32_t kAttackBoundsUpFirst = 211;
inline constexpr int32_t kKind2WeaponsUpFirst = 214;
inline constexpr int32_t kDefenceForStat2 = 226; // defence halved, stat 2 up a quarter
inline constexpr int32_t kGuardsCountHalf = 252; // held guards add to defence and affinity
inline constexpr int32_t kGuardsCountThreeQuarters = 253;
inline constexpr int32_t kGuardsCountFully = 254;
inline constexpr int32_t kStatsUpThirtyPercent = 345;
inline constexpr int32_t kSureAim = 225; // the base hit chance is 125 in place of 100
inline constexpr int32_t kPermanentStatus0 = 293;
inline constexpr int32_t kPermanentStatus16 = 294;
inline constexpr int32_t kPermanentStatus17 = 295;
inline constexpr int32_t kPermanentStatus18 = 296;
inline constexpr int32_t kPermanentStatus19 = 297;
inline constexpr int32_t kPermanentStatus22 = 298;
// ---- turns, damage and healing
inline constexpr int32_t kNoDamageCap = 205; // damage above 999 is kept
inline constexpr int32_t kAlwaysActsFirst = 206;
inline constexpr int32_t kCriticalHitHeals = 221;
inline constexpr int32_t kHitLowersDefence = 222;
inline constexpr int32_t kHitLowersStat3 = 223;
inline constexpr int32_t kHitsHarderPerTargetAilment = 224; // per status 0 to 11 on the target
inline constexpr int32_t kHitInflictsStatus0 = 227;
inline constexpr int32_t kHitInflictsStatus3A = 228;
inline constexpr int32_t kHitInflictsStatus3B = 229;
inline constexpr int32_t kFullHealthStrike = 235;
inline constexpr int32_t kStat1FollowsLostHp = 236;
inline constexpr int32_t kStat4FollowsLostHp = 237;
inline constexpr int32_t kDoublesWhileAiling = 238;   // any status 0 to 11 on the attacker
inline constexpr int32_t kHitsHarderPerOwnBoon = 239; // per status 12 to 22 on the attacker
inline constexpr int32_t kCountersSkillsA = 241;
inline constexpr int32_t kCountersSkillsB = 242;
inline constexpr int32_t kDoubledAffinityWeight = 246;
inline constexpr int32_t kSkillCostsQuarterHp = 247;
inline constexpr int32_t kSkillCostsHalfHp = 347;
inline constexpr int32_t kDodges = 248;
inline constexpr int32_t kShieldBlockLight = 249;
inline constexpr int32_t kShieldBlockMedium = 250;
inline constexpr int32_t kShieldBlockHeavy = 251;
inline constexpr int32_t kStrikesWithShields = 255;
inline constexpr int32_t kShieldParry = 256;
inline constexpr int32_t kShieldRiposte = 259;
inline constexpr int32_t kShieldLastStand = 260;
inline constexpr int32_t kBonusRewardPoints = 266;
inline constexpr int32_t kRandomGrowth = 267;
inline constexpr int32_t kReviveByChance = 268;
inline constexpr int32_t kRevive = 269;
inline constexpr int32_t kRegeneration = 292;
inline constexpr int32_t kAttackAffinityScale = 319;
inline constexpr int32_t kDefenceAffinityScale = 328;
inline constexpr int32_t kHalvesElementDamageTaken = 329;
inline constexpr int32_t kShieldElementGuard = 346;
inline constexpr int32_t kExtraWeaponElementDamage = 348;
inline constexpr int32_t kDoublesReflectedSkills = 349;
inline constexpr int32_t kReflectBoost = 350;
inline constexpr int32_t kActsOnStatus0 = 404; // chosen as the action while status 0 lasts
inline constexpr int32_t kActsOnStatus2 = 405; // while status 2 lasts
// ---- hazards and the run
inline constexpr int32_t kHazardProof = 261;
inline constexpr int32_t kTwoHazardRounds = 262;
inline constexpr int32_t kHazardAilmentProof = 263;
inline constexpr int32_t kHazardFavoursBoons = 264;
inline constexpr int32_t kHazardStrengthens = 265;
inline constexpr int32_t kRecordsBestiary = 308;
inline constexpr int32_t kLureA = 309;
inline constexpr int32_t kLureB = 310;
// ---- growth
// A learned id that holds a stat's growth: its gauge stays empty and the
// stat takes no experience. The main stat (0) is held by 356, stat 1 to 5 by
// 351 to 355.
constexpr int32_t StatGrowthHold(int32_t stat)
{
    return stat == 0 ? 356 : 350 + stat;
}
} // namespace TraitIds
