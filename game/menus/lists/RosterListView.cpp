/*
 * Fills the party list and runs its rows. Records joins the member rows with the facility rows
 * into new RosterEntry objects and sorts them; Rebuild makes one row object per record and hands
 * it over before the row's first Refresh. A row reads its name and workshop from the current
 * tables, but its levels and assignment from that record. The Work button changes the facility
 * rows through GameSystem, copies the outcome into the record and rebuilds the open list, while
 * RefreshRows only redraws rows that exist. The guide's story progress decides which markers show
 * and which presses are turned away.
 */
#include "game/menus/lists/RosterListView.h"

#include <algorithm>
#include <vector>

#include "core/objects/Transform.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/RowValues.h"
#include "game/core/data/SaveTables.h"
#include "game/core/texts/TextIds.h"
#include "game/core/texts/TextPieces.h"
#include "game/menus/lists/ListTexts.h"
#include "game/menus/windows/RosterTabBar.h"
#include "game/menus/windows/UIManager.h"
#include "game/menus/windows/UIStatusPanel.h"
#include "game/menus/windows/WindowControls.h"
#include "game/menus/workshop/MenuTexts.h"
#include "game/scene/GameSystem.h"
#include "game/scene/formulas/BattlerData.h"
#include "game/story/StorySeam.h"
#include "game/yard/YardSeam.h"
#include "ui-library/drawables/UIImage.h"
#include "ui-library/text/UIText.h"
#include "zaltro/register.h"

using namespace TextPieces;
using namespace WindowControls;
using String = System::String;
using TextList = SaveTables::TextList;
using OrvexEngine::GameObject;
using RecordList = System::Collections::Generic::List<Ref<RosterEntry>>;

// The places are noted first, then each member looks itself up among them. The records are new on
// every call, so what a row writes into its record stays out of the save tables and is gone after
// the next Rebuild.
Ref<RecordList> RosterListView::Records(int32_t mode)
{
    struct Assignment
    {
        // Category is the offset from value 6 of a facility row, column is the row itself: a
        // member in value 8 of row 1 has category 2 and column 1.
        int32_t member, category, column;
    };
    std::vector<Assignment> noted;
    Ref<SaveTables::Rows> facilities = SaveTables::FacilityRows();
    // The order counts when a member is noted twice: the lookup further down keeps the last match,
    // so the higher category wins and, within one category, the higher row.
    for (int32_t c = 0; c < 5; ++c)
        for (int32_t k = 0; k < 4; ++k)
        {
            Ref<TextList> row = (*facilities)[k];
            // A cell that is not a number names nobody.
            const int32_t member = RowValues::ParsedOr(row, 6 + c, 0);
            if (member != 0)
                noted.push_back({member, c, k});
        }
    std::vector<Ref<RosterEntry>> list;
    Ref<SaveTables::Rows> members = SaveTables::MemberRows();
    for (int32_t i = 0; i < members->get_Length(); ++i)
    {
        Ref<TextList> row = (*members)[i];
        // Empty table rows are skipped, so a record's position in the list can differ from its
        // member index even before sorting. Use memberIndex to get back to the table.
        if (row == nullptr)
            continue;
        Ref<RosterEntry> r = zaltro::New<RosterEntry>();
        r->memberIndex = i;
        r->name = row->Count() > 0 ? (*row)[0] : String::Empty();
        // The four levels stand in values 3, 5, 7 and 9 of the member row; a cell that does not
        // parse counts as level 0.
        r->attackLevel = RowValues::ParsedOr(row, 3, 0);
        r->accuracyLevel = RowValues::ParsedOr(row, 5, 0);
        r->elementLevel = RowValues::ParsedOr(row, 7, 0);
        r->defenceLevel = RowValues::ParsedOr(row, 9, 0);
        for (const Assignment& a : noted)
            if (a.member == i)
            {
                r->isAssigned = true;
                r->assignedKind = a.category;
                r->assignedPosition = a.column;
            }
        list.push_back(r);
    }
    // Sorts from the highest key down. The sort is stable, so equal members keep their table
    // order: levels 2, 5, 2 give the 5 first, then both 2s as they stood.
    auto by = [&](auto key)
    { std::stable_sort(list.begin(), list.end(), [&](const auto& a, const auto& b) { return key(a) > key(b); }); };
    switch (mode)
    {
    // Names are the one order that runs upwards. The comparison has to stay strict (less than, not
    // less or equal), as the sort requires it.
    case 0:
        std::stable_sort(list.begin(), list.end(),
                         [](const Ref<RosterEntry>& a, const Ref<RosterEntry>& b)
                         { return String::Compare(a->name, b->name) < 0; });
        break;
    case 1:
        by([](const Ref<RosterEntry>& r) { return r->attackLevel; });
        break;
    case 2:
        by([](const Ref<RosterEntry>& r) { return r->accuracyLevel; });
        break;
    case 3:
        by([](const Ref<RosterEntry>& r) { return r->elementLevel; });
        break;
    case 4:
        by([](const Ref<RosterEntry>& r) { return r->defenceLevel; });
        break;
    // The kind also runs from high to low, so members at the gate (kind 4) come before those in
    // the other workshops.
    case 5:
        by([](const Ref<RosterEntry>& r) { return r->assignedKind; });
        break;
    // Any other mode leaves the members in table order.
    default:
        break;
    }
    Ref<RecordList> out = zaltro::New<RecordList>();
    for (const Ref<RosterEntry>& r : list)
        out->Add(r);
    return out;
}

