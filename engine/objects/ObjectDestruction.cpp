/*
 * Destroys objects at once or after a delay, refusing with a logged error when the request arrives
 * at a bad moment. Game objects take the hierarchy path: check, collect, mark, deactivate, tell
 * the components, detach from the parent, then destroy from the leaves up. Other objects take the
 * shorter path in DestroyObjectWithChecks. Both paths can run callbacks that ask for destruction
 * again; game objects are guarded by their destroying flag, other objects by s_BeingDestroyed. The
 * delayed form comes back through DestroyObjectWithChecks when due, so it meets the same checks.
 */
#include "engine/objects/ObjectDestruction.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/core/log/LogReport.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"

namespace
{
BatchDeleteObjectsFunction s_BatchDelete = nullptr;
// Objects whose checked destruction is running (re-entry from OnDisable/OnDestroy).
std::vector<Object*> s_BeingDestroyed;

bool IsBeingDestroyed(Object* o)
{
    return std::find(s_BeingDestroyed.begin(), s_BeingDestroyed.end(), o) != s_BeingDestroyed.end();
}

void ReportMultipleDestroy(Object* o)
{
    LogReport(
        "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.", 0,
        __FILE__, __LINE__, kLogModeError, o->GetInstanceID());
}

void ReportActivating(Object* o)
{
    LogReport("Cannot destroy GameObject while it is being activated or deactivated.", 0, __FILE__, __LINE__,
              kLogModeError, o->GetInstanceID());
}

void CollectHierarchy(GameObject& go, std::vector<GameObject*>& out)
{
    // Parents go in before their children. With A holding B and C, and B holding D, the list is A,
    // B, D, C; read backwards it gives C, D, B, A, so no parent precedes its child.
    out.push_back(&go);
    if (Transform* t = go.GetTransformPtr())
        for (Transform* child : t->GetChildren())
            if (GameObject* cgo = child->GetGameObjectPtr())
                CollectHierarchy(*cgo, out);
}

// Walks from the object up to its root, because an ancestor's activation pass also covers this
// object. Children are not looked at.
bool AnyActivating(GameObject& go)
{
    for (GameObject* g = &go; g;)
    {
        if (g->IsActivating())
            return true;
        Transform* t = g->GetTransformPtr();
        g = t && t->GetParent() ? t->GetParent()->GetGameObjectPtr() : nullptr;
    }
    return false;
}

bool DestroyGameObjectHierarchy(GameObject& go)
{
    // Both refusals come before any change, so a refused call leaves the hierarchy as it was. The
    // flag also catches a callback that destroys a child of a hierarchy already on its way out.
    if (go.IsDestroying())
    {
        ReportMultipleDestroy(&go);
        return false;
    }
    if (AnyActivating(go))
    {
        ReportActivating(&go);
        return false;
    }
    // The list is taken once, and each object in it is marked before the first callback runs.
    // Marking one by one between callbacks would let a callback start a second destruction of a
    // child not yet reached.
    std::vector<GameObject*> hierarchy;
    CollectHierarchy(go, hierarchy);
    for (GameObject* g : hierarchy)
        g->SetIsDestroying(true);
    s_BeingDestroyed.insert(s_BeingDestroyed.end(), hierarchy.begin(), hierarchy.end());

    // Destroying marks make the whole subtree inactive.
    GameObject::ActivateAwakeRecursive(go, kDeactivateWillDestroyGameObject);
    for (GameObject* g : hierarchy)
        for (size_t i = 0; i < g->GetComponentCount(); ++i)
            g->GetComponentAtIndex(i)->WillDestroyGameObject();

    // Leave the parent now so that the parent never lists a dying child.
    Transform* t = go.GetTransformPtr();
    // Read before detaching and kept for the message at the end, when the Transform itself has
    // already been handed over for destruction.
    Transform* parent = t ? t->GetParent() : nullptr;
    if (parent)
        t->SetParentForDestroy();

    // Children before parents; within an object its components (the Transform
    // last) and then the object itself.
    std::vector<Object*> order;
    for (auto it = hierarchy.rbegin(); it != hierarchy.rend(); ++it)
    {
        GameObject* g = *it;
        // Counts down without going below zero in the unsigned index: three components give 2, 1,
        // 0, and none gives no pass.
        for (size_t i = g->GetComponentCount(); i-- > 0;)
            order.push_back(g->GetComponentAtIndex(i));
        order.push_back(g);
    }
    // The array belongs to this call, so the batch function must not keep the pointer after it
    // returns.
    if (s_BatchDelete)
        s_BatchDelete(order.data(), order.size());
    else
        for (Object* o : order)
            Object::DestroyObject(o);
    // The objects may be gone by now, so the pointers are compared as addresses and not followed.
    for (GameObject* g : hierarchy)
        s_BeingDestroyed.erase(std::find(s_BeingDestroyed.begin(), s_BeingDestroyed.end(), g));

    // Told last, so that a handler looking at the parent's children finds the hierarchy already
    // removed.
    if (parent && parent->GetGameObjectPtr())
    {
        MessageData none;
        parent->GetGameObjectPtr()->SendNativeMessage(kTransformChildrenChanged, none);
    }
    return true;
}
} // namespace

