/*
 * Carries finished battles from their lanes into saved progress. MarkSlotFinished closes a lane,
 * then FrameUpdate reads that lane's flags and either hands the run to the result window or, on
 * the quick path, to ApplyBattleResult, which writes the save tables, ends the run and may start
 * the slot again. The lists and flag arrays share one index, so lane i means the same entry in the
 * controllers, buttons, flags and marks. Setup lays out the columns and starts the tip line, which
 * then runs on its own as a coroutine.
 */
#include "game/battle/view/BattleSlotPanel.h"

#include "core/app/Application.h"
#include "core/coroutines/YieldInstruction.h"
#include "core/objects/Transform.h"
#include "game/battle/BattleController.h"
#include "game/battle/view/BattleResultPanel.h"
#include "game/core/GameState.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/RowValues.h"
#include "game/core/data/SaveTables.h"
#include "game/core/platform/PlatformServices.h"
#include "game/menus/MenusSeam.h"
#include "game/scene/GameSystem.h"
#include "game/scene/SoundPlayer.h"
#include "game/scene/effects/Routines.h"
#include "game/scene/formulas/BattlerFactory.h"
#include "game/scene/formulas/GameFormula.h"
#include "game/story/StorySeam.h"
#include "game/yard/YardSeam.h"
#include "ui-library/controls/Selectable.h"
#include "ui-library/layout/RectGeometry.h"
#include "ui-library/text/UIText.h"
#include "zaltro/register.h"

#include "System/Number.h"
#include "game/core/TraitIds.h"
#include "game/core/texts/TextIds.h"

using OrvexEngine::Vector2;
using OrvexEngine::Vector3;
namespace Rects = OrvexEngine::UI::RectGeometry;
using System::String;
using IntList = System::Collections::Generic::List<int32_t>;

namespace
{
Ref<String> Text(const char* utf8)
{
    return String::FromUtf8(utf8);
}
Ref<String> Decimal(int32_t v)
{
    return System::Int32::ToString(v);
}
// The run's loot list; a controller that never ran has none yet.
Ref<IntList> RunLoot(const Ref<BattleController>& c)
{
    return c->loot != nullptr ? c->loot : zaltro::New<IntList>();
}
void ShowMessage(Ref<String> title, Ref<String> body, Ref<String> footer)
{
    if (Ref<GameSystem> system = GameState::gameSystem; system != nullptr)
        system->ShowMessageWindow(title, body, footer);
}
} // namespace

// Each array holds one entry per lane, so the length 4 has to agree with kLanes, which bounds the
// loop in FrameUpdate, and with the literal 4 in Setup's column loop.
void BattleSlotPanel::ctor()
{
    NovaBehaviour::ctor();
    isFinished = Flags::New(4);
    showResult = Flags::New(4);
    keepAllRewards = Flags::New(4);
    slotEntries = Ints::New(4);
    reservedB = Ints::New(4);
    applyResult = Flags::New(4);
    slotCodes = Ints::New(4);
}

// Fits the four rows to the screen in units of a 480 by 320 base. A screen narrower than 3:2 keeps
// the width of 480 and shares its scaled height among the rows: 1024 by 768 gives 768 / (1024 /
// 480) = 360, so rows of 90. A wider one keeps rows of 80 and widens the columns: 1280 by 720
// gives 1280 / (720 / 320), about 569. A notched screen takes fixed values whatever its size.
BattleSlotPanel::Layout BattleSlotPanel::ComputeLayout(int32_t width, int32_t height, bool notched)
{
    if (notched)
        return {80.0f, 580.0f};
    const float w = float(width), h = float(height);
    const float r = w / h;
    if (r == 1.5f)
        return {80.0f, 480.0f};
    if (r < 1.5f)
        return {h / (w / 480.0f) * 0.25f, 480.0f};
    return {80.0f, w / (h / 320.0f)};
}