// Looks at value 10 (6 + 4) of the four facility rows from the top and stops at the first worker.
// Records keeps the last match for a member instead, so the two can name different rows if the
// tables hold a member twice.
int32_t RosterListView::GateWorker()
{
    Ref<SaveTables::Rows> facilities = SaveTables::FacilityRows();
    for (int32_t k = 0; k < 4; ++k)
        if (const int32_t member = RowValues::ParsedOr((*facilities)[k], 6 + 4, 0); member != 0)
            return member;
    return 0;
}

void RosterListView::RefreshOpenList()
{
    // Does nothing unless the roster window exists and is open, so it can be called whenever the
    // guide's page changes.
    Ref<UIManager> ui = GameState::uiManager;
    if (ui == nullptr || !OrvexEngine::Object::IsAlive(ui->rosterWindow) || !ui->rosterWindow->get_activeSelf())
        return;
    if (Ref<RosterTabBar> bar = ui->rosterWindow->GetComponent<RosterTabBar>();
        bar != nullptr && bar->rosterList != nullptr)
        bar->rosterList->RefreshRows();
}

// Replaces all rows, so references to the old row objects must not be used afterwards. This also
// happens when a row's own Work button led here.
void RosterListView::Rebuild(int32_t mode)
{
    DestroyAll(cells);
    cells = zaltro::New<Objects>();
    // 1.0 is the end ScrollResetter also uses when its list is shown; a rebuilt list starts there
    // and does not keep the old scroll position.
    SetScrollbarValue(scrollbarObject, 1.0f);
    Ref<RecordList> records = Records(mode);
    for (int32_t i = 0; i < records->Count(); ++i)
    {
        Ref<GameObject> row = MakeRow(cellPrefab, rowParent->get_transform());
        cells->Add(row);
        Ref<PartyMemberView> view = row->GetComponent<PartyMemberView>();
        // Refresh reads the record at once, so it must be set first.
        view->record = (*records)[i];
        view->Refresh();
    }
    // The scrollbar shows only from the eighth row on; seven rows fit without it.
    scrollbarObject->SetActive(cells->Count() > kVisibleRows);
}

// Redraws in place: the order stays, and so do the levels and the assignment, which come from each
// row's record. A change to those needs Rebuild. Before the first Rebuild there are no cells and
// nothing happens.
void RosterListView::RefreshRows()
{
    for (int32_t i = 0; cells != nullptr && i < cells->Count(); ++i)
        if (OrvexEngine::Object::IsAlive((*cells)[i]))
            (*cells)[i]->GetComponent<PartyMemberView>()->Refresh();
}

// ---- one row

