/*
 * Builds the entry list for one tab and keeps its rows. ShowCategory picks the entries whose saved
 * state is 1, has Evaluate judge each against the save data, and adds rows in the order offers,
 * met entries, unmet entries. AddRow makes a row from the prefab and leaves its content to
 * EntryRowView, and FitContent sizes the list once the rows are in. The save slot and the master
 * data are read through GameState, so both must be loaded before a tab is shown.
 */
#include "game/menus/entries/EntryListView.h"

#include <algorithm>
#include <string>

#include "core/objects/Transform.h"
#include "game/core/EngineApi.h"
#include "game/core/GameState.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/RowValues.h"
#include "game/core/data/SaveSlot.h"
#include "game/core/data/SaveTables.h"
#include "game/core/entries/EntryKeys.h"
#include "game/core/entries/EntryRules.h"
#include "game/menus/entries/EntryRowView.h"
#include "game/menus/windows/UIManager.h"
#include "game/scene/GameSystem.h"
#include "ui-library/controls/Scrollbar.h"
#include "ui-library/controls/Selectable.h"
#include "ui-library/layout/RectGeometry.h"
#include "zaltro/register.h"

using EntryRules::Dec;
using EntryRules::Lit;
using OrvexEngine::GameObject;
using OrvexEngine::Object;
using System::String;
using TextList = RowValues::TextList;

namespace
{
SaveTableRecord* Record()
{
    return GameState::saveSlot->record.get();
}
// The comparison is by text: only exactly "0" counts as zero, so an empty or null cell counts as
// filled.
bool IsZero(const Ref<String>& s)
{
    return String::Equals(s, ZSTR(u"0"));
}
// The sum of elements 1 to the end of a counter list; a missing list, or one
// with fewer than two elements, adds 0.
int32_t SumFromOne(const Ref<TextList>& list)
{
    // Element 0 is left out of the sum: a list of "4", "2", "3" gives 5.
    int32_t sum = 0;
    for (int32_t i = 1; list.get() && list->Count() >= 2 && i < list->Count(); ++i)
        sum += System::Int32::Parse((*list)[i]);
    return sum;
}
// Element c of a counter list; a missing list or element adds 0.
int32_t Element(const Ref<TextList>& list, int32_t c)
{
    return list.get() && c >= 0 && c < list->Count() ? System::Int32::Parse((*list)[c]) : 0;
}
// Answers the 'Z' requirements, which are yes-or-no conditions without amounts. The number after
// the letter picks the condition, and an unknown number is never met.
bool SpecialCondition(int32_t a)
{
    SaveTableRecord* r = Record();
    switch (a)
    {
    case 0:
        return true;
    case 1:
        // One of the three entries in state 2 is enough.
        return (*SaveTables::EntryStates(r))[182] == 2 || (*SaveTables::EntryStates(r))[205] == 2 ||
               (*SaveTables::EntryStates(r))[214] == 2;
    case 2:
    {
        Ref<TextList> row = (*SaveTables::FacilityRows(r))[0];
        return row.get() && !IsZero((*row)[0]) && !IsZero((*row)[1]);
    }
    case 3:
        return (*SaveTables::Counters6(r))[4] >= 0;
    case 4:
    {
        Ref<TextList> row = (*SaveTables::QueueRows(r))[10];
        return row.get() && !IsZero((*row)[12]);
    }
    case 5:
        // One of the first four facility rows is enough, if its cell 1 is above 1: "1" does not
        // meet the condition, "2" does.
        for (int32_t k = 0; k < 4; ++k)
            if (Ref<TextList> row = (*SaveTables::FacilityRows(r))[k];
                row.get() && !IsZero((*row)[1]) && System::Int32::Parse((*row)[1]) > 1)
                return true;
        return false;
    default:
        return false;
    }
}
} // namespace

void EntryListView::ctor()
{
    // Both lists exist from the start, since ShowCategory and Close loop over them without a null
    // test.
    rows = zaltro::New<System::Collections::Generic::List<Ref<GameObject>>>();
    tabButtons = zaltro::New<System::Collections::Generic::List<Ref<OrvexEngine::UI::UISelectable>>>();
}

