/*
 * Fills a grid of cells from the owned entry rows, or from the stock counts in mode 8, and hands
 * the chosen cell's ids to the detail panel. Show rebuilds the cells from nothing and then calls
 * Select; Refresh rewrites the existing cells in place after the owned rows have changed. Both
 * filter rows through IncludesKind, so mode must be set before either is called. A cell's index in
 * the cells list, its secondId and the index given to Select are the same number, and selection
 * depends on that.
 */
#include "game/menus/workshop/EntryPickerWindow.h"

#include "core/objects/Transform.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/RowValues.h"
#include "game/core/data/SaveTables.h"
#include "game/core/texts/FieldTexts.h"
#include "game/core/texts/TextIds.h"
#include "game/menus/lists/InventoryViews.h"
#include "game/menus/lists/RosterListView.h"
#include "game/menus/windows/UIManager.h"
#include "game/menus/workshop/EntryDetailPanel.h"
#include "game/menus/workshop/MenuScreen.h"
#include "game/menus/workshop/MenuTexts.h"
#include "game/scene/GameSystem.h"
#include "game/scene/effects/Setters.h"
#include "game/yard/YardSeam.h"
#include "ui-library/controls/Button.h"
#include "ui-library/controls/Scrollbar.h"
#include "ui-library/drawables/UIImage.h"
#include "ui-library/text/UIText.h"
#include "zaltro/register.h"

using namespace MenuTexts;
using OrvexEngine::GameObject;
using OrvexEngine::Object;
using System::String;
using TextList = RowValues::TextList;

namespace
{
// Bound k of the kind id table. Band i runs from T(i) up to but not including T(i + 1), so
// neighbouring bands share a bound without overlapping.
int32_t T(int32_t k)
{
    return (*GameState::IdBounds())[k];
}
void SetActive(const Ref<OrvexEngine::Component>& c, bool on)
{
    if (Object::IsAlive(c))
        c->get_gameObject()->SetActive(on);
}
void SetButton(const Ref<GameObject>& cell, bool on)
{
    if (Ref<OrvexEngine::UI::UIButton> b = cell->GetComponent<OrvexEngine::UI::UIButton>(); b != nullptr)
        b->SetInteractable(on);
}
// The sprite goes to two places, the icon object's renderer and the button's owner, and either is
// skipped when absent.
void SetIcon(const Ref<ListRowButton>& b, const Ref<OrvexEngine::Sprite>& sprite)
{
    if (Ref<OrvexEngine::SpriteRenderer> r = b->iconObject->GetComponent<OrvexEngine::SpriteRenderer>(); r != nullptr)
        r->set_sprite(sprite);
    if (Object::IsAlive(b->owner))
        b->owner->SetSprite(sprite);
}
} // namespace

void EntryPickerWindow::ctor()
{
    cells = zaltro::New<Objects>();
}

// Tells whether a kind belongs in the current mode's grid. in(a, b) is half open and may span
// several bands: in(3, 7) covers bands 3, 4, 5 and 6, and in(3, 8) adds band 7. A mode without a
// case accepts nothing, which leads Show to its empty result.
bool EntryPickerWindow::IncludesKind(int32_t k)
{
    auto in = [&](int32_t a, int32_t b) { return T(a) <= k && k < T(b); };
    // A subset of bands 3 to 6: the kind's master row must also hold 1 in column 16. The range
    // test comes first, so the master row is read for kinds of those bands alone.
    auto mode9 = [&]() { return in(3, 7) && RowValues::IntOr((*GameState::masterData->GetRows1130())[k], 16, 0) == 1; };
    switch (mode)
    {
    case 0:
        return true;
    case 1:
        return in(3, 7);
    case 2:
        return in(7, 8);
    case 3:
        return in(7, 8) || mode9();
    case 4:
        return in(3, 8);
    case 5:
        return in(8, 9);
    case 6:
        return in(9, 10);
    case 7:
        // Besides band 10 this mode takes a fixed run of ids, with both ends included, unlike the
        // bands.
        return in(10, 11) || (801 <= k && k <= 849);
    case 8:
        return in(11, 12);
    case 9:
        return mode9();
    case 10:
        return in(13, 14);
    default:
        return false;
    }
}

