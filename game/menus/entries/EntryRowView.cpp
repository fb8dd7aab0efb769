/*
 * Fills one row of the entry list and answers its buttons. Fill splits the work: offers (ids -1
 * and -2) are read from the player preferences, other entries from the master table, and both
 * paths end in the reward line and the sharing of the row's height. Setup runs as the engine's
 * Update and draws an offer anew when its time is up. Execute claims or completes the entry and
 * has the owning list rebuild itself, while ShowDetails and SayWhatIsMissing open message windows.
 * Fill must come first, since the other methods work from the entry, list and id that it stores.
 */
#include "game/menus/entries/EntryRowView.h"

#include <string>
#include <vector>

#include "core/app/Application.h"
#include "core/objects/Transform.h"
#include "game/core/EngineApi.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/UnlitTaps.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/RowValues.h"
#include "game/core/data/SaveSlot.h"
#include "game/core/data/SaveTables.h"
#include "game/core/entries/EntryKeys.h"
#include "game/core/entries/EntryRules.h"
#include "game/core/texts/GroupedDigits.h"
#include "game/core/texts/TextIds.h"
#include "game/menus/entries/EntryListView.h"
#include "game/scene/GameSystem.h"
#include "game/story/StorySeam.h"
#include "ui-library/controls/Selectable.h"
#include "ui-library/drawables/UIImage.h"
#include "ui-library/events/EventTrigger.h"
#include "ui-library/text/UIText.h"
#include "zaltro/register.h"

using EntryRules::Dec;
using EntryRules::Lit;
using OrvexEngine::Object;
using OrvexEngine::PlayerPrefs;
using System::String;
using TextList = RowValues::TextList;

namespace
{
Ref<String> T(int32_t id)
{
    return GameState::gameSystem->GetText(id);
}
Ref<String> Cat(Ref<String> a, Ref<String> b)
{
    return String::Concat(a, b);
}
// A missing row, an index out of range and a null cell all read as an empty text, so callers can
// take the length or show the result without tests of their own.
Ref<String> Cell(const Ref<TextList>& row, int32_t k)
{
    return row.get() && k >= 0 && k < row->Count() && (*row)[k].get() ? (*row)[k] : String::Empty();
}
// Row r of a master table; index k is database column k + 1.
Ref<TextList> Master(Ref<MasterTables::Table> table, int32_t r)
{
    return r >= 0 && r < table->get_Length() ? (*table)[r] : Ref<TextList>();
}
Ref<String> ItemName(int32_t id)
{
    // Cell 0 of an item row holds its kind and the names follow it, so language 0 reads cell 1.
    return Cell(Master(GameState::masterData->GetRows1130(), id), GameState::languageIndex + 1);
}
bool IsOffer(int32_t id)
{
    return id == -1 || id == -2;
}
// Every id other than -1 is taken as the second offer, so callers must test IsOffer first.
void Roll(int32_t id)
{
    if (id == -1)
        GameSystem::RollOfferA();
    else
        GameSystem::RollOfferB();
}
Ref<String> Pref(const char* key)
{
    return PlayerPrefs::GetString(Lit(key), String::Empty());
}

// The kind text of a thing: entry L + 1 of item row 1101, 1105 or 1109 by
// the thing's kind 0, 1 or 2; null for any other kind.
Ref<String> KindText(int32_t a, int32_t& kind)
{
    kind = -1;
    Ref<String> k = Cell(Master(GameState::masterData->GetRows1130(), a), 0);
    // A failed parse leaves 0 in `kind`, which is also a valid kind, so callers must test the
    // returned text for null before they use the number.
    if (!System::Int32::TryParse(k, kind) || kind < 0 || kind > 2)
        return nullptr;
    const int32_t row = kind == 2 ? 1109 : kind == 1 ? 1105 : 1101;
    return Cell(Master(GameState::masterData->GetRows1130(), row), GameState::languageIndex + 1);
}
Ref<String> PlaceJoin()
{
    return Lit(GameState::languageIndex == 1 ? EntryTexts::kPlaceJoinFrench : EntryTexts::kPlaceJoin);
}
Ref<String> AreaName(int32_t r)
{
    return Cell(Master(GameState::masterData->GetRows40(), r), GameState::languageIndex);
}
Ref<String> AreaTime(int32_t r)
{
    // Below row 32 the remainder by 4 gives the time of day: rows 8 and 12 share time 0, and row 9
    // has time 1. Rows from 32 on are all late night.
    return r >= 32 ? T(TextIds::kLateNight) : T(TextIds::TimeOfDay(r % 4));
}
Ref<String> AreaPiece(int32_t r)
{
    return String::Concat(AreaName(r), PlaceJoin(), AreaTime(r));
}
Ref<String> UnitPiece(int32_t r)
{
    Ref<String> name = Cell(Master(GameState::masterData->GetRows278(), r), GameState::languageIndex);
    Ref<String> sep = Lit(EntryTexts::kTimeSeparator);
    // Rows from 100 on read as evening and night; lower rows read as evening, morning and day.
    Ref<String> times = r >= 100 ? T(TextIds::kNight) : String::Concat(T(TextIds::kMorning), sep, T(TextIds::kDay));
    return String::Concat(String::Concat(name, PlaceJoin()), T(TextIds::kEvening), sep, times);
}
} // namespace

