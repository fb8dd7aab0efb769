#include "tests/scripts/PrefabCloner.h"

#include "core/app/Debug.h"
#include "core/objects/Transform.h"
#include "zaltro/metadata.h"

#include <cstdio>

namespace SampleScripts
{
void PrefabCloner::Update()
{
    if (done)
        return;
    done = true;
    Ref<OrvexEngine::GameObject> clone = zaltro::Cast<OrvexEngine::GameObject>(OrvexEngine::InstantiateAt(
        Ref<OrvexEngine::Object>(prefab.get()), at, OrvexEngine::Quaternion::get_identity()));
    Ref<OrvexEngine::Transform> transform = clone ? clone->get_transform() : Ref<OrvexEngine::Transform>();
    char text[160];
    if (!transform)
        std::snprintf(text, sizeof(text), "prefab cloner: the clone has no transform");
    else
    {
        const OrvexEngine::Vector3 p = transform->get_position();
        std::snprintf(text, sizeof(text), "prefab cloner: the clone's transform is %s at (%.2f, %.2f)",
                      transform->get_gameObject() == clone ? "its own" : "another's", double(p.x), double(p.y));
    }
    OrvexEngine::Debug::Log(System::String::FromUtf8(text));
}
} // namespace SampleScripts

ZALTRO_CLASS_NAMED(SampleScripts::PrefabCloner, "SampleScripts", "PrefabCloner", "Assembly-Tests.dll",
                   zaltro::TypeAttr::Public)
{
    using SampleScripts::PrefabCloner;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("prefab", &PrefabCloner::prefab);
    c.Field("at", &PrefabCloner::at);
    c.Field("done", &PrefabCloner::done).Private();
    c.Method<&PrefabCloner::Update>("Update").Private();
}
