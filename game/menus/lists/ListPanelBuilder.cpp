/*
 * Runs two panels: a chooser of looks, whose options already exist in the scene, and a list that
 * spawns one row per stocked kind. The chooser redraws its options from the save tables, and a
 * choice writes to those tables first and then redraws, so the save is the single source of what
 * is shown. The row list is destroyed and built anew each time. Work started by the engine's
 * enable message waits in a coroutine until the activation is over.
 */
#include "game/menus/lists/ListPanelBuilder.h"

#include "core/coroutines/YieldInstruction.h"
#include "core/objects/Transform.h"
#include "game/core/GameState.h"
#include "game/core/data/RowValues.h"
#include "game/core/data/SaveTables.h"
#include "game/core/texts/TextIds.h"
#include "game/core/texts/TextPieces.h"
#include "game/menus/lists/ListTexts.h"
#include "game/menus/windows/UIManager.h"
#include "game/menus/windows/WindowControls.h"
#include "game/menus/workshop/MenuTexts.h"
#include "game/scene/effects/Setters.h"
#include "ui-library/drawables/UIImage.h"
#include "zaltro/register.h"

using namespace TextPieces;
using namespace WindowControls;
using String = System::String;
using TextList = SaveTables::TextList;
using OrvexEngine::GameObject;

namespace
{
// Eight cells, the same width that Choose asks for when it pads a row.
Ref<TextList> FilledRow(const char* text)
{
    Ref<TextList> row = zaltro::New<TextList>();
    for (int32_t i = 0; i < 8; ++i)
        row->Add(Lit(text));
    return row;
}

Ref<GameObject> Badge(const Ref<GameObject>& option)
{
    // The badge is found by its child name; an option without such a child gives null, which
    // SetBadge passes over.
    Ref<OrvexEngine::Transform> t = option->get_transform()->Find(Lit(ListTexts::kChildNewBadge));
    return t == nullptr ? nullptr : t->get_gameObject();
}

void SetBadge(const Ref<GameObject>& option, bool on)
{
    // Touches the badge only when its state changes, as the refresh may run while objects are
    // being activated.
    if (Ref<GameObject> badge = Badge(option); badge != nullptr && badge->get_activeSelf() != on)
        badge->SetActive(on);
}

// The option's own words under its icon (none on an option without them).
void SetWords(const Ref<GameObject>& option, int32_t part)
{
    if (Ref<OrvexEngine::Transform> t = option->get_transform()->Find(Lit(ListTexts::kChildLookWords)); t != nullptr)
        if (Ref<OrvexEngine::UI::UIText> words = t->GetComponent<OrvexEngine::UI::UIText>(); words != nullptr)
            words->SetText(GameState::TextPart(TextIds::kTopLevel, part));
}
} // namespace

void ListPanelBuilder::OnShown()
{
    StartCoroutine(DeferredRefresh().AsEnumerator());
}

zaltro::Iterator ListPanelBuilder::DeferredRefresh()
{
    // The zero wait gives control back to the engine once, so the refresh runs after the call that
    // enabled the panel has finished.
    co_yield zaltro::New<OrvexEngine::WaitForSeconds>(0.0f);
    Refresh();
}

void ListPanelBuilder::Refresh()
{
    if (captionText != nullptr)
        captionText->SetText(GameState::TextPart(TextIds::kTopLevel, TextIds::kLooksCaption));
    Ref<SaveTables::Rows> looks = SaveTables::LookRows();
    // The first look counts as owned from the start: its missing row is created with "1" in all
    // columns, and this is written into the save table itself.
    if ((*looks)[0] == nullptr)
        (*looks)[0] = FilledRow("1");
    groups = zaltro::New<System::Collections::Generic::List<Ref<Objects>>>();
    for (const Ref<Objects>& g : {group0, group1, group2, group3})
        groups->Add(g);
    // Numbers the options across all groups and serves as the row index of the look table. With
    // three options in the first group, the second group starts at row 3.
    int32_t flat = 0;
    for (int32_t g = 0; g < 4; ++g)
    {
        Ref<Objects> options = (*groups)[g];
        for (int32_t j = 0; j < options->Count(); ++j, ++flat)
        {
            Ref<GameObject> option = (*options)[j];
            // The refresh runs as the chooser is shown, while its shown
            // options are being activated with it: an option already in
            // its state is not set again.
            const bool open = g <= SaveTables::LookGroupsOpen();
            if (option->get_activeSelf() != open)
                option->SetActive(open);
            // Leaving here still advances the flat number, so options keep their table rows
            // whichever groups are open.
            if (!open)
                continue;
            Ref<OrvexEngine::UI::UIImage> image = option->GetComponent<OrvexEngine::UI::UIImage>();
            image->SetSprite(normalSprite);
            image->SetColor(MenuTexts::kWhite);
            SetWords(option, TextIds::kLookFree);
            // Rows past the table's end are never chosen.
            Ref<TextList> row = flat < looks->get_Length() ? (*looks)[flat] : nullptr;
            // No row at all means the look was never chosen, and the badge shows. In an existing
            // row, a "1" in this chooser's column takes it off.
            if (row == nullptr)
                SetBadge(option, true);
            else if (column >= 0 && column < row->Count() && String::Equals((*row)[column], Lit("1")))
                SetBadge(option, false);
        }
    }
    // Turns the stored flat number back into group and position. With groups of 3 and 4 options, 5
    // leaves 2 after the first group, which is the third option of the second. A negative or too
    // large number highlights nothing. This must follow the loop above, which gives all open
    // options the normal look.
    int32_t c = (*SaveTables::MenuLook())[column];
    for (int32_t g = 0; g < 4 && c >= 0; ++g)
    {
        Ref<Objects> options = (*groups)[g];
        if (c >= options->Count())
        {
            c -= options->Count();
            continue;
        }
        Ref<GameObject> option = (*options)[c];
        Ref<OrvexEngine::UI::UIImage> image = option->GetComponent<OrvexEngine::UI::UIImage>();
        image->SetSprite(chosenSprite);
        image->SetColor(MenuTexts::kGreen);
        SetWords(option, TextIds::kLookInUse);
        SetBadge(option, false);
        break;
    }
}

