/*
 * Lays out the menu, item list, reward and message windows with real components, so tests drive
 * the screens and read back texts, sprites and button states. AddMasterRows() swaps in rows with
 * known values before the tables are written. SetUp() then runs the base, makes the sprite lists
 * from one shared texture, creates the windows and lets BuildMenu() and BuildItemList() fill them,
 * an order those two depend on. Objects made through Rect() are recorded in rects_, which
 * TearDown() destroys before the base and the texture. The remaining helpers prepare save data or
 * read the screens.
 */
#pragma once
// The menu window of the window stack as the game scene lays it out: the
// menu screen with its queue places, nine tabs, inventory, detail lines,
// material lines, make and repeat buttons, variant selector, worker panel
// and dispatch panels; the item list window with the entry detail panel and
// the reward window with the entry picker; the message window. Every sprite
// list holds distinct sprites, so a test reads back which one is shown.
//
// Kinds written for these tests (value 0 the category, 9 the first stat,
// 11 the bonus or variant group, 13 the technique, 16 the class, 17..22 the
// materials):
//   20  category 0, fee base 8, materials 30 × 5 and 31 × 1
//   60..81  category 0 kinds of tab 2 without materials
//   21  category 0, fee base 3, value 18 = 4 and one material in 21: 32 × 9
//   22  category 1 (in tab 1 but not a category-0 kind)
//   30, 31, 32  materials of category 2
//   140, 141, 142  entry kinds with techniques 101, 501 and 50
//   150  a refinable entry kind of variant group 1: variants 1001..1006,
//        each needing 30 × 5 and 31 × 1
//   950..966  supply kinds
//   1100..1119  the add-on levels

#include <string>
#include <vector>

#include "core/math/Geometry.h"
#include "engine/sprites/Sprite.h"
#include "game/battle/view/BattleSlotPanel.h"
#include "game/menus/lists/InventoryViews.h"
#include "game/menus/windows/UIListController.h"
#include "game/menus/windows/UIStatusPanel.h"
#include "game/menus/workshop/EntryDetailPanel.h"
#include "game/menus/workshop/EntryPickerWindow.h"
#include "game/menus/workshop/MenuButtons.h"
#include "game/menus/workshop/MenuScreen.h"
#include "game/menus/workshop/VariantSelector.h"
#include "game/scene/GameSystem.h"
#include "game/scene/formulas/GameFormula.h"
#include "game/yard/Customers.h"
#include "tests/support/game/SlotFixture.h"
#include "ui-library/controls/Button.h"
#include "ui-library/drawables/UIImage.h"
#include "ui-library/layout/RectGeometry.h"

namespace menutest
{
using namespace fieldtest;
using OrvexEngine::UI::UIButton;
using OrvexEngine::UI::UIImage;
using OrvexEngine::UI::UIText;

// Builds a row of 24 cells in which value k sits in cell k + 1, after the id. Names fill values 1
// to 4 and descriptions 5 to 8; the arguments v9, v11, v13 and v16 are named after the values they
// set, and the materials follow from value 17.
inline std::vector<std::string> KindRow(int id, int category, int v9, int v11, int v13, int v16,
                                        std::vector<std::string> materials)
{
    std::string name = "Kind" + std::to_string(id);
    std::vector<std::string> row = {std::to_string(id),
                                    std::to_string(category),
                                    name,
                                    name + "_1",
                                    name + "_2",
                                    name + "_3",
                                    "Desc" + std::to_string(id),
                                    "d",
                                    "d",
                                    "d",
                                    std::to_string(v9),
                                    "Base" + std::to_string(id),
                                    std::to_string(v11),
                                    "2",
                                    std::to_string(v13),
                                    "Tag" + std::to_string(id),
                                    "30",
                                    std::to_string(v16)};
    // Brings the list to exactly six cells: missing ones become empty text and extra ones are cut.
    // {"30", "5", "31", "1"} fills values 17 to 20 and leaves 21 and 22 empty.
    materials.resize(6);
    for (const std::string& m : materials)
        row.push_back(m);
    return row;
}

class MenuFixture : public SlotFixture
{
protected:
    using Texts = System::Collections::Generic::List<Ref<UIText>>;
    using Images = System::Collections::Generic::List<Ref<UIImage>>;
    using Renderers = System::Collections::Generic::List<Ref<OrvexEngine::SpriteRenderer>>;

