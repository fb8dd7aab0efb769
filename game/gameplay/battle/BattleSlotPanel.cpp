/*
 * Places four rows to fit the screen's shape, keeps a line of tips changing, and holds the rules
 * for thinning out, granting and spending rewards. The start method computes the layout once and
 * starts the tip routine, which then keeps itself going. The reward methods don't use the layout:
 * they change the list or the numbers handed to them, or the shared save tables. KeepChance yields
 * the threshold that RollRewards expects, and RaiseStat ends by reporting the level it reached to
 * the achievements.
 */
#include "game/gameplay/battle/BattleSlotPanel.h"

#include "core/app/Application.h"
#include "core/coroutines/YieldInstruction.h"
#include "core/objects/Transform.h"
#include "game/core/GameState.h"
#include "game/core/GameSystem.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/RowValues.h"
#include "game/core/data/SaveTables.h"
#include "game/core/platform/PlatformServices.h"
#include "game/gameplay/battle/BattleController.h"
#include "game/gameplay/battle/GameFormula.h"
#include "ui-library/text/UIText.h"
#include "zaltro/register.h"

using OrvexEngine::Vector3;
using System::String;
using IntList = System::Collections::Generic::List<int32_t>;

void BattleSlotPanel::ctor()
{
    // The base constructor runs first; each array then gets four entries, matching the four
    // columns that Setup places.
    NovaBehaviour::ctor();
    isFinished = Flags::New(4);
    showResult = Flags::New(4);
    keepAllRewards = Flags::New(4);
    slotEntries = Ints::New(4);
    reservedB = Ints::New(4);
    applyResult = Flags::New(4);
    slotCodes = Ints::New(4);
}

// Returns the row height and column width. A notched screen gets fixed values whatever its size.
// Otherwise a screen narrower than 3:2 keeps the width at 480 and takes a quarter of the scaled
// height: 1024 x 768 gives 768 / (1024 / 480) = 360, so rows of 90. A wider one keeps rows of 80
// and stretches the columns: 1920 x 1080 gives 1920 / (1080 / 320), about 569.
BattleSlotPanel::Layout BattleSlotPanel::ComputeLayout(int32_t width, int32_t height, bool notched)
{
    if (notched)
        return {80.0f, 580.0f};
    // The casts must come before the division, since 1920 / 1080 in integers would be 1.
    const float w = float(width), h = float(height);
    const float r = w / h;
    // The exact comparison is harmless: at 3:2 both formulas below also come to 80 and 480, so a
    // ratio just beside 1.5 gives nearly the same layout.
    if (r == 1.5f)
        return {80.0f, 480.0f};
    if (r < 1.5f)
        return {h / (w / 480.0f) * 0.25f, 480.0f};
    return {80.0f, w / (h / 320.0f)};
}

void BattleSlotPanel::Setup()
{
    // Without platform services the screen counts as having no notch.
    const bool notched = PlatformServices::Instance != nullptr && PlatformServices::Instance->isNotchScreen;
    if (notched)
    {
        notchLeft->SetActive(true);
        notchRight->SetActive(true);
        // The edges step inward past the rounded corners; the headers drop
        // below the notch. Rectangles keep their anchors, so the shift is a
        // local offset of the same size.
        edgeLeft->get_transform()->set_localPosition(Vector3{30, 0, 0});
        edgeRight->get_transform()->set_localPosition(Vector3{-30, 0, 0});
        for (int32_t i = 0; i < headerRects->get_Length(); ++i)
        {
            Ref<OrvexEngine::Transform> t = (*headerRects)[i]->get_transform();
            Vector3 p = t->get_localPosition();
            // Sets x to 0 and keeps only z; a header with a y scale of 1 lands at 79.
            t->set_localPosition(Vector3{0, 80.0f - t->get_localScale().y, p.z});
        }
    }
    const Layout layout = ComputeLayout(OrvexEngine::Screen::get_width(), OrvexEngine::Screen::get_height(), notched);
    rowHeight = layout.rowHeight;
    columnWidth = layout.columnWidth;
    for (int32_t i = 0; i < 4; ++i)
    {
        // Centres the four rows on the parent's origin: with a row height of 80 they sit at 120,
        // 40, -40 and -120.
        const Vector3 at{0, 1.5f * rowHeight - float(i) * rowHeight, 0};
        (*columns)[i]->get_transform()->set_localPosition(at);
        (*columnBacks)[i]->get_transform()->set_localPosition(at);
    }
    StartCoroutine(Routine1().AsEnumerator());
}

