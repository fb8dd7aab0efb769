/*
 * Prepares the scene's asset holder and describes it to the runtime. The constructor gives each
 * list field an empty list, and the class record then exposes the lists and the single references
 * under their C++ names. No asset is loaded or chosen here: what the fields end up holding comes
 * from outside, and the position of an entry in its list is what users select it by.
 */
#include "game/core/SceneAssets.h"

#include "zaltro/register.h"

// Each field gets a list of its own, so adding to one is not seen through another. The single
// references are not touched here, so their users must allow for null. An empty list still has no
// entry 0: SpriteAt with index 0 finds a count of 0 and returns null, while indexing the list
// directly would be out of range. A list field added to the class needs a line here as well as its
// registration below.
void SceneAssets::ctor()
{
    positionPrefabs = zaltro::New<Objects>();
    pointPrefabsA = zaltro::New<Objects>();
    pointPrefabsB = zaltro::New<Objects>();
    pointPrefabsC = zaltro::New<Objects>();
    pointSprites = zaltro::New<Sprites>();
    backgroundTilePrefabs = zaltro::New<Objects>();
    horizonPrefabs = zaltro::New<Objects>();
    iconSprites = zaltro::New<Sprites>();
    itemSprites = zaltro::New<Sprites>();
    effectPrefabs = zaltro::New<Objects>();
    soundObjects = zaltro::New<Objects>();
    companionPrefabs = zaltro::New<Objects>();
    sprites = zaltro::New<Sprites>();
    memberSprites = zaltro::New<Sprites>();
    opponentIcons = zaltro::New<Sprites>();
    techniqueIcons = zaltro::New<Sprites>();
    tabIcons = zaltro::New<Sprites>();
    statIcons = zaltro::New<Sprites>();
    statusIcons = zaltro::New<Sprites>();
    // Seven independent lists: the number belongs to the field's name, while the entries of each
    // start at index 0.
    menuIcons1 = zaltro::New<Sprites>();
    menuIcons2 = zaltro::New<Sprites>();
    menuIcons3 = zaltro::New<Sprites>();
    menuIcons4 = zaltro::New<Sprites>();
    menuIcons5 = zaltro::New<Sprites>();
    menuIcons6 = zaltro::New<Sprites>();
    menuIcons7 = zaltro::New<Sprites>();
    characterPrefabs = zaltro::New<Objects>();
    prefabs = zaltro::New<Objects>();
    soundPrefabs = zaltro::New<Objects>();
    reactionSprites = zaltro::New<Sprites>();
}

// The strings are the names by which the runtime knows the fields, so renaming a C++ member
// without its string leaves lookups by name on the old one.
ZALTRO_CLASS(SceneAssets, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("positionPrefabs", &SceneAssets::positionPrefabs);
    c.Field("pointPrefabsA", &SceneAssets::pointPrefabsA);
    c.Field("pointPrefabsB", &SceneAssets::pointPrefabsB);
    c.Field("pointPrefabsC", &SceneAssets::pointPrefabsC);
    // One object, not a list, despite its neighbours' similar names; the constructor makes nothing
    // for it.
    c.Field("pointPrefab", &SceneAssets::pointPrefab);
    c.Field("pointSprites", &SceneAssets::pointSprites);
    c.Field("backgroundTilePrefabs", &SceneAssets::backgroundTilePrefabs);
    c.Field("horizonPrefabs", &SceneAssets::horizonPrefabs);
    c.Field("markerPrefab", &SceneAssets::markerPrefab);
    c.Field("hpNumberPrefab", &SceneAssets::hpNumberPrefab);
    c.Field("sparkPrefab", &SceneAssets::sparkPrefab);
    c.Field("missPrefab", &SceneAssets::missPrefab);
    c.Field("traitIconPrefab", &SceneAssets::traitIconPrefab);
    c.Field("iconSprites", &SceneAssets::iconSprites);
    c.Field("itemSprites", &SceneAssets::itemSprites);
    c.Field("effectPrefabs", &SceneAssets::effectPrefabs);
    c.Field("soundObjects", &SceneAssets::soundObjects);
    c.Field("companionPrefabs", &SceneAssets::companionPrefabs);
    c.Field("sprites", &SceneAssets::sprites);
    c.Field("emptySprite", &SceneAssets::emptySprite);
    c.Field("memberSprites", &SceneAssets::memberSprites);
    c.Field("opponentIcons", &SceneAssets::opponentIcons);
    c.Field("techniqueIcons", &SceneAssets::techniqueIcons);
    c.Field("tabIcons", &SceneAssets::tabIcons);
    c.Field("statIcons", &SceneAssets::statIcons);
    c.Field("statusIcons", &SceneAssets::statusIcons);
    c.Field("noStatusIcon", &SceneAssets::noStatusIcon);
    c.Field("moneyIcon", &SceneAssets::moneyIcon);
    c.Field("menuIcons1", &SceneAssets::menuIcons1);
    c.Field("menuIcons2", &SceneAssets::menuIcons2);
    c.Field("menuIcons3", &SceneAssets::menuIcons3);
    c.Field("menuIcons4", &SceneAssets::menuIcons4);
    c.Field("menuIcons5", &SceneAssets::menuIcons5);
    c.Field("menuIcons6", &SceneAssets::menuIcons6);
    c.Field("menuIcons7", &SceneAssets::menuIcons7);
    c.Field("characterPrefabs", &SceneAssets::characterPrefabs);
    c.Field("prefabs", &SceneAssets::prefabs);
    c.Field("soundPrefabs", &SceneAssets::soundPrefabs);
    c.Field("coinPrefab", &SceneAssets::coinPrefab);
    c.Field("levelUpPopup", &SceneAssets::levelUpPopup);
    c.Field("reactionSprites", &SceneAssets::reactionSprites);
    c.Field("reactionCloseSprite", &SceneAssets::reactionCloseSprite);
    c.Field("pickupEffectPrefab", &SceneAssets::pickupEffectPrefab);
    // To C++, ctor is an ordinary method that nothing runs by itself; this entry makes it the
    // constructor the runtime knows.
    c.Ctor<&SceneAssets::ctor>();
}
