/*
 * Settles a finished run in one call and then plays the result back. ShowResult writes levels,
 * experience, technique progress and stock to the save at once, and leaves the old levels on
 * screen with a count of pending level-ups and a target fill per stat. FrameUpdate works through
 * those lists without touching the save, so closing the panel early loses no progress. GrantLoot
 * also decides whether the run ends in a story scene, a flag that both closing buttons read later.
 * Each button ends the run on the lane before it does anything else.
 */
#include "game/battle/view/BattleResultPanel.h"

#include "System/Number.h"
#include "core/app/Application.h"
#include "core/app/Debug.h"
#include "core/app/Time.h"
#include "core/math/Geometry.h"
#include "core/objects/Transform.h"
#include "game/battle/BattleController.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/TraitIds.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/RowValues.h"
#include "game/core/data/SaveSlot.h"
#include "game/core/data/SaveTables.h"
#include "game/core/texts/GroupedDigits.h"
#include "game/core/texts/TextIds.h"
#include "game/core/texts/WorkshopTexts.h"
#include "game/menus/MenusSeam.h"
#include "game/scene/GameSystem.h"
#include "game/scene/formulas/BattlerFactory.h"
#include "game/scene/formulas/GameFormula.h"
#include "game/story/StorySeam.h"
#include "game/yard/YardSeam.h"
#include "ui-library/drawables/UIImage.h"
#include "ui-library/text/UIText.h"
#include "zaltro/register.h"

using OrvexEngine::Color;
using OrvexEngine::Object;
using OrvexEngine::Quaternion;
using OrvexEngine::Vector3;

namespace
{
// Fetches the record through the current save slot on every call, so nothing here holds on to a
// record after the slot changes. The pointer is borrowed and should not be stored.
SaveTableRecord* Record()
{
    return GameState::saveSlot->record.get();
}

Ref<System::String> Text(int32_t id)
{
    return GameState::gameSystem->GetText(id);
}

Ref<System::String> Lit(const char* text)
{
    return System::String::FromUtf8(text);
}

const Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
const Color kGreen{0.0f, 1.0f, 0.0f, 1.0f};
} // namespace

// Gives the three number lists their six entries, one per stat, because ShowResult assigns by
// index and never adds. The label, gauge and mark lists start empty and must be filled before the
// first result is shown.
void BattleResultPanel::ctor()
{
    targetFills = zaltro::New<Floats>();
    pendingLevels = zaltro::New<IntList>();
    gainedLevels = zaltro::New<IntList>();
    for (int32_t i = 0; i < 6; ++i)
    {
        targetFills->Add(0.0f);
        pendingLevels->Add(0);
        gainedLevels->Add(0);
    }
    levelTexts = zaltro::New<Texts>();
    plusTexts = zaltro::New<Texts>();
    gauges = zaltro::New<Images>();
    slotObjects = zaltro::New<Objects>();
    levelUpMarks = zaltro::New<Objects>();
    lootIcons = zaltro::New<Objects>();
}

