// The ten positions of a run: the weighted kind roll, the tenth position
// (special enemies by chance, by the lane's consumable or by the story) and
// the spawning of one object per position.

#include "core/app/Application.h"
#include "core/math/Geometry.h"
#include "core/objects/Transform.h"
#include "game/battle/BattleController.h"
#include "game/battle/view/BattleFigures.h"
#include "game/battle/view/BattleSlotPanel.h"
#include "game/battle/view/BattlerSprite.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/TraitIds.h"
#include "game/core/data/RowValues.h"
#include "game/core/data/SaveSlot.h"
#include "game/core/data/SaveTables.h"

using OrvexEngine::Quaternion;
using OrvexEngine::Random;
using OrvexEngine::SpriteRenderer;
using OrvexEngine::Vector3;

namespace
{
SaveTableRecord* Record()
{
    return GameState::saveSlot->record.get();
}

int32_t B(int32_t k)
{
    return (*GameState::paramTableB)[k];
}

// The special enemies a consumable item lures onto the tenth position: the
// ids that match enemy A or B. Item 701 lures enemy A only, and either of
// the two special places at random.
struct Lure
{
    int32_t code;
    int32_t ids[4];
};
constexpr Lure kLures[] = {
    {702, {18, 118, -1, -1}},  {703, {25, 125, -1, -1}},  {704, {42, 142, -1, -1}},  {705, {28, 128, -1, -1}},
    {706, {43, 143, 54, 154}}, {707, {44, 144, 55, 155}}, {708, {45, 145, 56, 156}}, {709, {46, 146, 57, 157}},
    {710, {60, 160, -1, -1}},  {711, {59, 159, -1, -1}},  {712, {65, 165, -1, -1}},  {713, {66, 166, -1, -1}},
    {714, {71, 171, -1, -1}},  {715, {77, 177, -1, -1}},  {716, {178, -1, -1, -1}},  {717, {13, 113, -1, -1}},
    {718, {14, 114, -1, -1}},  {719, {21, 121, -1, -1}},  {720, {39, 139, -1, -1}},  {721, {35, 135, -1, -1}},
    {722, {52, 152, -1, -1}},  {723, {53, 153, -1, -1}},  {724, {72, 172, -1, -1}},  {725, {78, -1, -1, -1}},
};

bool Matches(const Lure& lure, int32_t id)
{
    for (int32_t candidate : lure.ids)
        if (candidate >= 0 && candidate == id)
            return true;
    return false;
}

// The enemy prefab of an id: above 200 entry id - 200, above 100 entry id - 100, else entry id.
int32_t PrefabEntry(int32_t id)
{
    return id > 200 ? id - 200 : id > 100 ? id - 100 : id;
}
} // namespace

void BattleController::PickPositionKind(Ref<IntList>& kinds)
{
    const float* w = rewardWeights->Data();
    const float total = w[0] + w[1] + w[2] + w[3] + w[4] + w[5];
    const float r = Random::Range(0.0f, total);
    if (r < w[0])
    {
        int32_t k = Random::RangeInteger(0, 5);
        // Weak members meet only the first enemy in the first five places of the first area.
        if (areaId == 0 && kinds->Count() <= 4)
        {
            int32_t sum = 0;
            for (int32_t s = 1; s <= 4; ++s)
                sum += (*player->baseStats)[s];
            if (sum < 60)
                k = 0;
        }
        kinds->Add(k);
        return;
    }
    float bound = w[0];
    for (int32_t k = 1; k <= 4; ++k)
    {
        bound += w[k];
        if (r < bound)
        {
            kinds->Add(B(k));
            return;
        }
    }
    kinds->Add(B(5));
}

void BattleController::BuildPositionKinds(Ref<IntList>& kinds)
{
    const int32_t roll = Random::RangeInteger(0, 100);
    const int32_t chanceA = RowValues::Int(areaRow, 26);
    const int32_t chanceB = RowValues::Int(areaRow, 27);
    const int32_t idA = RowValues::Int(areaRow, 24);
    const int32_t idB = RowValues::Int(areaRow, 25);
    const bool lureA = player->HasTrait(TraitIds::kLureA);
    const bool lureB = player->HasTrait(TraitIds::kLureB);
    for (int32_t i = 0; i < 9; ++i)
        PickPositionKind(kinds);

    if (SaveTables::StoryProgress(Record()) == 99 && areaId == 29)
    {
        kinds->Add(5);
        return;
    }
    if (slotItemCode == 701)
    {
        if (idA == 7 || idA == 8 || idA == 107 || idA == 108)
            kinds->Add(Random::RangeInteger(5, 7));
    }
    else
        for (const Lure& lure : kLures)
        {
            if (lure.code != slotItemCode)
                continue;
            if (Matches(lure, idA))
                kinds->Add(5);
            else if (Matches(lure, idB))
                kinds->Add(6);
            break;
        }
    if (kinds->Count() == 10)
        return;
    const int32_t gA = lureA ? chanceA + 20 : chanceA;
    if (roll < gA)
    {
        kinds->Add(5);
        return;
    }
    int32_t gB = lureB ? chanceB + 20 : chanceB;
    if (player->id == 42)
        gB += 20;
    if (roll < gA + gB)
        kinds->Add(6);
    else
        PickPositionKind(kinds);
}