namespace
{
int32_t NameFontSize()
{
    return GameState::languageIndex == 0 ? 12 : 14;
}

// Whether a battle slot still runs with the member as its fighter.
// Where a member's run stands: none, under way, or over with its result
// still to take (its slot busy at full progress until the result is applied).
enum class RunState
{
    None,
    UnderWay,
    Over
};
// Goes through all work slots of the tag and counts only busy ones that carry this member.
RunState RunOf(int32_t member)
{
    Ref<zaltro::Array<Ref<GameObject>>> slots = GameObject::FindGameObjectsWithTag(Lit(ListTexts::kTagWorkSlot4));
    RunState state = RunState::None;
    for (int32_t i = 0; i < slots->get_Length(); ++i)
        if (Ref<SlotGridController> s = (*slots)[i]->GetComponent<SlotGridController>();
            s != nullptr && s->busy && s->workerIndex == member)
        {
            // One unfinished slot settles the answer. A finished one does not, since a later slot
            // may still be under way: progress 1.0 and then 0.4 gives UnderWay.
            if (s->progress < 1.0f)
                return RunState::UnderWay;
            state = RunState::Over;
        }
    return state;
}
// The guide's equip step: the gate's worker gets the new piece, so its row's
// Status is the one the step leads to.
bool OnTheEquipStep()
{
    return SaveTables::StoryProgress() == 7 && !GuidePager::SwitchedOff();
}

// The equip step's page for a player with no blade: a free member is to
// work at the workbench and make one.
bool OnTheNoBladePage()
{
    // Leaves the guide's off switch out; the callers here combine it with a check that has it.
    return GameState::gameSystem != nullptr && GameState::gameSystem->ShownGuidePage() == GameSystem::kGuideNoBladePage;
}

// The pages whose words say to tap a free member's Work: the first
// assignment (the workbench just bought) and the no-blade page.
bool OnAWorkPage()
{
    if (GuidePager::SwitchedOff() || GameState::gameSystem == nullptr)
        return false;
    // The page alone is not enough: each page counts only together with its own story step, 2 for
    // the first assignment and 7 for the missing blade.
    const int32_t page = GameState::gameSystem->ShownGuidePage();
    return (SaveTables::StoryProgress() == 2 && page == GameSystem::kGuideAssignPage) ||
           (SaveTables::StoryProgress() == 7 && page == GameSystem::kGuideNoBladePage);
}
} // namespace