// Applies the whole result to the save in a single pass. The order matters: the old level and fill
// go on screen before the new values are computed, and the learned list fetched for the growth
// holds is used again for technique progress.
void BattleResultPanel::ShowResult(int32_t member_, Ref<IntList> loot, int32_t runPoints, int32_t slot_,
                                   bool keepAllLoot, Ref<BattleController> battle_)
{
    battle = battle_;
    member = member_;
    for (int32_t i = 0; i < lootIcons->Count(); ++i)
        if (Object::IsAlive((*lootIcons)[i]))
            Object::Destroy((*lootIcons)[i]);
    // Loot icons are made anew for each result, so the old ones are destroyed and the list
    // replaced; the level-up marks and plus labels are reused and only hidden.
    lootIcons = zaltro::New<Objects>();
    for (int32_t i = 0; i < levelUpMarks->Count(); ++i)
        (*levelUpMarks)[i]->SetActive(false);
    for (int32_t i = 0; i < plusTexts->Count(); ++i)
        (*plusTexts)[i]->get_gameObject()->SetActive(false);
    animating = false;
    slot = slot_;

    Ref<SaveTableRecord::TextList> unit = (*SaveTables::MemberRows(Record()))[member];
    if (portrait != nullptr && member < GameState::assets->memberSprites->Count())
        portrait->set_sprite((*GameState::assets->memberSprites)[member]);
    nameText->SetText((*unit)[0]);

    // Points reach a stat only through equipment: the sums start at zero, and a member with
    // nothing equipped gains no experience.
    int32_t gain[6] = {0, 0, 0, 0, 0, 0};
    for (int32_t k = 0; k < 5; ++k)
    {
        // Each member owns five consecutive equipment rows, so member 3 has rows 15 to 19. A null
        // row is an empty place.
        Ref<SaveTableRecord::TextList> row = (*SaveTables::EquipRows(Record()))[member * 5 + k];
        if (row == nullptr)
            continue;
        Ref<SaveTableRecord::TextList> item = (*GameState::masterData->GetRows1130())[RowValues::Int(row, 0)];
        // Column 12 of the item row selects the stat that it trains, and column 11 feeds the
        // amount. A stat outside 0 to 5 means the item trains nothing, and the check also keeps
        // the write inside the array.
        const int32_t stat = RowValues::Int(item, 12);
        if (stat >= 0 && stat < 6)
            gain[stat] += GameFormula::MultiplyBySquare(runPoints, RowValues::Int(item, 11));
    }
    for (int32_t j = 0; j < 6; ++j)
    {
        (*pendingLevels)[j] = 0;
        (*gainedLevels)[j] = 0;
    }
    Ref<IntList> learned = BattlerFactory::GetLearnedIds(member);
    for (int32_t j = 0; j < 6; ++j)
    {
        // Column 0 of the member row is the name, followed by a level and experience pair per
        // stat: stat 2 uses columns 5 and 6.
        int32_t level = RowValues::Int(unit, 2 * j + 1);
        const int32_t experience = RowValues::Int(unit, 2 * j + 2);
        int32_t g = gain[j];
        // Three members gain a tenth more in one stat of their own, rounded to the nearest whole
        // number: 16 becomes 17.6 and then 18, while 12 becomes 13.2 and then 13.
        if ((member == 4 && j == 0) || (member == 6 && j == 1) || (member == 8 && j == 2))
            g = int32_t(float(g) * 1.1f + 0.5f);
        int32_t x = experience + g;
        Ref<OrvexEngine::UI::UIText> levelText = (*levelTexts)[j];
        levelText->SetColor(kWhite);
        levelText->SetText(System::Int32::ToString(level));
        Ref<OrvexEngine::UI::UIImage> gauge = (*gauges)[j];
        const bool main = j == 0;
        // The top value is the last level that can still grow, and the cap is the level after it.
        // Stat 0 runs to 9999, the others to 999.
        const int32_t top = main ? 9998 : 998;
        const int32_t cap = main ? 9999 : 999;
        // A stat at its cap, or one held by a learned trait, drops this run's experience. Its
        // saved columns stay untouched, and its gauge and target are both zero so that FrameUpdate
        // leaves it alone.
        if (level > top || learned->Contains(TraitIds::StatGrowthHold(j)))
        {
            if (!main && level > top)
                CheckAllStatsMaxed(member);
            gauge->SetFillFraction(0.0f);
            (*targetFills)[j] = 0.0f;
            continue;
        }
        auto need = [main](int32_t l)
        { return main ? GameFormula::QuadraticRewardFifth(l) : GameFormula::QuadraticReward(l); };
        // The gauge starts from the level and experience before the gain, so this must come before
        // the loop that changes the level.
        gauge->SetFillFraction(GameFormula::GrowthBarFill(level, experience, main));
        // Pays for levels one by one and keeps the remainder. If levels 10 and 11 cost 100 and
        // 130, then 250 experience at level 10 ends at level 12 with 20 left and two levels
        // pending.
        while (x >= need(level))
        {
            x -= need(level);
            ++level;
            if (level > top)
            {
                level = cap;
                x = 0;
            }
            // The step onto the cap counts as a gained level too, so the count goes up before the
            // loop is left; the experience beyond the cap has been discarded by then.
            ++(*pendingLevels)[j];
            if (level == cap)
                break;
        }
        if (!main)
            UnlockLevelAchievements(level);
        (*unit)[2 * j + 1] = System::Int32::ToString(level);
        (*unit)[2 * j + 2] = System::Int32::ToString(x);
        (*targetFills)[j] = GameFormula::GrowthBarFill(level, x, main);
    }

    // Must be cleared before GrantLoot runs, since that is where it is set; otherwise a story drop
    // from an earlier result would carry over.
    specialDrop = false;
    if (!keepAllLoot)
    {
        // Stands when nothing is granted; GrantLoot replaces it with the ordinary loot title, even
        // if the roll leaves the list empty.
        lootTitle->SetText(Text(TextIds::kNoLoot));
        Ref<SlotGridController> grid = battle->slot;
        const int32_t rank = RowValues::Int((*SaveTables::FacilityRows(Record()))[grid->column], grid->category);
        const bool m54 = member == 54;
        // Stays at -1 when the facility's rank saves nothing, and GrantLoot is then not called at
        // all. Ranks 2 and 3 set 25, rank 4 sets 50, and member 54 adds 25 in every case, which
        // gives that member 25 even at other ranks.
        int32_t keep = -1;
        if (rank == 2 || rank == 3)
            keep = m54 ? 50 : 25;
        else if (rank == 4)
            keep = m54 ? 75 : 50;
        else if (m54)
            keep = 25;
        if (keep >= 0)
        {
            // Runs from the back so that removing an entry does not shift those still to be
            // rolled. The entries leave the caller's own list.
            for (int32_t i = loot->Count() - 1; i >= 0; --i)
                if (OrvexEngine::Random::RangeInteger(0, 100) > keep)
                    loot->RemoveAt(i);
            GrantLoot(loot);
        }
    }
    else
        GrantLoot(loot);

    Ref<String> mastered = Lit("");
    bool any = false;
    for (int32_t i = 0; i < learned->Count(); ++i)
    {
        // The learned ids can include values without a technique row, so the range is checked
        // before the table is indexed.
        const int32_t v = (*learned)[i];
        if (v == 999 || v < 0 || v >= SaveTables::TechniqueRows(Record())->get_Length())
            continue;
        Ref<SaveTableRecord::TextList> progress = (*SaveTables::TechniqueRows(Record()))[v];
        if (progress == nullptr || member >= progress->Count())
            continue;
        // The text 999 marks a technique as mastered, which keeps it from being announced again.
        if (String::Equals((*progress)[member], Lit("999")))
            continue;
        // The new progress is compared with column 8 of the technique's row. With 40 saved and 15
        // run points, a requirement of 60 stores 55, while a requirement of 50 masters the
        // technique and stores 999 instead of the sum.
        const int32_t p = RowValues::Int(progress, member) + runPoints;
        Ref<SaveTableRecord::TextList> row = (*GameState::masterData->GetRows528())[v];
        if (p < RowValues::Int(row, 8))
        {
            (*progress)[member] = System::Int32::ToString(p);
            continue;
        }
        UnlockSkillAchievement(v);
        Ref<String> line = String::Concat(String::Concat((*unit)[0], Text(TextIds::kHasMastered)),
                                          (*row)[GameState::languageIndex], Lit(kSkillLineEnd));
        // Lines are collected so that several techniques mastered in one run share a single
        // window, with a break only between lines.
        mastered = any ? String::Concat(mastered, Lit(kLineBreak), line) : line;
        any = true;
        (*progress)[member] = Lit("999");
    }
    if (any)
        GameState::gameSystem->ShowMessageWindow(Text(TextIds::kTechniqueMastered), mastered, Text(TextIds::kClose));

    // Lets FrameUpdate start now that the pending levels and target fills of all six stats are
    // set.
    animating = true;
    // The slot's work stops; the player's close or run again decides the next run.
    if (Ref<SlotGridController> grid = battle->slot; grid != nullptr)
    {
        grid->StopWorkAfterResult();
        grid->busy = false;
    }
    battle->HideSlotButtons();
    if (Object::IsAlive(battle->playerStatusIcon))
        Object::Destroy(battle->playerStatusIcon);

    const int32_t area = battle->areaId;
    // Within this range each area leads to the one numbered after it, so area 38 opens 39. Column
    // 23 of the area's row picks the flag row, where the member's own entry must be at least 1.
    // The next area's category row must still be null, so an area already open is not announced
    // twice.
    if (area >= 32 && area <= 38)
    {
        Ref<SaveTableRecord::TextList> areaRow =
            MasterDataManager::GetRowWithId(area, GameState::masterData->GetRows40());
        const int32_t special = RowValues::Int(areaRow, 23);
        Ref<SaveTableRecord::TextList> beaten = (*SaveTables::FlagRows(Record()))[special];
        if (beaten != nullptr && RowValues::Int(beaten, member) >= 1 &&
            (*SaveTables::CategoryRows(Record()))[area + 1] == nullptr)
        {
            GameSystem::OpenArea(area + 1);
            Ref<SaveTableRecord::TextList> next =
                MasterDataManager::GetRowWithId(area + 1, GameState::masterData->GetRows40());
            // The area's names start at column 1 of its row, hence the added one; language 0 reads
            // column 1.
            Ref<String> body = String::Concat(String::Concat(Text(TextIds::kNewArea), Lit(kAreaOpen)),
                                              (*next)[GameState::languageIndex + 1], Lit(kAreaClose));
            body = String::Concat(body, String::Concat(Lit(kNoteOpen), Text(TextIds::kLateNight), Lit(kNoteClose)));
            GameState::gameSystem->ShowMessageWindow(Text(TextIds::kTaskDone), body, Text(TextIds::kTapToClose));
        }
    }
}

