/*
 * Builds a scrolling list with one line for each filled row of a master table, showing icon, name,
 * description and a state: unlocked, a count against its goal, or locked. The table index serves
 * as the id throughout, picking the icon, the unlock key, the goal and the counter. Being shown
 * builds at once and being enabled builds after a yield; both go through Build, which removes the
 * earlier lines first, so a second run does not double the list. Closing or hiding destroys the
 * lines.
 */
#include "game/menus/lists/AchievementListScreen.h"

#include "core/app/Application.h"
#include "core/coroutines/YieldInstruction.h"
#include "core/objects/Transform.h"
#include "game/core/GameState.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/RowValues.h"
#include "game/core/data/SaveTables.h"
#include "game/core/platform/PlatformServices.h"
#include "game/core/texts/GroupedDigits.h"
#include "game/core/texts/TextIds.h"
#include "game/core/texts/TextPieces.h"
#include "game/menus/lists/ListTexts.h"
#include "game/menus/windows/WindowControls.h"
#include "game/scene/AchievementManager.h"
#include "game/scene/GameSystem.h"
#include "ui-library/controls/Scrollbar.h"
#include "ui-library/drawables/UIImage.h"
#include "ui-library/text/UIText.h"
#include "zaltro/exception.h"
#include "zaltro/register.h"

using namespace TextPieces;
using namespace WindowControls;
using String = System::String;
using TextList = SaveTables::TextList;

namespace
{
// A run of consecutive ids with one goal each. Only the first `count` thresholds are meaningful;
// the remaining slots are zero, and `count` may not exceed the array's five.
struct Ladder
{
    int32_t first;
    int32_t count;
    int32_t thresholds[5];
};
// The id ranges must stay apart, since the first match wins. A range added or moved here also
// needs its counter chosen in Counter, which repeats the boundaries by hand.
constexpr Ladder kLadders[] = {
    {0, 4, {10000, 100000, 1000000, 10000000}}, {30, 5, {10, 100, 1000, 2000, 5000}},
    {35, 5, {10, 100, 1000, 5000, 10000}},      {40, 5, {10, 100, 1000, 5000, 10000}},
    {45, 5, {1, 10, 100, 500, 1000}},           {71, 3, {100, 1000, 10000}},
};
constexpr int32_t kIPhone = 8;

// A key prefix held in the game state takes precedence and gets the decimal id appended; without
// one the platform services supply the key.
Ref<String> UnlockKey(int32_t id)
{
    if (GameState::achievements != nullptr && GameState::achievements->keyPrefix != nullptr)
        return String::Concat(GameState::achievements->keyPrefix, Dec(id));
    return PlatformServices::AchievementKey(id);
}
} // namespace

// Gives -1 for an id without a counted goal, which Fill tells apart by testing for zero or more.
// Id 32 falls in the run starting at 30, so index 2 gives 1000.
int32_t AchievementListItem::Threshold(int32_t id)
{
    for (const Ladder& l : kLadders)
        if (id >= l.first && id < l.first + l.count)
            return l.thresholds[id - l.first];
    return -1;
}

// The tests give upper bounds only, so their ascending order matters. An id between the runs, such
// as 20, would still get a counter; Fill therefore asks only after Threshold has found a goal. Ids
// 71 to 73 reach the last return.
int32_t AchievementListItem::Counter(int32_t id)
{
    if (id <= 3)
        return GameSystem::GetMoney();
    if (id <= 34)
        return AchievementManager::GetCounterD();
    if (id <= 39)
        return AchievementManager::GetCounterE();
    if (id <= 44)
        return AchievementManager::GetCounterA();
    if (id <= 49)
        return AchievementManager::GetCounterF();
    return AchievementManager::GetCounterB();
}