void EntryRowView::ShowIcon(int32_t sprite)
{
    Ref<SceneAssets::Sprites> sprites = GameState::assets->memberSprites;
    // A missing sprite list or a number out of range clears the icon instead of failing the row.
    iconImage->SetSprite(sprites.get() && sprite >= 0 && sprite < sprites->Count() ? (*sprites)[sprite] : nullptr);
}

void EntryRowView::Fill(Ref<ListEntry> shown, Ref<EntryListView> owner)
{
    // Both are kept because Setup and Execute call Fill again with them, and Execute also needs
    // the list to close or rebuild it.
    entry = shown;
    list = owner;
    HearTapsWhileUnlit();
    const int32_t id = shown->id;
    if (IsOffer(id))
    {
        const OfferKeys::Keys& keys = OfferKeys::For(id);
        // A claimed offer shows no requirement, count or reward, and its button is off. This path
        // returns before FillOffer, so it must set the id and the texts itself. The timer stays
        // visible because it now counts down to the next offer.
        if (PlayerPrefs::GetInt(Lit(keys.claimed), 0) == 1)
        {
            entryId = id;
            titleText->SetText(T(TextIds::kWanted));
            descriptionText->SetText(T(TextIds::kOfferClaimed));
            countText->SetText(String::Empty());
            ShowIcon(PlayerPrefs::GetInt(Lit(keys.icon), 0));
            rewardText->SetText(String::Empty());
            ShareTheLines();
            actionButton->SetInteractable(false);
            if (Object::IsAlive(timerText))
                timerText->get_gameObject()->SetActive(true);
            return;
        }
        // Without an icon key no offer has been drawn yet, so one is drawn before anything is
        // read.
        if (!PlayerPrefs::HasKey(Lit(keys.icon)))
            Roll(id);
        // A damaged offer in the preferences is drawn anew once.
        try
        {
            FillOffer();
        }
        catch (const zaltro::ManagedException& failure)
        {
            GameApi::LogError(
                ("The offer " + std::to_string(id) + " is damaged and drawn anew: " + failure.what()).c_str());
            // The second attempt stands outside the try block, so a failure there leaves this
            // method. When the list is being built, AddRow catches it and takes the row away.
            Roll(id);
            FillOffer();
        }
        return;
    }
    FillEntry();
}

