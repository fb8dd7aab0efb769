// The scripting API's exercise in the sample bundle of the end-to-end tests.
#include "data/SampleBundle.h"

#include "engine/objects/ClassIDs.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/player/settings/ResourceManager.h"
#include "tools/datagen/DataBuilder.h"

// Puts the ApiExercise script on level0's "World" object, then builds a crate from a game object
// and a transform in the shared assets and records its instance ID under "props/crate".
bool DescribeApiExercise(DataBuilder& builder, std::vector<std::string>& waiting, std::string& error)
{
    bool placed = false;
    PlaceSceneScript(builder, "level0", "World", "SampleScripts", "ApiExercise", "Assembly-Tests.dll", waiting, error,
                     placed);
    // An unplaced script with no error text still counts as success, but the crate is then left
    // out too.
    if (!placed)
        return error.empty();
    // A prefab in the level's shared assets, listed in the Resources index.
    DataFile& assets = *builder.FindFile("sharedassets0.assets");
    GameObject* crate = assets.Create<GameObject>();
    Transform* transform = assets.Create<Transform>();
    // Local ids run one above the manager index, so index 0 would be id 1. An object of another
    // class casts to null and is caught below.
    auto* resources =
        dynamic_object_cast<ResourceManager>(builder.FindFile("globalgamemanagers")->Find(kManagerResourceManager + 1));
    if (crate == nullptr || transform == nullptr || resources == nullptr)
    {
        error = "cannot make the crate resource";
        return false;
    }
    crate->SetName("Crate");
    crate->AddComponentInternal(transform);
    crate->SetActive(true);
    resources->AddResource("props/crate", crate->GetInstanceID());
    return true;
}