void SetBatchDeleteObjectsFunction(BatchDeleteObjectsFunction function)
{
    // Passing null goes back to destroying one object at a time.
    s_BatchDelete = function;
}

bool DestroyObjectWithChecks(Object* object, int)
{
    if (object == nullptr)
        return false;
    if (auto* go = dynamic_object_cast<GameObject>(object))
        return DestroyGameObjectHierarchy(*go);
    if (IsBeingDestroyed(object))
    {
        ReportMultipleDestroy(object);
        return false;
    }
    // Both pointers stay null for an object that is no component, and the owner checks below are
    // then skipped.
    auto* component = dynamic_object_cast<Orvex::Component>(object);
    GameObject* owner = component ? component->GetGameObjectPtr() : nullptr;
    if (owner)
    {
        if (owner->IsDestroying())
        {
            ReportMultipleDestroy(object);
            return false;
        }
        // A Transform goes only with its game object; the hierarchy path destroys it directly
        // without passing through here.
        if (component->Is<Transform>())
        {
            const char* cls = component->GetTypeRecord()->className;
            // Longer names are cut by snprintf, which still ends the text with a zero.
            char text[768];
            std::snprintf(text, sizeof(text),
                          "Can't destroy %s component of '%s'. If you want to destroy the game object, please call "
                          "'Destroy' on the game object instead. Destroying the %s component is not allowed.",
                          cls, owner->GetName(), cls);
            LogReport(text, 0, __FILE__, __LINE__, kLogModeError, object->GetInstanceID());
            return false;
        }
        if (AnyActivating(*owner))
        {
            ReportActivating(object);
            return false;
        }
    }
    // Entered before Deactivate, which may call back here with the same object; the test above
    // then refuses the nested request.
    s_BeingDestroyed.push_back(object);
    if (component && owner && owner->IsActive())
        component->Deactivate(kDeactivateNormal);
    // Removed before the object dies. A leftover address could match a new object placed at the
    // same spot and block its destruction.
    s_BeingDestroyed.erase(std::find(s_BeingDestroyed.begin(), s_BeingDestroyed.end(), object));
    Object::DestroyObject(object);
    if (owner)
        owner->UpdateSupportedMessages();
    return true;
}

bool CheckDestroyAllowed(Object* object)
{
    // A separate gate: DestroyObjectWithChecks does not ask it, so a caller that must respect the
    // ban has to call this first.
    if (IsImmediateDestroyForbidden() == 0)
        return true;
    char text[512];
    std::snprintf(text, sizeof(text), "Destroying object \"%s\" is not allowed at this time.",
                  object ? object->GetName() : "");
    LogReport(text, 0, __FILE__, __LINE__, kLogModeError, object ? object->GetInstanceID() : 0);
    return false;
}

namespace
{
int DestroyWhenDue(Object* target, void*)
{
    DestroyObjectWithChecks(target, 0);
    return 1;
}
} // namespace

void DestroyObjectDelayed(Object* object, float delaySeconds)
{
    if (object == nullptr)
        return;
    // Scheduled by instance id, so no pointer to the object is held during the wait. A null target
    // at the due time ends in DestroyObjectWithChecks without effect.
    GetDelayedCallManager().Schedule(DestroyWhenDue, object->GetInstanceID(), nullptr, nullptr, kDelayedCallDestroyMode,
                                     delaySeconds, 0.0f);
}
