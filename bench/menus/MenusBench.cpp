// The lists' builds from the tap to the frame that shows them (the build,
// then the end-of-frame destruction of the rows it replaced), each beside a
// plain loop through the UI library that makes the same cells and sets the
// same sprites, texts, sizes and colours without the screens' rules:
//  - Roster_Rebuild: the roster's 60 rows (records read from the member
//    rows, sorted by name, one row prefab each with a portrait and 7 labels).
//  - Achievements_Build: the 131 lines of the achievement list (icon, name,
//    description and the state read from the unlock keys and counters).
// The game's behaviours run over the engine as the player starts them; the
// master data and the save slot are written for the run in a temporary
// folder. One bounded round: the ratios and absolute times are what it reports.
#include <benchmark/benchmark.h>

#include <new>

#include <filesystem>
#include <string>
#include <vector>

#include "System/Number.h"
#include "core/objects/GameObject.h"
#include "core/objects/Transform.h"
#include "engine/objects/DelayedCallManager.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/SaveSlot.h"
#include "game/menus/lists/AchievementListScreen.h"
#include "game/menus/lists/RosterListView.h"
#include "game/scene/AchievementManager.h"
#include "game/scene/GameSystem.h"
#include "tests/support/game/FakeEngine.h"
#include "tests/support/game/GameEngineSetup.h"
#include "tests/support/game/MasterFixture.h"
#include "ui-library/controls/Scrollbar.h"
#include "ui-library/drawables/UIImage.h"
#include "ui-library/text/UIText.h"
#include "zaltro/icall.h"

