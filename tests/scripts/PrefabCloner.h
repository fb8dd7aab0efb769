#pragma once
// A script of the end-to-end tests that clones a prefab named by a field of
// the scene: on its first update it places a clone at its position and logs
// whether the clone's game object answers with its transform, and where that
// transform stands.
#include "core/math/Vector.h"
#include "core/objects/Component.h"
#include "core/objects/GameObject.h"

namespace SampleScripts
{
class PrefabCloner : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(PrefabCloner)
public:
    // Stored with the scene.
    Ref<OrvexEngine::GameObject> prefab;
    OrvexEngine::Vector3 at;

    bool done;

    void Update();
};
} // namespace SampleScripts