    void AddMasterRows(std::vector<masterdb::Table>& tables) override
    {
        // The base rows have to be there first, because the merge below decides which of them to
        // keep.
        SlotFixture::AddMasterRows(tables);
        masterdb::Table* items = gametest::FindTable(tables, "items");
        // Each material is a pair of kind and count. Kind 21 leaves its first kind empty but keeps
        // a count of 4 in value 18, and has its only full pair, 32 and 9, in the last two places.
        std::vector<std::vector<std::string>> mine = {
            KindRow(20, 0, 8, 0, 0, 0, {"30", "5", "31", "1"}),
            KindRow(21, 0, 3, 0, 0, 0, {"", "4", "", "", "32", "9"}),
            KindRow(22, 1, 3, 0, 0, 0, {}),
            KindRow(30, 2, 1, 0, 0, 0, {}),
            KindRow(31, 2, 1, 0, 0, 0, {}),
            KindRow(32, 2, 1, 0, 0, 0, {}),
            KindRow(140, 1, 12, 3, 101, 1, {"30", "1"}),
            KindRow(141, 1, 12, 3, 501, 2, {}),
            KindRow(142, 1, 12, 3, 50, 1, {}),
            KindRow(150, 1, 12, 1, 50, 1, {}),
        };
        for (int k = 60; k <= 81; ++k)
            mine.push_back(KindRow(k, 0, 1, 0, 0, 0, {}));
        // The six variants share one material list, the same as that of kind 20: five of kind 30
        // and one of kind 31.
        for (int v = 1001; v <= 1006; ++v)
            mine.push_back(KindRow(v, 3, 1, 0, 0, 0, {"30", "5", "31", "1"}));
        for (int k = 950; k <= 966; ++k)
            mine.push_back(KindRow(k, 2, 1, 0, 0, 0, {}));
        for (int k = 1100; k <= 1119; ++k)
            mine.push_back(KindRow(k, 0, 1, 0, 0, 0, {}));
        // Merges by id: a base row survives only if no row above has the same id text, and the new
        // rows go to the end. Without this the table would hold two rows for an id that both sides
        // define.
        std::vector<std::vector<std::string>> kept;
        for (auto& row : items->rows)
        {
            bool replaced = false;
            for (auto& m : mine)
                replaced = replaced || m[0] == row[0];
            if (!replaced)
                kept.push_back(row);
        }
        for (auto& m : mine)
            kept.push_back(m);
        items->rows = kept;

        // The technique table: names by language, descriptions, points needed.
        masterdb::Table* traits = gametest::FindTable(tables, "traits");
        // Ten columns, the id and nine values, to match the ten cells of the rows pushed below.
        traits->columns = {"id"};
        for (int c = 0; c < 9; ++c)
            traits->columns.push_back("c" + std::to_string(c));
        traits->rows.clear();
        // 50, 101 and 501 are the techniques that entry kinds 140 to 142 and 150 name in value 13.
        // The loop adds 0 to 20, which does not overlap them, so the 24 ids are unique.
        std::vector<int> techniqueIds = {50, 101, 501};
        for (int id = 0; id <= 20; ++id)
            techniqueIds.push_back(id);
        for (int id : techniqueIds)
        {
            std::string n = "Tech" + std::to_string(id);
            // Values 0 to 3 are the names, 4 is a description, 5 to 7 are filler and 8 holds the
            // points needed.
            traits->rows.push_back({std::to_string(id), n, n, n, n, n + "Desc", "x", "x", "x", "120"});
        }
        // Area rows 8..11 (area 2) and 34 (its final stage): opponents in 4..8,
        // 23, 24; kinds found in 9..22 (kind 31 first).
        masterdb::Table* areas = gametest::FindTable(tables, "areas");
        areas->columns = {"id"};
        for (int c = 0; c < 25; ++c)
            areas->columns.push_back("c" + std::to_string(c));
        areas->rows.clear();
        // The listed rows have the same contents apart from the id and the name, so a test can
        // tell areas apart only by those.
        for (int id : {0, 8, 9, 10, 11, 34, 39})
        {
            std::string n = "Area" + std::to_string(id);
            // After the four names, values 4 to 8 are the first five opponents; the other two, 178
            // and 12, follow the kinds as values 23 and 24. Opponent 178 therefore appears twice.
            std::vector<std::string> row = {std::to_string(id), n, n, n, n, "178", "205", "200", "10", "11"};
            // Fourteen kinds for values 9 to 22: the first is 31 and the others run from 41 (k =
            // 1) to 53 (k = 13).
            for (int k = 0; k < 14; ++k)
                row.push_back(std::to_string(k == 0 ? 31 : 40 + k));
            row.push_back("178");
            row.push_back("12");
            areas->rows.push_back(row);
        }
        // Opponents 40 and 140 leave kind 31 (value 10).
        masterdb::Table* units = gametest::FindTable(tables, "units");
        // These rows are appended to the table, whose columns and other rows stay as they are.
        for (int id : {40, 140})
        {
            std::vector<std::string> row = {std::to_string(id)};
            // Here c is the value number, one less than the cell: values 0 to 3 are names, 10 is
            // the kind left behind, 14 is "2" and the others are "0".
            for (int c = 0; c < 29; ++c)
                row.push_back(c < 4 ? "Mon" + std::to_string(id) : c == 10 ? "31" : c == 14 ? "2" : "0");
            units->rows.push_back(row);
        }
    }