namespace
{
using OrvexEngine::GameObject;
using OrvexEngine::UI::UIImage;
using OrvexEngine::UI::UIText;
using Objects = System::Collections::Generic::List<Ref<GameObject>>;
using String = System::String;

struct World
{
    Ref<RosterListView> roster;
    Ref<AchievementListScreen> achievements;
    Ref<GameObject> rosterPrefab, linePrefab, plainParent;
    Ref<Objects> plainRows;
    double clock = 0;
    int64_t frame = 0;
};
World* s_World = nullptr;

Ref<String> S(const std::string& s)
{
    return String::FromUtf8(s);
}

Ref<UIText> AddText(const Ref<GameObject>& parent, const char* name)
{
    Ref<GameObject> go = zaltro::New<GameObject>(S(name));
    go->get_transform()->SetParent(parent->get_transform(), false);
    return go->AddComponent<UIText>();
}
Ref<UIImage> AddImage(const Ref<GameObject>& parent, const char* name)
{
    Ref<GameObject> go = zaltro::New<GameObject>(S(name));
    go->get_transform()->SetParent(parent->get_transform(), false);
    return go->AddComponent<UIImage>();
}

// The end of the frame: the destructions the build scheduled.
void EndFrame(World& w)
{
    ++w.frame;
    w.clock += 1.0 / 60.0;
    GetDelayedCallManager().SetClocks(w.clock, w.clock, w.clock, w.frame);
    GetDelayedCallManager().Update(kDelayedCallFrameClock);
    GetDelayedCallManager().Update(kDelayedCallEndOfFrame);
}

int32_t Platform()
{
    return 8; // the phone, whose withheld achievements carry a note
}

World& Setup()
{
    if (s_World != nullptr)
        return *s_World;
    gametest::StartGameEngine({});
    zaltro::AddInternalCall("OrvexEngine.Application::get_platform", reinterpret_cast<void*>(&Platform));
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "orvex-bench-menus";
    std::filesystem::create_directories(dir);
    gametest::FakeEngine::Reset();
    gametest::FakeEngine::dataPath = dir.string();
    gametest::FakeEngine::streamingAssetsPath = dir.string();
    gametest::FakeEngine::containerPath = dir.string();
    std::vector<masterdb::Table> tables = gametest::SmallMasterTables();
    masterdb::Table* texts = gametest::FindTable(tables, "texts");
    texts->columns = {"id", "l0", "l1", "l2", "l3"};
    texts->rows.clear();
    for (int id = 0; id < 370; ++id)
        texts->rows.push_back({std::to_string(id), "Text " + std::to_string(id), "t", "t", "t"});
    masterdb::Table* ach = gametest::FindTable(tables, "achievements");
    ach->columns = {"id", "n0", "n1", "n2", "n3", "d0", "d1", "d2", "d3"};
    ach->rows.clear();
    for (int id = 0; id < 131; ++id)
    {
        std::vector<std::string> row = {std::to_string(id)};
        for (int l = 0; l < 4; ++l)
            row.push_back("Award " + std::to_string(id));
        for (int l = 0; l < 4; ++l)
            row.push_back("Earned by the workshop's work, number " + std::to_string(id));
        ach->rows.push_back(row);
    }
    masterdb::Table* items = gametest::FindTable(tables, "items");
    items->columns = {"id"};
    for (int c = 0; c < 23; ++c)
        items->columns.push_back("c" + std::to_string(c));
    std::string error;
    masterdb::WriteDatabase((dir / "master.db").string(), tables, error);
    GameState::InitStatics();
    GameState::languageIndex = 0;
    GameState::masterData = zaltro::New<MasterDataManager>();
    GameState::saveSlot = zaltro::New<SaveSlot>(0);
    SaveTableRecord* r = GameState::saveSlot->record.get();
    for (int m = 0; m < 60; ++m)
    {
        auto row = zaltro::New<SaveTableRecord::TextList>();
        row->Add(S("Member " + std::to_string((m * 37) % 60)));
        for (int k = 0; k < 6; ++k)
        {
            row->Add(System::Int32::ToString(10 + (m * 7 + k) % 90));
            row->Add(S("0"));
        }
        for (int k = 0; k < 5; ++k)
            row->Add(S("999"));
        row->Add(S("2"));
        (*r->state60)[m] = row;
    }
    Ref<GameObject> core = zaltro::New<GameObject>(S("Core"));
    GameState::gameSystem = core->AddComponent<GameSystem>();
    GameState::gameSystem->set_enabled(false);
    GameState::assets = core->AddComponent<SceneAssets>();
    GameState::achievements = core->AddComponent<AchievementManager>();
    GameState::achievements->set_enabled(false);
    GameState::achievements->keyPrefix = S("bench.");

    // In static storage, which the collector scans: the world's references
    // keep the lists and rows it alone holds alive. Never destroyed.
    alignas(World) static unsigned char storage[sizeof(World)];
    World& w = *(s_World = new (storage) World);
    w.rosterPrefab = zaltro::New<GameObject>(S("Roster Row"));
    Ref<PartyMemberView> view = w.rosterPrefab->AddComponent<PartyMemberView>();
    view->portrait = AddImage(w.rosterPrefab, "Portrait");
    view->labels = zaltro::New<System::Collections::Generic::List<Ref<UIText>>>();
    for (int k = 0; k < 7; ++k)
        view->labels->Add(AddText(w.rosterPrefab, "Label"));
    Ref<GameObject> list = zaltro::New<GameObject>(S("Roster"));
    w.roster = list->AddComponent<RosterListView>();
    w.roster->cellPrefab = w.rosterPrefab;
    w.roster->rowParent = zaltro::New<GameObject>(S("Rows"));
    w.roster->scrollbarObject = zaltro::New<GameObject>(S("Scrollbar"));
    w.roster->scrollbarObject->AddComponent<OrvexEngine::UI::UIScrollbar>();

    w.linePrefab = zaltro::New<GameObject>(S("Line"));
    Ref<AchievementListItem> item = w.linePrefab->AddComponent<AchievementListItem>();
    item->icon = AddImage(w.linePrefab, "Icon");
    item->nameText = AddText(w.linePrefab, "Name");
    item->descriptionText = AddText(w.linePrefab, "About");
    item->stateText = AddText(w.linePrefab, "State");
    Ref<GameObject> panel = zaltro::New<GameObject>(S("Achievements"));
    panel->SetActive(false); // its build runs when it is shown, once it is filled
    w.achievements = panel->AddComponent<AchievementListScreen>();
    w.achievements->rowPrefab = w.linePrefab;
    w.achievements->panelObject = panel;
    w.achievements->scrollbarObject = zaltro::New<GameObject>(S("Bar"));
    w.achievements->scrollbarObject->AddComponent<OrvexEngine::UI::UIScrollbar>();
    panel->SetActive(true);
    w.plainParent = zaltro::New<GameObject>(S("Plain"));
    w.plainRows = zaltro::New<Objects>();
    return w;
}

// The plain loop's row: a clone of the prefab under the parent, keeping its
// world position, as the lists make theirs.
Ref<GameObject> PlainRow(World& w, const Ref<GameObject>& prefab)
{
    Ref<GameObject> row = zaltro::Cast<GameObject>(OrvexEngine::Object::Instantiate(prefab));
    row->get_transform()->SetParentKeepWorld(w.plainParent->get_transform());
    w.plainRows->Add(row);
    return row;
}
void ClearPlain(World& w)
{
    for (int i = 0; i < w.plainRows->Count(); ++i)
        OrvexEngine::Object::Destroy((*w.plainRows)[i]);
    w.plainRows = zaltro::New<Objects>();
}

void Roster_Rebuild(benchmark::State& state)
{
    World& w = Setup();
    for (auto _ : state)
    {
        w.roster->Rebuild(0);
        EndFrame(w);
    }
    state.counters["rows"] = double(w.roster->cells->Count());
}
BENCHMARK(Roster_Rebuild)->Unit(benchmark::kMillisecond);

void Roster_Rebuild_PlainLoop(benchmark::State& state)
{
    World& w = Setup();
    const OrvexEngine::Color white = {1, 1, 1, 1};
    for (auto _ : state)
    {
        ClearPlain(w);
        for (int m = 0; m < 60; ++m)
        {
            Ref<PartyMemberView> view = PlainRow(w, w.rosterPrefab)->GetComponent<PartyMemberView>();
            view->portrait->SetSprite(nullptr);
            Ref<SaveTableRecord::TextList> row = (*GameState::saveSlot->record->state60)[m];
            (*view->labels)[0]->SetText((*row)[0]);
            (*view->labels)[0]->SetFontSize(12);
            for (int k = 1; k <= 4; ++k)
            {
                (*view->labels)[k]->SetText((*row)[2 * k + 1]);
                (*view->labels)[k]->SetColor(white);
            }
            (*view->labels)[5]->SetText(GameState::gameSystem->GetText(92));
            (*view->labels)[6]->SetText(GameState::gameSystem->GetText(189));
        }
        EndFrame(w);
    }
    state.counters["rows"] = double(w.plainRows->Count());
}
BENCHMARK(Roster_Rebuild_PlainLoop)->Unit(benchmark::kMillisecond);

void Achievements_Build(benchmark::State& state)
{
    World& w = Setup();
    for (auto _ : state)
    {
        w.achievements->Build();
        EndFrame(w);
    }
    state.counters["lines"] = double(w.achievements->rows->Count());
}
BENCHMARK(Achievements_Build)->Unit(benchmark::kMillisecond);

void Achievements_Build_PlainLoop(benchmark::State& state)
{
    World& w = Setup();
    Ref<MasterTables::Table> table = GameState::masterData->GetRows131();
    for (auto _ : state)
    {
        ClearPlain(w);
        for (int id = 0; id < table->get_Length(); ++id)
        {
            Ref<AchievementListItem> item = PlainRow(w, w.linePrefab)->GetComponent<AchievementListItem>();
            Ref<MasterTables::TextList> row = (*table)[id];
            item->icon->SetSprite(nullptr);
            item->nameText->SetText((*row)[0]);
            item->descriptionText->SetText((*row)[4]);
            item->stateText->SetText(GameState::gameSystem->GetText(352));
        }
        EndFrame(w);
    }
    state.counters["lines"] = double(w.plainRows->Count());
}
BENCHMARK(Achievements_Build_PlainLoop)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
