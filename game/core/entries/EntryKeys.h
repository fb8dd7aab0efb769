#pragma once
// The fixed literals of the entry list and the timed offers: the offers'
// preference keys (players keep their drawn offers under them, so they
// change only here) and the joining texts of the rows, the completion
// message and the details window.

#include <cstdint>

namespace OfferKeys
{
// One set of five keys per offer: index 0 is offer A (entry -1), 1 offer B (-2).
struct Keys
{
    const char* claimed;     // int, 1 once claimed
    const char* icon;        // int, the entry-icon sprite 100 to 163
    const char* requirement; // text, a units requirement
    const char* reward;      // text, a money reward
    const char* stamp;       // text, the local date-time of the draw
};
inline constexpr Keys kOffers[2] = {
    {"orvex.offerA.claimed", "orvex.offerA.icon", "orvex.offerA.requirement", "orvex.offerA.reward",
     "orvex.offerA.stamp"},
    {"orvex.offerB.claimed", "orvex.offerB.icon", "orvex.offerB.requirement", "orvex.offerB.reward",
     "orvex.offerB.stamp"},
};
// The offer of an entry id (-1 or -2).
inline const Keys& For(int32_t entry)
{
    return kOffers[entry == -1 ? 0 : 1];
}
// int: the settings screen's toggle A, the auto-save after a completed
// entry; the settings write it under this key.
inline constexpr const char* kAutoSave = "title_balloons";
} // namespace OfferKeys

namespace EntryTexts
{
// The letter of a money reward and of an offer's count token.
inline constexpr const char* kMoneyRewardPrefix = "C";
inline constexpr const char* kCountLetter = "N";
inline constexpr const char* kUnitLetter = "W";
// The completion message.
inline constexpr const char* kMoneyLabel = " G";
// A count after a piece's name reads with the sign the tasks' texts use ("×3").
inline constexpr const char* kItemJoin = " \u00d7";
inline constexpr const char* kMemberJoin = " ";
inline constexpr const char* kLineBreak = "\n";
inline constexpr const char* kRecruitOpen = "\n\u2605 ";
inline constexpr const char* kRecruitClose = "";
inline constexpr const char* kAreaJoin = " ";
inline constexpr const char* kAreaOpenDay = " (";
// The later times of day open their bracket as the earlier ones do: a
// player reads "(late night)", with no mark before the word.
inline constexpr const char* kAreaOpenNight = " (";
inline constexpr const char* kAreaClose = ")";
// The rows: between have and need, within a title, in the reward line.
inline constexpr const char* kCountSeparator = " / ";
inline constexpr const char* kTitleSeparator = " - ";
inline constexpr const char* kRewardSeparator = ", ";
inline constexpr const char* kRewardPrefixSeparator = " ";
// After a reward line's money, as the task-done window and the result write it.
inline constexpr const char* kMoneyUnit = " G";
inline constexpr const char* kRewardItemJoin = " \u00d7";
inline constexpr const char* kTimerSeparator = ":";
// An offer's description: the piece's name framed, each condition but the element
// behind a comma, and a full stop in every language.
inline constexpr const char* kOfferFullStop = ".";
// The name's quotation marks are each language's own: English "...",
// French guillemets with a no-break space inside, German low-high marks,
// Spanish guillemets.
inline constexpr const char* kOfferNameOpen[4] = {"\"", "\u00ab\u00a0", "\u201e", "\u00ab"};
inline constexpr const char* kOfferNameClose[4] = {"\"", "\u00a0\u00bb", "\u201c", "\u00bb"};
inline constexpr const char* kOfferConditionJoin = ", ";
// The details window: a place's name and its time word, between places,
// and the obtained line.
inline constexpr const char* kPlaceJoin = ": ";
// French sets a colon off by a no-break space.
inline constexpr const char* kPlaceJoinFrench = "\u00a0: ";
inline constexpr const char* kTimeSeparator = " / ";
inline constexpr const char* kDetailsJoin = "\n";
inline constexpr const char* kObtainedOpen = "\n(";
inline constexpr const char* kNotObtainedOpen = "\n(";
inline constexpr const char* kObtainedClose = ")";
// needText of an entry without a requirement text: no decimal amount has a letter.
inline constexpr const char* kNoRequirement = "none";
} // namespace EntryTexts