    Ref<GameObject> Rect(const char* name, Ref<GameObject> parent = nullptr)
    {
        ::GameObject* native = CreateGameObject(name, "RectTransform", nullptr);
        // The native object is turned into its managed wrapper, which is the form the components
        // and window fields take.
        Ref<GameObject> go = Ref<GameObject>(
            reinterpret_cast<GameObject*>(GetOrCreateScriptingWrapper(reinterpret_cast<::Object*>(native))));
        if (parent != nullptr)
            go->get_transform()->SetParent(parent->get_transform(), false);
        // The order of creation matters to TearDown(), which walks this list backwards.
        rects_.push_back(go);
        return go;
    }
    Ref<UIText> TextIn(const char* name, Ref<GameObject> parent) { return Rect(name, parent)->AddComponent<UIText>(); }
    // A text on a button: the text's parent carries the button.
    Ref<UIText> ButtonText(const char* name, Ref<GameObject> parent)
    {
        // The button object is named after the text, so "Add-on" sits under "Add-onButton".
        // Interactable() later finds the button by going up from the text.
        Ref<GameObject> b = Rect((std::string(name) + "Button").c_str(), parent);
        b->AddComponent<UIImage>();
        b->AddComponent<UIButton>();
        return TextIn(name, b);
    }
    // A text whose parent is a line object of its own.
    Ref<UIText> LineText(const char* name, Ref<GameObject> parent)
    {
        // With a line of its own, a text can be hidden or moved through its parent without
        // touching its neighbours.
        return TextIn(name, Rect((std::string(name) + "Line").c_str(), parent));
    }
    Ref<OrvexEngine::SpriteRenderer> Icon(const char* name, Ref<GameObject> parent, bool colourSetter = false)
    {
        Ref<GameObject> go = Rect(name, parent);
        Ref<OrvexEngine::SpriteRenderer> r = go->AddComponent<OrvexEngine::SpriteRenderer>();
        // The colour setter is attached but disabled: code that looks the component up finds it,
        // while it stays switched off.
        if (colourSetter)
            go->AddComponent<MaterialColorSetter>()->set_enabled(false);
        return r;
    }

