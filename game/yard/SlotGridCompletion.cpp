// What a finished job does: the quality roll and its result effect, then by
// category and kind a refined entry, a new entry or stock, the log line, the
// achievement counts and the worker's growth in the stat the slot trains,
// with the level-up pop-up. The value rolls, grading, pricing and naming are
// the harvest formulas'.

#include "System/Number.h"
#include "audio/Audio.h"
#include "core/app/Application.h"
#include "core/coroutines/YieldInstruction.h"
#include "core/objects/Transform.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/RowValues.h"
#include "game/core/data/SaveTables.h"
#include "game/core/texts/TextIds.h"
#include "game/core/texts/WorkshopTexts.h"
#include "game/menus/MenusSeam.h"
#include "game/scene/AchievementManager.h"
#include "game/scene/GameSystem.h"
#include "game/scene/effects/Setters.h"
#include "game/scene/formulas/BattlerFactory.h"
#include "game/scene/formulas/GameFormula.h"
#include "game/yard/SlotGridController.h"
#include "ui-library/text/UIText.h"
#include "zaltro/register.h"

using OrvexEngine::GameObject;
using OrvexEngine::Vector3;
using System::String;
using TextList = SaveTables::TextList;
using IntList = System::Collections::Generic::List<int32_t>;

namespace
{
int32_t Bound(int32_t i)
{
    return (*GameState::IdBounds())[i];
}
// The lower bound belongs to the range and the upper one does not, so neighbouring ranges such as
// 3 to 7 and 7 to 10 never share a kind.
bool In(int32_t k, int32_t from, int32_t to)
{
    return Bound(from) <= k && k < Bound(to);
}
// Decides between the entry and the stock branch of CompleteJob. The last test is strict, so the
// kind equal to bound 12 itself does not pass it.
bool IsEntryKind(int32_t k)
{
    return In(k, 3, 11) || k > Bound(12);
}
// Variant kinds get a drawn variant and one value instead of two rolled values. The second range
// is fixed by number and includes both of its ends.
bool IsVariantKind(int32_t k)
{
    return In(k, 10, 11) || (801 <= k && k <= 849);
}
Ref<TextList> KindRow(int32_t kind)
{
    return (*GameState::masterData->GetRows1130())[kind];
}
bool Has(const Ref<IntList>& ids, int32_t id)
{
    for (int32_t i = 0; i < ids->Count(); ++i)
        if ((*ids)[i] == id)
            return true;
    return false;
}
Ref<GameObject> Spawn(const Ref<GameObject>& prefab, Vector3 at)
{
    Ref<GameObject> go = zaltro::Cast<GameObject>(OrvexEngine::Object::Instantiate(prefab));
    go->get_transform()->set_position(at);
    return go;
}
void PlaySpawned(const Ref<GameObject>& go)
{
    GameSystem::PlaySound(go->GetComponent<OrvexEngine::AudioSource>());
}
Ref<String> Text(int32_t id)
{
    return GameState::Text(id);
}
Ref<String> Decimal(int32_t v)
{
    return System::Int32::ToString(v);
}
Ref<String> Join(std::initializer_list<Ref<String>> pieces)
{
    Ref<String> s = String::Empty();
    for (const Ref<String>& p : pieces)
        s = String::Concat(s, p);
    return s;
}
// Levels count from 1 and the colour list from 0, so level 0 must not come here. The stored
// components are divided by 255 to bring them to the 0 to 1 scale.
OrvexEngine::Color RefineColour(int32_t level)
{
    return OrvexEngine::Color::Divide((*GameState::KindColours())[level - 1], 255.0f);
}
} // namespace

void SlotGridController::CountCompletion()
{
    AchievementManager::AddCounterA(1);
}

void SlotGridController::CountPoorResult()
{
    AchievementManager::AddCounterF(1);
}