// Builds the offer's sentence from the stored requirement, counts the matching pieces the player
// owns, and stores the result in the entry, where SayWhatIsMissing reads it later.
void EntryRowView::FillOffer()
{
    const int32_t id = entry->id;
    const OfferKeys::Keys& keys = OfferKeys::For(id);
    const int32_t L = GameState::languageIndex;
    entryId = id;
    ShowIcon(PlayerPrefs::GetInt(Lit(keys.icon), 0));
    if (Object::IsAlive(timerText))
        timerText->get_gameObject()->SetActive(true);
    titleText->SetText(T(TextIds::kWanted));
    // Token 0 names the piece and the conditions start at token 2. Token 1 is read as an amount
    // only for offer -2; offer -1 always asks for one piece.
    Ref<EntryRules::Tokens> tokens = EntryRules::Split(Pref(keys.requirement));
    const int32_t u = EntryRules::Number((*tokens)[0]);
    const bool multi = id == -2;
    const int32_t need = multi ? EntryRules::Number((*tokens)[1]) : 1;
    // Pieces below this bound have their conditions worded as power and skill, the others as
    // strength and spirit. An 'A' condition thus reads as power on a low piece and as strength on
    // a higher one.
    const bool low = u < (*GameState::IdBounds())[7];
    // The offer reads as one sentence: the amount, the piece's name, the
    // element it must have right after the name, each other condition
    // behind a comma, and a full stop: "A trader asks for 7 × "Riquilsa
    // Blade" of the element Ember, with skill at least 4." (conditions
    // before the name ran into it, an element behind a comma read as a
    // bare word).
    Ref<String> text = multi ? String::Concat(T(TextIds::kATraderAsksFor), Dec(need), T(TextIds::kTimes))
                             : Cat(T(TextIds::kATraderAsksFor), T(TextIds::kOneTimes));
    // A language index outside 0 to 3 falls back to the quotation marks of language 0, which keeps
    // the two array reads below in range.
    const int32_t marks = GameState::languageIndex >= 0 && GameState::languageIndex < 4 ? GameState::languageIndex : 0;
    text = String::Concat(text, Lit(EntryTexts::kOfferNameOpen[marks]), ItemName(u),
                          Lit(EntryTexts::kOfferNameClose[marks]));
    for (int32_t t = 2; t < tokens->get_Length(); ++t)
    {
        const Ref<String>& token = (*tokens)[t];
        const char16_t letter = EntryRules::Letter(token);
        // Tokens with another letter add nothing to the sentence, though the full token list still
        // goes to CountUnits.
        if (letter != u'A' && letter != u'M' && letter != u'I')
            continue;
        const int32_t n = EntryRules::Number(token);
        if (letter == u'M')
        {
            text = String::Concat(text->TrimEnd(), T(TextIds::kOfTheElement), T(TextIds::ElementName(n)));
            if (multi && (L == 1 || L == 2))
                text = Cat(text, T(TextIds::kRequirementGap));
            continue;
        }
        // A gap a language leaves after a number does not stand before the comma.
        text = Cat(text->TrimEnd(), Lit(EntryTexts::kOfferConditionJoin));
        const int32_t label = letter == u'A' ? (low ? TextIds::kWithPowerAtLeast : TextIds::kWithStrengthAtLeast)
                                             : (low ? TextIds::kWithSkillAtLeast : TextIds::kWithSpiritAtLeast);
        text = String::Concat(text, T(label), Dec(n));
        if (L == 3)
            text = Cat(text, T(TextIds::kLevelJoin));
        else if (multi && (L == 1 || L == 2))
            text = Cat(text, T(TextIds::kRequirementGap));
    }
    text = Cat(text->TrimEnd(), Lit(EntryTexts::kOfferFullStop));
    descriptionText->SetText(text);
    const int32_t have = EntryRules::CountUnits(u, tokens, 2);
    // Offer -1 is met by one matching piece, offer -2 by the full amount: with a need of 7, owning
    // 6 leaves the button off.
    entry->available = multi ? have >= need : have > 0;
    entry->counted = true;
    entry->haveText = Dec(have);
    entry->needText = Dec(need);
    countText->SetText(String::Concat(GroupedDigits::OfText(entry->haveText, L), Lit(EntryTexts::kCountSeparator),
                                      GroupedDigits::OfText(entry->needText, L)));
    actionButton->SetInteractable(entry->available);
    ShowReward(Pref(keys.reward));
}