// Can run again on the same row, so texts and colours that depend on the assignment are first set
// to the resting state and then overwritten for a working member.
void PartyMemberView::Refresh()
{
    memberIndex = record->memberIndex;
    // Without the sprite list, or with an index past its end, the portrait keeps the sprite it
    // has.
    if (GameState::assets != nullptr && GameState::assets->memberSprites != nullptr &&
        memberIndex < GameState::assets->memberSprites->Count())
        portrait->SetSprite(SceneAssets::SpriteAt(GameState::assets->memberSprites, memberIndex));
    Ref<TextList> row = (*SaveTables::MemberRows())[memberIndex];
    Ref<OrvexEngine::UI::UIText> name = (*labels)[0];
    // The table's name comes before the record's, so a renamed member shows correctly without a
    // rebuild.
    name->SetText(row != nullptr && row->Count() > 0 ? (*row)[0] : record->name);
    name->SetFontSize(NameFontSize());
    if (OrvexEngine::Object::IsAlive(captionObject))
        if (Ref<OrvexEngine::UI::UIText> caption = captionObject->GetComponentInChildren<OrvexEngine::UI::UIText>(true);
            caption != nullptr)
            caption->SetText(GameState::Text(TextIds::kStatus));
    // The order of this array fixes labels 1 to 4: attack, accuracy, element, defence. White here
    // also clears a highlight left by an earlier Refresh.
    const int32_t levels[4] = {record->attackLevel, record->accuracyLevel, record->elementLevel, record->defenceLevel};
    for (int32_t k = 1; k <= 4; ++k)
        SetText((*labels)[k], Dec(levels[k - 1]), MenuTexts::kWhite);
    // The caption names where the member works; under it the workshop, or
    // that the member has none and rests.
    (*labels)[5]->SetText(GameState::Text(TextIds::kResting));
    (*labels)[6]->SetText(GameState::Text(TextIds::kWorksAt));
    isAssigned = record->isAssigned;
    // The two markers exclude each other: on the no-blade page the Status marker gives way, and
    // the Work marker shows on members without a place.
    if (OrvexEngine::Object::IsAlive(guideMarker))
        guideMarker->SetActive(OnTheEquipStep() && !OnTheNoBladePage() && memberIndex == RosterListView::GateWorker());
    if (OrvexEngine::Object::IsAlive(workMarker))
        workMarker->SetActive(OnAWorkPage() && !record->isAssigned);
    // The rest concerns working members only; a free one keeps the resting text and white levels
    // set above.
    if (!record->isAssigned)
        return;
    assignedKind = record->assignedKind;
    const int32_t k = assignedKind;
    // Value k of a facility row is the level of workshop k, just as value 6 + k is its worker. The
    // name row follows from both, four rows per kind from 1100 on: kind 2 at level 3 reads row
    // 1111.
    const int32_t level = RowValues::ParsedOr((*SaveTables::FacilityRows())[record->assignedPosition], k, 0);
    (*labels)[5]->SetText(
        RowValues::Text(GameState::masterData->KindRow(level + 4 * k + 1100), GameState::languageIndex + 1));
    (*labels)[5]->SetFontSize(NameFontSize());
    (*labels)[6]->SetText(GameState::Text(TextIds::kWorksAt));
    // Colours the levels that go with the workplace: all four at the gate, defence for kind 0, and
    // for kinds 1 to 3 the label of the same number.
    if (k == 4)
        for (int32_t j = 1; j <= 4; ++j)
            (*labels)[j]->SetColor(MenuTexts::kYellow);
    else if (k == 0)
        (*labels)[4]->SetColor(MenuTexts::kGreen);
    else
        (*labels)[k]->SetColor(MenuTexts::kGreen);
}

void PartyMemberView::Setup()
{
    // On the equip step another member's Status would equip the wrong one
    // and send the gate's worker out bare: the list names the member meant.
    if (const int32_t gate = RosterListView::GateWorker(); OnTheEquipStep() && gate != 0 && gate != memberIndex)
    {
        Ref<TextList> row = (*SaveTables::MemberRows())[gate];
        Ref<String> name = row != nullptr && row->Count() > 0 ? (*row)[0] : String::Empty();
        if (GameState::gameSystem != nullptr)
            GameState::gameSystem->ShowMessageWindow(
                GameState::Text(TextIds::kNotice),
                String::Concat(name, GameState::TextPart(TextIds::kTopLevel, TextIds::kGuideMeansTheGateWorker)),
                GameState::Text(TextIds::kClose));
        return;
    }
    Ref<UIManager> ui = GameState::uiManager;
    Ref<UIStatusPanel> panel = ui->statusWindow->GetComponent<UIStatusPanel>();
    // Checked before the window opens, so a window without its panel never comes up empty.
    if (panel == nullptr)
        return;
    ui->statusWindow->SetActive(true);
    // The panel draws the member it was given, so the index is set before its Refresh.
    panel->memberIndex = memberIndex;
    panel->Refresh();
}

void PartyMemberView::SayWhy(int32_t part)
{
    if (GameState::gameSystem != nullptr)
        GameState::gameSystem->ShowMessageWindow(GameState::Text(TextIds::kNotice),
                                                 GameState::TextPart(TextIds::kTopLevel, part),
                                                 GameState::Text(TextIds::kClose));
}