void SlotGridController::UnlockKindAchievement(int32_t kind)
{
    // Each pair is a kind and its achievement. CompleteJob asks only for newly made entries, not
    // for refined ones or stock.
    static constexpr int32_t kPairs[8][2] = {{331, 61}, {332, 66}, {516, 62}, {517, 67},
                                             {581, 63}, {582, 68}, {631, 64}, {632, 69}};
    for (const auto& pair : kPairs)
        if (pair[0] == kind)
            GameState::gameSystem->UnlockAchievement(pair[1]);
}

void SlotGridController::UnlockStatLevelAchievements(int32_t level)
{
    // The loop does not stop at the first match: a jump from level 95 to 205 has to ask for
    // achievements 4, 5 and 6 together.
    static constexpr int32_t kLadder[5][2] = {{50, 4}, {100, 5}, {200, 6}, {500, 7}, {999, 8}};
    for (const auto& step : kLadder)
        if (level >= step[0])
            GameState::gameSystem->UnlockAchievement(step[1]);
}

void SlotGridController::CheckAllStatsMaxed(int32_t member)
{
    Ref<TextList> row = (*SaveTables::MemberRows())[member];
    // These columns are the levels of stats 1 to 5. Stat 0, in column 1, is not looked at.
    for (int32_t column : {3, 5, 7, 9, 11})
        if (RowValues::Int(row, column) != 999)
            return;
    GameState::gameSystem->UnlockAchievement(9);
}

// The result s leads into the member row, where the level is entry 2s + 1 and the points are entry
// 2s + 2. Category 0 therefore trains entries 9 and 10.
int32_t SlotGridController::TrainedStat(int32_t category)
{
    switch (category)
    {
    case 0:
        return 4;
    case 1:
        return 1;
    case 2:
        return 2;
    case 3:
        return 3;
    default:
        return 0;
    }
}