// Reads the requirement from cell 10 of the entry's master row: the first token's letter picks the
// kind, and the amounts come from the save data. The entry starts as available and the checks take
// that away. A letter that no case handles leaves it available and without amounts.
void EntryListView::Evaluate(Ref<ListEntry> entry)
{
    SaveTableRecord* r = Record();
    Ref<TextList> row = MasterDataManager::GetRowWithId(entry->id, GameState::masterData->GetRows309());
    entry->available = true;
    // The master data keeps an absent cell as an empty text, so an empty
    // requirement is the same as none.
    if (row->Count() <= 10 || String::IsNullOrEmpty((*row)[10]))
    {
        entry->available = false;
        // This text also serves as a mark: ShowCategory compares needText with it to recognise an
        // entry without a requirement.
        entry->needText = Lit(EntryTexts::kNoRequirement);
        return;
    }
    Ref<EntryRules::Tokens> tokens = EntryRules::Split((*row)[10]);
    const Ref<String>& first = (*tokens)[0];
    const char16_t kind = EntryRules::Letter(first);
    if (kind == u'Z')
    {
        entry->available = false;
        // Without amounts the row leaves its count text empty, and the return skips the comparison
        // of have and need below.
        entry->counted = false;
        entry->available = SpecialCondition(EntryRules::Number(first));
        return;
    }
    int32_t have = 0, need = 0;
    const int32_t a = EntryRules::Number(first);
    switch (kind)
    {
    case u'C':
        have = GameSystem::GetMoney();
        need = a;
        break;
    case u'G':
        need = EntryRules::Number((*tokens)[1]);
        have = (*SaveTables::StockCounts(r))[a];
        break;
    case u'W':
        need = EntryRules::Number((*tokens)[1]);
        // FillOffer in EntryRowView counts with the same call, so tasks and offers judge owned
        // pieces by the same rule.
        have = EntryRules::CountUnits(a, tokens, 2);
        break;
    case u'K':
    {
        need = EntryRules::Number((*tokens)[1]);
        const int32_t c = EntryRules::Number((*tokens)[2]);
        // Ids 100 apart form a pair whose counters are added together, from either side: 30 pairs
        // with 130, and 130 with 30. Ids 78 and 178 are the exception and count alone.
        const int32_t paired = a > 100 ? a - 100 : a + 100;
        const bool alone = a == 78 || a == 178;
        // An element number of 99 asks for the sum over all elements from 1 on; another number
        // asks for that single element in both lists of the pair. With a = 30 and c = 2, element 2
        // of list 30 and element 2 of list 130 are added.
        if (c == 99)
        {
            if (!(*SaveTables::UnlockRows(r))[a].get())
            {
                // Without an unlock row the entry stays unavailable whatever the paired id has
                // counted. The comparison at the end can only take availability away, so it does
                // not undo this.
                entry->available = false;
                have = 0;
            }
            else
                have = SumFromOne((*SaveTables::FlagRows(r))[a]) +
                       (alone ? 0 : SumFromOne((*SaveTables::FlagRows(r))[paired]));
        }
        else
            have = Element((*SaveTables::FlagRows(r))[a], c) +
                   (alone ? 0 : Element((*SaveTables::FlagRows(r))[paired], c));
        break;
    }
    case u'S':
    {
        const int32_t b = EntryRules::Number((*tokens)[1]);
        Ref<TextList> list = (*SaveTables::TechniqueRows(r))[a];
        const int32_t v = list.get() ? System::Int32::Parse((*list)[b]) : 0;
        // Only the value 999 meets this requirement. The amount shown is then the needed one, so a
        // need of 50 reads as 50 of 50 and not as 999 of 50. A missing list counts as 0.
        entry->available = list.get() && v == 999;
        need = RowValues::Int((*GameState::masterData->GetRows528())[a], 8);
        have = v == 999 ? need : v;
        break;
    }
    default:
        return;
    }
    entry->counted = true;
    entry->haveText = Dec(have);
    entry->needText = Dec(need);
    // Equal amounts are enough: 5 of 5 stays available. The flag is never set to true here, so a
    // refusal from the cases above stands.
    if (have < need)
        entry->available = false;
}