// Adds each item to the stock and lays out its icon in the same pass. Item 112 is the exception:
// it gets no icon and no stock, and becomes either the story flag or money.
void BattleResultPanel::GrantLoot(Ref<IntList> loot)
{
    lootTitle->SetText(Text(TextIds::kLoot));
    // The grid's places are those of the open battle view, whose root the
    // panel lives under: with the view slid away (a result taken from the
    // field) the icons go with it instead of lying over the field's windows.
    Vector3 view{0.0f, 0.0f, 0.0f};
    if (Ref<UIManager> ui = GameState::uiManager; Object::IsAlive(ui) && Object::IsAlive(ui->battleViewRoot))
        view = ui->battleViewRoot->get_transform()->get_position();
    int32_t c = 0, r = 0, bags = 0;
    for (int32_t i = 0; i < loot->Count(); ++i)
    {
        const int32_t id = (*loot)[i];
        if (id == 112)
        {
            // Whether a bag is a story token depends on the area of the run, so one run's bags are
            // either all tokens or all money.
            if (BattleController::BagIsStoryToken(battle->areaId))
                specialDrop = true;
            else
                ++bags;
            continue;
        }
        Ref<GameObject> icon = zaltro::Cast<GameObject>(
            OrvexEngine::InstantiateAt(lootIconPrefab, Vector3{0.0f, 0.0f, 0.0f}, Quaternion::get_identity()));
        // Keeping the icon in this list is what lets the next ShowResult destroy it.
        lootIcons->Add(icon);
        if (Ref<LootItem> item = icon->GetComponent<LootItem>(); item != nullptr)
            item->itemId = id;
        icon->get_transform()->SetParent(lootTitle->get_gameObject()->get_transform(), true);
        // Twelve icons fit in a row, 26 units apart. Index 11 lies at x = 26 * 11 - 145 = 141, and
        // index 12 starts the second row at x = -145, y = -76, both relative to the view.
        icon->get_transform()->set_position(view + Vector3{26.0f * float(c) - 145.0f, -26.0f * float(r) - 50.0f, 0.0f});
        if (Ref<OrvexEngine::Transform> child = icon->get_transform()->Find(Lit(kIconChild)); child != nullptr)
            if (Ref<OrvexEngine::UI::UIImage> image = child->get_gameObject()->GetComponent<OrvexEngine::UI::UIImage>();
                image != nullptr)
                image->SetSprite((*GameState::assets->itemSprites)[id]);
        ++(*SaveTables::StockCounts(Record()))[id];
        if (++c > 11)
        {
            c = 0;
            ++r;
        }
    }
    if (bags > 0)
    {
        // One amount is drawn and multiplied by the number of bags, so three bags at a draw of
        // 20000 pay 60000 in one message.
        const int32_t money = bags * OrvexEngine::Random::RangeInteger(10000, 100000);
        GameSystem::SetMoney(GameSystem::GetMoney() + money);
        GameState::gameSystem->ShowMessageWindow(Text(TextIds::kMoneyBags),
                                                 String::Concat(Text(TextIds::kTheBagsHeld),
                                                                GroupedDigits::Of(money, GameState::languageIndex),
                                                                Lit(kMoneyUnit)),
                                                 Text(TextIds::kTapToClose));
    }
    // When queue row 10 is present, the effect plays on the work slots that are not busy; objects
    // with the tag but without a grid are passed over.
    if ((*SaveTables::QueueRows(Record()))[10] != nullptr)
    {
        Ref<zaltro::Array<Ref<GameObject>>> slots =
            GameObject::FindGameObjectsWithTag(Lit(WorkshopTexts::kTagWorkSlot));
        for (int32_t i = 0; i < slots->get_Length(); ++i)
            if (Ref<SlotGridController> grid = (*slots)[i]->GetComponent<SlotGridController>();
                grid != nullptr && !grid->busy)
                grid->PlaySlotEffect();
    }
}

