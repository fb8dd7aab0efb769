/*
 * Fills two grids with tappable cells and routes the taps to the menu or the list window. A
 * rebuild destroys the old cells, starts a new list and makes one cell per entry, leaving in the
 * cell an id that its tap later hands on. The inventory grid draws on save flags, master rows and
 * craftable flags; the collection grid lists either catalogue entries or techniques, depending on
 * the list controller's mode. Cells keep ids rather than row data, so a tap reaches the current
 * menu or controller through global state, which must be set up before a rebuild or a tap.
 */
#include "game/menus/lists/InventoryViews.h"

#include <string>

#include "core/objects/Transform.h"
#include "game/core/EngineApi.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/RowValues.h"
#include "game/core/data/SaveTables.h"
#include "game/core/texts/TextIds.h"
#include "game/menus/windows/UIListController.h"
#include "game/menus/windows/UIManager.h"
#include "game/menus/windows/UIStatusPanel.h"
#include "game/menus/windows/WindowControls.h"
#include "game/menus/workshop/EntryDetailPanel.h"
#include "game/menus/workshop/EntryPickerWindow.h"
#include "game/menus/workshop/MenuScreen.h"
#include "game/menus/workshop/MenuTexts.h"
#include "game/scene/GameSystem.h"
#include "ui-library/controls/Button.h"
#include "ui-library/drawables/UIImage.h"
#include "ui-library/text/UIText.h"
#include "zaltro/register.h"

using namespace MenuTexts;
using OrvexEngine::GameObject;
using OrvexEngine::Object;
using System::String;
using IntList = System::Collections::Generic::List<int32_t>;
using Objects = System::Collections::Generic::List<Ref<GameObject>>;

namespace
{
Ref<GameObject> NewCellOf(const Ref<GameObject>& prefab, const Ref<OrvexEngine::Transform>& parent)
{
    Ref<GameObject> cell = zaltro::Cast<GameObject>(OrvexEngine::InstantiateAt(
        Ref<Object>(prefab.get()), OrvexEngine::Vector3::get_zero(), OrvexEngine::Quaternion::get_identity()));
    cell->get_transform()->SetParent(parent, true);
    return cell;
}
void DestroyAll(const Ref<Objects>& cells)
{
    // The null test sits in the loop condition, so a list that was never made is simply passed
    // over. The alive test skips cells that are already gone.
    for (int32_t i = 0; cells != nullptr && i < cells->Count(); ++i)
        if (Object::IsAlive((*cells)[i]))
            Object::Destroy(Ref<Object>((*cells)[i].get()));
}
// A mark is held as a component, but its whole game object is switched. A cell that has no such
// mark is left alone.
void SetMark(const Ref<OrvexEngine::Component>& mark, bool on)
{
    if (Object::IsAlive(mark))
        mark->get_gameObject()->SetActive(on);
}
// The icon of an inventory cell: the image on its icon object.
void SetIcon(const Ref<ListRowButton>& b, const Ref<OrvexEngine::Sprite>& sprite)
{
    // The UI image is tried first and the sprite renderer second. With neither on the icon object,
    // nothing is drawn and no error is raised.
    if (Ref<OrvexEngine::UI::UIImage> image = b->iconObject->GetComponent<OrvexEngine::UI::UIImage>(); image != nullptr)
        image->SetSprite(sprite);
    else if (Ref<OrvexEngine::SpriteRenderer> r = b->iconObject->GetComponent<OrvexEngine::SpriteRenderer>();
             r != nullptr)
        r->set_sprite(sprite);
}
// Colours the image on the cell itself, not its icon. Passing true puts plain white back, which is
// how a greyed cell recovers.
void Tint(const Ref<GameObject>& cell, bool ok)
{
    if (Ref<OrvexEngine::UI::UIImage> image = cell->GetComponent<OrvexEngine::UI::UIImage>(); image != nullptr)
        image->SetColor(ok ? kWhite : kShort);
}
} // namespace

// ---- InventoryView

void InventoryView::ctor()
{
    // The list exists from construction on, so a count or a loop over it works before the first
    // rebuild.
    cells = zaltro::New<Objects>();
}

Ref<GameObject> InventoryView::MakeCell()
{
    Ref<GameObject> cell = NewCellOf(cellPrefab, get_transform());
    cells->Add(cell);
    return cell;
}

