#pragma once
// A yard of work slots over the engine: the scene assets, the window layer
// with its floating icon, and slot objects tagged as work slots, each with
// its work spot, progress bar, icon and job marker. Kinds 10 to 19 are stock
// kinds whose job base (value 15) the table below gives; kind 300 is an
// entry kind. Their byproduct (value 11) is kind 5.

#include <string>

#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "audio/Audio.h"
#include "core/objects/Transform.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/TagManager.h"
#include "game/core/GameKeys.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/data/SaveTables.h"
#include "game/core/texts/WorkshopTexts.h"
#include "game/menus/windows/UIManager.h"
#include "game/scene/AchievementManager.h"
#include "game/scene/effects/Setters.h"
#include "game/yard/SlotGridController.h"
#include "tests/support/game/FieldFixture.h"
#include "ui-library/text/UIText.h"

namespace fieldtest
{
inline int KindBase(int kind)
{
    static const int kBases[10] = {100, 7, 30, 40, 50, 21, 10, 23, 5, 60};
    return kind >= 10 && kind < 20 ? kBases[kind - 10] : 30;
}

class SlotFixture : public FieldFixture
{
protected:
    void AddMasterRows(std::vector<masterdb::Table>& tables) override
    {
        FieldFixture::AddMasterRows(tables);
        masterdb::Table* items = gametest::FindTable(tables, "items");
        for (int id : {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 300, 1001, 1007, 1012})
        {
            std::string name = "Kind" + std::to_string(id);
            items->rows.push_back({std::to_string(id),
                                   "1",
                                   name,
                                   name + "_1",
                                   name + "_2",
                                   name + "_3",
                                   "d",
                                   "d",
                                   "d",
                                   "d",
                                   "10",
                                   "20",
                                   "5",
                                   "0",
                                   "0",
                                   "50",
                                   std::to_string(KindBase(id)),
                                   "1",
                                   "",
                                   "",
                                   "",
                                   "",
                                   "",
                                   ""});
        }
    }
    void SetUp() override
    {
        FieldFixture::SetUp();
        // The scene's tags: the work slots, and the unit markers that the
        // game system counts after a change of the owned list.
        GetTagManager().AddTag(WorkshopTexts::kTagWorkSlot);
        GetTagManager().AddTag(GameLiterals::kTagUnitMarker);
        assets = Make("Assets")->AddComponent<SceneAssets>();
        assets->set_enabled(false);
        Ref<Sprites> few = SpriteList(4);
        assets->sprites = zaltro::New<Sprites>();
        for (int k = 0; k < 1130; ++k)
            assets->sprites->Add((*few)[k % 4]);
        assets->prefabs = zaltro::New<UIManager::Objects>();
        assets->soundPrefabs = zaltro::New<UIManager::Objects>();
        for (int i = 0; i < 7; ++i)
        {
            // Prefabs stay active: their clones are what the slots show.
            Ref<GameObject> effect = Make(("Effect" + std::to_string(i)).c_str());
            assets->prefabs->Add(effect);
            Ref<GameObject> sound = Make(("Sound" + std::to_string(i)).c_str());
            sound->AddComponent<OrvexEngine::AudioSource>();
            assets->soundPrefabs->Add(sound);
        }
        assets->levelUpPopup = Make("LevelUp");
        assets->levelUpPopup->AddComponent<OrvexEngine::UI::UIText>();
        Make(SlotGridController::kChildLevelUpCount, assets->levelUpPopup)->AddComponent<OrvexEngine::UI::UIText>();
        GameState::assets = assets;

        ui = Make("UI")->AddComponent<UIManager>();
        ui->set_enabled(false);
        ui->menuWindow = Make("Menu");
        ui->menuWindow->SetActive(false);
        ui->floatingIconPrefab = Make("Floating");
        ui->floatingIconPrefab->AddComponent<OrvexEngine::SpriteRenderer>();
        ui->floatingIconPrefab->AddComponent<MaterialColorSetter>()->set_enabled(false);
        Make("Count", ui->floatingIconPrefab)->AddComponent<OrvexEngine::UI::UIText>();
        GameState::uiManager = ui;
        GameState::initialised = true;
        // Unlocks are stored; the pop-up stays queued (its window is not here).
        achievements = Make("Achievements")->AddComponent<AchievementManager>();
        achievements->popupShowing = true;
        system->achievementsRef = achievements;
        SaveTables::PartyLimit() = 10;
    }