// Plays back what ShowResult has already saved. Each stat first uses up its pending levels, one
// full gauge per level, and then rises to its target fill. The flag is not cleared at the end: a
// finished stat just meets neither condition.
void BattleResultPanel::FrameUpdate()
{
    if (!animating)
        return;
    const float dt = OrvexEngine::Time::get_deltaTime();
    for (int32_t i = 0; i < 6; ++i)
    {
        Ref<OrvexEngine::UI::UIImage> gauge = (*gauges)[i];
        if ((*pendingLevels)[i] > 0)
        {
            // At 0.8 per second a whole gauge takes 1.25 seconds, so ten pending levels take about
            // 12 seconds. A stat gains at most one level per frame.
            float fill = gauge->GetFillFraction() + dt * 0.8f;
            if (fill >= 1.0f)
            {
                fill = 0.0f;
                --(*pendingLevels)[i];
                ++(*gainedLevels)[i];
                Ref<OrvexEngine::UI::UIText> level = (*levelTexts)[i];
                level->SetColor(kGreen);
                // The label itself holds the running level, so it must contain a plain number,
                // which ShowResult writes there beforehand.
                level->SetText(System::Int32::ToString(System::Int32::Parse(level->GetText()) + 1));
                Ref<OrvexEngine::UI::UIText> plus = (*plusTexts)[i];
                plus->get_gameObject()->SetActive(true);
                plus->SetText(String::Concat(Lit(kPlusPrefix), System::Int32::ToString((*gainedLevels)[i])));
                plus->SetColor(kGreen);
                (*levelUpMarks)[i]->SetActive(true);
            }
            gauge->SetFillFraction(fill);
        }
        else if (gauge->GetFillFraction() < (*targetFills)[i])
        {
            const float fill = gauge->GetFillFraction() + dt * 0.5f;
            // Clamped to the target so that a long frame cannot carry the gauge past the saved
            // fraction.
            gauge->SetFillFraction(fill >= (*targetFills)[i] ? (*targetFills)[i] : fill);
        }
    }
}

