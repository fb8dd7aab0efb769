// The timed offers and the completion of entries, on the current slot's
// record: how offers A and B are drawn into their preferences, and what
// completing an entry or an offer takes, gives, shows and moves on.

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "System/DateTime.h"
#include "core/app/Application.h"
#include "game/core/EngineApi.h"
#include "game/core/GameKeys.h"
#include "game/core/GameState.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/RowValues.h"
#include "game/core/data/SaveSlot.h"
#include "game/core/data/SaveTables.h"
#include "game/core/entries/EntryKeys.h"
#include "game/core/entries/EntryRules.h"
#include "game/core/texts/GroupedDigits.h"
#include "game/core/texts/TextIds.h"
#include "game/scene/GameSystem.h"

using EntryRules::Dec;
using EntryRules::Lit;
using OrvexEngine::PlayerPrefs;
using System::String;
using TextList = RowValues::TextList;

namespace
{
SaveTableRecord* Record()
{
    // The pointer is borrowed from the current save slot, so a slot must be loaded before any
    // function here runs, and the pointer is fetched afresh by each function rather than kept.
    return GameState::saveSlot->record.get();
}
// The story's steps set the menu bar's guided state on the window stack,
// which the field scene has and the title does not.
void GuidedMenuState(int32_t mode)
{
    GameSystem::windowCalls.guidedMenuState(mode);
}
Ref<String> Cat(Ref<String> a, Ref<String> b)
{
    return String::Concat(a, b);
}

// Price draw R(b, lo, hi).
int32_t PriceDraw(int32_t b, double lo, double hi)
{
    // The upper bound of the integer draw is exclusive. A base below 200 ignores both factors and
    // gives 100 to 199; a base of 1000 with factors 0.5 and 1.5 gives 500 to 1499.
    if (b < 200)
        return GameApi::RandomRangeInt(100, 200);
    return GameApi::RandomRangeInt(int32_t(std::trunc(b * lo)), int32_t(std::trunc(b * hi)));
}
// Condition value V(q).
int32_t ConditionValue(int32_t q)
{
    // The added span is widest at q = 500 (250) and shrinks to nothing at 0 and at 1000. For q =
    // 200 the span is 160, so the draw adds 80 to 160 and the condition asks for 280 to 360.
    const double span = double(q) * (1.0 - double(q) / 1000.0);
    const float x = GameApi::RandomRange(float(0.5 * span), float(span));
    return q + int32_t(std::trunc(x));
}

// Draws one offer; `multi` is offer B (a count of 5 to 19 units).
void RollOffer(const OfferKeys::Keys& keys, bool multi)
{
    SaveTableRecord* r = Record();
    Ref<zaltro::Array<int32_t>> bounds = GameState::IdBounds();
    PlayerPrefs::SetInt(Lit(keys.claimed), 0);
    const int32_t icon = GameApi::RandomRangeInt(100, 164);
    std::vector<int32_t> candidates;
    // Only ids whose known flag is set in the record can be asked for, from bound 3 up to but not
    // including bound 11. The length test keeps a table shorter than the bound from being read
    // past its end.
    for (int32_t i = (*bounds)[3]; i < (*bounds)[11] && i < SaveTables::KindKnown(r)->get_Length(); ++i)
        if (i >= 0 && (*SaveTables::KindKnown(r))[i])
            candidates.push_back(i);
    // The last candidate is never drawn (one candidate is drawn itself); with
    // none the draw fails and the offer asks for unit 351.
    const int32_t pick = GameApi::RandomRangeInt(0, int32_t(candidates.size()) - 1);
    const int32_t u = pick >= 0 && pick < int32_t(candidates.size()) ? candidates[size_t(pick)] : 351;
    const Ref<String> stamp = EntryRules::clock().ToString();
    Ref<TextList> item = (*GameState::masterData->GetRows1130())[u];
    const int32_t b = RowValues::Int(item, 14);
    // The base is added to the draw, so a base of 1000 starts at 1500 to 2499 and a base of 100 at
    // 200 to 299.
    int32_t price = b + PriceDraw(b, 0.5, 1.5);
    int32_t count = 1;
    if (multi)
    {
        count = GameApi::RandomRangeInt(5, 20);
        // The multiplier is two more than the count: five units at 250 pay 1750. The condition
        // surcharges below are added after this, so they do not grow with the count.
        price *= count + 2;
    }
    int32_t kind = 0;
    // Units at or above bound 10 never carry a condition. Below it, the draw can only give 0 while
    // entry 4 is still at state 0; afterwards kinds 0 to 3 are equally open.
    if (u < (*bounds)[10])
        kind = GameApi::RandomRangeInt(0, (*SaveTables::EntryStates(r))[4] != 0 ? 4 : 1);
    // The token order matters: ParseCost takes the first token as kind and unit, the second as the
    // count, and whatever follows as conditions, which is why the cases below only append.
    Ref<String> requirement = String::Concat(Cat(Lit(EntryTexts::kUnitLetter), Dec(u)), ZSTR(u"@"),
                                             Lit(EntryTexts::kCountLetter), Dec(count));
    // The value runs from 1 to 4 while entry 5 is at state 0 and from 1 to 6 once it has left that
    // state.
    auto kindCondition = [&]() { return GameApi::RandomRangeInt(1, (*SaveTables::EntryStates(r))[5] == 0 ? 5 : 7); };
    // The condition letters: kind 2 asks for value 4 of the unit ("A", based
    // on the item's entry 9), kind 3 for its mode and value 7 ("I", based on
    // entry 10).
    switch (kind)
    {
    case 1:
    {
        const int32_t n = kindCondition();
        // A condition raises the price by 20 to 50 percent of the base, so a base of 1000 adds 200
        // to 499; a base below 200 adds 100 to 199 instead.
        price += PriceDraw(b, 0.2, 0.5);
        requirement = String::Concat(requirement, ZSTR(u"@M"), Dec(n));
        break;
    }
    case 2:
    {
        const int32_t v = ConditionValue(RowValues::Int(item, 9));
        price += PriceDraw(b, 0.2, 0.5);
        requirement = String::Concat(requirement, ZSTR(u"@A"), Dec(v));
        break;
    }
    case 3:
    {
        const int32_t n = kindCondition();
        const int32_t v = ConditionValue(RowValues::Int(item, 10));
        // Two conditions earn two surcharges, each drawn on its own, so the amounts usually
        // differ.
        price += PriceDraw(b, 0.2, 0.5);
        price += PriceDraw(b, 0.2, 0.5);
        requirement = String::Concat(requirement, ZSTR(u"@M"), Dec(n), String::Concat(ZSTR(u"@I"), Dec(v)));
        break;
    }
    default:
        break;
    }
    // The offer's texts are stored only here, after all draws are done, so a draw that throws
    // leaves the earlier texts in place. Parse reads the requirement and reward back when the
    // offer is completed.
    PlayerPrefs::SetInt(Lit(keys.icon), icon);
    PlayerPrefs::SetString(Lit(keys.reward), Cat(Lit(EntryTexts::kMoneyRewardPrefix), Dec(price)));
    PlayerPrefs::SetString(Lit(keys.requirement), requirement);
    // The stamp is written in the class library's one fixed culture and read
    // back in it by the rows, whatever the device's language.
    PlayerPrefs::SetString(Lit(keys.stamp), stamp);
}

// One parsed reward token.
struct Reward
{
    char16_t letter;
    int32_t n;     // the number; for "G" the item
    int32_t count; // "G" only
};

// The completion of one entry, parsed whole before anything changes.
struct Plan
{
    // The meaning of a and b depends on the kind: money for C, item and amount for G, unit and
    // count for W. The default Z takes nothing.
    char16_t kind = u'Z';
    int32_t a = 0, b = 0;
    Ref<EntryRules::Tokens> requirement;
    std::vector<Reward> rewards;
    std::vector<int32_t> openers, doneMarks;
    int32_t member = -1; // entry 0 of the row, for "I"
};

[[noreturn]] void Bad(const std::string& what)
{
    // Called only while the plan is being built, where FinishEntry catches it and gives up before
    // the record has changed. A call from the later steps would escape that catch.
    throw std::runtime_error(what);
}
int32_t Num(const Ref<String>& token, const char* what)
{
    int32_t n = 0;
    if (!EntryRules::TryNumber(token, n))
        Bad(std::string("a ") + what + " token \"" + zaltro::ToUtf8(token) + "\" is not a letter and a number");
    return n;
}
void InRange(int32_t v, int32_t length, const char* what)
{
    if (v < 0 || v >= length)
        Bad(std::string(what) + " " + std::to_string(v) + " is beyond its table");
}

// The requirement's tokens, kind and amounts into the plan.
void ParseCost(Plan& plan, const Ref<String>& requirement)
{
    SaveTableRecord* r = Record();
    // Parse has already refused an empty text, so there is a first token to read. If that token is
    // itself empty, the kind becomes '?' and ends in the default case as unknown.
    plan.requirement = EntryRules::Split(requirement);
    Ref<String> first = (*plan.requirement)[0];
    plan.kind = first->get_Length() > 0 ? EntryRules::Letter(first) : u'?';
    // Kept as a lambda so that a missing count token is an error only for the kinds that need one,
    // G and W.
    auto second = [&]()
    {
        if (plan.requirement->get_Length() < 2)
            Bad("the requirement has no count token");
        return Num((*plan.requirement)[1], "count");
    };
    switch (plan.kind)
    {
    // These kinds have no amount to read, and FinishEntry takes nothing for them.
    case u'Z':
    case u'S':
    case u'K':
        break;
    case u'C':
        plan.a = Num(first, "money");
        break;
    case u'G':
        plan.a = Num(first, "item");
        InRange(plan.a, SaveTables::StockCounts(r)->get_Length(), "item");
        plan.b = second();
        break;
    case u'W':
        plan.a = Num(first, "unit");
        plan.b = second();
        // The numbers are thrown away here; the calls serve to reject a malformed condition now.
        // The matching itself reads the whole token list again through plan.requirement.
        for (int32_t t = 2; t < plan.requirement->get_Length(); ++t)
            Num((*plan.requirement)[t], "condition");
        break;
    default:
        Bad("the requirement kind \"" + zaltro::ToUtf8(first) + "\" is unknown");
    }
}

// `withCost` false reads no requirement: a story event's outcome is given,
// not bought.
Plan Parse(int32_t e, bool withCost)
{
    SaveTableRecord* r = Record();
    Plan plan;
    Ref<TextList> row;
    Ref<String> requirement, reward;
    if (e == -1 || e == -2)
    {
        // Offers have no table row: their texts come from the preferences, they open or mark no
        // other entries, and the member stays -1, so a growth reward in an offer is refused.
        const OfferKeys::Keys& keys = OfferKeys::For(e);
        requirement = PlayerPrefs::GetString(Lit(keys.requirement), String::Empty());
        reward = PlayerPrefs::GetString(Lit(keys.reward), String::Empty());
    }
    else
    {
        Ref<MasterTables::Table> table = GameState::masterData->GetRows309();
        InRange(e, table->get_Length(), "entry");
        row = (*table)[e];
        if (!row.get())
            Bad("entry " + std::to_string(e) + " has no row");
        // A row shorter than the asked column gives a null text, which the checks below treat like
        // an empty one.
        auto cell = [&](int32_t k) { return k < row->Count() ? (*row)[k] : Ref<String>(); };
        requirement = cell(9);
        reward = cell(13);
        for (auto [k, list] : {std::pair{11, &plan.openers}, {12, &plan.doneMarks}})
            if (!String::IsNullOrEmpty(cell(k)))
            {
                Ref<EntryRules::Tokens> tokens = EntryRules::Split(cell(k));
                for (int32_t t = 0; t < tokens->get_Length(); ++t)
                {
                    const int32_t d = Num((*tokens)[t], "follow-up");
                    // FinishEntry indexes the states with these ids without a test of its own, so
                    // each must be proved in range here.
                    InRange(d, SaveTables::EntryStates(r)->get_Length(), "entry");
                    list->push_back(d);
                }
            }
        // The reset is needed because a failed TryParse, as .NET defines it, leaves 0, which would
        // pass for the first member.
        if (String::IsNullOrEmpty(cell(0)) || !System::Int32::TryParse(cell(0), plan.member))
            plan.member = -1;
    }
    // With kind Z the cost step takes nothing, and plan.requirement stays null; only the W cost
    // reads it.
    if (!withCost)
        plan.kind = u'Z';
    else if (String::IsNullOrEmpty(requirement))
        Bad("the requirement text is empty");
    if (withCost)
        ParseCost(plan, requirement);
    // An empty reward is valid: the entry still completes, pays its cost and moves its follow-ups.
    if (String::IsNullOrEmpty(reward))
        return plan;
    Ref<EntryRules::Tokens> tokens = EntryRules::Split(reward);
    for (int32_t t = 0; t < tokens->get_Length(); ++t)
    {
        Ref<String> token = (*tokens)[t];
        if (String::IsNullOrEmpty(token))
            Bad("a reward token is empty");
        Reward w{EntryRules::Letter(token), 0, 0};
        switch (w.letter)
        {
        case u'G':
        {
            // For "G12^3" the rest is "12^3", the mark sits at 2, and the two halves give item 12
            // and count 3.
            Ref<String> rest = token->Substring(1);
            const int32_t hat = rest->IndexOf(u'^');
            if (hat < 0 || !System::Int32::TryParse(rest->Substring(0, hat), w.n) ||
                !System::Int32::TryParse(rest->Substring(hat + 1), w.count))
                Bad("the item reward \"" + zaltro::ToUtf8(token) + "\" is not item^count");
            // Both tables are checked because the reward adds to the stock counts and takes the
            // item's name from the other table.
            InRange(w.n, SaveTables::StockCounts(r)->get_Length(), "item");
            InRange(w.n, GameState::masterData->GetRows1130()->get_Length(), "item");
            break;
        }
        case u'I':
            // This token's number is not read; the growth goes to the member named by the entry's
            // own row, which must exist in the record.
            if (plan.member < 0 || plan.member >= SaveTables::MemberRows(r)->get_Length() ||
                !(*SaveTables::MemberRows(r))[plan.member].get())
                Bad("the growth reward has no member");
            break;
        case u'C':
        case u'D':
            w.n = Num(token, "reward");
            break;
        case u'R':
            w.n = Num(token, "reward");
            InRange(w.n, SaveTables::KindKnown(r)->get_Length(), "item");
            InRange(w.n, GameState::masterData->GetRows1130()->get_Length(), "item");
            break;
        case u'S':
            w.n = Num(token, "reward");
            InRange(w.n, SaveTables::MemberRows(r)->get_Length(), "member");
            InRange(w.n, GameState::masterData->GetRows164()->get_Length(), "member");
            if (!(*GameState::masterData->GetRows164())[w.n].get())
                Bad("member " + std::to_string(w.n) + " has no row");
            break;
        case u'A':
            w.n = Num(token, "reward");
            InRange(w.n, SaveTables::CategoryRows(r)->get_Length(), "area");
            InRange(w.n, GameState::masterData->GetRows40()->get_Length(), "area");
            break;
        default:
            Bad("the reward kind \"" + zaltro::ToUtf8(token) + "\" is unknown");
        }
        // Rewards keep their token order, which is also the order in which they are given and
        // listed in the message.
        plan.rewards.push_back(w);
    }
    return plan;
}

// Every work slot refreshes through its slot component (its public
// refresh), after the units it may show were taken away.
void RefreshAllSlots()
{
    GameSystem::fieldCalls.playSlotEffects();
}

Ref<String> Cell(Ref<TextList> row, int32_t k)
{
    // A null row, a missing column and a null text all give an empty string, so building the
    // message cannot fail after rewards have begun to be given.
    return row.get() && k >= 0 && k < row->Count() && (*row)[k].get() ? (*row)[k] : String::Empty();
}
} // namespace

