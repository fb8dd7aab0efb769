/*
 * Builds the scene that tests of the lists, shop and member screens run in. The base SetUp() comes
 * first; it supplies the system object that this SetUp() then gives a message window, next to a
 * disabled UIManager with its windows and the sprite lists. AddMasterRows() edits the rows
 * FieldFixture prepared and replaces five smaller tables outright. The helpers either create more
 * objects for a test or read state back, mostly by comparing object identity. TearDown() undoes
 * this in reverse: rectangles, then the GameState references, then the base.
 */
#include "tests/support/game/ListsFixture.h"

#include <algorithm>

#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "System/Number.h"
#include "core/objects/Transform.h"
#include "engine/objects/TagManager.h"
#include "engine/sprites/Sprite.h"
#include "game/core/GameState.h"
#include "game/core/data/SaveTables.h"
#include "game/core/texts/FieldTexts.h"
#include "game/core/texts/WorkshopTexts.h"
#include "game/scene/GameSystem.h"
#include "ui-library/controls/Scrollbar.h"

namespace liststest
{
namespace
{
// A kind row: values 0 to 22 (0 the category, 1-4 names, 5-8 descriptions,
// 14 the price, 17-22 the materials).
std::vector<std::string> KindRow(int id, const std::vector<std::pair<int, std::string>>& cells)
{
    // Cell 0 is the id, so value k sits in cell k + 1: the "0" here is value 0, the category.
    std::vector<std::string> row = {std::to_string(id), "0"};
    for (int l = 0; l < 4; ++l)
        row.push_back("Kind" + std::to_string(id) + "L" + std::to_string(l));
    for (int l = 0; l < 4; ++l)
        row.push_back("KindDesc" + std::to_string(id) + "L" + std::to_string(l));
    // Pads the row to 24 cells, the id plus values 0 to 22, so an override for any of those values
    // lands in an existing cell.
    while (row.size() < 24)
        row.push_back("");
    // Value 9, by the k + 1 shift; the next line sets value 14, the default price of 100.
    row[10] = "10";
    row[15] = "100";
    // Overrides come last so that they win over the defaults: {14, "205"} replaces the price 100
    // in cell 15. A k above 22 would write past the row.
    for (const auto& [k, v] : cells)
        row[size_t(k) + 1] = v;
    return row;
}

// Lays out the id, four names (values 0 to 3), four descriptions (values 4 to 7), then extra
// blanks and the tail. With extra 0 and a one-entry tail the row has ten cells and the tail is
// value 8.
std::vector<std::string> NamedRow(int id, const std::string& stem, int extra, const std::vector<std::string>& tail)
{
    std::vector<std::string> row = {std::to_string(id)};
    for (int l = 0; l < 4; ++l)
        row.push_back(stem + std::to_string(id) + "L" + std::to_string(l));
    for (int l = 0; l < 4; ++l)
        row.push_back(stem + "Desc" + std::to_string(id) + "L" + std::to_string(l));
    for (int i = 0; i < extra; ++i)
        row.push_back("");
    for (const std::string& t : tail)
        row.push_back(t);
    return row;
}

// Replaces the column list with the id plus the given number of values, so 9 gives ten columns,
// the width of a NamedRow() with one tail cell.
void Columns(masterdb::Table* t, int values)
{
    t->columns = {"id"};
    for (int c = 0; c < values; ++c)
        t->columns.push_back("c" + std::to_string(c));
}
} // namespace

void ListsFixture::AddMasterRows(std::vector<masterdb::Table>& tables)
{
    // Must run first, since the code below filters and replaces rows that are already in the
    // tables.
    FieldFixture::AddMasterRows(tables);
    masterdb::Table* items = gametest::FindTable(tables, "items");
    std::vector<std::vector<std::string>> keep;
    // Drops the existing row 1129, because the loop over 1100 to 1129 below writes its own row
    // with that id.
    for (auto& row : items->rows)
        if (row[0] != "1129")
            keep.push_back(row);
    items->rows = keep;
    // The materials of the add-ons.
    for (int id : {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 12, 40, 41, 42, 300, 301})
        items->rows.push_back(KindRow(id, {}));
    // The price rises by one per id, from 200 for 1100 to 229 for 1129, so a shown price
    // identifies its kind. Value 12 cycles through 0 to 5: 1107 gets 1.
    for (int id = 1100; id < 1130; ++id)
    {
        // Add-on kinds 1102 + 4c + i: two materials and a price.
        std::vector<std::pair<int, std::string>> cells = {{14, std::to_string(200 + id - 1100)},
                                                          {12, std::to_string((id - 1100) % 6)}};
        // Three ids in each group of four get materials: 1102, 1103 and 1104 do, 1105 does not.
        // For 1100 and 1101 the remainder is negative (-2 and -1), so they get none either.
        if ((id - 1102) % 4 == 0 || (id - 1102) % 4 == 1 || (id - 1102) % 4 == 2)
        {
            // Values 17 to 20 are two pairs of kind and count: three of kind 40 and five of kind
            // 41, both among the material rows added above.
            cells.push_back({17, "40"});
            cells.push_back({18, "3"});
            cells.push_back({19, "41"});
            cells.push_back({20, "5"});
        }
        items->rows.push_back(KindRow(id, cells));
    }
    // Equipment kinds: 10 lower (boosts stat 1), 700 upper, 820 a variant kind.
    items->rows.push_back(KindRow(11, {{11, "3"}, {12, "1"}, {13, "150"}, {16, "1"}}));

    masterdb::Table* offers = gametest::FindTable(tables, "offers");
    Columns(offers, 9);
    offers->rows.clear();
    // The price lands in value 8. Offers 2 and 6 share the price 300, and offer 7 costs 0.
    const char* prices[8] = {"100", "200", "300", "400", "500", "700", "300", "0"};
    for (int r = 0; r < 8; ++r)
        offers->rows.push_back(NamedRow(r, "Offer", 0, {prices[r]}));

    masterdb::Table* upgrades = gametest::FindTable(tables, "upgrades");
    Columns(upgrades, 9);
    upgrades->rows.clear();
    // Prices step by ten, from 1000 for row 0 to 1210 for row 21, so no two upgrades cost the
    // same.
    for (int r = 0; r < 22; ++r)
        upgrades->rows.push_back(NamedRow(r, "Up", 0, {std::to_string(1000 + 10 * r)}));

    masterdb::Table* achievements = gametest::FindTable(tables, "achievements");
    Columns(achievements, 8);
    achievements->rows.clear();
    // No tail here, so a row is the id and eight values, which is why this table gets one column
    // fewer than the others built with NamedRow().
    for (int r = 0; r < 131; ++r)
        achievements->rows.push_back(NamedRow(r, "Ach", 0, {}));

    masterdb::Table* traits = gametest::FindTable(tables, "traits");
    Columns(traits, 9);
    traits->rows.clear();
    for (int r : {0, 100, 150, 201, 202, 203, 204, 250, 410, 510})
        traits->rows.push_back(NamedRow(r, "Tech", 0, {"120"}));

    masterdb::Table* characters = gametest::FindTable(tables, "characters");
    Columns(characters, 26);
    characters->rows.clear();
    for (int id = 0; id < 12; ++id)
    {
        std::vector<std::string> row = {std::to_string(id)};
        // Values 22 to 25 hold the four language texts: value 25 of character 3 is "About3L3". The
        // values before them are filler.
        for (int c = 0; c < 26; ++c)
            row.push_back(c >= 22 ? "About" + std::to_string(id) + "L" + std::to_string(c - 22) : "x");
        characters->rows.push_back(row);
    }
}

void ListsFixture::SetUp()
{
    FieldFixture::SetUp();
    GetTagManager().AddTag(FieldTexts::kTagWorkSlot4);
    GetTagManager().AddTag(WorkshopTexts::kTagWorkSlot);
    root = Make("UI");
    ui = root->AddComponent<UIManager>();
    // Disabled as soon as it is attached; the component still holds the references filled in
    // below.
    ui->set_enabled(false);
    ui->menuButtons = zaltro::New<UIManager::Objects>();
    for (int i = 0; i < 9; ++i)
        ui->menuButtons->Add(NewButton("MenuButton", root)->get_gameObject());
    ui->fieldButton = NewButton("FieldButton", root)->get_gameObject();
    // Goes through the addresses of the fields, so that the assignment in the loop fills the
    // manager's own references and not copies.
    for (Ref<GameObject>* m : {&ui->guideMarker1, &ui->guideMarker2, &ui->guideMarker3, &ui->guideMarker4,
                               &ui->guideMarker5, &ui->guideMarker6})
        *m = Make("Marker", root);
    for (Ref<GameObject>* w :
         {&ui->menuWindow, &ui->menuSubWindow, &ui->rosterWindow, &ui->statusWindow, &ui->itemListWindow,
          &ui->rewardWindow, &ui->listWindow, &ui->shopWindow, &ui->extraPanelC})
    {
        *w = Make("Window", root);
        (*w)->SetActive(false);
    }
    GameState::uiManager = ui;

    Ref<GameObject> message = Make("Message", root);
    // Starts hidden, so MessageShown() is false until something activates the window.
    message->SetActive(false);
    Ref<MessageWindow> window = message->AddComponent<MessageWindow>();
    window->titleText = NewText("Title", message);
    window->bodyText = NewText("Body", message);
    window->footerText = NewText("Footer", message);
    system->messageWindow = message;

    assets = Make("Assets")->AddComponent<SceneAssets>();
    // Indexes run to 1129, the highest kind id in the item rows, so KindShown() can return an
    // index that is read as a kind id.
    assets->sprites = ManySprites(1130);
    assets->memberSprites = ManySprites(60);
    assets->techniqueIcons = ManySprites(528);
    assets->opponentIcons = ManySprites(100);
    // These two sprites come from a list of their own, so ShownIn() on the lists above returns -1
    // for them.
    Ref<Sprites> single = SpriteList(2);
    assets->moneyIcon = (*single)[0];
    assets->emptySprite = (*single)[1];
    GameState::assets = assets;
    SaveTables::StoryProgress() = 50;
}

void ListsFixture::TearDown()
{
    // Goes from newest to oldest, so a child made after its parent is destroyed before it. The
    // check skips objects that are already gone, for instance destroyed by a test.
    for (auto it = rects_.rbegin(); it != rects_.rend(); ++it)
        if (OrvexEngine::Object::IsAlive(*it))
            OrvexEngine::Object::DestroyImmediate(Ref<OrvexEngine::Object>(it->get()));
    rects_.clear();
    GameState::assets = nullptr;
    // SetUp() does not set this one; it is cleared so that a value assigned during a test does not
    // reach the next.
    GameState::achievements = nullptr;
    FieldFixture::TearDown();
}

Ref<OrvexEngine::GameObject> ListsFixture::MakeRect(const char* name, Ref<GameObject> parent)
{
    ::GameObject* native = CreateGameObject(name, "RectTransform", nullptr);
    // The engine call returns a native object, while the tests work with managed references, so
    // its scripting wrapper is fetched, or created on first use.
    Ref<GameObject> go = Ref<GameObject>(
        reinterpret_cast<GameObject*>(GetOrCreateScriptingWrapper(reinterpret_cast<::Object*>(native))));
    if (parent != nullptr)
        go->get_transform()->SetParent(parent->get_transform(), false);
    // Recorded for TearDown(), which destroys the rectangles made here.
    rects_.push_back(go);
    return go;
}

Ref<OrvexEngine::UI::UIText> ListsFixture::NewText(const char* name, Ref<GameObject> parent)
{
    return Make(name, parent)->AddComponent<UIText>();
}
Ref<OrvexEngine::UI::UIImage> ListsFixture::NewImage(const char* name, Ref<GameObject> parent)
{
    return Make(name, parent)->AddComponent<UIImage>();
}
Ref<OrvexEngine::UI::UIButton> ListsFixture::NewButton(const char* name, Ref<GameObject> parent)
{
    return Make(name, parent)->AddComponent<UIButton>();
}
Ref<ListsFixture::List<OrvexEngine::UI::UIText>> ListsFixture::Texts(int count, Ref<GameObject> parent)
{
    auto list = zaltro::New<List<UIText>>();
    for (int i = 0; i < count; ++i)
        list->Add(NewText("Text", parent));
    return list;
}
Ref<ListsFixture::List<OrvexEngine::UI::UIImage>> ListsFixture::Images(int count, Ref<GameObject> parent)
{
    auto list = zaltro::New<List<UIImage>>();
    for (int i = 0; i < count; ++i)
        list->Add(NewImage("Image", parent));
    return list;
}
// Returns only the text; its button is reached through the parent, as ParentInteractable() does.
Ref<OrvexEngine::UI::UIText> ListsFixture::PricedText(const char* name, Ref<GameObject> parent)
{
    Ref<UIButton> button = NewButton("PriceButton", parent);
    return NewText(name, button->get_gameObject());
}
// The text needs a parent that carries a button, as PricedText() builds it; neither step is
// checked for null.
bool ListsFixture::ParentInteractable(const Ref<UIText>& text)
{
    return text->get_transform()->get_parent()->get_gameObject()->GetComponent<UIButton>()->GetInteractable();
}
Ref<OrvexEngine::GameObject> ListsFixture::ScrollbarObject(Ref<GameObject> parent)
{
    Ref<GameObject> go = Make("Scrollbar", parent);
    // Starts at 0.25, away from both ends, so a screen that moves the bar to 0 or 1 leaves a
    // visible change.
    go->AddComponent<OrvexEngine::UI::UIScrollbar>()->Set(0.25f, false);
    return go;
}
float ListsFixture::ScrollbarValue(const Ref<GameObject>& carrier)
{
    return carrier->GetComponent<OrvexEngine::UI::UIScrollbar>()->GetValue();
}

Ref<fieldtest::FieldFixture::Sprites> ListsFixture::ManySprites(int count)
{
    // The field's sprite lists come from one small sheet; longer lists take
    // several, each sprite still an object of its own.
    Ref<Sprites> list = zaltro::New<Sprites>();
    // Adds parts of at most 64 until the count is reached: 1130 takes seventeen full parts (1088)
    // and one of 42. A count of 0 gives an empty list.
    while (list->Count() < count)
    {
        Ref<Sprites> part = SpriteList(std::min(64, count - list->Count()));
        for (int i = 0; i < part->Count(); ++i)
            list->Add((*part)[i]);
    }
    return list;
}

int ListsFixture::ShownIn(const Ref<UIImage>& image, const Ref<SceneAssets::Sprites>& list)
{
    Ref<OrvexEngine::Sprite> shown = image->GetSprite();
    // Compares object identity, not looks, and returns the first match, so it relies on the list
    // holding distinct sprites.
    for (int i = 0; i < list->Count(); ++i)
        if ((*list)[i].get() == shown.get())
            return i;
    return -1;
}

bool ListsFixture::Same(OrvexEngine::Color a, OrvexEngine::Color b)
{
    // Both differences must stay below the tolerance, which amounts to comparing the absolute
    // difference.
    auto near = [](float x, float y) { return x - y < 1e-4f && y - x < 1e-4f; };
    return near(a.r, b.r) && near(a.g, b.g) && near(a.b, b.b) && near(a.a, b.a);
}

void ListsFixture::TagAs(const Ref<GameObject>& go, const char* tag)
{
    auto* native = reinterpret_cast<::GameObject*>(
        GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(go.get())));
    // The tag is resolved by name through the tag manager, so it has to be registered first, as
    // SetUp() does for two work-slot tags.
    native->SetTag(uint16_t(GetTagManager().StringToTag(tag)));
}

void ListsFixture::SetFacility(int column, const std::vector<int>& values)
{
    auto row = zaltro::New<SaveTables::TextList>();
    // The row gets thirteen cells whatever is passed: {1, 1} becomes two "1" cells and eleven "0",
    // and values past the thirteenth are ignored. The column's former row is replaced, not merged.
    for (int k = 0; k < 13; ++k)
        row->Add(System::Int32::ToString(k < int(values.size()) ? values[size_t(k)] : 0));
    (*SaveTables::FacilityRows())[column] = row;
}
std::string ListsFixture::FacilityCell(int column, int k)
{
    Ref<SaveTables::TextList> row = (*SaveTables::FacilityRows())[column];
    return row == nullptr ? "<none>" : U((*row)[k]);
}
std::string ListsFixture::MessageTitle()
{
    return U(system->messageWindow->GetComponent<MessageWindow>()->titleText->GetText());
}
std::string ListsFixture::MessageBody()
{
    return U(system->messageWindow->GetComponent<MessageWindow>()->bodyText->GetText());
}
bool ListsFixture::MessageShown()
{
    // Reads the object's own active flag; the title and body getters do not look at it.
    return system->messageWindow->get_activeSelf();
}
} // namespace liststest