// Columns 3 to 11 in steps of two are the levels of stats 1 to 5; stat 0 with its higher cap is
// not required. The first one that is not 999 ends the check.
void BattleResultPanel::CheckAllStatsMaxed(int32_t member)
{
    Ref<SaveTableRecord::TextList> unit = (*SaveTables::MemberRows(Record()))[member];
    for (int32_t k : {3, 5, 7, 9, 11})
        if (!String::Equals((*unit)[k], Lit("999")))
            return;
    GameState::gameSystem->UnlockAchievement(9);
}

// Unlocks each threshold up to the level, so a jump from 49 to 120 in one run yields both 50 and
// 100. The table must stay in ascending order, because the first threshold not reached ends the
// walk.
void BattleResultPanel::UnlockLevelAchievements(int32_t level)
{
    const int32_t thresholds[5][2] = {{50, 4}, {100, 5}, {200, 6}, {500, 7}, {999, 8}};
    for (const auto& t : thresholds)
    {
        if (level < t[0])
            return;
        GameState::gameSystem->UnlockAchievement(t[1]);
    }
}

// Each pair is a skill id and its achievement number; a skill that is not in the table unlocks
// nothing.
void BattleResultPanel::UnlockSkillAchievement(int32_t skillId)
{
    static constexpr int32_t kSkills[][2] = {{107, 52}, {123, 56}, {201, 51}, {202, 54}, {203, 55}, {204, 53},
                                             {206, 50}, {269, 58}, {293, 60}, {298, 59}, {431, 57}};
    for (const auto& s : kSkills)
        if (s[0] == skillId)
        {
            GameState::gameSystem->UnlockAchievement(s[1]);
            return;
        }
}