void InventoryView::Rebuild(int32_t tab)
{
    Ref<MenuScreen> menu = MenuScreen::Current();
    DestroyAll(cells);
    // The new list drops the destroyed cells. RefreshTints reads each listed cell without an alive
    // test, so they must not stay in it.
    cells = zaltro::New<Objects>();
    // This category lists save rows instead of kinds, so the tab plays no part and the method
    // returns before the kind ranges are read.
    if (menu->category == 3)
    {
        Ref<System::Collections::Generic::List<Ref<SaveTables::TextList>>> rows = SaveTables::EntryRows();
        for (int32_t r = 0; r < rows->Count(); ++r)
        {
            Ref<SaveTables::TextList> row = (*rows)[r];
            if (RowValues::Int(row, 5) != 0)
                continue;
            Ref<ListRowButton> b = MakeCell()->GetComponent<ListRowButton>();
            SetIcon(b, (*GameState::assets->sprites)[RowValues::Int(row, 0)]);
            // Here the id is the row's index in the save table, while in the other categories it
            // is a kind. Whoever receives it has to know the category.
            b->entryId = r;
            SetMark(b->repeatMark, false);
        }
        moreIndicator->SetActive(cells->Count() >= 21);
        return;
    }
    // The saved text "0" means that nothing repeats. Parsed as it is, it would mark kind 0, so it
    // becomes -999, which no index into the known flags can equal.
    Ref<String> saved = (*SaveTables::QueueRow(10))[menu->SlotColumn()];
    const int32_t repeatKind = String::Equals(saved, ZSTR(u"0")) ? -999 : System::Int32::Parse(saved);
    // Tab t covers the kinds from bounds[t] up to, but not including, bounds[t + 1], so the array
    // needs one entry more than the highest tab. Tab 10 also gets the separate block 800 to 899,
    // appended after its own range.
    Ref<zaltro::Array<int32_t>> bounds = GameState::IdBounds();
    AddKinds((*bounds)[tab], (*bounds)[tab + 1], repeatKind);
    if (tab == 10)
        AddKinds(800, 900, repeatKind);
    // Seven cells a row make 21 cells three full rows; the indicator comes on with the 22nd.
    moreIndicator->SetActive(cells->Count() > 21);
}

// Works in two passes. The known ids are gathered first, so that the craftable flags are asked for
// once for the whole batch, and the cells are made afterwards.
void InventoryView::AddKinds(int32_t from, int32_t to, int32_t repeatKind)
{
    Ref<MenuScreen> menu = MenuScreen::Current();
    Ref<SaveTableRecord::Flags> known = SaveTables::KindKnown();
    Ref<IntList> ids = zaltro::New<IntList>();
    // The second limit ends the loop early when the save holds fewer flags than the range asks
    // for.
    for (int32_t k = from; k < to && k < known->get_Length(); ++k)
        if ((*known)[k])
            ids->Add(k);
    // ok[i] belongs to ids[i]. The loop below skips some kinds, so the flags must be read by i and
    // not by the number of cells made.
    Ref<zaltro::Array<bool>> ok = GameSystem::CraftableFlags(ids);
    Ref<MasterTables::Table> kinds = GameState::masterData->GetRows1130();
    for (int32_t i = 0; i < ids->Count(); ++i)
    {
        const int32_t kind = (*ids)[i];
        // A kind whose master row does not read is named in the log and left
        // out; the row and the sprite are read before the cell is made.
        Ref<OrvexEngine::Sprite> sprite;
        try
        {
            // The tab's range can hold kinds of other categories; they are dropped here, after
            // their flags were computed.
            if (RowValues::Int((*kinds)[kind], 0) != menu->category)
                continue;
            sprite = (*GameState::assets->sprites)[kind];
        }
        catch (const zaltro::ManagedException& e)
        {
            GameApi::Log(("inventory: kind " + std::to_string(kind) + " is left out: " + e.what()).c_str());
            continue;
        }
        Ref<GameObject> cell = MakeCell();
        Ref<ListRowButton> b = cell->GetComponent<ListRowButton>();
        SetIcon(b, sprite);
        b->entryId = kind;
        if (!(*ok)[i])
            Tint(cell, false);
        // The mark is set both ways, so the state it has in the prefab does not matter.
        SetMark(b->repeatMark, kind == repeatKind);
    }
}

