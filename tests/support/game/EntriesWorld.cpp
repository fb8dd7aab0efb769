/*
 * Prepares tables, save rows and a list view for tests of the entry list, and reads back what the
 * view shows. AddMasterRows fills small tables whose rows name each other by id, and SetUp builds
 * the scene. BuildList, which SetUp does not call, adds the view with its row prefab and
 * portraits. Rows, Ids, Text and IconOf then turn the view's objects into plain values to compare.
 * TestRewardWindow notes the pages it is asked to show in WindowPagesShown, a static list that
 * SetUp empties.
 */
#include "tests/support/game/EntriesWorld.h"

#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/objects/TagManager.h"
#include "engine/textures/Texture2D.h"
#include "game/core/GameKeys.h"
#include "game/core/SceneAssets.h"
#include "game/core/entries/EntryRules.h"
#include "game/menus/windows/UIManager.h"
#include "graphics/Sprite.h"
#include "ui-library/controls/Button.h"
#include "ui-library/controls/Scrollbar.h"
#include "ui-library/drawables/UIImage.h"
#include "ui-library/text/UIText.h"
#include "zaltro/register.h"

namespace entriestest
{
using gameworld::S;
using Object = ::Object;
using gameworld::U;
using OrvexEngine::UI::UIButton;
using OrvexEngine::UI::UIText;

namespace
{
// Names("Sub20", 0, 4) gives Sub20L0 to Sub20L3; the number after L starts at from.
std::vector<std::string> Names(const std::string& stem, int from, int count)
{
    std::vector<std::string> out;
    for (int l = 0; l < count; ++l)
        out.push_back(stem + "L" + std::to_string(l + from));
    return out;
}
// An item row: id, then entries 0 to 22 (entry 0 the kind, 1-4 names, 9 and
// 10 the condition bases, 13 the link, 14 the price).
std::vector<std::string> Item(int id, const std::string& kind, const std::string& stem, int e9, int e10,
                              const std::string& link, int price)
{
    // Cell 0 is the id, so entry e lies in cell e + 1. Item 300 therefore has 100 in cell 10, 500
    // in cell 11 and its price 400 in cell 15, out of 24 cells.
    std::vector<std::string> row = {std::to_string(id), kind};
    for (const std::string& n : Names(stem, 0, 4))
        row.push_back(n);
    // Starts at 5 because the kind and the four names have filled entries 0 to 4. Entries the
    // chain does not name become empty text, which keeps the later ones in place.
    for (int e = 5; e <= 22; ++e)
        row.push_back(e == 9    ? std::to_string(e9)
                      : e == 10 ? std::to_string(e10)
                      : e == 13 ? link
                      : e == 14 ? std::to_string(price)
                                : "");
    return row;
}
} // namespace

void EntriesWorld::SetUp()
{
    GameWorld::SetUp();
    BuildGameScene();
    // The scene's tags that completion looks for.
    GetTagManager().AddTag(GameLiterals::kTagUnitMarker);
    GetTagManager().AddTag(GameLiterals::kTagSlot);
    EntryRules::clock = &System::DateTime::get_Now;
    // The page list outlives a single test, so pages noted by an earlier one have to be dropped
    // here.
    WindowPagesShown().clear();
}

void EntriesWorld::TearDown()
{
    // The clock is static, so one that a test has put in would carry over into the next test if it
    // were not set back.
    EntryRules::clock = &System::DateTime::get_Now;
    list = nullptr;
    GameWorld::TearDown();
    // The portraits are cut from this texture, so it goes last, after the base's tear-down. It is
    // null when the test never called BuildList.
    if (texture_)
        Object::DestroyObject(texture_);
    texture_ = nullptr;
}

void EntriesWorld::AddMasterRows(std::vector<masterdb::Table>& tables)
{
    GameWorld::AddMasterRows(tables);
    masterdb::Table* items = gametest::FindTable(tables, "items");
    items->rows.push_back(Item(300, "1", "Item300", 100, 500, "", 400));
    items->rows.push_back(Item(301, "1", "Item301", 100, 500, "", 400));
    items->rows.push_back(Item(351, "", "Item351", 10, 20, "", 80));
    // The one item added here with a link text, 77, in entry 13.
    items->rows.push_back(Item(450, "2", "Item450", 10, 20, "77", 60));
    items->rows.push_back(Item(1101, "", "Kind0", 0, 0, "", 0));
    items->rows.push_back(Item(1105, "", "Kind1", 0, 0, "", 0));
    items->rows.push_back(Item(1109, "", "Kind2", 0, 0, "", 0));

    // Entries: entry 0 the character, 1-4 subtitle, 5-8 description, 9 the
    // requirement, 10 the story event, 11 openers, 12 done marks, 13 the
    // reward, 14 the category.
    masterdb::Table* entries = gametest::FindTable(tables, "entries");
    entries->columns = {"id"};
    for (int c = 0; c < 15; ++c)
        entries->columns.push_back("e" + std::to_string(c));
    entries->rows.clear();
    struct E
    {
        int id;
        const char *kind, *requirement, *story, *openers, *done, *reward, *category;
    };
    // Values are plain strings and go into the table as written, with no check. Some cells differ
    // from their neighbours in form: category x in 47, C1x in 49, Cx in 55 and kind k in 56. Take
    // care when renumbering: the openers of entry 20 name E21, E76 and E23, whose numbers are rows
    // of this table.
    const E rows[] = {
        {0, "3", "Z0", "", "", "", "C100", "0"},          {1, "3", "W10@N2@M1", "", "", "", "C10", "0"},
        {2, "3", "Z0", "", "", "", "C10", "0"},           {8, "3", "Z0", "", "", "", "C10", "0"},
        {10, "7", "Z0", "", "", "", "C10", "0"},          {20, "3", "C500", "", "E21@E76@E23", "E22", "C100@G5^3", "0"},
        {21, "3", "G5@x3", "", "", "", "R130@I", "0"},    {23, "7", "W10@N2@M1@A10", "", "", "", "S7", "0"},
        {24, "3", "K150@x30@x99", "", "", "", "A6", "2"}, {25, "3", "K78@x30@x99", "", "", "", "A33@A5", "2"},
        {26, "3", "S40@x2", "", "", "", "D7", "2"},       {27, "0", "C50", "", "", "", "C5", "3"},
        {30, "3", "C50", "5", "", "", "C5", "3"},         {31, "7", "G300@x1", "", "", "", "C5", "3"},
        {32, "7", "S77@x0", "", "", "", "C5", "3"},       {33, "7", "S78@x0", "", "", "", "C5", "3"},
        {34, "7", "G301@x1", "", "", "", "C5", "3"},      {40, "3", "C50", "", "", "", "C5@S7@R130@A6@I@G5^2@D1", "4"},
        {41, "3", "C5000", "", "", "", "C5", "4"},        {42, "3", "", "", "", "", "C5", "4"},
        {43, "7", "C10", "", "", "", "C5", "4"},          {44, "7", "C9000", "", "", "", "C5", "4"},
        {45, "3", "C9000", "", "", "", "C5", "5"},        {46, "3", "Q5", "", "", "", "C5", "5"},
        {47, "3", "C10", "", "", "", "C5", "x"},          {48, "3", "C10", "", "", "", "C5@Q1", "6"},
        {49, "3", "C1x", "", "", "", "C5", "6"},          {50, "3", "G5", "", "", "", "C5", "6"},
        {51, "3", "G5000@x1", "", "", "", "C5", "6"},     {52, "3", "C10", "", "", "", "G5", "6"},
        {53, "3", "C10", "", "", "", "S9000", "6"},       {54, "3", "W10@N3", "", "", "", "C5", "6"},
        {55, "3", "C10", "", "", "", "Cx", "6"},          {56, "k", "C10", "", "", "", "C5", "6"},
        {57, "3", "C10", "", "", "", "R130@R131", "4"},   {60, "3", "Z0", "", "", "", "C1", "8"},
        {61, "3", "Z1", "", "", "", "C1", "8"},           {62, "3", "Z2", "", "", "", "C1", "8"},
        {63, "3", "Z3", "", "", "", "C1", "8"},           {64, "3", "Z4", "", "", "", "C1", "8"},
        {65, "3", "Z5", "", "", "", "C1", "8"},           {66, "3", "K150@x30@x2", "", "", "", "C1", "8"},
        {67, "3", "Z0", "", "", "", "A4@A31@A32", "9"},   {75, "3", "Z0", "", "", "", "C1", "7"},
        {76, "3", "Z0", "", "", "", "C1", "7"},
    };
    for (const E& e : rows)
    {
        std::vector<std::string> row = {std::to_string(e.id), e.kind};
        for (const std::string& n : Names("Sub" + std::to_string(e.id), 0, 4))
            row.push_back(n);
        for (const std::string& n : Names("Desc" + std::to_string(e.id), 0, 4))
            row.push_back(n);
        // The order is what counts: after the id, the kind and eight texts, these six land in
        // cells 10 to 15. Entry 20 thus has C500 in cell 10 and its openers in cell 12.
        for (const char* c : {e.requirement, e.story, e.openers, e.done, e.reward, e.category})
            row.push_back(c);
        entries->rows.push_back(row);
    }

    // Areas: entries 0-3 the names, 4-8 and 23-24 and 9-22 the ids found there.
    masterdb::Table* areas = gametest::FindTable(tables, "areas");
    areas->columns = {"id"};
    for (int c = 0; c < 26; ++c)
        areas->columns.push_back("c" + std::to_string(c));
    areas->rows.clear();
    // Builds a row of 27 cells, empty but for the id, the names and the cells given. With namedAs
    // left at -1 the names come from the area's own id; another value borrows that area's names.
    auto area = [&](int id, std::vector<std::pair<int, const char*>> cells, int namedAs = -1)
    {
        std::vector<std::string> row = {std::to_string(id)};
        for (const std::string& n : Names("Area" + std::to_string(namedAs < 0 ? id : namedAs), 0, 4))
            row.push_back(n);
        for (int c = 4; c < 26; ++c)
            row.push_back("");
        // Columns are counted with the id as 0, so {12, "300"} fills entry 11 of the area.
        for (auto [column, text] : cells)
            row[size_t(column)] = text; // database column = vector index
        areas->rows.push_back(row);
    };
    // The same item stands twice in one area.
    area(2, {{12, "300"}, {13, "300"}});
    area(5, {});
    // Areas 6 and 9 do not hold 300 themselves. They hold 150, the id of a unit added below whose
    // own row contains 300, and area 6 lists it twice.
    area(6, {{5, "150"}, {24, "150"}});
    area(9, {{7, "150"}});
    area(33, {{10, "300"}});
    for (int id : {4, 31, 32})
        area(id, {});
    // Areas 12 and 13 are one place at two times of day; item 301 is found at both.
    area(12, {{11, "301"}});
    // Its names are Area12L0 to Area12L3, so rows 12 and 13 differ in id but not in name.
    area(13, {{12, "301"}}, 12);

    masterdb::Table* units = gametest::FindTable(tables, "units");
    auto unit = [&](int id, int column)
    {
        std::vector<std::string> row = {std::to_string(id)};
        for (const std::string& n : Names("Mon" + std::to_string(id), 0, 4))
            row.push_back(n);
        // Padding comes before the write below, so the column passed in must be smaller than the
        // number of columns in the units table.
        while (row.size() < units->columns.size())
            row.push_back("");
        row[size_t(column)] = "300";
        units->rows.push_back(row);
    };
    // Item 300 sits in a different cell for each of the three units: 12, 11 and 10.
    unit(50, 12);
    unit(120, 11);
    unit(150, 10);

    // Traits: entry 8 the count an "S" entry asks for.
    masterdb::Table* traits = gametest::FindTable(tables, "traits");
    traits->columns = {"id"};
    for (int c = 0; c < 10; ++c)
        traits->columns.push_back("c" + std::to_string(c));
    // Assigning the rows drops any traits that were there before. Entry 8 is cell 9, so the count
    // for trait 40 is 5.
    traits->rows = {{"40", "a", "", "", "", "", "", "", "", "5", ""}};
}

// Needs SetUp first, since it uses ui and assets. The fixture's fields refer to the very objects
// the view holds, so a test can inspect them directly. Call it once per test: a second call
// overwrites texture_, and TearDown destroys only the texture it finds there.
void EntriesWorld::BuildList()
{
    Ref<GameObject> root = Make("Entry List");
    list = root->AddComponent<EntryListView>();
    panel = list->panel = Make("Entry Panel");
    scrollbarObject = list->scrollbarObject = Make("Entry Scrollbar", root);
    scrollbarObject->AddComponent<OrvexEngine::UI::UIScrollbar>();
    emptyNote = list->emptyNote = Make("Entry List Empty", root);
    emptyNote->SetActive(false);
    for (int i = 0; i < 8; ++i)
        list->tabButtons->Add(Make(("Tab " + std::to_string(i)).c_str(), root)->AddComponent<UIButton>());
    // This window hangs on ui, not on the view.
    listWindow = ui->listWindow = Make("List Window");

    rowPrefab = list->rowPrefab = Make("Entry Row");
    Ref<EntryRowView> view = rowPrefab->AddComponent<EntryRowView>();
    view->titleText = Make("Title", rowPrefab)->AddComponent<UIText>();
    view->descriptionText = Make("Description", rowPrefab)->AddComponent<UIText>();
    view->rewardText = Make("Reward", rowPrefab)->AddComponent<UIText>();
    view->countText = Make("Count", rowPrefab)->AddComponent<UIText>();
    view->timerText = Make("Timer", rowPrefab)->AddComponent<UIText>();
    view->iconImage = Make("Icon", rowPrefab)->AddComponent<OrvexEngine::UI::UIImage>();
    view->actionButton = Make("Action", rowPrefab)->AddComponent<UIButton>();

    // Portraits 0 to 163, each its own sprite of one small texture.
    texture_ = CreateObjectFromCode<Texture2D>();
    texture_->InitTexture(8, 8, kTexFormatRGBA32, 0, 1, 1);
    // Sprite::Create takes the scripting type of a texture, so the wrapper of the engine object
    // made above is fetched; both stand for the same texture.
    Ref<OrvexEngine::Texture2D> texture(
        reinterpret_cast<OrvexEngine::Texture2D*>(GetOrCreateScriptingWrapper(texture_)));
    // Cleared first, so that portrait i is at index i. All portraits share one texture and one
    // rectangle, so only the sprite object itself tells them apart, and IconOf depends on that.
    assets->memberSprites->Clear();
    for (int i = 0; i < 164; ++i)
    {
        OrvexEngine::Rect r{};
        r.ctor(0, 0, 8, 8);
        assets->memberSprites->Add(OrvexEngine::Sprite::Create(texture, r, {0.5f, 0.5f}));
    }
}

// The number parameters are named after their cells. AddUnit(50, 3, 0, 1, "A") adds the row 50, A,
// 0, 0, 3, 0, 0, 1.
void EntriesWorld::AddUnit(int id, int e4, int e5, int e7, const char* name)
{
    Save()->stateList->Add(
        Row({std::to_string(id), name, "0", "0", std::to_string(e4), std::to_string(e5), "0", std::to_string(e7)}));
}

Ref<EntriesWorld::TextList> EntriesWorld::Row(const std::vector<std::string>& cells)
{
    Ref<TextList> row = zaltro::New<TextList>();
    for (const std::string& c : cells)
        row->Add(S(c.c_str()));
    return row;
}

// A null row gives an empty result, the same as a row without cells.
std::vector<std::string> EntriesWorld::Cells(const Ref<TextList>& row)
{
    std::vector<std::string> out;
    for (int i = 0; row.get() && i < row->Count(); ++i)
        out.push_back(U((*row)[i]));
    return out;
}

// Reads the view's rows afresh on each call, in the view's order, so call it again after the list
// has changed. BuildList must have run.
std::vector<Ref<EntryRowView>> EntriesWorld::Rows()
{
    std::vector<Ref<EntryRowView>> out;
    for (int i = 0; i < list->rows->Count(); ++i)
        out.push_back((*list->rows)[i]->GetComponent<EntryRowView>());
    return out;
}

std::vector<int> EntriesWorld::Ids()
{
    std::vector<int> out;
    for (const Ref<EntryRowView>& row : Rows())
        out.push_back(row->entryId);
    return out;
}

std::string EntriesWorld::Text(const Ref<OrvexEngine::UI::UIText>& text)
{
    return U(text->GetText());
}

std::string EntriesWorld::Pref(const std::string& key)
{
    auto it = gameworld::E().stringPrefs.find(key);
    return it == gameworld::E().stringPrefs.end() ? "<none>" : it->second;
}

// Finds the portrait by object identity, not by its picture. The result is -1 when the row shows
// no sprite or one that is not in memberSprites.
int EntriesWorld::IconOf(const Ref<EntryRowView>& row)
{
    Ref<OrvexEngine::Sprite> shown = row->iconImage->GetSprite();
    for (int i = 0; i < assets->memberSprites->Count(); ++i)
        if (shown.get() && (*assets->memberSprites)[i].get() == shown.get())
            return i;
    return -1;
}

bool EntriesWorld::Interactable(const Ref<OrvexEngine::UI::UISelectable>& control)
{
    return control->GetInteractable();
}
// Returned by reference, so that Show can add to the one shared list and SetUp can clear it.
std::vector<int>& WindowPagesShown()
{
    static std::vector<int> pages;
    return pages;
}

// Notes the page and does nothing else, so a test can check which pages were asked for, and in
// what order, without a real window.
void TestRewardWindow::Show(int32_t page)
{
    WindowPagesShown().push_back(page);
}
} // namespace entriestest

// Registers the class with EntryPickerWindow as its base, so the type system treats it as one of
// those windows.
ZALTRO_CLASS_NAMED(entriestest::TestRewardWindow, "GameTests", "TestRewardWindow", "GameTests.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<EntryPickerWindow>();
}