void EntryRowView::FillEntry()
{
    const int32_t L = GameState::languageIndex;
    Ref<TextList> row = MasterDataManager::GetRowWithId(entry->id, GameState::masterData->GetRows309());
    entryId = entry->id;
    const int32_t kind = RowValues::Int(row, 1);
    int32_t a = kind;
    if (Object::IsAlive(timerText))
        timerText->get_gameObject()->SetActive(false);
    // Kind 0 has two sprites, chosen by the save's lead kind: lead kind 1 shows sprite 0, another
    // shows sprite 1. Only the icon changes; the name below is still looked up by the unchanged
    // `kind`.
    if (a == 0)
        a = SaveTables::LeadKind(GameState::saveSlot->record) != 1 ? 1 : 0;
    ShowIcon(a);
    countText->SetText(entry->counted
                           ? String::Concat(GroupedDigits::OfText(entry->haveText, L), Lit(EntryTexts::kCountSeparator),
                                            GroupedDigits::OfText(entry->needText, L))
                           : String::Empty());
    Ref<String> name = Cell(Master(GameState::masterData->GetRows164(), kind), L);
    // The title and description texts lie in two blocks by language, starting at cells 2 and 6:
    // language 1 reads cells 3 and 7.
    titleText->SetText(String::Concat(name, Lit(EntryTexts::kTitleSeparator), Cell(row, L + 2)));
    descriptionText->SetText(Cell(row, L + 6));
    actionButton->SetInteractable(entry->available);
    Ref<String> grower;
    // The member's name comes from cell 0 of the saved member row. If the cell holds no number or
    // the save has no such row, `grower` stays null and the reward line uses its wording without a
    // name.
    const int32_t member = RowValues::IntOr(row, 1, -1);
    if (Ref<SaveTableRecord::Rows> members = SaveTables::MemberRows(GameState::saveSlot->record);
        members.get() != nullptr && member >= 0 && member < members->get_Length() &&
        (*members)[member].get() != nullptr && (*members)[member]->Count() > 0)
        grower = (*(*members)[member])[0];
    ShowReward(Cell(row, 14), grower);
}

// Turns the reward tokens into one line. Money, items, growth and chapters are added in token
// order, while new members, new areas and taught pieces are gathered first and follow at the end.
// Tokens S, C100, R5, R6 give the money, then the new member, then one list of the names of items
// 5 and 6.
void EntryRowView::ShowReward(Ref<String> reward, Ref<String> grower)
{
    Ref<String> line = String::Empty();
    Ref<String> sep = Lit(EntryTexts::kRewardSeparator);
    // The separator goes only between pieces, so the first piece simply replaces the empty line.
    auto add = [&](Ref<String> piece) { line = line->get_Length() == 0 ? piece : String::Concat(line, sep, piece); };
    bool member = false, area = false;
    std::vector<int32_t> taught; // the pieces the task teaches a workshop
    Ref<EntryRules::Tokens> tokens = EntryRules::Split(reward);
    for (int32_t t = 0; t < tokens->get_Length(); ++t)
    {
        const Ref<String>& token = (*tokens)[t];
        if (String::IsNullOrEmpty(token))
            continue;
        switch (EntryRules::Letter(token))
        {
        case u'C':
            add(Cat(GroupedDigits::Of(EntryRules::Number(token), GameState::languageIndex),
                    Lit(EntryTexts::kMoneyUnit)));
            break;
        case u'G':
        {
            // An item token may carry an amount behind '^': "G12^3" gives item 12 and the amount
            // "3", while "G12" leaves the amount empty. An id that is no number raises a format
            // error, which makes Fill draw an offer anew and makes AddRow drop an ordinary row.
            Ref<String> rest = token->Substring(1);
            const int32_t hat = rest->IndexOf(u'^');
            const int32_t i = System::Int32::Parse(hat < 0 ? rest : rest->Substring(0, hat));
            add(String::Concat(ItemName(i), Lit(EntryTexts::kRewardItemJoin),
                               hat < 0 ? String::Empty() : rest->Substring(hat + 1)));
            break;
        }
        case u'I':
            // The member who grows is named, as the completion message
            // names him; without one (an offer) the words stand alone.
            add(grower.get() != nullptr
                    ? String::Concat(grower,
                                     GameState::languageIndex == 0 ? Lit(EntryTexts::kMemberJoin) : String::Empty(),
                                     T(TextIds::kGrowsStronger))
                    : T(TextIds::kGrowsStronger));
            break;
        case u'D':
            add(T(TextIds::kANewChapter));
            break;
        case u'S':
            // A flag instead of a piece: several such tokens still give a single phrase. The same
            // holds for areas below.
            member = true;
            break;
        case u'A':
            area = true;
            break;
        case u'R':
            taught.push_back(EntryRules::Number(token));
            break;
        default:
            break;
        }
    }
    if (member)
        add(T(TextIds::kANewMember));
    if (area)
        add(T(TextIds::kANewArea));
    // Each piece a workshop learns is named, as its list will show it, after
    // one "unlocks: " (one before each name read as a template).
    if (!taught.empty())
    {
        Ref<String> pieces = T(TextIds::kNewPiece);
        for (size_t k = 0; k < taught.size(); ++k)
            pieces = String::Concat(pieces, k == 0 ? String::Empty() : sep, ItemName(taught[k]));
        add(pieces);
    }
    rewardText->SetText(String::Concat(T(TextIds::kReward), Lit(EntryTexts::kRewardPrefixSeparator), line));
    // This must follow the new text, because the layout is chosen by the preferred widths of the
    // texts now shown.
    ShareTheLines();
}