// Settles the quality factor x first, because the effects and all value rolls depend on it, then
// takes one of three branches: refining in category 3, a new entry, or stock. Experience comes
// last, since the refining branch changes the kind it is counted from.
void SlotGridController::CompleteJob()
{
    CountCompletion();
    const int32_t cell = Cell();
    Ref<SaveTables::Rows> grid = SaveTables::GridRows();
    // In category 3 the queue cell holds a place in the grid, not a kind, so the kind is entry 0
    // of that grid row. Elsewhere the job's own kind is used.
    const int32_t k =
        category == 3 ? RowValues::Int((*grid)[System::Int32::Parse((*SaveTables::QueueRow(0))[cell])], 0) : jobKind;
    float x = GameFormula::RollWorkerFactor(workerIndex);
    // Bonuses tied to single workers. Cases 28, 39 and 46 test only the kind, so they also count
    // when such a piece is refined, as k is then the kind of that piece.
    switch (workerIndex)
    {
    case 5:
        x *= category == 1 ? 1.15f : 1.0f;
        break;
    case 11:
        x *= (category == 1 || category == 2) && In(k, 8, 9) ? 1.2f : 1.0f;
        break;
    case 12:
        x *= category == 3 ? 1.1f : 1.0f;
        break;
    case 14:
        x *= category == 2 ? 1.15f : 1.0f;
        break;
    case 28:
        x *= In(k, 10, 11) ? 1.1f : 1.0f;
        break;
    case 39:
        x *= In(k, 3, 7) ? 1.1f : 1.0f;
        break;
    case 46:
        x *= In(k, 5, 6) ? 1.15f : 1.0f;
        break;
    case 48:
        x *= 1.1f;
        break;
    default:
        break;
    }
    // The three ranges do not overlap, so at most one group applies. Kinds outside them, stock
    // among them, keep x as it is.
    if (In(k, 3, 7))
    {
        const bool flagged = String::Equals((*KindRow(k))[16], ZSTR(u"1"));
        x = x * bonus->qualityGroupA * (flagged ? bonus->qualityFlagged : bonus->qualityUnflagged);
    }
    else if (In(k, 7, 10))
    {
        x *= bonus->qualityGroupB;
        if (k < Bound(8))
            x *= bonus->qualitySub1;
        else if (k < Bound(9))
            x *= bonus->qualitySub2;
        else
            x *= bonus->qualityGroupB;
    }
    else if (In(k, 10, 11))
        x *= bonus->qualityGroupD;
    // The cap comes after every multiplier: 1.5 * 1.1 * 1.3 = 2.145 goes into the rolls as 2.
    // There is no lower limit here.
    if (x > 2.0f)
        x = 2.0f;

    SceneAssets* assets = GameState::assets.get();
    const Vector3 spot = workSpot->get_transform()->get_position();
    // Only results above 1.2 or below 0.7 get an effect of their own; those between, both limits
    // included, show neither.
    if (x > 1.2f)
    {
        Spawn((*assets->prefabs)[1], spot);
        PlaySpawned(Spawn((*assets->soundPrefabs)[1], spot));
    }
    else if (x < 0.7f)
    {
        CountPoorResult();
        Spawn((*assets->prefabs)[2], spot + Vector3{0, 10, 0});
        PlaySpawned(Spawn((*assets->soundPrefabs)[2], spot));
    }
    SetWorking(false);

    // Built level 1 is tier 0 in the formulas' table.
    const int32_t tier = RowValues::Int((*SaveTables::FacilityRows())[column], category) - 1;
    Ref<String> memberName = (*(*SaveTables::MemberRows())[workerIndex])[0];
    // Taken once, before anything is added; both entry branches use it to choose between the list
    // and the slot's held place.
    const bool room = SaveTables::EntryRows()->Count() < SaveTables::PartyLimit();
    int32_t experienceKind = k;
    if (category == 3)
    {
        result = zaltro::New<EntryRecord>();
        const int32_t q = System::Int32::Parse((*SaveTables::QueueRow(0))[cell]);
        UIManager::ReadGridEntry(result, q);
        // The entry and its gem have to be read before ClearGridPlace; from then on the piece is
        // carried only by result.
        const int32_t gem = RowValues::Int((*grid)[q], 10);
        result->refineLevel = gem - 1000;
        UIManager::ClearGridPlace(q);
        int32_t n = 1;
        // Folds the gem number into a colour level from 1 to 6 and a grade n. Gem 1015 starts at
        // 15, goes to 9 and then 3, and ends with n = 3, for which RollRefinedValues uses a factor
        // of 1.4.
        while (result->refineLevel >= 7)
        {
            result->refineLevel -= 6;
            n += 1;
        }
        // The variant roll takes no n, so for these kinds the gem's grade does not change the
        // rolled value.
        if (IsVariantKind(result->kindId))
            GameFormula::RollRefinedVariant(result->kindId, workerIndex, tier, result->valueC, result->valueD, this, x);
        else
            GameFormula::RollRefinedValues(result->kindId, workerIndex, tier, result->valueC, result->valueD, n, this,
                                           x);
        // The refiner replaces whatever producer the entry was read with.
        result->producer = workerIndex;
        GameFormula::GradeEntry(result);
        GameFormula::ComputeEntryPrice(result);
        Ref<String> text = GameFormula::GetEntryText(result);
        GameState::gameSystem->LogColoured(
            Join({memberName, Text(TextIds::kRefinedLog), text, String::FromUtf8(kTextLogEnd)}),
            RefineColour(result->refineLevel));
        if (room)
        {
            UIManager::AddEntry(result);
            ShowFloatingIcon(result->kindId, 1, result->refineLevel, false);
            // Only a piece that reached the list takes its job off the queue. In the other branch
            // the queue is not popped here.
            PopQueue();
        }
        else
        {
            // The list is full: the entry waits in the slot's held place.
            UIManager::PutEntryInGrid(result, column, category);
            GameState::gameSystem->LogColoured(Text(TextIds::kListFullPieceWaits), OrvexEngine::Color{1, 0, 0, 1});
        }
        AchievementManager::SubmitBestC(result->valueD);
        // Refining is paid by the gem's row, not by that of the piece.
        experienceKind = gem;
    }
    else if (IsEntryKind(k))
    {
        result = zaltro::New<EntryRecord>();
        result->kindId = k;
        UnlockKindAchievement(k);
        if (IsVariantKind(k))
            GameFormula::RollVariantValues(k, workerIndex, tier, result->valueA, result->valueB, this, x);
        else
            GameFormula::RollEntryValues(k, workerIndex, tier, result->valueA, result->valueB, this, x);
        result->producer = workerIndex;
        // Grading, pricing and the text all work from result, so they have to follow the rolls and
        // the producer.
        GameFormula::GradeEntry(result);
        GameFormula::ComputeEntryPrice(result);
        Ref<String> text = GameFormula::GetEntryText(result);
        GameState::gameSystem->AddLogLine(
            Join({memberName, Text(TextIds::kMadeLog), text, String::FromUtf8(kTextLogEnd)}));
        if (room)
        {
            UIManager::AddEntry(result);
            ShowFloatingIcon(k, 1, 0, false);
            PopQueue();
        }
        else
        {
            UIManager::PutEntryInGrid(result, column, category);
            GameState::gameSystem->LogColoured(Text(TextIds::kListFullPieceWaits), OrvexEngine::Color{1, 0, 0, 1});
        }
        AchievementManager::SubmitBestB(result->valueB);
        // The guide's first piece: its pages come once. A second piece
        // made before the task list is opened leaves the guide where it is
        // (it would say "your first piece" again and turn back a page).
        if (SaveTables::StoryProgress() == 4 &&
            GameState::gameSystem->ShownGuidePage() < GameSystem::kGuideFirstPiecePage)
        {
            GameState::gameSystem->StopRoutines();
            GameState::gameSystem->StartValueRoutine(GameSystem::kGuideFirstPiecePage,
                                                     GameSystem::kGuideFirstPiecePage + 1);
            if (Ref<UIManager> ui = GameState::uiManager; ui != nullptr)
                ui->SetGuidedMenuState(3);
        }
        else if (SaveTables::StoryProgress() == 7)
            GameState::gameSystem->GuidePieceMadeAtTheEquipStep();
    }
    else
    {
        int32_t count = 0, extra = 0;
        GameFormula::RollStockYield(workerIndex, tier, count, extra, this, x);
        // Worker 51 succeeds on draws of 0 to 30 and worker 9 on 0 to 66, each only for its own
        // range of kinds. With the second item from RollStockYield the count can reach 3.
        if (workerIndex == 51 && 201 <= k && k <= 212 && OrvexEngine::Random::RangeInteger(0, 100) <= 30)
            count += 1;
        else if (workerIndex == 9 && 726 <= k && k <= 736 && OrvexEngine::Random::RangeInteger(0, 100) < 67)
            count += 1;
        Ref<SaveTables::Ints> stock = SaveTables::StockCounts();
        (*stock)[k] += count;
        ShowFloatingIcon(k, count, 0, false);
        // Entry 11 of the kind's row is the kind of its byproduct. The addition runs even when
        // extra is 0, so the entry must be a valid stock index for every stock kind.
        const int32_t byproduct = RowValues::Int(KindRow(k), 11);
        (*stock)[byproduct] += extra;
        const int32_t language = GameState::languageIndex;
        Ref<String> line = Join(
            {memberName, Text(TextIds::kMadeLog), Decimal(count), Text(TextIds::kTimes), (*KindRow(k))[1 + language]});
        if (extra >= 1)
        {
            StartCoroutine(StartDelayedIcon(byproduct, extra, 0, true).AsEnumerator());
            line = Join({line, Text(TextIds::kAnd), Decimal(extra), Text(TextIds::kTimes),
                         (*KindRow(byproduct))[1 + language]});
        }
        GameState::gameSystem->AddLogLine(String::Concat(line, String::FromUtf8(kTextLogEnd)));
        PopQueue();
        if (Ref<MenuScreen> menu = MenuScreen::Shown(); menu != nullptr)
        {
            // The stock has just changed, so a menu that is open is refreshed, unless it belongs
            // to a slot of category 3 or above.
            Ref<SlotGridController> slot = menu->slot;
            if (slot == nullptr || slot->category <= 2)
            {
                menu->ShowEntryDetail(menu->selectedEntry);
                menu->inventoryView->RefreshTints();
            }
        }
        // With this cell set, idle slots that have a repeat kind are set off again after new stock
        // comes in. The scan does not leave out this slot itself.
        if (String::Equals((*SaveTables::QueueRow(10))[12], ZSTR(u"1")))
        {
            Ref<zaltro::Array<Ref<GameObject>>> slots =
                GameObject::FindGameObjectsWithTag(String::FromUtf8(WorkshopTexts::kTagWorkSlot));
            for (int32_t i = 0; i < slots->get_Length(); ++i)
                if (Ref<SlotGridController> other = (*slots)[i]->GetComponent<SlotGridController>();
                    other != nullptr && !other->busy && other->repeatKind >= 0)
                    other->PlaySlotEffect();
        }
    }
    PlaySpawned(Spawn((*assets->soundPrefabs)[0], workSpot->get_transform()->get_position()));
    GrantExperience(ComputeExperience(experienceKind), false);
}