// The slot's object may be out of range or already destroyed, and the run is ended and logged
// regardless.
void BattleResultPanel::EndLane()
{
    if (slot >= 0 && slot < slotObjects->Count() && Object::IsAlive((*slotObjects)[slot]))
        (*slotObjects)[slot]->SetActive(false);
    battle->EndRun();
    GameState::gameSystem->AddLogLine(
        String::Concat((*(*SaveTables::MemberRows(Record()))[member])[0], Text(TextIds::kBackFromDispatch)));
}

// Closes the battle view before the story begins, then hides the panel with or without a story.
// The story flag stays set until the next ShowResult.
void BattleResultPanel::CloseWithStory()
{
    if (specialDrop)
    {
        GameState::uiManager->CloseBattleView();
        GameState::storyPlayer->Begin(10);
    }
    get_gameObject()->SetActive(false);
}

void BattleResultPanel::Dismiss()
{
    EndLane();
    CloseWithStory();
}

// Ends the finished run first, then decides on a new one. A story drop takes precedence: the story
// plays, and no fee is charged.
void BattleResultPanel::RunAgain()
{
    EndLane();
    if (specialDrop)
    {
        CloseWithStory();
        return;
    }
    Ref<SlotGridController> grid = battle->slot;
    const int32_t cost = GameFormula::GetFee(grid->workerIndex, 0);
    // Without enough money the member stays back, no supply is loaded and the panel remains open
    // behind the message.
    if (GameSystem::GetMoney() < cost)
    {
        GameState::gameSystem->ShowMessageWindow(Text(TextIds::kMake), Text(TextIds::kDispatchWaitsForFee),
                                                 Text(TextIds::kClose));
        return;
    }
    Ref<SaveTableRecord::TextList> settings = (*SaveTables::FacilityRows(Record()))[slot];
    // Column 11 is the supply loaded for the run and column 12 the item to refill it with, where 0
    // means none. A refill happens only when the place is empty and a refill item is set.
    if (String::Equals((*settings)[11], Lit("0")) && !String::Equals((*settings)[12], Lit("0")))
    {
        const int32_t item = RowValues::Int(settings, 12);
        // The item must be a valid stock index with at least one left, so the count cannot fall
        // below zero; it is taken from stock in the same step that loads it.
        if (item >= 0 && item < SaveTables::StockCounts(Record())->get_Length() &&
            (*SaveTables::StockCounts(Record()))[item] > 0)
        {
            --(*SaveTables::StockCounts(Record()))[item];
            (*settings)[11] = System::Int32::ToString(item);
        }
    }
    // The fee pays for a run that starts; a refill already loaded stays in
    // the supply place for the next one.
    if (grid->Restart(battle->areaId))
        GameSystem::SetMoney(GameSystem::GetMoney() - cost);
    else
        OrvexEngine::Debug::LogError(Lit("battle result: the lane does not run again; no fee was taken"));
    get_gameObject()->SetActive(false);
}

ZALTRO_CLASS(LootItem, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("itemId", &LootItem::itemId);
}

ZALTRO_CLASS(BattleResultPanel, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using T = BattleResultPanel;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("portrait", &T::portrait);
    c.Field("nameText", &T::nameText);
    c.Field("levelTexts", &T::levelTexts);
    c.Field("gauges", &T::gauges);
    c.Field("targetFills", &T::targetFills);
    c.Field("pendingLevels", &T::pendingLevels);
    c.Field("gainedLevels", &T::gainedLevels);
    c.Field("plusTexts", &T::plusTexts);
    c.Field("lootIconPrefab", &T::lootIconPrefab);
    c.Field("animating", &T::animating);
    c.Field("slot", &T::slot);
    c.Field("slotObjects", &T::slotObjects);
    c.Field("levelUpMarks", &T::levelUpMarks);
    c.Field("lootTitle", &T::lootTitle);
    c.Field("lootIcons", &T::lootIcons);
    c.Field("specialDrop", &T::specialDrop);
    c.Field("member", &T::member);
    c.Field("battle", &T::battle);
    c.Ctor<&T::ctor>();
    // FrameUpdate is bound twice, here under the engine's per-frame message name and below under
    // its own name.
    c.Method<&T::FrameUpdate>("Update").Private();
    c.Method<&T::ShowResult>("ShowResult");
    c.Method<&T::FrameUpdate>("FrameUpdate");
    c.Method<&T::Dismiss>("Dismiss");
    c.Method<&T::RunAgain>("RunAgain");
}
