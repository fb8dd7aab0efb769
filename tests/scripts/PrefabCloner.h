#pragma once
// A script of the end-to-end tests that clones a prefab named by a field of
// the scene: on its first update it places a clone at its position and logs
// whether the clone's game object answers with its transform, where that
// transform stands, and where its first child stands; a cloner inside the
// clone tells which object it names, and the objects of a tag are counted.
#include "core/math/Vector.h"
#include "core/objects/Component.h"
#include "core/objects/GameObject.h"

namespace SampleScripts
{
class PrefabCloner : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(PrefabCloner)
public:
    // Stored with the scene; a cloner that is done clones nothing more.
    Ref<OrvexEngine::GameObject> prefab;
    OrvexEngine::Vector3 at;
    // A tag whose objects it counts once it has cloned (none when empty).
    Ref<System::String> countTag;

    bool done;

    void Update();
};
} // namespace SampleScripts