void BattleSlotPanel::Setup()
{
    const bool notched = (PlatformServices::Instance != nullptr && PlatformServices::Instance->isNotchScreen);
    if (notched)
    {
        notchLeft->SetActive(true);
        notchRight->SetActive(true);
        // The edges step inward past the rounded corners; the headers drop below the notch.
        Rects::SetAnchoredPosition(edgeLeft->get_transform(), Vector2{30, 0});
        Rects::SetAnchoredPosition(edgeRight->get_transform(), Vector2{-30, 0});
        for (int32_t i = 0; i < headerRects->get_Length(); ++i)
        {
            Ref<OrvexEngine::Transform> t = (*headerRects)[i]->get_transform();
            Rects::SetAnchoredPosition(t, Vector2{0, 80.0f - Rects::SizeDelta(t).y});
        }
    }
    const Layout layout = ComputeLayout(OrvexEngine::Screen::get_width(), OrvexEngine::Screen::get_height(), notched);
    rowHeight = layout.rowHeight;
    columnWidth = layout.columnWidth;
    for (int32_t i = 0; i < 4; ++i)
    {
        // The rows are centred on zero, from the top down: with a height of 80 the four lanes sit
        // at 120, 40, -40 and -120. A column and its back get the same place and size so that they
        // stay aligned.
        const Vector3 at{0, 1.5f * rowHeight - float(i) * rowHeight, 0};
        for (Ref<OrvexEngine::Transform> t : {(*columns)[i]->get_transform(), (*columnBacks)[i]->get_transform()})
        {
            t->set_localPosition(at);
            if (Rects::IsRect(t))
                Rects::SetSizeDelta(t, Vector2{columnWidth, rowHeight});
        }
    }
    StartCoroutine(Routine1().AsEnumerator());
}

zaltro::Iterator BattleSlotPanel::Routine1()
{
    co_yield zaltro::New<OrvexEngine::WaitForSeconds>(1.0f);
    Ref<MasterTables::Table> tips = GameState::masterData->GetRows59();
    // The upper bound is exclusive, so the tip comes from rows 35 to 58.
    const int32_t row = OrvexEngine::Random::RangeInteger(35, 59);
    tipText->SetText(String::Concat(GameState::gameSystem->GetText(TextIds::kTip), String::FromUtf8(kTextLineBreak),
                                    (*(*tips)[row])[GameState::languageIndex]));
    co_yield zaltro::New<OrvexEngine::WaitForSeconds>(8.0f);
    // The routine starts afresh instead of looping, so the first wait of one second is part of
    // each round and a tip stays for about nine seconds.
    StartAgain(this, [this] { return Routine1(); });
}

// Member 54 adds 25 to the slot's chance, so level 4 gives 75 instead of 50. The result -1 differs
// from 0: the caller skips the roll on a negative value, while a chance of 0 would still roll and
// drop nearly everything.
int32_t BattleSlotPanel::KeepChance(int32_t slotLevel, int32_t memberIndex)
{
    const int32_t s = memberIndex == 54 ? 25 : 0;
    if (slotLevel == 2 || slotLevel == 3)
        return 25 + s;
    if (slotLevel == 4)
        return 50 + s;
    return memberIndex == 54 ? 25 : -1;
}

// Works on the caller's list in place. Going backwards matters because RemoveAt shifts the later
// entries down, and those have already been rolled. A roll equal to the chance keeps the reward,
// so a chance of 25 keeps the rolls 0 to 25.
void BattleSlotPanel::RollRewards(Ref<IntList> rewards, int32_t chance)
{
    for (int32_t i = rewards->Count() - 1; i >= 0; --i)
        if (OrvexEngine::Random::RangeInteger(0, 100) > chance)
            rewards->RemoveAt(i);
}

// Both references are read and written: the total pays for one level after another and keeps what
// is left over. If the next two levels cost 100 and 120, a total of 250 buys both and leaves 30
// towards the third.
void BattleSlotPanel::RaiseStat(int32_t stat, int32_t& level, int32_t& total)
{
    const bool hitPoints = stat == 0;
    const int32_t cap = hitPoints ? 9999 : 999;
    for (;;)
    {
        const int32_t cost = hitPoints ? GameFormula::QuadraticRewardFifth(level) : GameFormula::QuadraticReward(level);
        if (total < cost)
            break;
        total -= cost;
        level += 1;
        // At the cap the surplus is thrown away. The zero total also ends the loop, because it
        // cannot pay for another level as long as the cost is positive.
        if (level > cap - 1)
        {
            level = cap;
            total = 0;
        }
    }
    UnlockLevelAchievements(level);
}

