// The menus' two grids from the tap to the frame that shows them (the build,
// then the end-of-frame destruction of the cells it replaced), each beside a
// plain loop through the UI library that makes the same cells and sets the
// same sprites, texts and colours without the screens' rules:
//  - Picker_Show: the entry picker at the largest party limit the four
//    storehouses allow (5 levels × 10 places each: 200), every place holding
//    an owned entry, with its header and the first entry in the detail panel.
//  - Inventory_Rebuild: the forge's tab of 150 known kinds (120..269), each
//    checked against its materials, some short and tinted.
// The world is the menus' test world (the menu window, the item list window
// with the entry detail panel and the reward window with the picker) over
// the engine as the player starts it. One bounded round: the ratios and
// absolute times are what it reports.
#include <benchmark/benchmark.h>

#include <new>

#include "engine/objects/DelayedCallManager.h"
#include "game/core/GameState.h"
#include "game/core/data/RowValues.h"
#include "tests/support/game/FieldFixture.h"
#include "tests/support/game/GameEngineSetup.h"
#include "tests/support/game/MenuFixture.h"

namespace
{
using OrvexEngine::GameObject;
using Objects = System::Collections::Generic::List<Ref<GameObject>>;

constexpr int kPartyLimit = 200;
constexpr int kFirstKind = 120, kKinds = 150;

class World : public menutest::MenuFixture
{
public:
    using MenuFixture::detail;
    using MenuFixture::kinds;
    using MenuFixture::menu;
    using MenuFixture::picker;
    using MenuFixture::system;
    using MenuFixture::techniques;
    void TestBody() override {}
    void Build()
    {
        SetUp();
        // The picker: every place of the largest party limit owned, kinds
        // with techniques of the fixture's table, colours 0..3.
        SaveTables::PartyLimit() = kPartyLimit;
        const int kinds[3] = {140, 141, 142};
        for (int j = 0; j < kPartyLimit; ++j)
            Own({kinds[j % 3], 0, 0, 3 + j % 5, 7 + j % 5, j % 4, 0, 0, 2, 40 + j});
        picker->mode = 0;
        ui->rewardWindow->SetActive(true);
        ui->itemListWindow->SetActive(true);
        // The inventory: the forge (category 1) of column 0, its kinds known;
        // material 30 in stock for a kind needing 1 but not one needing 4.
        menu->category = 1;
        menu->column = 0;
        for (int k = kFirstKind; k < kFirstKind + kKinds; ++k)
            (*SaveTables::KindKnown())[k] = true;
        (*SaveTables::StockCounts())[30] = 2;
        plainParent = Rect("Plain");
    }

    void AddMasterRows(std::vector<masterdb::Table>& tables) override
    {
        MenuFixture::AddMasterRows(tables);
        masterdb::Table* items = gametest::FindTable(tables, "items");
        std::vector<bool> present(1130, false);
        for (const auto& row : items->rows)
            if (int id = std::atoi(row[0].c_str()); id >= 0 && id < 1130)
                present[size_t(id)] = true;
        for (int k = kFirstKind; k < kFirstKind + kKinds; ++k)
            if (!present[size_t(k)])
                items->rows.push_back(menutest::KindRow(k, 1, 5, 0, 0, 1, {"30", k % 3 == 0 ? "4" : "1"}));
    }

    // The end of the frame: the destructions the build scheduled.
    void EndFrame()
    {
        ++frame_;
        clock_ += 1.0 / 60.0;
        GetDelayedCallManager().SetClocks(clock_, clock_, clock_, frame_);
        GetDelayedCallManager().Update(kDelayedCallFrameClock);
        GetDelayedCallManager().Update(kDelayedCallEndOfFrame);
    }

    // The plain loop's cell: a clone of the prefab at the origin under a
    // parent, keeping its world position, as the grids make theirs.
    Ref<GameObject> PlainCell(const Ref<GameObject>& prefab, const Ref<GameObject>& parent)
    {
        Ref<GameObject> cell = zaltro::Cast<GameObject>(
            OrvexEngine::InstantiateAt(Ref<OrvexEngine::Object>(prefab.get()), OrvexEngine::Vector3::get_zero(),
                                       OrvexEngine::Quaternion::get_identity()));
        cell->get_transform()->SetParent(parent->get_transform(), true);
        plain->Add(cell);
        return cell;
    }
    void ClearPlain()
    {
        for (int i = 0; i < plain->Count(); ++i)
            OrvexEngine::Object::Destroy(Ref<OrvexEngine::Object>((*plain)[i].get()));
        plain = zaltro::New<Objects>();
    }