void EntryRowView::ShareTheLines()
{
    // The description and the reward line share the row under its title
    // (from 4 to 70): each takes one line at its full size, and the one of
    // them that runs past its line's width at that size takes two (best fit
    // shrank a long offer or a story task's rewards past reading).
    Ref<OrvexEngine::RectTransform> about =
        zaltro::IsInst<OrvexEngine::RectTransform>(descriptionText->get_transform());
    Ref<OrvexEngine::RectTransform> gain = zaltro::IsInst<OrvexEngine::RectTransform>(rewardText->get_transform());
    // If either text has no rectangle, the row keeps the layout it has.
    if (about == nullptr || gain == nullptr)
        return;
    const float x = about->get_anchoredPosition().x, width = about->get_sizeDelta().x;
    float aboutAt = 36, aboutHigh = 30, gainAt = 6, gainHigh = 28; // one line each, as the row is laid out
    // The description is tested first, so it gets the two lines when both texts are too long. It
    // then spans 26 to 68 above a reward line from 4 to 26. In the other case the reward spans 4
    // to 46 below a description from 47 to 69.
    if (descriptionText->widthPreferred() > width)
        aboutAt = 26, aboutHigh = 42, gainAt = 4, gainHigh = 22;
    else if (rewardText->widthPreferred() > width)
        aboutAt = 47, aboutHigh = 22, gainAt = 4, gainHigh = 42;
    about->set_anchoredPosition({x, aboutAt}), about->set_sizeDelta({width, aboutHigh});
    gain->set_anchoredPosition({gain->get_anchoredPosition().x, gainAt}), gain->set_sizeDelta({width, gainHigh});
}