    void SetUp() override
    {
        // The base has to run first: ui, assets and system are used below without being created
        // here.
        SlotFixture::SetUp();
        GetTagManager().AddTag("FieldCharacter");
        // Has to exist before the first Distinct() call, which cuts its sprites from this texture.
        texture_ = CreateObjectFromCode<Texture2D>();
        texture_->InitTexture(8, 8, kTexFormatRGBA32, 0, 1, 1);
        // The fixture's field and the assets share one list, so an index found in kinds is the
        // index the screens used. 1130 sprites reach index 1129, above the highest kind written
        // here, 1119.
        kinds = Distinct(1130);
        assets->sprites = kinds;
        // Taken from a separate list of one, so the empty sprite is in none of the lists the tests
        // search and a lookup of it gives -1.
        assets->emptySprite = (*Distinct(1))[0];
        opponents = assets->opponentIcons = Distinct(279);
        techniques = assets->techniqueIcons = Distinct(528);
        tabs = assets->tabIcons = Distinct(11);
        members = assets->memberSprites = Distinct(60);
        stats = assets->statIcons = Distinct(4);
        // An empty list rather than null: there are no character prefabs in this scene.
        assets->characterPrefabs = zaltro::New<UIManager::Objects>();

        Ref<GameObject> messageObject = Rect("Message");
        message = messageObject->AddComponent<MessageWindow>();
        message->titleText = TextIn("Title", messageObject);
        message->bodyText = TextIn("Body", messageObject);
        message->footerText = TextIn("Footer", messageObject);
        messageObject->SetActive(false);
        system->messageWindow = messageObject;
        spawner = Rect("Visitors")->AddComponent<CustomerSpawner>();
        // Disabled, but still referenced by the system object, so a test can inspect it or call it
        // directly.
        spawner->set_enabled(false);
        system->effectSpawner = spawner;

        // The windows and the three parts come before BuildMenu() and BuildItemList(), which hang
        // their objects below them.
        ui->menuWindow = Rect("Menu Window");
        ui->menuPartA = Rect("Part A", ui->menuWindow);
        ui->menuPartB = Rect("Part B", ui->menuWindow);
        ui->menuPartC = Rect("Part C", ui->menuWindow);
        ui->menuSubWindow = Rect("Add-on Window");
        ui->statusWindow = Rect("Status Window");
        // Deactivated before its panel component is added, so the status window starts closed.
        ui->statusWindow->SetActive(false);
        ui->statusWindow->AddComponent<UIStatusPanel>();
        ui->listWindow = Rect("List Window");
        // The list controller in technique mode for member 0; the collection
        // reads both and shows its first cell's technique on it.
        Ref<UIListController> lc = ui->listWindow->AddComponent<UIListController>();
        // Disabled, yet its text and icon fields are filled, because other code writes the chosen
        // technique into them.
        lc->set_enabled(false);
        lc->techniqueNameText = TextIn("Technique Name", ui->listWindow);
        lc->techniqueCategoryText = TextIn("Technique Category", ui->listWindow);
        lc->techniqueDescriptionText = TextIn("Technique About", ui->listWindow);
        lc->masteryText = TextIn("Mastery", ui->listWindow);
        lc->techniqueIcon = Rect("Technique Icon", ui->listWindow)->AddComponent<UIImage>();
        ui->guideWindow = Rect("Guide Window");
        ui->guideWindow->AddComponent<FieldSwitches>();
        ui->battleArea = Rect("Battle Area");
        battlePanel = ui->battleArea->AddComponent<BattleSlotPanel>();
        battlePanel->set_enabled(false);
        // The panel gets room for four slot codes up front, since nothing else here allocates the
        // array.
        battlePanel->slotCodes = zaltro::Array<int32_t>::New(4);
        // Needs the menu window and its parts from above; BuildItemList() in turn reads the empty
        // sprite set earlier.
        BuildMenu();
        BuildItemList();
        SaveTables::Counters6()->Data()[0] = -1;
        SaveTables::PartyLimit() = 20;
        // Lower than the nine queue places BuildMenu() lays out, so some places lie beyond the
        // capacity unless a test raises it.
        SaveTables::QueueCapacity() = 5;
    }

    // Distinct sprite objects of one small texture.
    Ref<Sprites> Distinct(int count)
    {
        Ref<Sprites> list = zaltro::New<Sprites>();
        OrvexEngine::Rect r{};
        r.ctor(0, 0, 8, 8);
        Ref<OrvexEngine::Texture2D> texture(reinterpret_cast<OrvexEngine::Texture2D*>(
            GetOrCreateScriptingWrapper(reinterpret_cast<::Object*>(texture_))));
        // Each pass creates a new sprite object over the whole 8 by 8 texture with its pivot in
        // the centre. The sprites look alike and differ only in identity, which is what the
        // lookups compare.
        for (int i = 0; i < count; ++i)
            list->Add(OrvexEngine::Sprite::Create(texture, r, {0.5f, 0.5f}));
        return list;
    }

