#pragma once
// The literal texts of the shop, the lists, the roster and the member screens.
// Texts several screens share are taken from where they were first given, so
// one constant reads the same everywhere.

#include "game/core/texts/BalloonTexts.h"
#include "game/core/texts/FieldTexts.h"
#include "game/yard/YardSeam.h"

namespace ListTexts
{
inline constexpr const char* kTextWrapPoint = BalloonTexts::kTextWrapPoint;
inline constexpr const char* kTextTagSlash = BalloonTexts::kTextTagSlash;
inline constexpr const char* kTextLineBreak = BalloonTexts::kTextLineBreak;
// Around the name of a mastered technique (the collection view's marks).
inline constexpr const char* kTextMarkHead = "\u2605 ";
inline constexpr const char* kTextMarkTail = "";
inline constexpr const char* kTextLevelUpPrefix = SlotGridController::kTextLevelUpPrefix;
inline constexpr const char* kTagWorkSlot4 = FieldTexts::kTagWorkSlot4;
// Around an offer's name in a shop title.
inline constexpr const char* kTextOfferHead = "";
inline constexpr const char* kTextOfferBreak = "\n";
// Between a storehouse's name and its number (the column it stands in,
// counted from 1), and between the level it has and the level it gets.
inline constexpr const char* kTextStorehouseNumber = " ";
inline constexpr const char* kTextLevelStep = " \u2192 ";
// Between the points reached and the points needed of a technique.
inline constexpr const char* kTextOutOf = " / ";
// Before the points reached of a technique.
inline constexpr const char* kTextMasteryPrefix = "";
// Between a minimum and a maximum.
inline constexpr const char* kTextValueSep = " - ";
// The child of a look option that marks it as never chosen.
inline constexpr const char* kChildNewBadge = "NewBadge";
// A look option's words under its icon: in use, or free to choose.
inline constexpr const char* kChildLookWords = "Look Words";
// The child of the name field that shows the name.
inline constexpr const char* kChildNameLabel = "NameLabel";
// The shade child of the item list window.
inline constexpr const char* kChildItemListShade = "Shade";
inline constexpr const char* kTextRangeSep = " - ";
inline constexpr const char* kTextValueSuffix = "%";
inline constexpr const char* kTextStatSep = " +";
inline constexpr const char* kTextBonusSep = " +";
} // namespace ListTexts