// Runs every frame through the Update registration. For an offer it refreshes the countdown and
// replaces the offer once its time has passed; rows of ordinary entries, or rows not yet filled,
// return at once.
void EntryRowView::Setup()
{
    if (!entry.get() || !IsOffer(entry->id))
        return;
    const OfferKeys::Keys& keys = OfferKeys::For(entry->id);
    // Offer -1 lasts 5 minutes from its stamp and offer -2 lasts 30. With a stamp of 12:00 and a
    // clock at 12:03, offer -1 has 2 minutes left.
    const System::TimeSpan length = System::TimeSpan::FromMinutes(entry->id == -1 ? 5.0 : 30.0);
    System::DateTime stamp{};
    System::TimeSpan remaining{};
    // A stamp that does not parse is drawn anew, rather than failing every frame.
    const bool parsed = System::DateTime::TryParse(Pref(keys.stamp), stamp);
    if (parsed)
        remaining = stamp.Add(length) - EntryRules::clock();
    // Exactly zero still counts as running, so the timer can show 0:00 before a new offer is
    // drawn.
    if (!parsed || remaining.get_Ticks() < 0)
    {
        if (!parsed)
            GameApi::LogWarning(
                ("The offer " + std::to_string(entry->id) + "'s time stamp does not parse; drawn anew").c_str());
        // The draw comes first because Fill reads the offer back from the preferences.
        Roll(entry->id);
        Fill(entry, list);
        // The fresh offer's countdown is shown, not the old one's past end.
        if (System::DateTime::TryParse(Pref(keys.stamp), stamp))
            remaining = stamp.Add(length) - EntryRules::clock();
    }
    // Tested only after the renewal, so an offer is still replaced in a row that has no timer
    // text.
    if (!Object::IsAlive(timerText))
        return;
    const int32_t prefix =
        PlayerPrefs::GetInt(Lit(keys.claimed), 0) == 1 ? TextIds::kClaimedNextIn : TextIds::kNextOfferIn;
    // Seconds keep two digits ("0:05"), as a clock reads.
    const int32_t seconds = remaining.get_Seconds();
    Ref<String> secondsText = seconds < 10 ? String::Concat(Lit("0"), Dec(seconds)) : Dec(seconds);
    // The minutes part alone is enough: both lengths are below an hour, so with the clock at or
    // past the stamp no hours are dropped.
    timerText->SetText(
        String::Concat(T(prefix), Dec(remaining.get_Minutes()), Lit(EntryTexts::kTimerSeparator), secondsText));
}

void EntryRowView::Execute()
{
    if (IsOffer(entryId))
    {
        // The flag is set before Fill, which reads it to choose the claimed look.
        PlayerPrefs::SetInt(Lit(OfferKeys::For(entryId).claimed), 1);
        Fill(entry, list);
    }
    else
    {
        Ref<TextList> row = MasterDataManager::GetRowWithId(entryId, GameState::masterData->GetRows309());
        // An entry with a story number in cell 11 starts that story and closes the list. The
        // return means that CompleteEntry is not called on this path.
        if (Ref<String> story = Cell(row, 11); story->get_Length() > 0)
        {
            GameState::storyPlayer->Begin(System::Int32::Parse(story));
            list->Close();
            return;
        }
    }
    // Completion comes before the rebuild, so that the list is built from the entry's new state.
    GameState::gameSystem->CompleteEntry(entryId);
    // The rebuild destroys the rows on show, this one included, so nothing that uses the row
    // should be added after this call.
    list->ShowCategory(list->category);
}

// The leading :: below is needed: without it the name would find this method, which takes no
// arguments, and not the free function that takes the button and the action.
void EntryRowView::HearTapsWhileUnlit()
{
    // The unlit action says what the task still lacks.
    Ref<EntryRowView> self(this);
    ::HearTapsWhileUnlit(Ref<OrvexEngine::UI::UISelectable>(actionButton),
                         [self]
                         {
                             // The action can outlive the row, which the list destroys on each
                             // rebuild, so the row is tested before it is used.
                             if (Object::IsAlive(self))
                                 self->SayWhatIsMissing();
                         });
}