// A reward id is also its index in the stock counts, and duplicates add one each. Money bags never
// enter the stock: they are counted and paid out as money, except where the area makes the bag a
// story token, which pays nothing here.
void BattleSlotPanel::GrantRewards(Ref<IntList> rewards, int32_t areaId)
{
    int32_t bags = 0;
    Ref<SaveTables::Ints> stock = SaveTables::StockCounts();
    for (int32_t i = 0; i < rewards->Count(); ++i)
    {
        const int32_t id = (*rewards)[i];
        if (id == kMoneyBag)
        {
            if (!BattleController::BagIsStoryToken(areaId))
                ++bags;
        }
        else
            (*stock)[id] += 1;
    }
    // One roll from 10000 to 99999 serves all bags of the run: three bags and a roll of 20000 pay
    // 60000.
    if (bags > 0)
        GameSystem::SetMoney(GameSystem::GetMoney() + bags * OrvexEngine::Random::RangeInteger(10000, 100000));
}

// Unlocks every step reached, not just the newest, so level 250 asks for achievements 4, 5 and 6.
// RaiseStat calls this even when no level was gained, so the same unlock is requested many times.
void BattleSlotPanel::UnlockLevelAchievements(int32_t level)
{
    static constexpr int32_t kSteps[5][2] = {{50, 4}, {100, 5}, {200, 6}, {500, 7}, {999, 8}};
    for (const auto& step : kSteps)
        if (level >= step[0] && GameState::gameSystem != nullptr)
            GameState::gameSystem->UnlockAchievement(step[1]);
}

void BattleSlotPanel::UnlockTechniqueAchievement(int32_t techniqueId)
{
    static constexpr int32_t kPairs[11][2] = {{201, 51}, {202, 54}, {203, 55}, {204, 53}, {206, 50}, {107, 52},
                                              {123, 56}, {269, 58}, {293, 60}, {298, 59}, {431, 57}};
    for (const auto& pair : kPairs)
        if (pair[0] == techniqueId && GameState::gameSystem != nullptr)
            GameState::gameSystem->UnlockAchievement(pair[1]);
}

// Looks at columns 3, 5, 7, 9 and 11, the levels of stats 1 to 5 in the layout that
// ApplyBattleResult writes. Stat 0 in column 1 is left out, as its cap is 9999. The query has a
// side effect: when all five stand at 999 it unlocks achievement 9.
int32_t BattleSlotPanel::FirstUnmaxedStatLevel(int32_t memberIndex)
{
    Ref<SaveTables::TextList> row = (*SaveTables::MemberRows())[memberIndex];
    for (int32_t k = 3; k <= 11; k += 2)
        if (RowValues::Int(row, k) != 999)
            return RowValues::Int(row, k);
    if (GameState::gameSystem != nullptr)
        GameState::gameSystem->UnlockAchievement(9);
    return 999;
}

void BattleSlotPanel::SetSlotButton(int32_t slot, bool interactable)
{
    Ref<GameObject> button = (*slotButtons)[slot];
    // The selectable may sit on the button object itself or on one of its parents; if there is
    // none, the call does nothing.
    if (Ref<OrvexEngine::UI::UISelectable> s = button->GetComponentInParent<OrvexEngine::UI::UISelectable>();
        s != nullptr)
        s->SetInteractable(interactable);
}

// Raising isFinished alone shows nothing yet: FrameUpdate also waits for showResult before it
// opens the window. The button stays locked until FrameUpdate deals with the lane.
void BattleSlotPanel::MarkSlotFinished(int32_t column)
{
    SetSlotButton(column, false);
    // The controller's finished flag: its run stops at its next step.
    if (Ref<BattleController> c = (*battleSlots)[column]; OrvexEngine::Object::IsAlive(c))
        c->stopRequested = true;
    (*isFinished)[column] = true;
}