void AchievementListItem::Fill(int32_t id)
{
    // With no icon list, or one too short for this id, the image keeps the sprite it already has.
    if (GameState::achievements != nullptr && GameState::achievements->icons != nullptr &&
        id < GameState::achievements->icons->Count())
        icon->SetSprite((*GameState::achievements->icons)[id]);
    Ref<TextList> row = (*GameState::masterData->GetRows131())[id];
    nameText->SetText(RowValues::Text(row, GameState::languageIndex));
    // Descriptions lie four columns after the names in the same language order: language 2 reads
    // its name from column 2 and its description from column 6.
    Ref<String> description = RowValues::Text(row, GameState::languageIndex + 4);
    if (OrvexEngine::Application::get_platform() == kIPhone && id >= 77 && id <= 122)
        description =
            Join({description, Lit(ListTexts::kTextWrapPoint), GameState::Text(TextIds::kShownOnThePhoneOnly)});
    descriptionText->SetText(description);
    Ref<String> state;
    // The stored key is tested before the counter, so an unlocked entry stays unlocked on screen
    // even if its count, such as money, has since fallen below the goal. Only the key's presence
    // counts, not its value.
    if (OrvexEngine::PlayerPrefs::HasKey(UnlockKey(id)))
        state = GameState::Text(TextIds::kUnlocked);
    else if (const int32_t threshold = Threshold(id); threshold >= 0)
    {
        // A managed exception while counting or formatting costs this line its progress only: it
        // shows the locked text and Build goes on with the next row.
        try
        {
            // Both counts in groups of three, by the language's mark.
            const int32_t language = GameState::languageIndex;
            state = Join({GroupedDigits::Of(Counter(id), language), Lit(ListTexts::kTextTagSlash),
                          GroupedDigits::Of(threshold, language)});
        }
        catch (const zaltro::ManagedException&)
        {
            state = GameState::Text(TextIds::kLocked);
        }
    }
    else
        state = GameState::Text(TextIds::kLocked);
    stateText->SetText(state);
}

void AchievementListScreen::OnShown()
{
    Build();
}

void AchievementListScreen::OnEnabled()
{
    StartCoroutine(DeferredBuild().AsEnumerator());
}

zaltro::Iterator AchievementListScreen::DeferredBuild()
{
    // Even a zero wait hands control back to the engine, so the build runs after the enable
    // message has returned.
    co_yield zaltro::New<OrvexEngine::WaitForSeconds>(0.0f);
    Build();
}

void AchievementListScreen::Build()
{
    DestroyAll(rows);
    rows = zaltro::New<System::Collections::Generic::List<Ref<OrvexEngine::GameObject>>>();
    Ref<MasterTables::Table> table = GameState::masterData->GetRows131();
    for (int32_t id = 0; id < table->get_Length(); ++id)
    {
        // Empty rows are skipped without renumbering: if row 5 is null, the next line is still
        // filled with id 6.
        if ((*table)[id] == nullptr)
            continue;
        Ref<OrvexEngine::GameObject> line = MakeRow(rowPrefab, get_transform());
        rows->Add(line);
        line->GetComponent<AchievementListItem>()->Fill(id);
    }
    StartCoroutine(ScrollbarRoutine().AsEnumerator());
}

zaltro::Iterator AchievementListScreen::ScrollbarRoutine()
{
    // The pause lets the new lines go through layout before the bar appears. Handle size is a
    // fraction of the bar's length, so 0 asks for the smallest handle.
    co_yield zaltro::New<OrvexEngine::WaitForSeconds>(0.1f);
    scrollbarObject->SetActive(true);
    scrollbarObject->GetComponent<OrvexEngine::UI::UIScrollbar>()->SetHandleSize(0.0f);
}

void AchievementListScreen::Close()
{
    // OnHidden and the next Build pass `rows` to DestroyAll again, so that call has to cope with
    // lines already destroyed.
    DestroyAll(rows);
    panelObject->SetActive(false);
}

void AchievementListScreen::OnHidden()
{
    DestroyAll(rows);
}

ZALTRO_CLASS(AchievementListScreen, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("rows", &AchievementListScreen::rows);
    c.Field("scrollbarObject", &AchievementListScreen::scrollbarObject);
    c.Field("rowPrefab", &AchievementListScreen::rowPrefab);
    c.Field("panelObject", &AchievementListScreen::panelObject);
    c.Method<&AchievementListScreen::OnShown>("OnShown");
    // The engine finds its messages by the registered name, so the string matters here, not the
    // C++ name. OnHidden is bound twice below, once for callers by name and once for the engine's
    // disable message.
    c.Method<&AchievementListScreen::OnEnabled>("OnEnable");
    c.Method<&AchievementListScreen::Build>("Build");
    c.Method<&AchievementListScreen::Close>("Close");
    c.Method<&AchievementListScreen::OnHidden>("OnHidden");
    c.Method<&AchievementListScreen::OnHidden>("OnDisable");
}

ZALTRO_CLASS(AchievementListItem, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("icon", &AchievementListItem::icon);
    c.Field("nameText", &AchievementListItem::nameText);
    c.Field("descriptionText", &AchievementListItem::descriptionText);
    c.Field("stateText", &AchievementListItem::stateText);
    c.Method<&AchievementListItem::Fill>("Fill");
}