void EntryRowView::SayWhatIsMissing()
{
    Ref<GameSystem> system = GameState::gameSystem;
    if (!entry.get() || !Object::IsAlive(system))
        return;
    // A claimed offer's row already says it is claimed and when the next comes.
    if (IsOffer(entry->id) && PlayerPrefs::GetInt(Lit(OfferKeys::For(entry->id).claimed), 0) == 1)
        return;
    const int32_t L = GameState::languageIndex;
    int32_t have = 0, need = 0;
    // The numbers are shown only if both texts parse and the amount really falls short. With 3 of
    // 10 the message gets 3, 10 and the difference 7; in other cases the general wording is used.
    const bool counted = entry->counted && entry->haveText.get() && entry->needText.get() &&
                         System::Int32::TryParse(entry->haveText, have) &&
                         System::Int32::TryParse(entry->needText, need) && have < need;
    Ref<String> body;
    if (counted)
        body = GameState::TextPart(TextIds::kTopLevel, TextIds::kTaskNotReadyCount)
                   ->Replace(Lit("{0}"), GroupedDigits::Of(have, L))
                   ->Replace(Lit("{1}"), GroupedDigits::Of(need, L))
                   ->Replace(Lit("{2}"), GroupedDigits::Of(need - have, L));
    else
        body = GameState::TextPart(TextIds::kTopLevel, TextIds::kTaskNotReadyWaits);
    system->ShowMessageWindow(T(TextIds::kNotice), body, T(TextIds::kClose));
}