// The result window acts as a lock: while it is open no lane is handled, so a second finished lane
// keeps its flags and waits its turn. If a lane qualifies for both paths, the window is tested
// first and wins.
void BattleSlotPanel::FrameUpdate()
{
    Ref<UIManager> ui = GameState::uiManager;
    if (ui != nullptr && OrvexEngine::Object::IsAlive(ui->battleResultWindow) &&
        ui->battleResultWindow->get_activeSelf())
        return;
    const bool quick = GameState::gameSystem->achievement29Unlocked();
    for (int32_t i = 0; i < kLanes; ++i)
    {
        Ref<BattleController> c = (*battleSlots)[i];
        if ((*isFinished)[i] && (*showResult)[i])
        {
            ui->battleResultWindow->SetActive(true);
            // The result panel on the result window takes the run's member, rewards and points.
            if (Ref<BattleResultPanel> panel = ui->battleResultWindow->GetComponent<BattleResultPanel>();
                panel != nullptr && OrvexEngine::Object::IsAlive(c))
                panel->ShowResult(c->memberIndex, RunLoot(c), c->rewardPoints, i, (*keepAllRewards)[i], c);
            SetSlotButton(i, true);
            (*isFinished)[i] = (*showResult)[i] = false;
            (*slotCodes)[i] = -1;
            return;
        }
        if (quick && (*applyResult)[i])
        {
            (*applyResult)[i] = false;
            // The flags, applyResult included, drop before the result is applied. Otherwise the
            // next frame would apply the same run twice, and clearing them afterwards could wipe
            // flags raised by a restarted run.
            SetSlotButton(i, true);
            (*isFinished)[i] = (*showResult)[i] = false;
            // RunLoot hands over the controller's own list when there is one, so rewards dropped
            // by the keep roll vanish from the controller's loot too.
            ApplyBattleResult(c->memberIndex, RunLoot(c), c->rewardPoints, i, (*keepAllRewards)[i], c);
            return;
        }
    }
}