// Recolours the cells in place, keeping the cells and their marks. The ids are read back from the
// cells in list order, so flag i fits cell i. Both results are applied, as a kind that was short
// may be craftable by now.
void InventoryView::RefreshTints()
{
    Ref<IntList> ids = zaltro::New<IntList>();
    for (int32_t i = 0; i < cells->Count(); ++i)
        ids->Add((*cells)[i]->GetComponent<ListRowButton>()->entryId);
    Ref<zaltro::Array<bool>> ok = GameSystem::CraftableFlags(ids);
    for (int32_t i = 0; i < cells->Count(); ++i)
        Tint((*cells)[i], (*ok)[i]);
}

// ---- CollectionView

void CollectionView::ctor()
{
    cells = zaltro::New<Objects>();
}

// The order of the tests matters. 178 has to be caught first, or the range from 100 would give 78.
// The test for 200 comes before the one for 100, or 230 would give 130 instead of 30.
int32_t CollectionView::PortraitOf(int32_t id)
{
    if (id == 178)
        return 79;
    if (id >= 200)
        return id - 200;
    if (id >= 100)
        return id - 100;
    return id;
}

Ref<GameObject> CollectionView::MakeCell(int32_t id, Ref<String> name, Ref<OrvexEngine::Sprite> icon)
{
    Ref<GameObject> cell = NewCellOf(cellPrefab, get_transform());
    cells->Add(cell);
    Ref<RowSelectorButton> b = cell->GetComponent<RowSelectorButton>();
    b->nameText->SetText(name);
    b->icon->SetSprite(icon);
    b->entryId = id;
    // The cell is handed back so that the catalogue branch can still colour its name.
    return cell;
}