int32_t SlotGridController::ComputeExperience(int32_t kind)
{
    const int32_t level = RowValues::Int((*SaveTables::FacilityRows())[column], category);
    const int32_t base = RowValues::Int(KindRow(kind), 15);
    // Level 3 and any higher level share the factor 9.
    const int32_t m = level == 1 ? 1 : level == 2 ? 4 : 9;
    // The division by 5 is done first and drops the remainder: base 23 at level 2 gives 4 * 4 =
    // 16, and a base under 5 gives nothing. The bonuses below stack and are cut after each step,
    // so with 519 and 520 learned 16 becomes 17 and then 20.
    int32_t e = m * (base / 5);
    Ref<IntList> learned = BattlerFactory::GetLearnedIds(workerIndex);
    if (Has(learned, 519))
        e = int32_t(float(e) * 1.1f);
    if (Has(learned, 520))
        e = int32_t(float(e) * 1.2f);
    if (Has(learned, 521))
        e = int32_t(float(e) * 1.3f);
    return e;
}

void SlotGridController::GrantExperience(int32_t amount, bool shared)
{
    if (!OrvexEngine::Object::IsAlive(workerObject))
        return;
    Ref<IntList> learned = BattlerFactory::GetLearnedIds(workerIndex);
    // Experience received from another slot is never passed on. Without this test two neighbours
    // with these ids would hand it back and forth without end.
    if (!shared && (Has(learned, 525) || Has(learned, 526) || Has(learned, 527)))
        ShareExperience(this, amount, learned);
    StartCoroutine(StartExperienceRoutine(amount).AsEnumerator());
}