// Settles a run without the result window. The order of steps counts: rewards are rolled before
// they are granted, the slot is released before it can restart, and the run is ended before the
// story or the fee is looked at. Both early returns near the end leave the slot idle, with its
// rewards and experience already stored.
void BattleSlotPanel::ApplyBattleResult(int32_t m, Ref<IntList> rewards, int32_t a, int32_t b, bool keepAll,
                                        Ref<BattleController> ctrl)
{
    Ref<SaveTables::Rows> members = SaveTables::MemberRows();
    Ref<SaveTables::TextList> row = (*members)[m];
    // 1. Stat experience from the equipment's boosted stats.
    int32_t gains[6] = {0, 0, 0, 0, 0, 0};
    Ref<SaveTables::Rows> equip = SaveTables::EquipRows();
    Ref<MasterTables::Table> kinds = GameState::masterData->GetRows1130();
    for (int32_t p = 0; p < 5; ++p)
    {
        // Each member owns five consecutive equipment rows: member 3 has rows 15 to 19. A null or
        // empty row is a free place, and pieces that raise the same stat add up.
        Ref<SaveTables::TextList> item = (*equip)[m * 5 + p];
        if (item == nullptr || item->Count() == 0)
            continue;
        Ref<MasterTables::TextList> kind = (*kinds)[RowValues::Int(item, 0)];
        const int32_t stat = RowValues::Int(kind, 12);
        if (stat >= 0 && stat < 6)
            gains[stat] += GameFormula::MultiplyBySquare(a, RowValues::Int(kind, 11));
    }
    // 2. The stats climb their ladders unless a technique holds them.
    Ref<IntList> learned = BattlerFactory::GetLearnedIds(m);
    for (int32_t j = 0; j < 6; ++j)
    {
        int32_t g = gains[j];
        // Three members gain a tenth more in one stat each. Adding 0.5 before the cast rounds to
        // the nearest whole number: a gain of 12 becomes 13.2, then 13.
        if ((m == 4 && j == 0) || (m == 6 && j == 1) || (m == 8 && j == 2))
            g = int32_t(float(g) * 1.1f + 0.5f);
        const int32_t hold = TraitIds::StatGrowthHold(j);
        // A learned hold loses the gain for that stat altogether; it is not saved up for later.
        // Stat 5 is the last one, so its break ends the loop just as the continue would.
        if (learned->Contains(hold))
        {
            if (j == 5)
                break;
            continue;
        }
        // Level and leftover experience lie side by side in the member's row: stat 2 uses columns
        // 5 and 6. The old leftover joins the new gain before the climb, so small gains are not
        // lost.
        int32_t level = RowValues::Int(row, 2 * j + 1);
        int32_t total = RowValues::Int(row, 2 * j + 2) + g;
        RaiseStat(j, level, total);
        row->set_Item(2 * j + 1, Decimal(level));
        row->set_Item(2 * j + 2, Decimal(total));
    }
    // 3. and 4. The keep roll, then the rewards.
    Ref<SlotGridController> slot = ctrl->slot;
    if (!keepAll && slot != nullptr)
    {
        // The level of the slot's own facility sets the chance. Without a slot there is no level
        // to read, and all rewards stay, as they do with keepAll.
        const int32_t level = RowValues::Int(SaveTables::FacilityRow(slot->column), slot->category);
        if (const int32_t chance = KeepChance(level, m); chance >= 0)
            RollRewards(rewards, chance);
    }
    GrantRewards(rewards, ctrl->areaId);
    // 5. Techniques mastered.
    Ref<SaveTables::Rows> techniques = SaveTables::TechniqueRows();
    Ref<MasterTables::Table> traits = GameState::masterData->GetRows528();
    Ref<String> lines;
    for (int32_t k = 0; k < 5; ++k)
    {
        // Columns 13 to 17 hold the member's five technique ids, where 999 marks an empty place.
        // In the technique's own row, indexed by member, 999 means already mastered.
        const int32_t u = RowValues::Int(row, 13 + k);
        if (u == 999)
            continue;
        Ref<SaveTables::TextList> points = (*techniques)[u];
        const int32_t p = RowValues::Int(points, m);
        if (p == 999)
            continue;
        const int32_t need = RowValues::Int((*traits)[u], 8);
        // Points pile up over several runs. With 80 stored, 30 gained and 100 needed, the sum of
        // 110 masters the technique, and 999 replaces the count so that later runs skip it.
        if (p + a < need)
        {
            points->set_Item(m, Decimal(p + a));
            continue;
        }
        UnlockTechniqueAchievement(u);
        points->set_Item(m, Decimal(999));
        Ref<String> line =
            String::Concat(String::Concat((*row)[0], GameState::gameSystem->GetText(TextIds::kHasMastered)),
                           (*(*traits)[u])[GameState::languageIndex], Text(kTextLogEnd));
        lines = lines == nullptr ? line : String::Concat(lines, Text(kTextLineBreak), line);
    }
    // Several techniques mastered in one run share a single window, one line each.
    if (lines != nullptr)
        ShowMessage(GameState::gameSystem->GetText(TextIds::kTechniqueMastered), lines,
                    GameState::gameSystem->GetText(TextIds::kClose));
    // 6. The slot stops working and its job objects go.
    if (slot != nullptr)
    {
        slot->StopWorkAfterResult();
        slot->busy = false;
        slot->ReleaseGate();
    }
    ctrl->HideSlotButtons();
    // 7. A cleared stage of 32 to 38 opens the next.
    const int32_t s = ctrl->areaId;
    if (s >= 32 && s <= 38)
    {
        Ref<MasterTables::Table> areas = GameState::masterData->GetRows40();
        const int32_t k = RowValues::Int((*areas)[s], 23);
        Ref<SaveTables::TextList> flags = (*SaveTables::FlagRows())[k];
        Ref<SaveTables::TextList> next = (*SaveTables::CategoryRows())[s + 1];
        // The next area opens only while its own row is null or empty, so an area that already has
        // data is neither opened nor announced again. Stage 38 is the last that can lead on, to
        // area 39.
        if (flags != nullptr && RowValues::Int(flags, m) > 0 && (next == nullptr || next->Count() == 0))
        {
            GameSystem::OpenArea(s + 1);
            Ref<String> body =
                String::Concat(String::Concat(GameState::gameSystem->GetText(TextIds::kNewArea), Text(kTextNameOpen),
                                              (*(*areas)[s + 1])[GameState::languageIndex], Text(kTextMarkTail)),
                               String::Concat(Text(kTextNoteOpen), GameState::gameSystem->GetText(TextIds::kLateNight),
                                              Text(kTextNoteClose)));
            ShowMessage(GameState::gameSystem->GetText(TextIds::kTaskDone), body,
                        GameState::gameSystem->GetText(TextIds::kTapToClose));
        }
    }
    // 8. The run's mark goes and the log tells who came back.
    if (runningMarks != nullptr && b < runningMarks->Count() && OrvexEngine::Object::IsAlive((*runningMarks)[b]))
        (*runningMarks)[b]->SetActive(false);
    // The run is over as when the result panel closes: it is counted, what it
    // spawned goes and the lane takes its idle look before the slot restarts.
    ctrl->EndRun();
    ctrl->ResetView();
    GameState::gameSystem->AddLogLine(
        String::Concat((*row)[0], GameState::gameSystem->GetText(TextIds::kBackFromDispatch)));
    // 9. The money bag at story step 99 starts the story after the battle.
    if (rewards->Contains(kMoneyBag) && BattleController::BagIsStoryToken(ctrl->areaId))
    {
        // The test reads the list after the keep roll, so a bag that was dropped starts no story.
        // The return skips the fee and the restart.
        if (Ref<UIManager> ui = GameState::uiManager; ui != nullptr)
            ui->CloseBattleView();
        if (Ref<StoryEventPlayer> story = zaltro::IsInst<StoryEventPlayer>(GameState::storyPlayer); story != nullptr)
            story->Begin(10);
        return;
    }
    // 10. The fee, then the slot runs again.
    const int32_t worker = slot != nullptr ? slot->workerIndex : m;
    const int32_t fee = GameFormula::GetFee(worker, 0);
    // Money equal to the fee is enough. This check precedes the refill, so a slot that cannot pay
    // uses up no stock.
    if (GameSystem::GetMoney() < fee)
    {
        ShowMessage(GameState::gameSystem->GetText(TextIds::kMake),
                    GameState::gameSystem->GetText(TextIds::kDispatchWaitsForFee),
                    GameState::gameSystem->GetText(TextIds::kClose));
        return;
    }
    GameSystem::SetMoney(GameSystem::GetMoney() - fee);
    Ref<SaveTables::TextList> facility = SaveTables::FacilityRow(b);
    const int32_t refill = RowValues::Int(facility, 12);
    // Column 11 is what the facility holds and column 12 what to refill it with, with zero for
    // nothing in both. The rewards were granted earlier, so an item won in this very run can serve
    // as the refill. With none in stock the slot still restarts, unfilled.
    if (RowValues::Int(facility, 11) == 0 && refill != 0 && (*SaveTables::StockCounts())[refill] >= 1)
    {
        (*SaveTables::StockCounts())[refill] -= 1;
        facility->set_Item(11, Decimal(refill));
    }
    if (slot != nullptr)
        slot->Restart(s);
}