bool EntryListView::AddRow(Ref<ListEntry> entry)
{
    Ref<GameObject> row = zaltro::Cast<GameObject>(OrvexEngine::InstantiateAt(
        Ref<Object>(rowPrefab.get()), OrvexEngine::Vector3::get_zero(), OrvexEngine::Quaternion::get_identity()));
    // Rows stack from the top of the list, each below the one before (the
    // list keeps no layout group: a rebuild destroys and adds its rows at once).
    // They hang from the list's top edge, so the list can grow under them
    // to hold them all (FitContent).
    namespace Rects = OrvexEngine::UI::RectGeometry;
    Ref<OrvexEngine::Transform> placed = row->get_transform();
    placed->SetParent(get_transform(), false);
    if (Rects::IsRect(placed) && Rects::IsRect(get_transform()))
    {
        const float height = Rects::SizeOf(placed, 1);
        Rects::SetAnchorMin(placed, OrvexEngine::Vector2{0, 1});
        Rects::SetAnchorMax(placed, OrvexEngine::Vector2{0, 1});
        // The row count is read before this row is added, hence the + 1. With rows 60 high and the
        // gap of 4, the first row is placed at -64 and the second at -128. FitContent adds up the
        // same height plus gap for each row, so the two must change together.
        Rects::SetAnchoredPosition(placed, OrvexEngine::Vector2{0, -float(rows->Count() + 1) * (height + kRowGap)});
    }
    rows->Add(row);
    // A row whose master texts do not read (a character or reward that is no
    // number) is taken away again and named in the log; the others stay.
    try
    {
        row->GetComponent<EntryRowView>()->Fill(entry, Ref<EntryListView>(this));
        return true;
    }
    catch (const zaltro::ManagedException& failure)
    {
        GameApi::LogError(
            ("Entry " + std::to_string(entry->id) + " is left out of the list: " + failure.what()).c_str());
        // The failed row is still the last in the list. Taking it out also frees its place,
        // because the next row's position follows from the row count.
        rows->RemoveAt(rows->Count() - 1);
        Object::Destroy(Ref<Object>(row.get()));
        return false;
    }
}

// Rebuilds the list from nothing for the chosen tab. Within the met and the unmet group the
// entries keep the order of their ids.
void EntryListView::ShowCategory(int32_t shown)
{
    category = shown;
    for (int32_t i = 0; i < tabButtons->Count(); ++i)
        (*tabButtons)[i]->SetInteractable(true);
    // The shown tab's own button is switched off and the others on. A number outside the tabs
    // leaves all of them on.
    if (shown >= 0 && shown < tabButtons->Count())
        (*tabButtons)[shown]->SetInteractable(false);
    try
    {
        for (int32_t i = 0; i < rows->Count(); ++i)
            Object::Destroy(Ref<Object>((*rows)[i].get()));
    }
    catch (const zaltro::ManagedException&)
    {
        // A row already gone leaves nothing to destroy.
    }
    // A new list is needed before rows are added: AddRow places rows by its count and FitContent
    // adds up its heights, so old rows left in it would push the new ones down.
    rows = zaltro::New<System::Collections::Generic::List<Ref<GameObject>>>();
    Ref<OrvexEngine::UI::UIScrollbar> scrollbar =
        Object::IsAlive(scrollbarObject) ? scrollbarObject->GetComponent<OrvexEngine::UI::UIScrollbar>() : nullptr;
    if (Object::IsAlive(scrollbar))
        scrollbar->SetValue(1.0f);

    SaveTableRecord* r = Record();
    int32_t count = 0;
    // The offers skip Evaluate, as they have no master row; their rows work out the amounts from
    // the stored preferences when they are filled.
    if (shown == 1 && SaveTables::StoryProgress(r) >= 51)
    {
        count += AddRow(zaltro::New<ListEntry>(-1)) ? 1 : 0;
        count += AddRow(zaltro::New<ListEntry>(-2)) ? 1 : 0;
    }
    // Managed lists: the collector does not look into native containers.
    using Entries = System::Collections::Generic::List<Ref<ListEntry>>;
    Ref<Entries> available = zaltro::New<Entries>(), unavailable = zaltro::New<Entries>();
    Ref<MasterTables::Table> table = GameState::masterData->GetRows309();
    // The save data and the master table can differ in length, so the loop stops at the shorter
    // one. Only state 1 is listed.
    for (int32_t j = 0; j < SaveTables::EntryStates(r)->get_Length() && j < table->get_Length(); ++j)
    {
        if ((*SaveTables::EntryStates(r))[j] != 1)
            continue;
        // One entry whose master row is damaged is left out (and named in the
        // log) rather than ending the whole list.
        try
        {
            Ref<TextList> row = MasterDataManager::GetRowWithId(j, table);
            if (System::Int32::Parse((*row)[15]) != shown)
                continue;
            Ref<ListEntry> entry = zaltro::New<ListEntry>(j);
            Evaluate(entry);
            (entry->available ? available : unavailable)->Add(entry);
        }
        catch (const zaltro::ManagedException& failure)
        {
            GameApi::LogError(("Entry " + std::to_string(j) + " is left out of the list: " + failure.what()).c_str());
        }
    }
    // Only rows that could be filled are counted, so the empty note also appears when every row
    // failed.
    for (int32_t i = 0; i < available->Count(); ++i)
        count += AddRow((*available)[i]) ? 1 : 0;
    // Runs on both ways out of the method, and only after the last row is added, because
    // FitContent measures the rows that are there.
    auto note = [&]
    {
        if (Object::IsAlive(emptyNote))
            emptyNote->SetActive(count == 0);
        FitContent();
    };
    for (int32_t i = 0; i < unavailable->Count(); ++i)
    {
        Ref<ListEntry> entry = (*unavailable)[i];
        if (String::Equals(entry->needText, Lit(EntryTexts::kNoRequirement)))
        {
            note();
            return;
        }
        count += AddRow(entry) ? 1 : 0;
    }
    note();
    if (Object::IsAlive(scrollbarObject))
        scrollbarObject->SetActive(count >= 2);
}

