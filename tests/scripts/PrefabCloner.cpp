/*
 * Clones a prefab once and logs checks on the result through one shared text buffer. The clone and
 * its transform, fetched first, feed the later checks: the position report, then the tag count,
 * then the look at a cloner on the clone itself. Each step copes with a missing clone, so the log
 * still gets its first line when cloning gives nothing.
 */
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
    // Set before cloning, so a clone that comes back empty isn't tried again on the next update.
    done = true;
    Ref<OrvexEngine::GameObject> clone = zaltro::Cast<OrvexEngine::GameObject>(OrvexEngine::InstantiateAt(
        Ref<OrvexEngine::Object>(prefab.get()), at, OrvexEngine::Quaternion::get_identity()));
    // An empty clone leaves the transform empty too, so both cases end in the same "no transform"
    // line.
    Ref<OrvexEngine::Transform> transform = clone ? clone->get_transform() : Ref<OrvexEngine::Transform>();
    char text[160];
    if (!transform)
        std::snprintf(text, sizeof(text), "prefab cloner: the clone has no transform");
    else
    {
        const OrvexEngine::Vector3 p = transform->get_position();
        // Its first child, which the prefab places under its root.
        const int32_t children = transform->get_childCount();
        // With no children this prints (0.00, 0.00); the child count in the same line tells that
        // from a child at the origin.
        const OrvexEngine::Vector3 c =
            children > 0 ? transform->GetChild(0)->get_position() : OrvexEngine::Vector3{0, 0, 0};
        std::snprintf(text, sizeof(text),
                      "prefab cloner: the clone's transform is %s at (%.2f, %.2f), %d children, the first at "
                      "(%.2f, %.2f)",
                      transform->get_gameObject() == clone ? "its own" : "another's", double(p.x), double(p.y),
                      int(children), double(c.x), double(c.y));
    }
    OrvexEngine::Debug::Log(System::String::FromUtf8(text));
    // Game objects of a scene answer a tag search; the prefab, an asset, does not.
    if (countTag && countTag->get_Length() > 0)
    {
        // Counted after the cloning, so tagged objects that came with the clone can be part of the
        // number.
        std::snprintf(text, sizeof(text), "prefab cloner: %d tagged objects",
                      int(OrvexEngine::GameObject::FindGameObjectsWithTag(countTag)->get_Length()));
        OrvexEngine::Debug::Log(System::String::FromUtf8(text));
    }
    // A cloner in the prefab (one that has done its work) names a game object
    // of the prefab: the clone's own one names the clone's copy of it.
    if (Ref<PrefabCloner> inner = clone ? clone->GetComponent<PrefabCloner>() : Ref<PrefabCloner>(); inner)
    {
        Ref<OrvexEngine::GameObject> named = inner->prefab;
        // Compared by identity with the clone's first child only; a reference to a deeper child or
        // to the clone's root doesn't count as its own child.
        const bool ownChild =
            named && transform && transform->get_childCount() > 0 && named == transform->GetChild(0)->get_gameObject();
        std::snprintf(text, sizeof(text), "prefab cloner: the clone's cloner names %s",
                      ownChild          ? "the clone's child"
                      : named == prefab ? "the prefab"
                                        : "another object");
        OrvexEngine::Debug::Log(System::String::FromUtf8(text));
    }
}
} // namespace SampleScripts

ZALTRO_CLASS_NAMED(SampleScripts::PrefabCloner, "SampleScripts", "PrefabCloner", "Assembly-Tests.dll",
                   zaltro::TypeAttr::Public)
{
    using SampleScripts::PrefabCloner;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("prefab", &PrefabCloner::prefab);
    c.Field("at", &PrefabCloner::at);
    c.Field("countTag", &PrefabCloner::countTag);
    // Registered so that it can be stored as true, which keeps a cloner inside the prefab from
    // cloning in its turn.
    c.Field("done", &PrefabCloner::done);
    c.Method<&PrefabCloner::Update>("Update").Private();
}