void CollectionView::Rebuild(int32_t tab)
{
    DestroyAll(cells);
    cells = zaltro::New<Objects>();
    Ref<UIListController> lc = GameState::uiManager->ListController();
    const int32_t language = GameState::languageIndex;
    if (lc->catalogueMode)
    {
        // (id, sort key) pairs, kept as two parallel managed lists.
        Ref<IntList> ids = zaltro::New<IntList>(), keys = zaltro::New<IntList>();
        Ref<MasterTables::Table> opponents = GameState::masterData->GetRows278();
        auto keyOf = [&](int32_t id) { return RowValues::Int((*opponents)[id], 14); };
        Ref<SaveTables::Rows> saved = SaveTables::CategoryRows();
        Ref<MasterTables::Table> areas = GameState::masterData->GetRows40();
        for (int32_t u = 0; u < 8; ++u)
        {
            // Tabs 0 to 3 read every fourth row: tab 1 takes rows 1, 5, 9 and so on up to 29. A
            // higher tab takes rows 32 to 39. Both tables therefore need 40 rows.
            const int32_t r = tab <= 3 ? tab + 4 * u : 32 + u;
            Ref<SaveTables::TextList> row = (*saved)[r];
            if (row == nullptr)
                continue;
            for (int32_t v = 15; v <= 21; ++v)
            {
                // A count of zero or less means that the entry is not listed on account of this
                // row.
                if (RowValues::Int(row, v) <= 0)
                    continue;
                // The save column is turned into the column of the area row that names the entry:
                // 15 to 19 read columns 4 to 8, and 20 and 21 read 23 and 24.
                const int32_t id = RowValues::Int((*areas)[r], v <= 19 ? v - 11 : v + 3);
                // The same entry can turn up in several rows; the first find adds it and later
                // ones are ignored.
                if (!ids->Contains(id))
                {
                    ids->Add(id);
                    keys->Add(keyOf(id));
                }
            }
        }
        // Each of the first four tabs always lists its own entry, once: a
        // row that has found it already put it in the list.
        if (const int32_t extra = tab == 0 ? 0 : tab == 1 ? 1 : tab == 2 ? 100 : 101; tab <= 3 && !ids->Contains(extra))
        {
            // Tabs 0, 1, 2 and 3 add ids 0, 1, 100 and 101. A higher tab also computes 101, but
            // the test on the tab keeps it out.
            ids->Add(extra);
            keys->Add(keyOf(extra));
        }
        // Ascending by sort key, then by id (a small list: insertion order).
        for (int32_t i = 1; i < ids->Count(); ++i)
            for (int32_t j = i; j > 0; --j)
            {
                // With ids 5 and 2 under the same key, the id decides and 2 moves ahead of 5.
                const bool before =
                    (*keys)[j] < (*keys)[j - 1] || ((*keys)[j] == (*keys)[j - 1] && (*ids)[j] < (*ids)[j - 1]);
                // The part before j is already sorted, so the first pair in order ends the walk.
                if (!before)
                    break;
                // Both lists are swapped together; otherwise an id would end up with another
                // entry's key.
                const int32_t ti = (*ids)[j], tk = (*keys)[j];
                (*ids)[j] = (*ids)[j - 1];
                (*keys)[j] = (*keys)[j - 1];
                (*ids)[j - 1] = ti;
                (*keys)[j - 1] = tk;
            }
        for (int32_t i = 0; i < ids->Count(); ++i)
        {
            const int32_t id = (*ids)[i], key = (*keys)[i];
            Ref<GameObject> cell =
                MakeCell(id, (*(*opponents)[id])[language], (*GameState::assets->opponentIcons)[PortraitOf(id)]);
            // The sort key is also a colour number counted from 1: key 3 takes entry 2 of the
            // colour table, whose channels are scaled down by 255. Key 0 has no entry and stays
            // white.
            cell->GetComponent<RowSelectorButton>()->nameText->SetColor(
                key != 0 ? OrvexEngine::Color::Divide((*GameState::KindColours())[key - 1], 255.0f) : kWhite);
        }
    }
    else
    {
        // The table can still be null here. InitStatics is then run and the field read again,
        // since the local copy would remain null.
        Ref<zaltro::Array<int32_t>> bands = GameState::paramTableA;
        if (bands == nullptr)
        {
            GameState::InitStatics();
            bands = GameState::paramTableA;
        }
        const int32_t from = (*bands)[tab], to = (*bands)[tab + 1];
        const int32_t m = lc->memberIndex;
        Ref<SaveTables::Rows> mastery = SaveTables::TechniqueRows();
        Ref<MasterTables::Table> techniques = GameState::masterData->GetRows528();
        Ref<IntList> noted = zaltro::New<IntList>();
        for (int32_t id = from; id < to; ++id)
        {
            Ref<SaveTables::TextList> row = (*mastery)[id];
            // Column m belongs to the member being viewed. A value of 999 puts the technique in
            // this first group, with the mark texts around its name; a missing row is skipped.
            if (row == nullptr || RowValues::Int(row, m) != 999)
                continue;
            noted->Add(id);
            MakeCell(id, Join({Lit(kTextMarkHead), (*(*techniques)[id])[language], Lit(kTextListMarkTail)}),
                     (*GameState::assets->techniqueIcons)[id]);
        }
        // Equipped techniques follow the marked ones and carry plain names.
        Ref<IntList> equipped = GameState::uiManager->GetEquipTechniques(m);
        for (int32_t i = 0; i < equipped->Count(); ++i)
        {
            const int32_t id = (*equipped)[i];
            // The range test comes first, so the save table is read only at ids of this tab. The
            // noted list keeps out techniques already shown above and those equipped twice.
            if (id < from || id >= to || (*mastery)[id] == nullptr || noted->Contains(id))
                continue;
            noted->Add(id);
            MakeCell(id, (*(*techniques)[id])[language], (*GameState::assets->techniqueIcons)[id]);
        }
    }
    // At two cells a row, twelve cells are six rows.
    moreIndicator->SetActive(cells->Count() > 12);
    // The first cell is chosen at once so that the detail matches the new list. An empty list
    // leaves the detail as it was.
    if (cells->Count() > 0)
        (*cells)[0]->GetComponent<RowSelectorButton>()->Choose();
}

// ---- ListRowButton

Ref<Objects> ListRowButton::SiblingCells()
{
    if (Ref<InventoryView> v = zaltro::IsInst<InventoryView>(ownerView); v != nullptr)
        return v->cells;
    if (Ref<EntryPickerWindow> p = zaltro::IsInst<EntryPickerWindow>(ownerView); p != nullptr)
        return p->cells;
    // Any other owner gives an empty list, so the caller's loop does nothing and needs no null
    // test.
    return zaltro::New<Objects>();
}