void BattleController::SpawnPositionObjects()
{
    positionObjects = zaltro::New<Objects>();
    guidedLineup = SaveTables::StoryProgress(Record()) == 9;
    if (guidedLineup)
    {
        const int32_t tutorial[10] = {0, B(1), 0, B(2), 0, B(5), 0, B(3), 0, 0};
        for (int32_t x = 0; x < 10; ++x)
            (*positionKinds)[x] = tutorial[x];
    }
    if (areaId > 31)
    {
        for (int32_t x = 0; x < positionKinds->Count(); ++x)
            if ((*positionKinds)[x] >= B(4) && (*positionKinds)[x] < B(5))
                (*positionKinds)[x] = Random::RangeInteger(0, 4);
        (*positionKinds)[9] = 5;
    }
    SceneAssets* assets = GameState::assets.get();
    const Vector3 stage = StageRoot()->get_transform()->get_position();
    for (int32_t x = 0; x < 10; ++x)
    {
        int32_t k = (*positionKinds)[x];
        const Vector3 place = stage + (*positionOffsets)[x + 2] + lineupOrigin;
        if (areaId == 0 && k >= B(4) && k < B(5))
            k = 0;
        // The first area's first foe is the guided start's, every drop of it
        // a money bag: once the guide is over the area meets its next foe in
        // its place, and bags come from the areas beyond.
        if (areaId == 0 && k == 0 && SaveTables::StoryProgress(Record()) == 99)
            k = 1;
        Ref<GameObject> prefab;
        Vector3 at = place;
        int32_t unitId = -1; // the enemy id to set on the figure, -1 to keep the prefab's
        int32_t order = 2;
        int32_t sprite = -1;
        if (k < 5)
        {
            const int32_t id = RowValues::Int(areaRow, k + 5);
            prefab = (*assets->positionPrefabs)[PrefabEntry(id)];
            unitId = id > 100 ? id : -1;
        }
        else if (k < 7)
        {
            const int32_t id = RowValues::Int(areaRow, k + 19);
            if (id == 77 || id == 177)
            {
                prefab = (*assets->positionPrefabs)[77];
                at = place + Vector3{35.0f, 40.0f, 0.0f};
                unitId = id;
            }
            else if (id == 78)
            {
                prefab = (*assets->positionPrefabs)[78];
                at = place + Vector3{57.0f, 42.0f, 0.0f};
            }
            else if (id == 178)
            {
                prefab = (*assets->positionPrefabs)[79];
                at = place + Vector3{80.0f, 42.0f, 0.0f};
            }
            else
            {
                prefab = (*assets->positionPrefabs)[PrefabEntry(id)];
                unitId = id > 100 ? id : -1;
            }
        }
        else if (k < B(2))
        {
            prefab = (*assets->pointPrefabsA)[RowValues::Int(areaRow, 28)];
            order = 1;
        }
        else if (k < B(3))
        {
            prefab = (*assets->pointPrefabsB)[RowValues::Int(areaRow, 29)];
            order = 1;
        }
        else if (k < B(4))
        {
            prefab = (*assets->pointPrefabsC)[areaId % 2 == 1 ? 1 : 0];
            order = 1;
        }
        else if (k < B(5))
        {
            const int32_t fixed[4] = {0, 1, 100, 101};
            const int32_t id = fixed[areaId % 4];
            prefab = (*assets->positionPrefabs)[id % 100];
            unitId = id;
        }
        else if (k < B(6))
        {
            prefab = assets->pointPrefab;
            sprite = Random::RangeInteger(0, assets->pointSprites->Count());
            order = 4;
        }
        else
        {
            // No code at or above B[6] is ever rolled; such a place stays empty.
            positionObjects->Add(nullptr);
            continue;
        }
        Ref<GameObject> object =
            zaltro::Cast<GameObject>(OrvexEngine::InstantiateAt(prefab, at, Quaternion::get_identity()));
        if (unitId >= 0)
            if (Ref<BattlerSprite> figure = object->GetComponent<BattlerSprite>(); figure != nullptr)
                figure->kindId = unitId;
        positionObjects->Add(object);
        object->get_transform()->SetParent(StageRoot()->get_transform(), true);
        Ref<SpriteRenderer> renderer = object->GetComponent<SpriteRenderer>();
        if (sprite >= 0)
        {
            // The generic position is the hazard of the row its sprite shows.
            if (Ref<PositionMarker> marker = object->GetComponent<PositionMarker>(); marker != nullptr)
                marker->index = sprite;
            if (Ref<HazardInfo> hazard = object->GetComponent<HazardInfo>(); hazard != nullptr)
                hazard->hazardId = sprite;
            if (renderer != nullptr)
                renderer->set_sprite((*assets->pointSprites)[sprite]);
        }
        if (renderer != nullptr)
        {
            renderer->set_sortingLayerName(String::FromUtf8(kSortingLayer));
            renderer->set_sortingOrder(order);
        }
    }
}
