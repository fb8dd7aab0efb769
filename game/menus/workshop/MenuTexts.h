#pragma once
// The literal text pieces of the menu screens, the entry detail panel and the
// picker, shared with the scenes' data. The program only joins them.

#include <string>

#include "core/math/Color.h"
#include "game/core/GameState.h"
#include "game/core/texts/TextPieces.h"
#include "game/scene/GameSystem.h"
#include "zaltro/string.h"

namespace MenuTexts
{
inline constexpr const char* kTextWrapPoint = " ";
inline constexpr const char* kTextLineBreak = "\n";
inline constexpr const char* kTextFullStop = ".";
inline constexpr const char* kTextTagSlash = " / ";
// Between the pieces held and the storehouse's room (the picker's header).
inline constexpr const char* kTextRoomOf = "/";
inline constexpr const char* kTextStatSep = " +";
inline constexpr const char* kTextValueSep = " - ";
inline constexpr const char* kTextRangeSep = " - ";
inline constexpr const char* kTextBonusSep = " +";
inline constexpr const char* kTextValueSuffix = "%";
inline constexpr const char* kTextMasteryGap = " ";
inline constexpr const char* kTextOutOf = " / ";
inline constexpr const char* kTextMarkHeadKnown = " (";
inline constexpr const char* kTextMarkHeadUnknown = " (";
inline constexpr const char* kTextMarkTail = ")";
inline constexpr const char* kTextMarkHead = "\u2605 ";
inline constexpr const char* kTextListMarkTail = "";
// The shade behind the item list window (a child of the detail panel's parent).
inline constexpr const char* kChildItemListShade = "Shade";

inline constexpr OrvexEngine::Color kWhite = {1, 1, 1, 1};
inline constexpr OrvexEngine::Color kGrey = {0.5f, 0.5f, 0.5f, 1};
inline constexpr OrvexEngine::Color kGreen = {0, 1, 0, 1};
inline constexpr OrvexEngine::Color kYellow = {1, 0.92156863f, 0.015686275f, 1};
inline constexpr OrvexEngine::Color kShort = {0.7f, 0.7f, 0.7f, 1};
// Lines on the details' light parchment (the material lines, the picker's
// mastery): the panel's own ink where the stock holds enough, the palette's
// brick (#943a3c) where it falls short; both read at better than 4.5 to 1
// there, where white, grey and yellow do not.
inline constexpr OrvexEngine::Color kParchmentInk = {0.22f, 0.14f, 0.08f, 1};
inline constexpr OrvexEngine::Color kParchmentShort = {148.f / 255.f, 58.f / 255.f, 60.f / 255.f, 1};
// A technique mastered, on the same parchment: the palette's pine (#285c40).
inline constexpr OrvexEngine::Color kParchmentDone = {40.f / 255.f, 92.f / 255.f, 64.f / 255.f, 1};

using TextPieces::Dec;
using TextPieces::Join;
using TextPieces::Lit;
inline Ref<System::String> Text(int32_t id)
{
    return GameState::gameSystem->GetText(id);
}
} // namespace MenuTexts