void PartyMemberView::HandleEvent()
{
    // From the gate's worker on to the dispatch the guide keeps every worker
    // where it stands; an idle member may still take a free workshop, so a
    // player whose task took the only blade can have another one made.
    const int32_t step = SaveTables::StoryProgress();
    // Only members with a place are held on steps 7 to 9; a free one goes on to the placing
    // branch.
    if (step >= 7 && step <= 9 && !GuidePager::SwitchedOff() && isAssigned)
    {
        SayWhy(TextIds::kWorkerKeptByTheGuide);
        return;
    }
    if (isAssigned)
    {
        // Runs matter only at the gate, so the slots are searched for kind 4 alone. A finished run
        // blocks the removal too, as its result still belongs to this member.
        if (const RunState run = assignedKind == 4 ? RunOf(memberIndex) : RunState::None; run != RunState::None)
        {
            SayWhy(run == RunState::Over ? TextIds::kWorkerRunOver : TextIds::kWorkerOutOnARun);
            return;
        }
        GameSystem::RemoveFromGrid(memberIndex);
        // Record and row both carry the assignment and have to change together, or the next
        // Refresh would draw the old workplace.
        record->isAssigned = false;
        record->assignedKind = -1;
        record->assignedPosition = 0;
        isAssigned = false;
    }
    else
    {
        // The game system places the member on the first free slot; where it
        // went is read back from the facility rows.
        const Ref<String> me = Dec(memberIndex);
        // A snapshot of the cells that already name this member, so that an old entry is not taken
        // for the new place. Say member 3 is placed and value 8 of row 1 becomes "3": that cell
        // was false before and matches now, giving kind 2 and position 1.
        bool before[4][5] = {};
        Ref<SaveTables::Rows> facilities = SaveTables::FacilityRows();
        for (int32_t k = 0; k < 4; ++k)
            for (int32_t c = 0; c < 5; ++c)
                before[k][c] = (*facilities)[k] != nullptr && String::Equals((*(*facilities)[k])[c + 6], me);
        GameState::gameSystem->PlaceInGrid(memberIndex);
        // Reads the same rows object again after the placing. Both loops stop at the first new
        // match; if no slot was free, nothing matches and the member stays unassigned.
        for (int32_t k = 0; k < 4 && !isAssigned; ++k)
            for (int32_t c = 0; c < 5 && !isAssigned; ++c)
                if ((*facilities)[k] != nullptr && !before[k][c] && String::Equals((*(*facilities)[k])[c + 6], me))
                {
                    record->isAssigned = true;
                    record->assignedKind = c;
                    record->assignedPosition = k;
                    isAssigned = true;
                }
    }
    GameState::gameSystem->CollectTaggedEntries();
    Ref<UIManager> ui = GameState::uiManager;
    if (ui != nullptr && OrvexEngine::Object::IsAlive(ui->rosterWindow))
        if (Ref<RosterTabBar> bar = ui->rosterWindow->GetComponent<RosterTabBar>(); bar != nullptr)
            bar->rosterList->Rebuild(bar->selectedTab);
}

// Makes fields and methods reachable by name; a renamed member needs its string here checked as
// well. The static helpers are called directly and are not listed.
ZALTRO_CLASS(RosterListView, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("cellPrefab", &RosterListView::cellPrefab);
    c.Field("scrollbarObject", &RosterListView::scrollbarObject);
    c.Field("rowParent", &RosterListView::rowParent);
    c.Field("cells", &RosterListView::cells);
    c.Method<&RosterListView::Rebuild>("Rebuild");
    c.Method<&RosterListView::RefreshRows>("RefreshRows");
}

ZALTRO_CLASS(PartyMemberView, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("memberIndex", &PartyMemberView::memberIndex);
    c.Field("portrait", &PartyMemberView::portrait);
    c.Field("labels", &PartyMemberView::labels);
    c.Field("record", &PartyMemberView::record);
    c.Field("captionObject", &PartyMemberView::captionObject);
    c.Field("guideMarker", &PartyMemberView::guideMarker);
    c.Field("workMarker", &PartyMemberView::workMarker);
    c.Field("isAssigned", &PartyMemberView::isAssigned);
    c.Field("assignedKind", &PartyMemberView::assignedKind);
    c.Method<&PartyMemberView::Refresh>("Refresh");
    c.Method<&PartyMemberView::Setup>("Setup");
    c.Method<&PartyMemberView::HandleEvent>("HandleEvent");
}