namespace
{
void RollGuarded(int32_t offer)
{
    try
    {
        // Offer 0 asks for a single unit and offer 1 for several. The handler below takes managed
        // exceptions only; other kinds pass on to the caller.
        RollOffer(OfferKeys::kOffers[offer], offer == 1);
    }
    catch (const zaltro::ManagedException& failure)
    {
        GameApi::LogError((std::string("An offer could not be drawn: ") + failure.what()).c_str());
    }
}
} // namespace

void GameSystem::RollOfferA()
{
    RollGuarded(0);
}

void GameSystem::RollOfferB()
{
    RollGuarded(1);
}

void GameSystem::CompleteEntry(int32_t e)
{
    // Besides table entries, -1 and -2 are accepted here and stand for the two offers.
    FinishEntry(e, true);
}

void GameSystem::ApplyEventOutcome(int32_t outcome)
{
    FinishEntry(outcome, false);
}

void GameSystem::FinishEntry(int32_t e, bool bought)
{
    // The steps run in a fixed order: parse and check, achievement, entry states, cost, rewards
    // with their message, story step, then slot effects and auto-save for a bought entry. Only the
    // first may fail with nothing changed.
    SaveTableRecord* r = Record();
    // Everything the completion reads is checked first: a malformed entry or
    // offer pays nothing and gives nothing, rather than taking the cost and
    // failing before the reward.
    Plan plan;
    try
    {
        // The offers exist only as purchases, so a story outcome must be 0 or higher.
        if (e < (bought ? -2 : 0))
            Bad(std::to_string(e) + " is no entry");
        plan = Parse(e, bought);
    }
    catch (const std::exception& failure)
    {
        GameApi::LogError(((bought ? "Entry " : "The story outcome ") + std::to_string(e) +
                           (bought ? " was not completed: " : " was not applied: ") + failure.what())
                              .c_str());
        return;
    }
    const int32_t L = GameState::languageIndex;
    UnlockEntryAchievement(e);
    // In the states, 0 is not yet open, 1 open and 2 done. The offers' negative ids fail the e > 0
    // test below and so never index this table.
    Ref<SaveTableRecord::Ints> states = SaveTables::EntryStates(r);
    // A bought entry 0 is the first story step's, which the story's resumption
    // marks; an outcome marks its own entry whatever its number.
    if (e > 0 || !bought)
        (*states)[e] = 2;
    for (int32_t d : plan.openers)
    {
        // Only a state of 0 is raised, so an entry already done is not reopened.
        if (d != 76 && (*states)[d] == 0)
            (*states)[d] = 1;
        // Entry 76 opens only once 75 and 8 are both done. The completed entry was marked above,
        // so finishing the later of the two meets the test at once.
        if (d == 76 && (*states)[75] == 2 && (*states)[8] == 2 && (*states)[76] == 0)
            (*states)[76] = 1;
    }
    // This runs after the openers, so an id in both lists ends as done.
    for (int32_t d : plan.doneMarks)
        (*states)[d] = 2;

    // The cost.
    switch (plan.kind)
    {
    case u'C':
        SetMoney(GetMoney() - plan.a);
        break;
    case u'G':
        (*SaveTables::StockCounts(r))[plan.a] -= plan.b;
        break;
    case u'W':
    {
        auto units = SaveTables::EntryRows(r);
        std::vector<int32_t> taken;
        // The indices are gathered first, in list order, and the search stops once the asked count
        // is reached.
        for (int32_t i = 0; i < units->Count() && int32_t(taken.size()) < plan.b; ++i)
            if (EntryRules::UnitMatches((*units)[i], plan.a, plan.requirement, e == 1 ? 1 << 30 : 2))
                taken.push_back(i);
        // Removal goes from the back so the remaining indices stay valid: with 1 and 4 taken,
        // removing 1 first would shift the unit at 4 to 3.
        for (auto it = taken.rbegin(); it != taken.rend(); ++it)
            units->RemoveAt(*it);
        RefreshAllSlots();
        CountTaggedObjects();
        break;
    }
    default:
        break;
    }

    // The reward and its message.
    Ref<String> message = String::Empty();
    bool recruited = false;
    // The line break goes in only when text is already present, so the message never starts with
    // one.
    auto piece = [&](Ref<String> text)
    { message = message->get_Length() == 0 ? text : String::Concat(message, Lit(EntryTexts::kLineBreak), text); };
    for (const Reward& w : plan.rewards)
        switch (w.letter)
        {
        case u'C':
            SetMoney(GetMoney() + w.n);
            piece(Cat(GroupedDigits::Of(w.n, L), Lit(EntryTexts::kMoneyLabel)));
            break;
        case u'G':
            (*SaveTables::StockCounts(r))[w.n] += w.count;
            // Names in this table start at column 1, hence L + 1, while the area names further
            // down are read at column L.
            piece(String::Concat(Cell((*GameState::masterData->GetRows1130())[w.n], L + 1), Lit(EntryTexts::kItemJoin),
                                 Dec(w.count)));
            break;
        case u'I':
            BumpMemberCounter(plan.member);
            piece(String::Concat(Cell((*SaveTables::MemberRows(r))[plan.member], 0),
                                 L == 0 ? Lit(EntryTexts::kMemberJoin) : String::Empty(),
                                 GetText(TextIds::kGrowsStronger)));
            break;
        case u'R':
            MarkObtained(w.n);
            piece(
                Cat(Cell((*GameState::masterData->GetRows1130())[w.n], L + 1), GetText(TextIds::kJoinsTheCollection)));
            break;
        case u'D':
            // The value is replaced, not added to, so the reward states the new total.
            SaveTables::LookGroupsOpen(r) = w.n;
            piece(GetText(TextIds::kNewChapterBegins));
            break;
        case u'S':
            RecruitMember(w.n);
            // Recruiting adds no line here; the flag adds one closing line after the loop, however
            // many members joined.
            recruited = true;
            break;
        case u'A':
        {
            // Area numbers up to 31 take their time of day from the remainder by 4: 5 leaves 1 and
            // gets the day opening, 6 leaves 2 and gets the night one. From 32 on it is late
            // night.
            OpenArea(w.n);
            Ref<String> kind =
                w.n > 31 ? String::Concat(Lit(EntryTexts::kAreaOpenNight), GetText(TextIds::kLateNight))
                         : String::Concat(Lit(w.n % 4 <= 1 ? EntryTexts::kAreaOpenDay : EntryTexts::kAreaOpenNight),
                                          GetText(TextIds::TimeOfDay(w.n % 4)));
            piece(String::Concat(String::Concat(GetText(TextIds::kNewArea), Lit(EntryTexts::kAreaJoin)),
                                 Cell((*GameState::masterData->GetRows40())[w.n], L), kind,
                                 Lit(EntryTexts::kAreaClose)));
            break;
        }
        default:
            break;
        }
    if (recruited)
        message = String::Concat(message, Lit(EntryTexts::kRecruitOpen), GetText(TextIds::kNewMemberJoins),
                                 Lit(EntryTexts::kRecruitClose));

    if (e == 10)
    {
        // Entry 10 has its own title and body, so the reward lines gathered above are not shown,
        // though the rewards have been given.
        ShowMessageWindow(GetText(TextIds::kWorkshopOfYourOwn), GetText(TextIds::kTownCountsOnYou),
                          GetText(TextIds::kTapToClose));
        SaveTables::StoryProgress(r) = 100;
    }
    else
        ShowMessageWindow(GetText(TextIds::kTaskDone), message, GetText(TextIds::kTapToClose));

    if (e == 2)
    {
        SaveTables::StoryProgress(r) = 11;
        GuidedMenuState(6);
        // Stopping comes before starting, so that it falls on the earlier routines and not on the
        // one begun for pages 33 to 34.
        StopRoutines();
        StartValueRoutine(33, 34);
    }
    else if (e == 1)
    {
        SaveTables::StoryProgress(r) = 5;
        GuidedMenuState(0);
        OpenPopup(12);
    }
    else if (e == 0)
    {
        // Unlike the two cases above, entry 0 leaves the story progress untouched.
        GuidedMenuState(0);
        OpenPopup(0);
    }

    // The slots' effects and the auto-save follow what the player bought.
    if (!bought)
        return;
    Ref<TextList> queue = (*SaveTables::QueueRows(r))[10];
    // A missing row or one with fewer than 13 cells counts as repeat switched off.
    if (queue.get() && queue->Count() > 12 && String::Equals((*queue)[12], ZSTR(u"1")))
        fieldCalls.playRepeatingSlotEffects();
    // Auto-save is off unless the preference is set to 1. It comes last so that the save starts
    // with the cost, rewards and story step already in the record.
    if (PlayerPrefs::GetInt(Lit(OfferKeys::kAutoSave), 0) == 1)
        StartCoroutine(Routine1().AsEnumerator());
}