// Makes a cell at a grid place, counted row by row with eight to a row, and appends it to cells.
// Place 10 is column 2, row 1, which CellPosition puts at (-136, 72). The place is not always the
// list index: where the header holds place 0, the cell at place 10 is cells[9].
Ref<GameObject> EntryPickerWindow::NewCell(int32_t place)
{
    Ref<GameObject> cell = zaltro::Cast<GameObject>(OrvexEngine::InstantiateAt(
        Ref<Object>(cellPrefab.get()), OrvexEngine::Vector3::get_zero(), OrvexEngine::Quaternion::get_identity()));
    cell->get_transform()->SetParent(get_transform(), true);
    cell->get_transform()->set_position(CellPosition(place % 8, place / 8, get_transform()->get_position().z));
    cells->Add(cell);
    cell->GetComponent<ListRowButton>()->ownerView = Ref<OrvexEngine::Component>(this);
    return cell;
}

// Shows owned row j in a cell. Refresh passes cells that may have been emptied or held another
// entry, so the icon, colour, ids and button are all set again here.
void EntryPickerWindow::FillEntryCell(Ref<GameObject> cell, int32_t j, int32_t order)
{
    Ref<TextList> row = (*SaveTables::EntryRows())[j];
    const int32_t k = RowValues::Int(row, 0);
    Ref<ListRowButton> b = cell->GetComponent<ListRowButton>();
    b->iconObject->SetActive(true);
    SetIcon(b, (*GameState::assets->sprites)[k]);
    // Column 5 is a colour number counted from 1: 1 picks KindColours[0], and 0 or less means no
    // tint. The table's components are divided by 255, and the setter is switched off for an
    // untinted entry so that a reused cell doesn't keep the previous colour.
    const int32_t c = RowValues::Int(row, 5);
    if (Ref<MaterialColorSetter> setter = b->iconObject->GetComponent<MaterialColorSetter>(); setter != nullptr)
    {
        if (c >= 1)
        {
            setter->set_enabled(true);
            setter->color = OrvexEngine::Color::Divide((*GameState::KindColours())[c - 1], 255.0f);
        }
        else
            setter->set_enabled(false);
    }
    // entryId is the index into the owned rows, not the kind, so it goes stale once rows are
    // removed; Refresh writes it anew.
    b->entryId = j;
    b->secondId = order;
    b->ownerView = Ref<OrvexEngine::Component>(this);
    SetButton(cell, true);
}

// entryId 0 is also the index of the first owned row, so it doesn't mark a cell as empty; the
// hidden icon and the disabled button do. secondId is left alone, which keeps it equal to the
// cell's index when Refresh empties a cell.
void EntryPickerWindow::MakeEmpty(Ref<GameObject> cell)
{
    Ref<ListRowButton> b = cell->GetComponent<ListRowButton>();
    b->iconObject->SetActive(false);
    b->entryId = 0;
    SetIcon(b, emptySprite);
    SetButton(cell, false);
}

bool EntryPickerWindow::AnyOwnedPasses()
{
    Ref<System::Collections::Generic::List<Ref<TextList>>> owned = SaveTables::EntryRows();
    for (int32_t j = 0; j < owned->Count(); ++j)
        if (IncludesKind(RowValues::Int((*owned)[j], 0)))
            return true;
    return false;
}

void EntryPickerWindow::Close()
{
    // The picker and the detail panel are two windows side by side: an
    // empty result closes both, or the grid would stay over the yard with
    // nothing in it to tap.
    GameState::uiManager->itemListWindow->SetActive(false);
    get_gameObject()->SetActive(false);
}

void EntryPickerWindow::CloseWithMessage(int32_t body)
{
    GameState::gameSystem->ShowMessageWindow(Text(TextIds::kNotice), Text(body), Text(TextIds::kClose));
    Close();
}