    Ref<GameObject> plainParent;
    Ref<Objects> plain = zaltro::New<Objects>();
    double clock_ = 0;
    int64_t frame_ = 0;
};
World* s_World = nullptr;

World& Setup()
{
    if (s_World != nullptr)
        return *s_World;
    gametest::StartGameEngine({"GameFieldTests.dll"});
    fieldtest::RegisterStandIns();
    // In static storage, which the collector scans: the world's references
    // keep the lists and cells it alone holds alive. Never destroyed.
    alignas(World) static unsigned char storage[sizeof(World)];
    s_World = new (storage) World;
    s_World->Build();
    return *s_World;
}

void Picker_Show(benchmark::State& state)
{
    World& w = Setup();
    for (auto _ : state)
    {
        w.picker->Show(0);
        w.EndFrame();
    }
    state.counters["cells"] = double(w.picker->cells->Count());
}
BENCHMARK(Picker_Show)->Unit(benchmark::kMillisecond);

void Picker_Show_PlainLoop(benchmark::State& state)
{
    World& w = Setup();
    Ref<System::Collections::Generic::List<Ref<SaveTables::TextList>>> owned = SaveTables::EntryRows();
    Ref<GameObject> window = w.plainParent;
    for (auto _ : state)
    {
        w.ClearPlain();
        Ref<GameObject> header = w.PlainCell(w.picker->headerPrefab, window);
        header->get_transform()->set_position(EntryPickerWindow::CellPosition(0, 0, 0));
        for (int j = 0; j < owned->Count(); ++j)
        {
            Ref<GameObject> cell = w.PlainCell(w.picker->cellPrefab, window);
            cell->get_transform()->set_position(EntryPickerWindow::CellPosition((j + 1) % 8, (j + 1) / 8, 0));
            Ref<ListRowButton> b = cell->GetComponent<ListRowButton>();
            b->iconObject->SetActive(true);
            Ref<OrvexEngine::Sprite> sprite = (*w.kinds)[RowValues::Int((*owned)[j], 0)];
            b->iconObject->GetComponent<OrvexEngine::SpriteRenderer>()->set_sprite(sprite);
            b->owner->SetSprite(sprite);
            // The entry's colour glows through the icon's colour setter.
            const int32_t colour = RowValues::Int((*owned)[j], 5);
            Ref<MaterialColorSetter> setter = b->iconObject->GetComponent<MaterialColorSetter>();
            setter->set_enabled(colour >= 1);
            if (colour >= 1)
                setter->color = OrvexEngine::Color::Divide((*GameState::KindColours())[colour - 1], 255.0f);
            b->entryId = j;
            cell->GetComponent<OrvexEngine::UI::UIButton>()->SetInteractable(true);
            b->selectionMark->get_gameObject()->SetActive(j == 0);
        }
        w.picker->scrollbarObject->SetActive(true);
        // The detail panel's texts and sprites for the first entry.
        Ref<SaveTables::TextList> row = (*owned)[0];
        EntryDetailPanel* d = w.detail.get();
        d->icon->set_sprite((*w.kinds)[RowValues::Int(row, 0)]);
        d->titleText->SetText(w.system->GetText(59));
        d->typeText->SetText(w.system->GetText(3));
        d->nameText->SetText((*row)[0]);
        d->valueText->SetText((*row)[3]);
        d->refineText->SetText((*row)[5]);
        d->bonusText->SetText((*row)[4]);
        d->techniqueText->SetText((*row)[0]);
        d->techniqueIcon->SetSprite((*w.techniques)[0]);
        d->descriptionText->SetText((*row)[0]);
        d->priceText->SetText((*row)[9]);
        d->producerText->SetText((*row)[8]);
        d->actionText->SetText(w.system->GetText(1));
        d->toggleText->SetText(w.system->GetText(2));
        d->masteryText->SetText((*row)[7]);
        w.EndFrame();
    }
    state.counters["cells"] = double(w.plain->Count());
}
BENCHMARK(Picker_Show_PlainLoop)->Unit(benchmark::kMillisecond);

void Inventory_Rebuild(benchmark::State& state)
{
    World& w = Setup();
    for (auto _ : state)
    {
        w.menu->inventoryView->Rebuild(3);
        w.EndFrame();
    }
    state.counters["cells"] = double(w.menu->inventoryView->cells->Count());
}
BENCHMARK(Inventory_Rebuild)->Unit(benchmark::kMillisecond);

void Inventory_Rebuild_PlainLoop(benchmark::State& state)
{
    World& w = Setup();
    Ref<InventoryView> view = w.menu->inventoryView;
    const OrvexEngine::Color grey = {0.7f, 0.7f, 0.7f, 1};
    for (auto _ : state)
    {
        w.ClearPlain();
        for (int k = kFirstKind; k < kFirstKind + kKinds; ++k)
        {
            Ref<GameObject> cell = w.PlainCell(view->cellPrefab, w.plainParent);
            Ref<ListRowButton> b = cell->GetComponent<ListRowButton>();
            b->iconObject->GetComponent<OrvexEngine::UI::UIImage>()->SetSprite((*w.kinds)[k]);
            b->entryId = k;
            if (k % 3 == 0) // a kind needing 4 of material 30 while 2 are in stock
                cell->GetComponent<OrvexEngine::UI::UIImage>()->SetColor(grey);
            b->repeatMark->get_gameObject()->SetActive(false);
        }
        view->moreIndicator->SetActive(true);
        w.EndFrame();
    }
    state.counters["cells"] = double(w.plain->Count());
}
BENCHMARK(Inventory_Rebuild_PlainLoop)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