void ListPanelBuilder::Choose(int32_t option)
{
    Ref<SaveTables::Rows> looks = SaveTables::LookRows();
    // An option the table cannot record is refused.
    if (option < 0 || option >= looks->get_Length())
        return;
    (*SaveTables::MenuLook())[column] = option;
    // A new row starts with zeros, so choosing a look for one column does not mark it as chosen
    // for the others.
    if ((*looks)[option] == nullptr)
        (*looks)[option] = FilledRow("0");
    // The row is padded to eight values before the column is read, as a stored row may be shorter.
    Ref<TextList> row = SaveTables::PaddedRow(looks, option, 8);
    if (RowValues::IsZeroText((*row)[column]))
        row->set_Item(column, Lit("1"));
    // Redraws after both writes, so the highlight and the badge already show the new choice.
    Refresh();
    // Without the manager or its icons the choice is still saved; it is just not applied to the
    // menu now.
    if (Ref<UIManager> ui = GameState::uiManager; ui != nullptr && ui->menuIcons != nullptr)
        ui->ApplyMenuLook();
}

void ListRowSpawner::OnShown()
{
    Build();
}

// Unlike OnShown, which builds at once, this path puts the build off until activation is done.
void ListRowSpawner::OnEnabled()
{
    StartCoroutine(DeferredBuild().AsEnumerator());
}

zaltro::Iterator ListRowSpawner::DeferredBuild()
{
    co_yield zaltro::New<OrvexEngine::WaitForSeconds>(0.0f);
    Build();
}

void ListRowSpawner::Build()
{
    DestroyAll(rows);
    rows = zaltro::New<System::Collections::Generic::List<Ref<GameObject>>>();
    Ref<SaveTables::Ints> stock = SaveTables::StockCounts();
    // The bound is inclusive, so the stock table needs kLastListedKind + 1 entries. Rows come out
    // in order of kind.
    for (int32_t k = 0; k <= kLastListedKind; ++k)
    {
        if ((*stock)[k] <= 0)
            continue;
        Ref<GameObject> row = MakeRow(rowPrefab, get_transform());
        rows->Add(row);
        row->GetComponent<TextSetter>()->Fill(k);
    }
    // True from the eleventh row on.
    hasMore = rows->Count() > 10;
    // An empty stock says what the list is and how it fills: the line
    // beside the rows (their sibling kEmptyNoteName) stands while no row does.
    if (Ref<OrvexEngine::Transform> up = get_transform()->get_parent(); up != nullptr)
        if (Ref<OrvexEngine::Transform> note = up->Find(String::FromUtf8(kEmptyNoteName)); note != nullptr)
            note->get_gameObject()->SetActive(rows->Count() == 0);
}

void ListRowSpawner::Close()
{
    // The list object stays in place; the next Build replaces it.
    DestroyAll(rows);
    if (Ref<UIManager> ui = GameState::uiManager; ui != nullptr && OrvexEngine::Object::IsAlive(ui->extraPanelC))
        ui->extraPanelC->SetActive(false);
}

// Removes the rows but leaves the panel's active state to whoever is hiding it.
void ListRowSpawner::OnHidden()
{
    DestroyAll(rows);
}

ZALTRO_CLASS(ListPanelBuilder, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("group0", &ListPanelBuilder::group0);
    c.Field("group1", &ListPanelBuilder::group1);
    c.Field("group2", &ListPanelBuilder::group2);
    c.Field("group3", &ListPanelBuilder::group3);
    // Refresh rebuilds this list from the four group fields, so a value set here from outside does
    // not last.
    c.Field("groups", &ListPanelBuilder::groups);
    c.Field("column", &ListPanelBuilder::column);
    c.Field("chosenSprite", &ListPanelBuilder::chosenSprite);
    c.Field("normalSprite", &ListPanelBuilder::normalSprite);
    c.Field("captionText", &ListPanelBuilder::captionText);
    c.Method<&ListPanelBuilder::OnShown>("OnShown");
    // Showing and enabling share one method, so both go through the wait. If both happen, the
    // second refresh reads the same tables and ends in the same state.
    c.Method<&ListPanelBuilder::OnShown>("OnEnable");
    c.Method<&ListPanelBuilder::Refresh>("Refresh");
    c.Method<&ListPanelBuilder::Choose>("Choose");
}

ZALTRO_CLASS(ListRowSpawner, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("rows", &ListRowSpawner::rows);
    c.Field("hasMore", &ListRowSpawner::hasMore);
    c.Field("rowPrefab", &ListRowSpawner::rowPrefab);
    c.Method<&ListRowSpawner::OnShown>("OnShown");
    c.Method<&ListRowSpawner::OnEnabled>("OnEnable");
    c.Method<&ListRowSpawner::Build>("Build");
    c.Method<&ListRowSpawner::Close>("Close");
    c.Method<&ListRowSpawner::OnHidden>("OnHidden");
    // Disabling the panel by any route therefore clears the rows too, even when Close was not
    // called.
    c.Method<&ListRowSpawner::OnHidden>("OnDisable");
}