    void BuildMenu()
    {
        Ref<GameObject> w = ui->menuWindow;
        // The screen component sits on the window object itself; its fields are filled one by one
        // below, so it is not complete until this method returns.
        menu = w->AddComponent<MenuScreen>();
        menu->upgradeNameText = TextIn("Add-on Name", ui->menuPartA);
        menu->upgradeButtonText = ButtonText("Add-on", ui->menuPartA);
        menu->queueHeadText = TextIn("Queue Head", w);
        menu->queueSlots = zaltro::New<UIManager::Objects>();
        menu->queueIcons = zaltro::New<Renderers>();
        menu->queueArea = Rect("Queue Area", w);
        // Nine places, numbered 0 to 8. Their icons get a colour setter, unlike the other icons of
        // this screen.
        for (int j = 0; j < 9; ++j)
        {
            Ref<GameObject> place = Rect(("Place" + std::to_string(j)).c_str(), menu->queueArea);
            menu->queueSlots->Add(place);
            menu->queueIcons->Add(Icon("PlaceIcon", place, true));
            // Place 0 has no remove button. The others store their own place number in the button,
            // so a press on the one in place 3 reports position 3.
            if (j >= 1)
            {
                Ref<GameObject> remove = Rect("Remove", place);
                remove->AddComponent<UIButton>();
                remove->AddComponent<MenuButtonB>()->position = j;
            }
        }
        menu->upgradeIcon = Icon("Add-on Icon", ui->menuPartA);
        menu->workerIcon = Icon("Worker Icon", ui->menuPartA);
        menu->progressBar = Rect("Bar", w)->AddComponent<UIImage>();
        menu->workerNameText = TextIn("Worker", ui->menuPartA);
        menu->workerStatTexts = zaltro::New<Texts>();
        for (int h = 0; h < 5; ++h)
            menu->workerStatTexts->Add(TextIn(("Stat" + std::to_string(h)).c_str(), ui->menuPartA));
        menu->workerCostText = TextIn("Cost", ui->menuPartA);
        menu->workerActionText = ButtonText("Worker Action", ui->menuPartA);
        menu->detailIcon = Icon("Detail Icon", ui->menuPartB);
        menu->detailTechniqueIcon = Rect("Technique Icon", ui->menuPartB)->AddComponent<UIImage>();
        menu->detailTexts = zaltro::New<Texts>();
        // Seven texts, each on its own line object; Line(i) reads them by this index.
        for (int i = 0; i < 7; ++i)
            menu->detailTexts->Add(LineText(("Detail" + std::to_string(i)).c_str(), ui->menuPartB));
        menu->materialNameTexts = zaltro::New<Texts>();
        menu->materialCountTexts = zaltro::New<Texts>();
        menu->materialIcons = zaltro::New<Renderers>();
        // Three lines, one for each pair of kind and count that values 17 to 22 of a kind row can
        // hold.
        for (int i = 0; i < 3; ++i)
        {
            Ref<GameObject> line = Rect(("Material" + std::to_string(i)).c_str(), ui->menuPartB);
            menu->materialIcons->Add(Icon("MaterialIcon", line));
            menu->materialNameTexts->Add(TextIn("MaterialName", line));
            menu->materialCountTexts->Add(TextIn("MaterialCount", line));
        }
        menu->productionPanel = Rect("Production", w);
        menu->tabObjects = zaltro::New<UIManager::Objects>();
        menu->tabIcons = zaltro::New<Renderers>();
        for (int i = 0; i < 9; ++i)
        {
            Ref<GameObject> tab = Rect(("Tab" + std::to_string(i)).c_str(), menu->productionPanel);
            tab->AddComponent<UIImage>();
            tab->AddComponent<UIButton>();
            // The button carries its own tab number, which has to agree with its place in
            // tabObjects and tabIcons.
            tab->AddComponent<MenuButtonC>()->tabIndex = i;
            menu->tabObjects->Add(tab);
            menu->tabIcons->Add(Icon("TabIcon", tab));
        }
        Ref<GameObject> grid = Rect("Inventory", menu->productionPanel);
        menu->inventoryView = grid->AddComponent<InventoryView>();
        // The view gets a cell to copy; the cells it makes are read back through Cell().
        menu->inventoryView->cellPrefab = InventoryCellPrefab();
        menu->inventoryView->moreIndicator = Rect("More", grid);
        menu->workerHintIcon = Rect("Hint Icon", ui->menuPartA)->AddComponent<UIImage>();
        menu->workerHintText = TextIn("Hint", ui->menuPartA);
        menu->makeButton = Rect("Make", ui->menuPartB);
        menu->makeButton->AddComponent<UIButton>();
        // The label is a child of the button object here, so Interactable() works on it as on the
        // ButtonText() texts.
        TextIn("MakeLabel", menu->makeButton);
        menu->repeatButton = Rect("Repeat", ui->menuPartB);
        menu->repeatButton->AddComponent<UIButton>();
        TextIn("RepeatLabel", menu->repeatButton);
        menu->variantSelectorObject = Rect("Variants", ui->menuPartB);
        selector = menu->variantSelectorObject->AddComponent<VariantSelector>();
        selector->nameLabel = TextIn("VariantName", menu->variantSelectorObject);
        menu->supplyArea = Rect("Supply", w);
        menu->supplyImages = zaltro::New<Images>();
        for (int i = 0; i < 9; ++i)
            menu->supplyImages->Add(Rect("SupplyImage", menu->supplyArea)->AddComponent<UIImage>());
        menu->areaOpponentImages = zaltro::New<Images>();
        menu->areaKindImages = zaltro::New<Images>();
        // The 21 places match the area rows: places 0 to 6 show the seven opponents and 7 to 20
        // the fourteen kinds. Place 7 is therefore the first image in areaKindImages.
        for (int v = 0; v < 21; ++v)
        {
            Ref<GameObject> holder = Rect("InfoPlace", ui->menuPartC);
            holder->AddComponent<InfoButtonA>()->set_enabled(false);
            (v < 7 ? menu->areaOpponentImages : menu->areaKindImages)
                ->Add(Rect("Image", holder)->AddComponent<UIImage>());
        }
        menu->areaNewBadge = Rect("New", ui->menuPartC);
        menu->areaButtons = zaltro::New<System::Collections::Generic::List<Ref<UIButton>>>();
        for (int a = 0; a < 8; ++a)
            menu->areaButtons->Add(Rect("Area", menu->supplyArea)->AddComponent<UIButton>());
        menu->dispatchTexts = zaltro::New<Texts>();
        // Only text 4 sits on a button; the other five are plain texts placed directly in part C.
        for (int i = 0; i < 6; ++i)
            menu->dispatchTexts->Add(i == 4 ? ButtonText("Dispatch", ui->menuPartC)
                                            : TextIn(("Dispatch" + std::to_string(i)).c_str(), ui->menuPartC));
        menu->statMarkers = zaltro::New<UIManager::Objects>();
        for (int i = 0; i < 6; ++i)
            menu->statMarkers->Add(Rect(("Marker" + std::to_string(i)).c_str(), ui->menuPartA));
        menu->bonusSizedObject = Rect("Bonus Size", w);
        menu->bonusObject = Rect("Bonus", w);
    }

