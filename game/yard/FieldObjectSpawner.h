#pragma once
// FieldObjectSpawner: builds what stands on the field from the save tables:
// the slot objects of the five work categories at their built levels, the
// storehouses (category 5), the extra objects (category 6), the workers at
// their slots and the lead character. One instance lives on the window
// layer's field spawner object.

#include "System/Collections/Generic/List.h"
#include "core/math/Vector.h"
#include "core/objects/Component.h"
#include "core/objects/GameObject.h"

class FieldObjectSpawner final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(FieldObjectSpawner)
    using GameObject = OrvexEngine::GameObject;
    using Objects = System::Collections::Generic::List<Ref<GameObject>>;
    using Places = System::Collections::Generic::List<OrvexEngine::Vector3>;

    // Scene data these operations do not read.
    Ref<GameObject> sceneRef;
    Ref<Objects> category0Prefabs;
    Ref<Objects> category1Prefabs;
    Ref<Objects> category3Prefabs;
    Ref<Objects> category2Prefabs;
    Ref<Objects> category4Prefabs;
    Ref<Objects> category5Prefabs;
    Ref<Objects> extraPrefabs;
    Ref<Places> category0Places;
    Ref<Places> category1Places;
    Ref<Places> category2Places;
    Ref<Places> category3Places;
    Ref<Places> category4Places;
    Ref<Places> category5Places;
    Ref<Places> extraPlaces;
    Ref<System::Collections::Generic::List<Ref<Places>>> placesByCategory;
    Ref<System::Collections::Generic::List<Ref<Objects>>> prefabsByCategory;
    Ref<System::Collections::Generic::List<Ref<Objects>>> spawnedByCategory;

    void RebuildAll();
    void RebuildSlotObject(int32_t category, int32_t column, bool keepWorker);
    void SpawnCategory(int32_t category);
    void SpawnLead();
    static void SpawnWorker(int32_t column, int32_t category);
    static void RemoveWorker(int32_t column, int32_t category);
    // The game core's names for the two.
    void SpawnAt(int32_t column, int32_t category) { SpawnWorker(column, category); }
    void RemoveAt(int32_t column, int32_t category) { RemoveWorker(column, category); }

private:
    static Ref<GameObject> SpawnCharacter(int32_t kind, OrvexEngine::Vector3 at);
};