// The strings are the names under which the runtime knows the members, and they need not match the
// C++ names: Setup is registered as Start and FrameUpdate as Update. Renaming a string changes
// what a lookup by name finds.
ZALTRO_CLASS(BattleSlotPanel, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using T = BattleSlotPanel;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("battleSlots", &T::battleSlots);
    c.Field("runningMarks", &T::runningMarks);
    c.Field("slotButtons", &T::slotButtons);
    c.Field("columns", &T::columns);
    c.Field("columnBacks", &T::columnBacks);
    c.Field("isFinished", &T::isFinished);
    c.Field("showResult", &T::showResult);
    c.Field("keepAllRewards", &T::keepAllRewards);
    c.Field("slotEntries", &T::slotEntries);
    c.Field("tipText", &T::tipText);
    c.Field("reservedB", &T::reservedB);
    c.Field("applyResult", &T::applyResult);
    c.Field("slotCodes", &T::slotCodes);
    c.Field("notchLeft", &T::notchLeft);
    c.Field("notchRight", &T::notchRight);
    c.Field("edgeLeft", &T::edgeLeft);
    c.Field("edgeRight", &T::edgeRight);
    c.Field("headerRects", &T::headerRects);
    c.Field("rowHeight", &T::rowHeight);
    c.Field("columnWidth", &T::columnWidth);
    c.Field("stageRoots", &T::stageRoots);
    c.Field("popupParents", &T::popupParents);
    c.Field("messageLabels", &T::messageLabels);
    c.Field("statusLabels", &T::statusLabels);
    c.Field("statusGraphics", &T::statusGraphics);
    c.Field("playerGauges", &T::playerGauges);
    c.Field("enemyGauges", &T::enemyGauges);
    c.Field("lootAnchors", &T::lootAnchors);
    c.Field("backgroundAnchors", &T::backgroundAnchors);
    c.Field("clearedBanners", &T::clearedBanners);
    c.Field("defeatBanners", &T::defeatBanners);
    c.Ctor<&T::ctor>();
    c.Method<&T::Setup>("Start");
    c.Method<&T::FrameUpdate>("Update");
    c.Method<&T::MarkSlotFinished>("MarkSlotFinished");
    c.Method<&T::Routine1>("Routine1");
}

// The music follows what this panel's slots hold.
const SoundPlayer::SlotEntriesReader kSoundPlayerSlotEntries{
    [] { return GameState::uiManager->battleArea->GetComponent<BattleSlotPanel>()->slotEntries; }};