// Shows a tip one second after starting, holds it for eight, then starts a fresh copy of itself
// and ends, so a tip stays up for about nine seconds.
zaltro::Iterator BattleSlotPanel::Routine1()
{
    co_yield zaltro::New<OrvexEngine::WaitForSeconds>(1.0f);
    Ref<MasterTables::Table> tips = GameState::masterData->GetRows59();
    const int32_t row = OrvexEngine::Random::RangeInteger(35, 59);
    tipText->SetText(String::Concat(GameState::gameSystem->GetText(281), String::FromUtf8(kTextLineBreak),
                                    (*(*tips)[row])[GameState::languageIndex]));
    co_yield zaltro::New<OrvexEngine::WaitForSeconds>(8.0f);
    StartCoroutine(Routine1().AsEnumerator());
}

// Gives the highest roll that still keeps a reward. Member 54 adds 25, so slot level 4 gives 75
// for that member and 50 for others. At levels other than 2 to 4 the result is -1, which makes
// RollRewards drop everything, except for member 54, who still has 25.
int32_t BattleSlotPanel::KeepChance(int32_t slotLevel, int32_t memberIndex)
{
    const int32_t s = memberIndex == 54 ? 25 : 0;
    if (slotLevel == 2 || slotLevel == 3)
        return 25 + s;
    if (slotLevel == 4)
        return 50 + s;
    return memberIndex == 54 ? 25 : -1;
}

void BattleSlotPanel::RollRewards(Ref<IntList> rewards, int32_t chance)
{
    // Runs from the end because RemoveAt shifts later entries down; going forward would skip the
    // one after each removal. A roll equal to the chance keeps the reward.
    for (int32_t i = rewards->Count() - 1; i >= 0; --i)
        if (OrvexEngine::Random::RangeInteger(0, 100) > chance)
            rewards->RemoveAt(i);
}

// Buys levels one at a time while the total covers the cost, which is worked out again from each
// new level. Both numbers are changed in place, so whatever is too little for another level stays
// in the total for the caller.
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
        // Reaching the cap discards the rest of the total. A level already at the cap that can
        // still pay is set back to the cap here, so it never ends above it.
        if (level > cap - 1)
        {
            level = cap;
            total = 0;
        }
    }
    UnlockLevelAchievements(level);
}

// Adds one to the stock for each ordinary id, so an id listed twice counts twice. Money bags are
// only counted in the loop and paid together afterwards.
void BattleSlotPanel::GrantRewards(Ref<IntList> rewards)
{
    int32_t bags = 0;
    Ref<SaveTables::Ints> stock = SaveTables::StockCounts();
    for (int32_t i = 0; i < rewards->Count(); ++i)
    {
        const int32_t id = (*rewards)[i];
        if (id == kMoneyBag)
        {
            // At story progress 99 a bag is dropped without paying anything.
            if (SaveTables::StoryProgress() != 99)
                ++bags;
        }
        else
            (*stock)[id] += 1;
    }
    // One draw serves all bags: three bags and a draw of 20000 pay 60000.
    if (bags > 0)
        GameSystem::SetMoney(GameSystem::GetMoney() + bags * OrvexEngine::Random::RangeInteger(10000, 100000));
}

void BattleSlotPanel::UnlockLevelAchievements(int32_t level)
{
    // Pairs of level and achievement. Every step reached is reported on each call, not just the
    // newest: level 250 unlocks 4, 5 and 6.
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

// Looks through columns 3, 5, 7, 9 and 11 and returns the first level that isn't 999, so 999, 999,
// 420 gives 420. When all five are 999 this lookup also unlocks achievement 9.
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
    c.Ctor<&T::ctor>();
    // Setup is registered as "Start", so a lookup by name must use that.
    c.Method<&T::Setup>("Start");
    c.Method<&T::Routine1>("Routine1");
}