    Ref<GameObject> InventoryCellPrefab()
    {
        // An ordinary object in the scene serves as the prefab, so it is recorded in rects_ and
        // destroyed with the rest.
        Ref<GameObject> cell = Rect("Inventory Cell");
        cell->AddComponent<UIImage>();
        cell->AddComponent<UIButton>();
        Ref<ListRowButton> b = cell->AddComponent<ListRowButton>();
        b->iconObject = Rect("Icon", cell);
        b->iconObject->AddComponent<UIImage>();
        b->repeatMark = Rect("Repeat", cell)->get_transform();
        b->selectionMark = Rect("Selected", cell)->get_transform();
        // The selection mark starts off while the repeat mark stays on; the picker cell in
        // BuildItemList() is set up the other way round.
        b->selectionMark->get_gameObject()->SetActive(false);
        return cell;
    }

    void BuildItemList()
    {
        ui->itemListWindow = Rect("Item List");
        Rect("Shade", ui->itemListWindow)->AddComponent<UIImage>();
        Ref<GameObject> panelObject = Rect("Detail", ui->itemListWindow);
        // The panel lives on the item list window itself: the window stack
        // finds it there.
        detail = ui->itemListWindow->AddComponent<EntryDetailPanel>();
        // The icon gets a disabled colour setter, as the queue icons do.
        detail->icon = Icon("Icon", panelObject, true);
        Ref<GameObject> titleFrame = Rect("TitleFrame", panelObject);
        detail->titleText = TextIn("Title", titleFrame);
        detail->typeText = TextIn("Type", panelObject);
        detail->nameText = TextIn("Name", panelObject);
        detail->valueText = TextIn("Value", panelObject);
        detail->refineText = TextIn("Refine", panelObject);
        detail->bonusText = LineText("Bonus", panelObject);
        detail->techniqueText = LineText("Technique", panelObject);
        detail->techniqueIcon = Rect("TechniqueIcon", panelObject)->AddComponent<UIImage>();
        detail->descriptionText = TextIn("Description", panelObject);
        detail->priceText = TextIn("Price", panelObject);
        detail->producerText = TextIn("Producer", panelObject);
        detail->actionText = ButtonText("Action", panelObject);
        detail->toggleText = ButtonText("Toggle", panelObject);
        detail->masteryText = TextIn("Mastery", panelObject);
        ui->rewardWindow = Rect("Reward Window");
        picker = ui->rewardWindow->AddComponent<EntryPickerWindow>();
        // Links the two windows, so the detail panel reaches the picker through its own field.
        detail->picker = picker;
        Ref<GameObject> cell = Rect("Picker Cell");
        cell->AddComponent<UIButton>();
        Ref<ListRowButton> b = cell->AddComponent<ListRowButton>();
        b->iconObject = Rect("Icon", cell);
        // The picker's icons are sprite renderers, while the inventory cells use UI images, so the
        // two need different lookups: Kind() for a renderer, Sprite() for an image.
        b->iconObject->AddComponent<OrvexEngine::SpriteRenderer>();
        b->iconObject->AddComponent<MaterialColorSetter>()->set_enabled(false);
        b->owner = Rect("Owner", cell)->AddComponent<UIImage>();
        b->repeatMark = Rect("Repeat", cell)->get_transform();
        b->repeatMark->get_gameObject()->SetActive(false);
        b->selectionMark = Rect("Selected", cell)->get_transform();
        picker->cellPrefab = cell;
        picker->headerPrefab = Rect("Header");
        picker->headerPrefab->AddComponent<PickerHeader>()->roomText =
            Rect("Header Room", picker->headerPrefab)->AddComponent<UIText>();
        // A bare rectangle: no scrollbar component is attached to it.
        picker->scrollbarObject = Rect("Scrollbar", ui->rewardWindow);
        picker->emptySprite = assets->emptySprite;
    }