bool SlotGridController::SpreadReaches(Ref<IntList> learned, int32_t dCategory, int32_t dColumn)
{
    // The differences are taken from the giving slot. A slot one category and one column away is
    // reached only by 527, which includes diagonals; 525 covers the whole category and 526 the
    // whole column. The giver itself, at 0 and 0, would match as well, so callers have to skip it.
    const bool near = dCategory >= -1 && dCategory <= 1 && dColumn >= -1 && dColumn <= 1;
    return (Has(learned, 525) && dCategory == 0) || (Has(learned, 526) && dColumn == 0) || (Has(learned, 527) && near);
}

void SlotGridController::ShareExperience(Ref<SlotGridController> slot, int32_t amount, Ref<IntList> learned)
{
    Ref<zaltro::Array<Ref<GameObject>>> slots =
        GameObject::FindGameObjectsWithTag(String::FromUtf8(WorkshopTexts::kTagWorkSlot));
    for (int32_t i = 0; i < slots->get_Length(); ++i)
    {
        Ref<SlotGridController> other = (*slots)[i]->GetComponent<SlotGridController>();
        if (other == nullptr || other.get() == slot.get())
            continue;
        // Each slot reached gets the full amount, not a share of it, and trains the stat of its
        // own category. The giver's learned ids decide, not the receiver's.
        if (SpreadReaches(learned, other->category - slot->category, other->column - slot->column))
            other->GrantExperience(amount, true);
    }
}

