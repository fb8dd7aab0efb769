#pragma once
// The fixed literals the game core shares: preference keys, scene names, the
// system-language names the first start maps to a language, and the other
// texts that the scenes and the player's saved state name. Changing one of
// them loses what players stored under the old text, so they change only here.

#include <cstdint>

namespace PrefKeys
{
// int: language index 0 to 3, written on the first start and by the settings.
inline constexpr const char* kLanguage = "language";
// int: the save slot to load, 0 to 2 (missing reads 0).
inline constexpr const char* kCurrentSlot = "orvex.currentSlot";
// 0 (the default, created at the first game scene): the background save runs.
inline constexpr const char* kBackgroundSave = "orvex.backgroundSave";
// float: music and effects volume, 0 to 1 (1.0 on the first start).
inline constexpr const char* kMusicVolume = "music_volume";
inline constexpr const char* kEffectsVolume = "effects_volume";
// int switches of the settings, 1 (on) on the first start: A the title's
// balloons, B field dragging, C idle chatter of the field characters.
inline constexpr const char* kToggleA = "title_balloons";
inline constexpr const char* kToggleB = "field_drag";
inline constexpr const char* kToggleC = "idle_chatter";
// int: the screen resolution, 0 to 5 a row of the settings' table, 6 full screen.
inline constexpr const char* kResolution = "resolution";
// int: 1 once the loading screen's start-up wait has run in this launch.
inline constexpr const char* kStartupNotice = "orvex.startupNotice";
// int: an achievement is unlocked when this prefix followed by its decimal id exists.
inline constexpr const char* kAchievementPrefix = "orvex.achievement.";
// The number of achievement ids, 0 to 130.
inline constexpr int32_t kAchievementCount = 131;
// int: the five counters of the achievement ladders.
inline constexpr const char* kCounterA = "orvex.counter.battlesWon";
inline constexpr const char* kCounterB = "orvex.counter.coins";
inline constexpr const char* kCounterD = "orvex.counter.enemiesBeaten";
inline constexpr const char* kCounterE = "orvex.counter.gatherings";
inline constexpr const char* kCounterF = "orvex.counter.entriesDone";
// int: the best money seen and the three best scores sent to leaderboards.
inline constexpr const char* kBestMoney = "orvex.best.money";
inline constexpr const char* kBestA = "orvex.best.depth";
inline constexpr const char* kBestB = "orvex.best.crafted";
inline constexpr const char* kBestC = "orvex.best.harvest";
} // namespace PrefKeys

namespace SceneNames
{
inline constexpr const char* kStartup = "Startup";
inline constexpr const char* kTitle = "Title";
inline constexpr const char* kNewGame = "NewGame";
inline constexpr const char* kGame = "Game";
} // namespace SceneNames

namespace SystemLanguages
{
// The system-language names (the engine's enumeration's member names) the
// first start looks for, in order, and the language index each gives; every
// other name gives 0.
inline constexpr const char* kNames[5] = {"French", "Basque", "German", "English", "Spanish"};
inline constexpr int32_t kIndexes[5] = {1, 1, 2, 0, 3};
// The settings' reset: the names that give 1 (two), 2 and 0; every other gives 0.
inline constexpr const char* kResetNames[4] = {"French", "Basque", "German", "English"};
inline constexpr int32_t kResetIndexes[4] = {1, 1, 2, 0};
} // namespace SystemLanguages

namespace GameLiterals
{
// Shown when a text-table lookup fails in any way.
inline constexpr const char* kMissingText = "...";
// The animator parameter that slides the achievement pop-up in and out.
inline constexpr const char* kAchievementShowParameter = "show";
// Between a description and the phone-only note of a hidden achievement.
inline constexpr const char* kAchievementNoteSeparator = "\n";
// Leaderboards of the best money and the three best scores.
inline constexpr const char* kBoardMoney = "orvex.board.money";
inline constexpr const char* kBoardA = "orvex.board.depth";
inline constexpr const char* kBoardB = "orvex.board.crafted";
inline constexpr const char* kBoardC = "orvex.board.harvest";
// The store page, and what stands between the share text and it.
inline constexpr const char* kStoreUrl = "https://orvex.example/store/orvex-workshop";
inline constexpr const char* kShareSeparator = " ";
// Tags of the scenes' objects.
inline constexpr const char* kTagSlot = "WorkSlot";
inline constexpr const char* kTagUnitMarker = "UnitMarker";
} // namespace GameLiterals

namespace TitleLiterals
{
// What the loading text grows by, and what frames the percentage.
inline constexpr const char* kLoadingDot = ".";
inline constexpr const char* kProgressSeparator = " ";
inline constexpr const char* kProgressStart = "0%";
inline constexpr const char* kProgressSuffix = "%";
inline constexpr const char* kVersionPrefix = "Orvex Workshop";
// Between a resolution's width and height in the settings' list.
inline constexpr const char* kResolutionSeparator = " x ";
// In place of the loading text when the master data cannot be loaded, by
// language: the text table is part of what failed, so these live here.
inline constexpr const char* kDataFailure[4] = {
    "The game's data could not be read. Please reinstall the game.",
    "Les données du jeu sont illisibles. Veuillez réinstaller le jeu.",
    "Die Spieldaten sind nicht lesbar. Bitte installiere das Spiel neu.",
    "No se pueden leer los datos del juego. Reinstala el juego.",
};
} // namespace TitleLiterals

namespace PlatformIds
{
// The engine's running-platform numbers the game tells apart.
inline constexpr int32_t kIPhone = 8;
inline constexpr int32_t kAndroid = 11;
} // namespace PlatformIds

namespace NewGameLiterals
{
// The story parent's bool that starts the lines' layout, and the ending
// animator's bool that fades the scene to dark.
inline constexpr const char* kStoryParameter = "story";
inline constexpr const char* kEndingParameter = "ending";
// What the companion says between the narrator's balloons: a murmur with
// no question mark (French sets a space before one and Spanish opens it
// with ¿), so that the one line reads right in every language.
inline constexpr const char* kCompanionLine = "Hm…";
// Logged, with the index, for a story line that cannot be shown.
inline constexpr const char* kStoryLineFailed = "The opening's story line could not be shown: ";
} // namespace NewGameLiterals

// The key codes the game scene reads from the input (the engine's numbering:
// the printable keys by their character, the function keys from 282).
namespace KeyCodes
{
inline constexpr int32_t kEscape = 27;
// The digit keys 0 to 9 follow this one.
inline constexpr int32_t kDigit0 = 48;
inline constexpr int32_t kF5 = 286;
} // namespace KeyCodes