// Rebuilds the grid for the current mode and selects a cell; a negative selection means the first.
// Modes with nothing to list end in a message and close both windows, without reaching Select.
void EntryPickerWindow::Show(int32_t selection)
{
    if (Object::IsAlive(header))
        Object::Destroy(Ref<Object>(header.get()));
    header = nullptr;
    if (mode == 1 && SaveTables::StoryProgress() == 7)
    {
        // The guide's equip step: with no blade owned (a task took the
        // only one) its page says how to make another rather than asking
        // the player to choose from an empty grid.
        if (AnyOwnedPasses())
        {
            GameState::gameSystem->OpenPopup(19);
            GameState::gameSystem->OpenPopup(18);
        }
        else
        {
            GameState::gameSystem->OpenPopup(kPageNoBlade);
            // Its marker moves from the gate worker's Status to a free
            // member's Work in the members list under this window.
            RosterListView::RefreshOpenList();
        }
    }
    if (mode == 10)
    {
        CloseWithMessage(TextIds::kNothingToChoose);
        return;
    }
    for (int32_t i = 0; i < cells->Count(); ++i)
        if (Object::IsAlive((*cells)[i]))
            Object::Destroy(Ref<Object>((*cells)[i].get()));
    cells = zaltro::New<Objects>();
    Ref<OrvexEngine::UI::UIScrollbar> scrollbar =
        Object::IsAlive(scrollbarObject) ? scrollbarObject->GetComponent<OrvexEngine::UI::UIScrollbar>() : nullptr;
    if (scrollbar != nullptr)
        scrollbar->SetValue(1.0f);
    Ref<System::Collections::Generic::List<Ref<TextList>>> owned = SaveTables::EntryRows();
    const int32_t n = owned->Count();
    int32_t places = 0;
    if (mode == 8)
    {
        // Column 12 of the facility row for the menu's current column holds the refill kind as
        // text, with "0" for none. The cell of that kind gets the repeat mark.
        Ref<String> refill = (*SaveTables::FacilityRow(MenuScreen::Current()->column))[12];
        const int32_t g = String::Equals(refill, ZSTR(u"0")) ? 0 : System::Int32::Parse(refill);
        Ref<SaveTables::Ints> stock = SaveTables::StockCounts();
        for (int32_t k = T(11); k < T(12); ++k)
        {
            if ((*stock)[k] < 1)
                continue;
            Ref<GameObject> cell = NewCell(places);
            Ref<ListRowButton> b = cell->GetComponent<ListRowButton>();
            b->iconObject->SetActive(false);
            if (Object::IsAlive(b->owner))
                b->owner->SetSprite((*GameState::assets->sprites)[k]);
            // In this mode entryId carries the stock kind itself, while in the other modes it is
            // an owned row's index; the detail panel receives both through the same argument.
            b->entryId = k;
            b->secondId = places;
            SetActive(b->repeatMark, k == g);
            ++places;
        }
        if (places == 0)
        {
            CloseWithMessage(TextIds::kNoProvisionOwned);
            return;
        }
    }
    else
    {
        header = zaltro::Cast<GameObject>(OrvexEngine::InstantiateAt(Ref<Object>(headerPrefab.get()),
                                                                     OrvexEngine::Vector3::get_zero(),
                                                                     OrvexEngine::Quaternion::get_identity()));
        header->get_transform()->SetParent(get_transform(), true);
        header->get_transform()->set_position(CellPosition(0, 0, get_transform()->get_position().z));
        Ref<PickerHeader> headerView = header->GetComponent<PickerHeader>();
        headerView->window = this;
        headerView->ShowRoom(n, SaveTables::PartyLimit());
        // The header takes place 0, so entry cells start at 1.
        places = 1;
        int32_t filled = 0;
        for (int32_t j = 0; j < n; ++j)
        {
            if (!IncludesKind(RowValues::Int((*owned)[j], 0)))
                continue;
            FillEntryCell(NewCell(places), j, filled);
            ++filled;
            ++places;
        }
        // The padding is the free room, the limit less all owned rows, not just those that pass.
        // With a limit of 20, 3 owned and 2 passing, 2 filled cells are followed by 17 empty ones,
        // whose secondId runs from 2 to 18. At or over the limit there is no padding.
        for (int32_t e = n; e < SaveTables::PartyLimit(); ++e)
        {
            Ref<GameObject> cell = NewCell(places);
            MakeEmpty(cell);
            cell->GetComponent<ListRowButton>()->secondId = filled + (e - n);
            ++places;
        }
        if (filled == 0)
        {
            int32_t body = TextIds::kNoWorkerCanUse;
            // The message depends on where the picker was opened: with the status window showing
            // it speaks of owned entries, otherwise of workers, and the tagged field characters
            // that have an animator go back to idle.
            if (GameState::uiManager->statusWindow->get_activeSelf())
                body = TextIds::kNothingOwnedFits;
            else
            {
                Ref<zaltro::Array<Ref<GameObject>>> characters =
                    GameObject::FindGameObjectsWithTag(Lit(FieldTexts::kTagFieldCharacter));
                for (int32_t i = 0; i < characters->get_Length(); ++i)
                    if (Ref<CharacterSpriteAnimator> a = (*characters)[i]->GetComponent<CharacterSpriteAnimator>();
                        a != nullptr)
                        a->RestartIdle();
            }
            CloseWithMessage(body);
            return;
        }
    }
    if (Object::IsAlive(scrollbarObject))
        scrollbarObject->SetActive(places / 8 > 6);
    Select(selection < 0 ? 0 : selection);
}