zaltro::Iterator SlotGridController::StartExperienceRoutine(int32_t amount)
{
    const int32_t stat = TrainedStat(category);
    Ref<TextList> row = (*SaveTables::MemberRows())[workerIndex];
    const int32_t points = RowValues::Int(row, 2 * stat + 2);
    int32_t level = RowValues::Int(row, 2 * stat + 1);
    // A stat already at 999 takes no more points, so its row stays unchanged.
    if (level > 998)
        co_return;
    int32_t total = points + amount;
    int32_t gained = 0;
    // The price is asked again after each level. With 30 points, 100 gained and prices of 50 and
    // 60, the total goes 130, 80, 20 and two levels are won. The test for a positive cost keeps a
    // price of zero from looping forever.
    for (int32_t cost = GameFormula::QuadraticReward(level); cost > 0 && total >= cost;
         cost = GameFormula::QuadraticReward(level))
    {
        total -= cost;
        gained += 1;
        level = level + 1 > 998 ? 999 : level + 1;
    }
    // The remainder is saved even when no level was gained, so small amounts add up over several
    // jobs.
    row->set_Item(2 * stat + 2, Decimal(total));
    if (gained == 0)
        co_return;
    // The new level must be in the row before CheckAllStatsMaxed, which reads the row again.
    row->set_Item(2 * stat + 1, Decimal(level));
    UnlockStatLevelAchievements(level);
    if (level == 999)
        CheckAllStatsMaxed(workerIndex);
    // All changes to the member row are made before this wait; if the routine ends early, only the
    // pop-up is lost. One pop-up reports all the levels gained together.
    co_yield zaltro::New<OrvexEngine::WaitForSeconds>(1.0f);
    Ref<GameObject> popup = Spawn(GameState::assets->levelUpPopup, jobMarker->get_transform()->get_position());
    popup->get_transform()->SetParent(GameState::uiManager->get_transform(), true);
    popup->GetComponent<OrvexEngine::UI::UIText>()->SetText(Text(TextIds::StatName(stat)));
    popup->get_transform()
        ->Find(String::FromUtf8(kChildLevelUpCount))
        ->GetComponent<OrvexEngine::UI::UIText>()
        ->SetText(String::Concat(String::FromUtf8(kTextLevelUpPrefix), Decimal(gained)));
}

void SlotGridController::ShowFloatingIcon(int32_t kind, int32_t count, int32_t colourIndex, bool greenText)
{
    Ref<GameObject> floating =
        Spawn(GameState::uiManager->floatingIconPrefab, jobMarker->get_transform()->get_position());
    floating->get_transform()->SetParent(GameState::uiManager->get_transform(), true);
    floating->GetComponent<OrvexEngine::SpriteRenderer>()->set_sprite((*GameState::assets->sprites)[kind]);
    Ref<OrvexEngine::UI::UIText> text = floating->GetComponentInChildren<OrvexEngine::UI::UIText>();
    text->SetText(String::Concat(String::FromUtf8(kTextCountPrefix), Decimal(count)));
    // Index 0 means no refine colour and leaves the setter untouched; it must not reach
    // RefineColour, which subtracts 1 for its list.
    if (colourIndex > 0)
    {
        Ref<MaterialColorSetter> setter = floating->GetComponent<MaterialColorSetter>();
        setter->color = RefineColour(colourIndex);
        setter->set_enabled(true);
    }
    if (greenText)
        text->SetColor(OrvexEngine::Color{0, 1, 0, 1});
}

zaltro::Iterator SlotGridController::StartDelayedIcon(int32_t kind, int32_t count, int32_t colourIndex, bool greenText)
{
    // Both icons appear at the job marker, so the half second keeps the byproduct's icon from
    // starting at the same moment as the main one.
    co_yield zaltro::New<OrvexEngine::WaitForSeconds>(0.5f);
    ShowFloatingIcon(kind, count, colourIndex, greenText);
}
