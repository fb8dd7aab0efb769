#pragma once
// SceneAssets: the scene's lists of prefabs, sprites and sound objects, filled
// by the scene's description and reached as `GameState.assets`. It holds data
// only; its users index the lists.

#include "System/Collections/Generic/List.h"
#include "core/objects/Component.h"
#include "core/objects/GameObject.h"
#include "graphics/Sprite.h"

class SceneAssets final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(SceneAssets)
    using Objects = System::Collections::Generic::List<Ref<OrvexEngine::GameObject>>;
    using Sprites = System::Collections::Generic::List<Ref<OrvexEngine::Sprite>>;

    // ---- battle runs
    // Enemies and position objects; an id above 200 uses entry id - 200,
    // above 100 entry id - 100, else entry id.
    Ref<Objects> positionPrefabs;
    Ref<Objects> pointPrefabsA;               // position kinds of the first range
    Ref<Objects> pointPrefabsB;               // of the second range
    Ref<Objects> pointPrefabsC;               // two prefabs of the third range
    Ref<OrvexEngine::GameObject> pointPrefab; // the generic position object
    Ref<Sprites> pointSprites;
    Ref<Objects> backgroundTilePrefabs;
    Ref<Objects> horizonPrefabs;               // per area group
    Ref<OrvexEngine::GameObject> markerPrefab; // the turn marker
    Ref<OrvexEngine::GameObject> hpNumberPrefab;
    Ref<OrvexEngine::GameObject> sparkPrefab;
    Ref<OrvexEngine::GameObject> missPrefab;
    Ref<OrvexEngine::GameObject> traitIconPrefab;
    Ref<Sprites> iconSprites;   // by icon id
    Ref<Sprites> itemSprites;   // by item id
    Ref<Objects> effectPrefabs; // battle effects by effect number
    // Objects whose audio source is played: 0 the block sound, 3 and 4
    // gathering sounds, 4 also the key-sequence sound.
    Ref<Objects> soundObjects;
    // The companions, instantiated by the save record's partner kind (`SaveTables::PartnerKind`).
    Ref<Objects> companionPrefabs;

    // ---- the field, the menus and the lists
    Ref<Sprites> sprites; // by kind id
    Ref<OrvexEngine::Sprite> emptySprite;
    Ref<Sprites> memberSprites;  // portraits by member index
    Ref<Sprites> opponentIcons;  // portraits by base opponent id
    Ref<Sprites> techniqueIcons; // by technique id
    Ref<Sprites> tabIcons;       // per list tab category - 1
    Ref<Sprites> statIcons;      // per worker stat 0 to 3
    Ref<Sprites> statusIcons;    // by status index 0 to 22
    Ref<OrvexEngine::Sprite> noStatusIcon;
    Ref<OrvexEngine::Sprite> moneyIcon;
    Ref<Sprites> menuIcons1;
    Ref<Sprites> menuIcons2;
    Ref<Sprites> menuIcons3;
    Ref<Sprites> menuIcons4;
    Ref<Sprites> menuIcons5;
    Ref<Sprites> menuIcons6;
    Ref<Sprites> menuIcons7;
    Ref<Objects> characterPrefabs; // by kind id (at least 164), member index or lead kind
    Ref<Objects> prefabs;          // effect prefabs by index
    // Prefabs carrying an audio source: 0 job done, 1 great result, 2 poor result.
    Ref<Objects> soundPrefabs;
    Ref<OrvexEngine::GameObject> coinPrefab;
    Ref<OrvexEngine::GameObject> levelUpPopup;
    Ref<Sprites> reactionSprites;
    Ref<OrvexEngine::Sprite> reactionCloseSprite;
    Ref<OrvexEngine::GameObject> pickupEffectPrefab;

    // Lists the scene left out are made empty, so users find a list to index.
    void ctor();

    // Entry `index` of a sprite list, none when the list is missing or shorter
    // (a scene may carry only part of its asset lists).
    static Ref<OrvexEngine::Sprite> SpriteAt(const Ref<Sprites>& list, int32_t index)
    {
        if (list == nullptr || index < 0 || index >= list->Count())
            return nullptr;
        return (*list)[index];
    }
};