// Opens a window that explains what the entry asks for. The requirement's first letter picks the
// source: the piece's kind, the areas and units where a thing is found, a linked technique text,
// or the task's own description.
void EntryRowView::ShowDetails()
{
    Ref<GameSystem> system = GameState::gameSystem;
    Ref<String> requirement =
        IsOffer(entryId) ? Pref(OfferKeys::For(entryId).requirement)
                         : Cell(MasterDataManager::GetRowWithId(entryId, GameState::masterData->GetRows309()), 10);
    Ref<String> first = (*EntryRules::Split(requirement))[0];
    int32_t a = 0;
    // Without a number in the first token there is nothing to look up, so no window opens.
    if (!EntryRules::TryNumber(first, a))
        return;
    // An offer's first token names the wanted piece, so an offer takes the 'W' path whatever
    // letter it carries.
    const char16_t letter = IsOffer(entryId) ? u'W' : EntryRules::Letter(first);
    const Ref<String> wanted = Dec(a);
    Ref<String> join = Lit(EntryTexts::kDetailsJoin);
    Ref<String> body = String::Empty();
    auto add = [&](Ref<String> piece) { body = body->get_Length() == 0 ? piece : String::Concat(body, join, piece); };
    // An area is one place at up to four times of day: another time of the
    // place just listed joins its line, so a long list still fits the window.
    Ref<String> lastPlace;
    int32_t lastArea = -1;
    // Only the place listed just before is compared. If rows 8 and 9 have the same name, row 9
    // adds just its time to the line of row 8; if another place was listed in between, the name
    // starts a new line.
    auto addArea = [&](int32_t r)
    {
        Ref<String> place = AreaName(r);
        if (lastArea >= 0 && r != lastArea && lastPlace.get() && String::Equals(place, lastPlace))
            body = String::Concat(body, Lit(EntryTexts::kTimeSeparator), AreaTime(r));
        else
            add(AreaPiece(r));
        lastPlace = place;
        lastArea = r;
    };
    // Columns are numbered from 1 here and cells from 0, hence the - 1. The comparison is by text,
    // so a cell "07" does not match a wanted 7.
    auto matches = [&](const Ref<TextList>& row, int32_t column)
    { return String::Equals(Cell(row, column - 1), wanted); };
    switch (letter)
    {
    case u'W':
    {
        // Only kinds 1 and 2 have a text worth a window here; for kind 0 or an unknown kind the
        // tap has no effect.
        int32_t kind = -1;
        // Titled by the piece the trader wants: the window says what it is.
        if (Ref<String> text = KindText(a, kind); text.get() && (kind == 1 || kind == 2))
            system->ShowMessageWindow(ItemName(a), text, T(TextIds::kClose));
        return;
    }
    case u'K':
    {
        Ref<MasterTables::Table> areas = GameState::masterData->GetRows40();
        for (int32_t r = 0; r < areas->get_Length(); ++r)
            for (int32_t column : {5, 6, 7, 8, 9, 24, 25})
                if (matches((*areas)[r], column))
                    addArea(r);
        system->ShowMessageWindow(T(TextIds::kWhereToFindIt), body, T(TextIds::kClose));
        return;
    }
    case u'G':
    {
        Ref<MasterTables::Table> areas = GameState::masterData->GetRows40();
        for (int32_t r = 0; r < areas->get_Length(); ++r)
            for (int32_t column = 10; column <= 23; ++column)
                if (matches((*areas)[r], column))
                {
                    addArea(r);
                    // One match is enough for the row; without the break, an area that names the
                    // thing in several columns would be listed several times.
                    break;
                }
        Ref<MasterTables::Table> units = GameState::masterData->GetRows278();
        for (int32_t r = 0; r < units->get_Length(); ++r)
            for (int32_t column = 10; column <= 12; ++column)
                if (matches((*units)[r], column))
                {
                    add(UnitPiece(r));
                    break;
                }
        // The kind text is added only when the item row has a kind cell; a kind outside 0 to 2
        // adds an empty piece.
        if (Cell(Master(GameState::masterData->GetRows1130(), a), 0)->get_Length() > 0)
        {
            int32_t kind = -1;
            Ref<String> text = KindText(a, kind);
            body = String::Concat(body, join, text.get() ? text : String::Empty());
        }
        Ref<SaveTableRecord::Flags> flags = SaveTables::KindKnown(GameState::saveSlot->record);
        // An id outside the saved flags counts as not obtained, which also keeps the array read in
        // range.
        const bool obtained = a >= 0 && a < flags->get_Length() && (*flags)[a];
        body = String::Concat(body, Lit(obtained ? EntryTexts::kObtainedOpen : EntryTexts::kNotObtainedOpen),
                              T(obtained ? TextIds::kAlreadyObtained : TextIds::kNotObtainedYet),
                              Lit(EntryTexts::kObtainedClose));
        system->ShowMessageWindow(T(TextIds::kWhereToFindIt), body, T(TextIds::kClose));
        return;
    }
    case u'S':
    {
        auto linked = MasterDataManager::FindRowIds(GameState::masterData->GetRows1130(), 13, wanted);
        // Without a linked row there is no text to show, so the case is logged and no window
        // opens. With several, the first one is shown.
        if (linked->Count() == 0)
        {
            GameApi::LogWarning(("Entry " + std::to_string(entryId) + " names no linked description").c_str());
            return;
        }
        system->ShowMessageWindow(
            T(TextIds::kTechniquesTitle),
            Cell(Master(GameState::masterData->GetRows1130(), (*linked)[0]), GameState::languageIndex + 1),
            T(TextIds::kClose));
        return;
    }
    default:
    {
        // A task that asks for no thing and no place (the town's news, a
        // workshop's level) says what it waits for, so its Where? answers.
        // Titled by the task itself: the window shows its own description.
        Ref<TextList> row = MasterDataManager::GetRowWithId(entryId, GameState::masterData->GetRows309());
        system->ShowMessageWindow(Cell(row, GameState::languageIndex + 2), Cell(row, GameState::languageIndex + 6),
                                  T(TextIds::kClose));
        return;
    }
    }
}

ZALTRO_CLASS(EntryRowView, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using V = EntryRowView;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("titleText", &V::titleText);
    c.Field("descriptionText", &V::descriptionText);
    c.Field("rewardText", &V::rewardText);
    c.Field("iconImage", &V::iconImage);
    c.Field("actionButton", &V::actionButton);
    c.Field("list", &V::list);
    c.Field("entryId", &V::entryId);
    c.Field("countText", &V::countText);
    c.Field("timerText", &V::timerText);
    c.Field("entry", &V::entry);
    // Registered as Update, the method runs every frame; the registration as Setup below lets it
    // be called by name as well.
    c.Method<&V::Setup>("Update").Private();
    c.Method<&V::Fill>("Fill");
    c.Method<&V::Setup>("Setup");
    c.Method<&V::Execute>("Execute");
    c.Method<&V::ShowDetails>("ShowDetails");
}