    void TearDown() override
    {
        // Children made after their parents go first, and objects already destroyed, for example
        // by a test, are skipped.
        for (auto it = rects_.rbegin(); it != rects_.rend(); ++it)
            if (OrvexEngine::Object::IsAlive(*it))
                OrvexEngine::Object::DestroyImmediate(Ref<OrvexEngine::Object>(it->get()));
        rects_.clear();
        // The references are dropped once their objects are destroyed and before the base tears
        // down what it owns.
        menu = nullptr;
        detail = nullptr;
        picker = nullptr;
        selector = nullptr;
        message = nullptr;
        spawner = nullptr;
        battlePanel = nullptr;
        kinds = opponents = techniques = tabs = members = stats = nullptr;
        SlotFixture::TearDown();
        // The texture goes last, since the sprites cut from it may be in use until the base has
        // finished.
        Object::DestroyObject(texture_);
    }

    // Opens the menu of the slot as a tap does.
    void OpenMenu(const Ref<SlotGridController>& slot)
    {
        // The slot gets a fresh bonus object, whose constructor is called explicitly, so its state
        // does not carry over from an earlier opening.
        slot->bonus = zaltro::New<SlotBonus>();
        slot->bonus->ctor();
        slot->OpenSlotMenu();
        // A log entry of type 0 marks the test as failed but lets it go on, so several messages
        // can be reported at once.
        for (const auto& l : gametest::FakeEngine::log)
            if (l.type == 0)
                ADD_FAILURE() << l.text;
        // Emptied so that later checks see only what was logged after the menu opened.
        gametest::FakeEngine::log.clear();
    }
    // Unlocks list tab r for slot category c.
    void UnlockTab(int r, int c) { SaveTables::PaddedRow(SaveTables::TabUnlockRows(), r, 5)->set_Item(c, S("1")); }
    // Only sets flags: kinds marked before stay known, and naming one twice changes nothing.
    void Know(std::initializer_list<int> ids)
    {
        for (int k : ids)
            (*SaveTables::KindKnown())[k] = true;
    }
    // An owned entry: kind, prefix, label, values A and B, colour, C, D, producer, price.
    void Own(std::vector<int> values)
    {
        // Missing values become 0 and any past the tenth are cut: Own({140}) stores "140" followed
        // by nine "0" cells.
        values.resize(10);
        auto row = zaltro::New<SaveTables::TextList>();
        for (int v : values)
            row->Add(S(std::to_string(v).c_str()));
        // Appended at the end, so the order of the calls decides the index of an entry.
        SaveTables::EntryRows()->Add(row);
    }
    std::string Txt(const Ref<UIText>& t) { return U(t->GetText()); }
    std::string Line(int i) { return Txt((*menu->detailTexts)[i]); }
    bool MessageShown() { return message->get_gameObject()->get_activeSelf(); }
    // Joins title, body and footer with bars, so one comparison checks the whole message. It reads
    // the texts even while the window is hidden; MessageShown() tells whether it is open.
    std::string Message()
    {
        return Txt(message->titleText) + "|" + Txt(message->bodyText) + "|" + Txt(message->footerText);
    }
    static bool Interactable(const Ref<UIText>& label)
    {
        // Expects the direct parent of the label to carry the button and checks nothing on the
        // way, so a text made by LineText() will not do.
        return label->get_transform()->get_parent()->get_gameObject()->GetComponent<UIButton>()->GetInteractable();
    }
    static bool Same(OrvexEngine::Color a, OrvexEngine::Color b)
    {
        return std::abs(a.r - b.r) < 1e-4f && std::abs(a.g - b.g) < 1e-4f && std::abs(a.b - b.b) < 1e-4f &&
               std::abs(a.a - b.a) < 1e-4f;
    }
    // Returns the index of the very object the image shows, or -1 if the list does not hold it.
    // Which list is passed decides what the number means, such as a kind or a technique.
    int Sprite(const Ref<UIImage>& image, const Ref<Sprites>& list)
    {
        for (int i = 0; i < list->Count(); ++i)
            if (image->GetSprite().get() == (*list)[i].get())
                return i;
        return -1;
    }
    // Searches the list the screens draw kinds from, so the index found can be read as the kind
    // id.
    int Kind(const Ref<OrvexEngine::SpriteRenderer>& r) { return Shown(r, kinds); }
    Ref<ListRowButton> Cell(const Ref<InventoryView>& view, int i)
    {
        // The view must already have made its cells; the index is not checked here.
        return (*view->cells)[i]->GetComponent<ListRowButton>();
    }

    Ref<MenuScreen> menu;
    Ref<EntryDetailPanel> detail;
    Ref<EntryPickerWindow> picker;
    Ref<VariantSelector> selector;
    Ref<MessageWindow> message;
    Ref<CustomerSpawner> spawner;
    Ref<BattleSlotPanel> battlePanel;
    // The same list objects as in assets, not copies.
    Ref<Sprites> kinds, opponents, techniques, tabs, members, stats;
    std::vector<Ref<GameObject>> rects_;
    // A native object held by plain pointer: SetUp() creates it and TearDown() has to destroy it
    // by hand.
    Texture2D* texture_ = nullptr;
};
} // namespace menutest