    // A slot of that category and column at level `level`, with worker
    // `worker` (0: none) whose stats are all at `statLevel`.
    Ref<SlotGridController> MakeSlot(int category, int column, int level, int worker, int statLevel = 0)
    {
        Ref<GameObject> go = Make(("Slot" + std::to_string(category) + std::to_string(column)).c_str());
        const int tag = GetTagManager().StringToTag(WorkshopTexts::kTagWorkSlot);
        Native(go)->SetTag(uint16_t(tag));
        Ref<SlotGridController> slot = go->AddComponent<SlotGridController>();
        slot->category = category;
        slot->column = column;
        slot->workSpot = Make("Spot", go);
        slot->workSpot->get_transform()->set_position(OrvexEngine::Vector3{float(column * 100), 0, 0});
        slot->progressBar = Make("Bar", go);
        slot->progressBar->AddComponent<OrvexEngine::SpriteRenderer>();
        Ref<GameObject> icon = Make("Icon", go);
        slot->icon = icon->AddComponent<OrvexEngine::SpriteRenderer>();
        icon->AddComponent<MaterialColorSetter>()->set_enabled(false);
        slot->jobMarker = Make("Marker", go);
        slot->jobMarker->SetActive(false);
        Ref<SaveTables::TextList> facility = SaveTables::FacilityRow(column);
        facility->set_Item(category, System::Int32::ToString(level));
        if (worker != 0)
        {
            facility->set_Item(category + 6, System::Int32::ToString(worker));
            SetMember(worker, {statLevel, statLevel, statLevel, statLevel, statLevel, statLevel});
            slot->workerObject = Make("Worker", go);
            slot->workerIndex = worker;
        }
        return slot;
    }
    static ::GameObject* Native(const Ref<GameObject>& go)
    {
        return reinterpret_cast<::GameObject*>(
            GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(go.get())));
    }
    void SetQueue(int cell, std::initializer_list<const char*> rows)
    {
        int r = 0;
        for (const char* text : rows)
            SaveTables::QueueRow(r++)->set_Item(cell, S(text));
    }
    std::string Queue(int cell, int rows = 5)
    {
        std::string out;
        for (int r = 0; r < rows; ++r)
            out += (r ? "," : "") + U((*SaveTables::QueueRow(r))[cell]);
        return out;
    }
    std::string LastLog()
    {
        return system->logLines->Count() ? U((*system->logLines)[system->logLines->Count() - 1]) : "";
    }
    // Frames of `dt` until the slot's job ends; the seconds it took. The job
    // ends in the frame after its progress reaches 1, and the progress sums
    // frame times, so a job of d seconds takes from d + dt to d + 2 dt.
    double RunJob(const Ref<SlotGridController>& slot, float dt = 0.25f, double limit = 500)
    {
        DeltaTime() = dt;
        updates = {[slot] { slot->FrameUpdate(); }};
        const double start = gameTime;
        while (slot->busy && gameTime - start < limit)
            Frame();
        return gameTime - start;
    }

    bool Unlocked(int id)
    {
        return gametest::FakeEngine::prefs.count(std::string(PrefKeys::kAchievementPrefix) + std::to_string(id)) != 0;
    }

    Ref<SceneAssets> assets;
    Ref<AchievementManager> achievements;
    Ref<UIManager> ui;
};
} // namespace fieldtest