// Moves the selection mark and shows the cell in the detail panel. An index outside the grid
// changes nothing, so the earlier selection stays.
void EntryPickerWindow::Select(int32_t index)
{
    if (index < 0 || index >= cells->Count())
        return;
    selectedIndex = index;
    for (int32_t i = 0; i < cells->Count(); ++i)
        SetActive((*cells)[i]->GetComponent<ListRowButton>()->selectionMark, false);
    Ref<ListRowButton> b = (*cells)[index]->GetComponent<ListRowButton>();
    // secondId goes along as the panel's return index, which works as a later selection because it
    // equals the cell's index.
    GameState::uiManager->itemListWindow->GetComponent<EntryDetailPanel>()->Show(b->entryId, b->secondId);
    SetActive(b->selectionMark, true);
}

// Rewrites the grid without making or destroying cells: passing rows fill it from the front and
// the rest become empty. When a listed entry goes, the number of cells still fits, since one
// filled cell less is one free place more: 2 + 17 becomes 1 + 18. With nothing left to list, both
// windows close without a message. A selection of -1 leaves the mark and the detail panel as they
// are.
void EntryPickerWindow::Refresh(int32_t selection)
{
    Ref<System::Collections::Generic::List<Ref<TextList>>> owned = SaveTables::EntryRows();
    Ref<System::Collections::Generic::List<int32_t>> passing =
        zaltro::New<System::Collections::Generic::List<int32_t>>();
    for (int32_t j = 0; j < owned->Count(); ++j)
        if (IncludesKind(RowValues::Int((*owned)[j], 0)))
            passing->Add(j);
    if (passing->Count() == 0)
    {
        Close();
        return;
    }
    for (int32_t i = 0; i < cells->Count(); ++i)
        if (i < passing->Count())
            FillEntryCell((*cells)[i], (*passing)[i], i);
        else
            MakeEmpty((*cells)[i]);
    if (selection != -1)
        Select(selection);
}

void PickerHeader::ShowRoom(int32_t held, int32_t room)
{
    if (!Object::IsAlive(roomText))
        return;
    roomText->SetText(Join({GameState::TextPart(TextIds::kTopLevel, TextIds::kPickerPiecesHeld), Lit(kTextLineBreak),
                            Dec(held), Lit(kTextRoomOf), Dec(room)}));
}

ZALTRO_CLASS(PickerHeader, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("window", &PickerHeader::window);
    c.Field("roomText", &PickerHeader::roomText);
}

ZALTRO_CLASS(EntryPickerWindow, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using W = EntryPickerWindow;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("cellPrefab", &W::cellPrefab);
    // Runtime state, like selectedIndex and header below: ctor supplies an empty list so that the
    // first Show can walk cells, and Show builds the rest.
    c.Field("cells", &W::cells).NotSerialized();
    c.Field("scrollbarObject", &W::scrollbarObject);
    c.Field("mode", &W::mode);
    c.Field("targetPlace", &W::targetPlace);
    c.Field("emptySprite", &W::emptySprite);
    c.Field("selectedIndex", &W::selectedIndex).NotSerialized();
    c.Field("headerPrefab", &W::headerPrefab);
    c.Field("header", &W::header).NotSerialized();
    c.Ctor<&W::ctor>();
    c.Method<&W::IncludesKind>("IncludesKind");
    c.Method<&W::Show>("Show");
    c.Method<&W::Select>("Select");
    c.Method<&W::Refresh>("Refresh");
    c.Method<&W::Close>("Close");
}