void EntryListView::FitContent()
{
    namespace Rects = OrvexEngine::UI::RectGeometry;
    Ref<OrvexEngine::Transform> content = get_transform();
    if (!Rects::IsRect(content))
        return;
    // Three rows of 60 need 3 * 64 = 192. In a view 300 high the list becomes 300, and in one 150
    // high it stays 192 and scrolls.
    float height = 0;
    for (int32_t i = 0; i < rows->Count(); ++i)
        if (Ref<OrvexEngine::Transform> row = (*rows)[i]->get_transform(); Rects::IsRect(row))
            height += Rects::SizeOf(row, 1) + kRowGap;
    // Never shorter than the view it scrolls in, so a short list stands at
    // its top; the start of the list is shown.
    Ref<OrvexEngine::Transform> view = content->get_parent();
    if (view.get() && Rects::IsRect(view))
        height = std::max(height, Rects::SizeOf(view, 1));
    // Axis 1 is the vertical one, as in SizeOf above. The size is set before the position, and the
    // position changes only in its vertical part.
    Rects::SetSizeWithCurrentAnchors(content, 1, height);
    Rects::SetAnchoredPosition(content, OrvexEngine::Vector2{Rects::AnchoredPosition(content).x, 0});
}

// Destroys the rows and switches off both the window stack's list window and this view's panel,
// each only if it is alive. The category is kept, and ShowCategory can fill the list again
// afterwards.
void EntryListView::Close()
{
    for (int32_t i = 0; i < rows->Count(); ++i)
        if (Object::IsAlive((*rows)[i]))
            Object::Destroy(Ref<Object>((*rows)[i].get()));
    rows = zaltro::New<System::Collections::Generic::List<Ref<GameObject>>>();
    if (Ref<UIManager> ui = GameState::uiManager; Object::IsAlive(ui) && Object::IsAlive(ui->listWindow))
        ui->listWindow->SetActive(false);
    if (Object::IsAlive(panel))
        panel->SetActive(false);
}

void EntryListView::Setup()
{
    // The window stack's list window is switched off at set-up and on
    // closing; without the window stack yet there is nothing to switch off.
    if (Ref<UIManager> ui = GameState::uiManager; Object::IsAlive(ui) && Object::IsAlive(ui->listWindow))
        ui->listWindow->SetActive(false);
}

ZALTRO_CLASS(ListEntry, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Field("id", &ListEntry::id);
    c.Field("available", &ListEntry::available);
    c.Field("counted", &ListEntry::counted);
    c.Field("haveText", &ListEntry::haveText);
    c.Field("needText", &ListEntry::needText);
    c.Ctor<&ListEntry::ctor>();
}

ZALTRO_CLASS(EntryListView, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using V = EntryListView;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("rowPrefab", &V::rowPrefab);
    c.Field("panel", &V::panel);
    c.Field("scrollbarObject", &V::scrollbarObject);
    c.Field("rows", &V::rows);
    c.Field("tabButtons", &V::tabButtons);
    c.Field("category", &V::category);
    c.Field("emptyNote", &V::emptyNote);
    c.Ctor<&V::ctor>();
    // The same method is registered twice: as the private Start that the engine runs, and further
    // down as Setup for callers by name.
    c.Method<&V::Setup>("Start").Private();
    c.Method<&V::ShowCategory>("ShowCategory");
    c.Method<&V::ShowFirstCategory>("ShowFirstCategory");
    c.Method<&V::Close>("Close");
    c.Method<&V::Setup>("Setup");
    c.StaticMethod<&V::Evaluate>("Evaluate");
}
