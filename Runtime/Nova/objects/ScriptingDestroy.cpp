/*
 * Carries out destroy requests from scripts, either at once or through the delayed path, and both
 * ask CheckDestroyAllowed before anything is destroyed. The delayed path works from an instance
 * id, so it can look the object up again after disabling has run.
 */
#include "Runtime/Nova/objects/ScriptingDestroy.h"

#include "engine/core/log/LogReport.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/transform/Transform.h"

namespace
{
// The count is read again on every turn, since disabling a behaviour may run script code that
// changes the component list.
void DisableBehaviours(GameObject& go)
{
    for (size_t i = 0; i < go.GetComponentCount(); ++i)
        if (Behaviour* b = dynamic_object_cast<Behaviour>(go.GetComponentAtIndex(i)))
            b->SetEnabled(false);
}
} // namespace

void DestroyImmediateChecked(Object* object)
{
    if (object && CheckDestroyAllowed(object))
        DestroyObjectWithChecks(object);
}

void DestroyDelayed(int32_t instanceID, float delaySeconds)
{
    if (!IsInPlayMode())
    {
        ErrorString("Destroy may not be called from edit mode! Use DestroyImmediate instead.\nAlso think twice if you "
                    "really want to destroy something in edit mode. Since this will destroy objects permanently.");
        return;
    }
    Object* object = PPtrToObject(instanceID);
    if (object == nullptr)
        return;
    // Written as a negation so that NaN counts as no delay, like 0 or -1. With a delay of 2.5 the
    // behaviours stay enabled for now.
    if (!(delaySeconds > 0.0f))
    {
        if (Behaviour* behaviour = dynamic_object_cast<Behaviour>(object))
            behaviour->SetEnabled(false);
        else if (GameObject* go = dynamic_object_cast<GameObject>(object))
        {
            DisableBehaviours(*go);
            if (Transform* t = go->GetTransformPtr())
                for (size_t i = 0; i < t->GetChildrenCount(); ++i)
                    if (GameObject* child = t->GetChild(i).GetGameObjectPtr())
                        DisableBehaviours(*child);
        }
    }
    // The behaviours' disabling may have run script code that destroyed it.
    object = PPtrToObject(instanceID);
    if (object == nullptr || !CheckDestroyAllowed(object))
        return;
    DestroyObjectDelayed(object, delaySeconds);
}