// A tap on the entry the menu already holds as selected starts the job, except in category 3. Any
// other tap shows the entry's detail.
void ListRowButton::Choose()
{
    Ref<MenuScreen> menu = MenuScreen::Current();
    // The marks are cleared across the menu's whole inventory before this cell's own is set, which
    // leaves one cell marked.
    Ref<Objects> all = menu->inventoryView->cells;
    for (int32_t i = 0; i < all->Count(); ++i)
        if (Object::IsAlive((*all)[i]))
            SetMark((*all)[i]->GetComponent<ListRowButton>()->selectionMark, false);
    SetMark(selectionMark, true);
    if (menu->selectedEntry == entryId && menu->category != 3)
    {
        menu->StartJob();
        return;
    }
    // The refinery's piece is chosen again, not refined: its gem is picked
    // first, so a second tap says where the refining starts.
    const bool again = menu->selectedEntry == entryId;
    // The comparison above is made before this call, while selectedEntry still holds the earlier
    // choice.
    menu->ShowEntryDetail(entryId);
    if (again && Object::IsAlive(GameState::gameSystem))
        GameState::gameSystem->ShowMessageWindow(
            menu->MakeWord(), GameState::TextPart(TextIds::kTopLevel, TextIds::kRefiningStartsAtMake),
            GameState::Text(TextIds::kClose));
}

// The picker's counterpart of Choose: both ids go to the detail panel, no job is started, and
// marks are cleared among the cells of the owning view.
void ListRowButton::ChooseForDetail()
{
    GameState::uiManager->itemListWindow->GetComponent<EntryDetailPanel>()->Show(entryId, secondId);
    Ref<Objects> all = SiblingCells();
    for (int32_t i = 0; i < all->Count(); ++i)
        if (Object::IsAlive((*all)[i]))
            SetMark((*all)[i]->GetComponent<ListRowButton>()->selectionMark, false);
    SetMark(selectionMark, true);
}

void ListRowButton::UpdateVisibility()
{
    // An inactive icon ends the update here. That is why the icon is hidden through its alpha
    // below: switched off, it would never be shown again by this method.
    if (!Object::IsAlive(iconObject) || !iconObject->get_activeSelf() || !Object::IsAlive(owner))
        return;
    const float y = get_transform()->get_position().y;
    // Both limits are exclusive and compare the world height: at y = 120 the icon is already
    // transparent, at 119 it is opaque.
    const float alpha = (y > -141.0f && y < 120.0f) ? 1.0f : 0.0f;
    // Icons drawn by a UI image have no sprite renderer and are not touched.
    if (Ref<OrvexEngine::SpriteRenderer> r = iconObject->GetComponent<OrvexEngine::SpriteRenderer>(); r != nullptr)
        r->set_color(OrvexEngine::Color{1, 1, 1, alpha});
}

// ---- RowSelectorButton

void RowSelectorButton::Choose()
{
    // Also run by CollectionView's rebuild on its first cell, not just by a tap.
    GameState::uiManager->ListController()->ShowDetail(entryId);
}

ZALTRO_CLASS(InventoryView, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("cellPrefab", &InventoryView::cellPrefab);
    // The cells are runtime state, made by the constructor and replaced by each rebuild, so they
    // stay out of the serialized data.
    c.Field("cells", &InventoryView::cells).NotSerialized();
    c.Field("moreIndicator", &InventoryView::moreIndicator);
    c.Ctor<&InventoryView::ctor>();
    c.Method<&InventoryView::Rebuild>("Rebuild");
    c.Method<&InventoryView::RefreshTints>("RefreshTints");
}

ZALTRO_CLASS(CollectionView, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("cellPrefab", &CollectionView::cellPrefab);
    c.Field("cells", &CollectionView::cells).NotSerialized();
    c.Field("moreIndicator", &CollectionView::moreIndicator);
    c.Ctor<&CollectionView::ctor>();
    c.Method<&CollectionView::Rebuild>("Rebuild");
}

ZALTRO_CLASS(ListRowButton, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using B = ListRowButton;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("iconObject", &B::iconObject);
    c.Field("owner", &B::owner);
    c.Field("entryId", &B::entryId);
    c.Field("secondId", &B::secondId);
    c.Field("repeatMark", &B::repeatMark);
    c.Field("selectionMark", &B::selectionMark);
    c.Field("ownerView", &B::ownerView);
    c.Method<&B::Choose>("Choose");
    c.Method<&B::ChooseForDetail>("ChooseForDetail");
    c.Method<&B::UpdateVisibility>("Update");
    c.Method<&B::UpdateVisibility>("UpdateVisibility");
}

ZALTRO_CLASS(RowSelectorButton, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("icon", &RowSelectorButton::icon);
    c.Field("nameText", &RowSelectorButton::nameText);
    c.Field("entryId", &RowSelectorButton::entryId);
    c.Method<&RowSelectorButton::Choose>("Choose");
}
