/*
 * Implements game objects: component list, activity, layer, tag, name, messages, creation,
 * searches and wiring after a load. Objects active in the hierarchy are linked into one of two
 * lists, tagged or untagged, and UpdateActiveCacheAndLists is the way in and out of them.
 * AddComponent checks the rules, adds required components, then attaches, awakens and announces
 * the new one; loaded components are attached by WireLoadedComponents instead. A Transform, when
 * there is one, is the first component, and the walks up and down the hierarchy depend on that.
 */
#include "engine/objects/GameObject.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>

#include "engine/core/log/LogReport.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/transform/Transform.h"

ORVEX_DEFINE_OBJECT_CLASS(GameObject, "GameObject", "", kClassID_GameObject, false, true)

MessageDescriptor kDidAddComponent("OnDidAddComponent", 0, &Orvex::Component::s_TypeRecord);

namespace
{
// A doubly linked list threaded through the game objects' own m_ActivePrev and m_ActiveNext.
// Adding and removing need no allocation, but an object can be in only one such list at a time.
struct ActiveList
{
    GameObject* head = nullptr;
    GameObject* tail = nullptr;
    void Append(GameObject* go)
    {
        go->m_ActivePrev = tail;
        go->m_ActiveNext = nullptr;
        (tail ? tail->m_ActiveNext : head) = go;
        tail = go;
    }
    // The object must be in this list. One without neighbours counts as the sole entry, so passing
    // an unlisted object would set head and tail to null and lose the rest.
    void Remove(GameObject* go)
    {
        (go->m_ActivePrev ? go->m_ActivePrev->m_ActiveNext : head) = go->m_ActiveNext;
        (go->m_ActiveNext ? go->m_ActiveNext->m_ActivePrev : tail) = go->m_ActivePrev;
        go->m_ActivePrev = go->m_ActiveNext = nullptr;
    }
};
ActiveList s_TaggedActive, s_UntaggedActive;

// Rules AddComponent follows: the classes a class needs beside it, and the classes of which a game
// object holds at most one.
struct ComponentRules
{
    std::multimap<const TypeRecord*, const TypeRecord*> required;
    std::vector<const TypeRecord*> single;
};
ComponentRules& Rules()
{
    // Built on first use, so classes can register rules during static initialization in whatever
    // order that happens.
    static ComponentRules r;
    return r;
}

// Null for a root, for an object without a Transform, and when the parent Transform has no game
// object.
GameObject* ParentGameObject(const GameObject& go)
{
    Transform* t = go.GetTransformPtr();
    return t && t->GetParent() ? t->GetParent()->GetGameObjectPtr() : nullptr;
}
} // namespace

GameObject::GameObject(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode), m_Name(kMemGameObject) {}

GameObject::~GameObject()
{
    // An object destroyed while listed would leave its neighbours, or head and tail, pointing at
    // freed memory.
    if (m_InActiveList)
        UpdateActiveCacheAndLists(false);
    // Components normally go first; any left behind lose their owner.
    for (ComponentPair& p : m_Components)
        p.component->m_GameObject = nullptr;
}

// --- components --------------------------------------------------------------

Transform* GameObject::GetTransformPtr() const
{
    // Looking at the first entry is enough because AddComponentInternal puts a Transform at the
    // front. Classes derived from Transform pass the test too.
    if (m_Components.empty() || !Transform::s_TypeRecord.HasDerivedIndex(m_Components[0].typeIndex))
        return nullptr;
    return static_cast<Transform*>(m_Components[0].component);
}

Orvex::Component* GameObject::QueryComponent(const TypeRecord* type) const
{
    if (type == nullptr)
        return nullptr;
    // The type may be a base class; the first match in list order wins.
    for (const ComponentPair& p : m_Components)
        if (type->HasDerivedIndex(p.typeIndex))
            return p.component;
    return nullptr;
}

void GameObject::AddComponentInternal(Orvex::Component* component)
{
    // Neither a duplicate entry nor an earlier owner is checked here, so callers must rule them
    // out, as CheckConsistency does with HasComponentInList.
    component->m_GameObject = this;
    ComponentPair pair{component->GetRuntimeTypeIndex(), component};
    // The Transform always leads the list.
    if (component->Is<Transform>())
        m_Components.insert(m_Components.begin(), pair);
    else
        m_Components.push_back(pair);
}

void GameObject::RemoveComponentInternal(Orvex::Component* component)
{
    // Only the list entry goes. The component's own m_GameObject stays set, and
    // Component::CleanupBeforeDestroy clears it after this call.
    auto it = std::find_if(m_Components.begin(), m_Components.end(),
                           [&](const ComponentPair& p) { return p.component == component; });
    if (it != m_Components.end())
        m_Components.erase(it);
}

bool GameObject::HasComponentInList(const Orvex::Component* component) const
{
    return std::any_of(m_Components.begin(), m_Components.end(),
                       [&](const ComponentPair& p) { return p.component == component; });
}

void GameObject::CheckConsistency()
{
    // This repairs one direction of the link; Component::CheckConsistency repairs the other by
    // adding a component its owner does not list.
    Super::CheckConsistency();
    // Entries whose component no longer points back at us are dropped.
    m_Components.erase(std::remove_if(m_Components.begin(), m_Components.end(),
                                      [&](const ComponentPair& p) { return p.component->GetGameObjectPtr() != this; }),
                       m_Components.end());
}

// --- activity ----------------------------------------------------------------

void GameObject::UpdateActiveCacheAndLists(bool active)
{
    // Repeated calls with the same state must do nothing, since linking or unlinking an object
    // twice would break the list.
    if (active == m_InActiveList)
        return;
    // The list is chosen by the current tag, so the tag must not change while the object is
    // listed. SetTag unlinks it first for this reason.
    ActiveList& list = m_Tag != 0 ? s_TaggedActive : s_UntaggedActive;
    if (active)
        list.Append(this);
    else
        list.Remove(this);
    m_InActiveList = active;
}

void GameObject::SetActive(bool active)
{
    // A mark above zero means ActivateAwakeRecursive is still working on this object. A switch
    // from inside its awake or disabling code would contradict the state being applied, so it is
    // refused.
    if (m_ActivationDepth > 0)
    {
        LogReport("GameObject is already being activated or deactivated.", 0, __FILE__, __LINE__, kLogModeError,
                  GetInstanceID());
        return;
    }
    // This compares the object's own flag, not its activity in the hierarchy. Under an inactive
    // parent the flag still changes, and the walk that follows finds nothing to update.
    if (m_IsActive == active)
        return;
    m_IsActive = active;
    ActivateAwakeRecursive(*this, kDeactivateNormal);
}

void GameObject::Deactivate(DeactivateKind kind)
{
    // An object whose own flag is already off returns quietly, even in the middle of an
    // activation. Otherwise this is SetActive(false) with the reason passed on to the components.
    if (!m_IsActive)
        return;
    if (m_ActivationDepth > 0)
    {
        LogReport("GameObject is already being activated or deactivated.", 0, __FILE__, __LINE__, kLogModeError,
                  GetInstanceID());
        return;
    }
    m_IsActive = false;
    ActivateAwakeRecursive(*this, kind);
}

void GameObject::ActivateAwakeRecursive(GameObject& root, DeactivateKind kind)
{
    // First pass: new activity of every object below root whose state changes
    // (an unchanged object leaves its subtree unchanged).
    struct Change
    {
        GameObject* go;
        bool active;
    };
    std::vector<Change> changes;
    std::vector<GameObject*> visited;
    GameObject* parent = ParentGameObject(root);
    // A root counts as having an active parent, so its own flag decides.
    bool parentActive = parent == nullptr || parent->IsActive();
    std::vector<std::pair<GameObject*, bool>> stack{{&root, parentActive}};
    while (!stack.empty())
    {
        auto [go, pActive] = stack.back();
        stack.pop_back();
        bool now = go->m_IsActive && !go->m_IsDestroying && pActive;
        // List membership is the old state. A child whose own flag is off stays inactive when its
        // parent is activated, so nothing below it is visited.
        bool was = go->m_InActiveList;
        if (now == was)
            continue;
        changes.push_back({go, now});
        // Children are pushed last to first so that the stack returns them in sibling order. This
        // gives the second pass each parent before its children.
        if (Transform* t = go->GetTransformPtr())
            for (size_t i = t->GetChildrenCount(); i-- > 0;)
                if (GameObject* child = t->GetChild(i).GetGameObjectPtr())
                    stack.push_back({child, now});
    }
    if (changes.empty())
        return;
    // Every object gets its mark and its new list state before component code runs, so the awake
    // code of a parent already finds its children in their new state.
    for (Change& c : changes)
    {
        ++c.go->m_ActivationDepth;
        c.go->UpdateActiveCacheAndLists(c.active);
    }
    // Second pass, in hierarchy order: awake the components of activated
    // objects, deactivate those of deactivated ones. Destruction is forbidden
    // while awake code runs. Deactivation is not awake: disabling code may
    // destroy (a mask handing back its material as its scene unloads), and
    // the objects changing here are guarded by their activation marks.
    std::vector<Orvex::Component*> components;
    for (Change& c : changes)
        for (ComponentPair& p : c.go->m_Components)
            components.push_back(p.component);
    for (size_t i = 0, ci = 0; i < changes.size(); ++i)
        for (size_t k = 0; k < changes[i].go->m_Components.size() && ci < components.size(); ++k, ++ci)
        {
            if (changes[i].active)
            {
                // The bit is added to the flags already in force and those are restored
                // afterwards, so an activation nested in other awake code does not lift the outer
                // ban.
                const uint32_t saved =
                    SetImmediateDestroyForbidden(IsImmediateDestroyForbidden() | kImmediateDestroyForbiddenInAwake);
                components[ci]->AwakeAfterLoad(kAwakeActivation);
                RestoreImmediateDestroyForbidden(saved);
            }
            else
                components[ci]->Deactivate(kind);
        }
    // The marks are counted down only after the last component has run, so objects handled early
    // in the pass stay guarded until its end.
    for (Change& c : changes)
        --c.go->m_ActivationDepth;
}

// --- layer, tag, name ----------------------------------------------------------

void GameObject::SetLayer(int32_t layer)
{
    // The cast turns a negative layer into a large number, so one comparison rejects both -1 and
    // 32.
    if (static_cast<uint32_t>(layer) >= 32)
    {
        LogReport("A game object can only be in one layer. The layer needs to be in the range [0...31]", 0, __FILE__,
                  __LINE__, kLogModeError, GetInstanceID());
        return;
    }
    m_Layer = layer;
    // Handlers are told on every accepted call, also when the layer is the same as before.
    MessageData none;
    SendNativeMessage(kLayersChanged, none);
}

void GameObject::SetTag(uint16_t tag)
{
    if (tag == m_Tag)
        return;
    // An active object leaves its list under the old tag and enters under the new one: from tag 0
    // to 5 it moves from the untagged to the tagged list. Between two non-zero tags it moves to
    // the end of the same list, which can change what FindMainCamera finds first.
    bool listed = m_InActiveList;
    if (listed)
        UpdateActiveCacheAndLists(false);
    m_Tag = tag;
    if (listed)
        UpdateActiveCacheAndLists(true);
}

void GameObject::SetName(const char* name)
{
    // Null is taken as the empty name, since strcmp needs a real string.
    if (name == nullptr)
        name = "";
    if (std::strcmp(m_Name.c_str(), name) != 0)
        m_Name.assign(name);
}

// --- messages --------------------------------------------------------------------

void GameObject::SendNativeMessage(const MessageDescriptor& message, MessageData& data)
{
    // Components added or removed by a handler are seen from the next message on.
    std::vector<Orvex::Component*> receivers;
    receivers.reserve(m_Components.size());
    for (ComponentPair& p : m_Components)
        if (MessageDispatcher::HasHandler(p.typeIndex, message.messageID))
            receivers.push_back(p.component);
    for (Orvex::Component* c : receivers)
    {
        // The enabled state is read just before delivery, so a component that an earlier receiver
        // of this message disabled is skipped.
        if ((message.options & kMessageDontSendToDisabled) && !c->GetEnabled())
            continue;
        MessageDispatcher::Invoke(c, message, data);
    }
}

void GameObject::UpdateSupportedMessages()
{
    // The object's mask is the union of its components' masks: 1 and 4 give 5.
    uint32_t mask = 0;
    for (ComponentPair& p : m_Components)
        mask |= p.component->CalculateSupportedMessages();
    if (mask == m_SupportedMessages)
        return;
    // Stored before the components are told, so one that asks HasMessageReceiver from its callback
    // gets the new answer.
    m_SupportedMessages = mask;
    for (ComponentPair& p : m_Components)
        p.component->SupportedMessagesDidChange(mask);
}

bool GameObject::HasMessageReceiver(const MessageDescriptor& message) const
{
    // Tracked messages are answered from the cached mask, which is as current as the last
    // UpdateSupportedMessages. Other messages need a walk over the component types.
    if (message.options & kMessageTrackedInSupportedMask)
        return (m_SupportedMessages & message.SupportedMaskBit()) != 0;
    for (const ComponentPair& p : m_Components)
        if (MessageDispatcher::HasHandler(p.typeIndex, message.messageID))
            return true;
    return false;
}

uint64_t GameObject::GetSceneHandle() const
{
    Transform* t = GetTransformPtr();
    // Without a Transform there is no root to ask, and all bits set is the answer for that case.
    if (t == nullptr)
        return ~uint64_t(0);
    return GetSceneCullingMask(t->GetRoot());
}

// --- active lists ----------------------------------------------------------------

GameObject* GetFirstTaggedActiveGameObject()
{
    return s_TaggedActive.head;
}
GameObject* GetFirstUntaggedActiveGameObject()
{
    return s_UntaggedActive.head;
}

Orvex::Component* FindMainCamera(const TypeRecord* cameraType)
{
    // Only the tagged list is walked, which relies on kMainCameraTag not being 0. The object
    // listed earliest wins, and one without an enabled camera is passed over.
    for (GameObject* go = s_TaggedActive.head; go; go = go->m_ActiveNext)
    {
        if (go->GetTag() != kMainCameraTag)
            continue;
        for (size_t i = 0; i < go->GetComponentCount(); ++i)
        {
            Orvex::Component* c = go->GetComponentAtIndex(i);
            if (c->IsDerivedFrom(cameraType) && c->GetEnabled())
                return c;
        }
    }
    return nullptr;
}

// --- creation ----------------------------------------------------------------------

void RegisterRequiredComponent(const TypeRecord* type, const TypeRecord* required)
{
    Rules().required.emplace(type, required);
}

void RegisterSingleInstanceComponent(const TypeRecord* type)
{
    Rules().single.push_back(type);
}

namespace
{
// Returns the registered class that type is or derives from. If A is registered and B and C derive
// from it, both lead to A, so a B on the object blocks a C.
const TypeRecord* SingleInstanceRoot(const TypeRecord* type)
{
    for (const TypeRecord* s : Rules().single)
        if (type->IsDerivedFrom(s))
            return s;
    return nullptr;
}

void SetError(CoreString* error, const char* text)
{
    if (error)
        error->assign(text);
}
} // namespace

// Returns the new component and clears error, or returns null with the reason in error. The class,
// destruction and single-instance checks come before anything is created. Required components that
// were added before a later step fails stay on the object.
Orvex::Component* AddComponent(GameObject& go, const TypeRecord* type, void* scriptClass, CoreString* error)
{
    char text[512];
    if (type == nullptr || !type->IsDerivedFrom(&Orvex::Component::s_TypeRecord))
    {
        std::snprintf(text, sizeof(text), "Can't add '%s' to %s because it is not a component class.",
                      type ? type->className : "(null)", go.GetName());
        SetError(error, text);
        return nullptr;
    }
    if (type->isAbstract || type->factory == nullptr)
    {
        std::snprintf(text, sizeof(text), "Can't add component '%s' to %s because its class is abstract.",
                      type->className, go.GetName());
        SetError(error, text);
        return nullptr;
    }
    if (go.IsDestroying())
    {
        std::snprintf(text, sizeof(text), "Can't add component '%s' to %s because the game object is being destroyed.",
                      type->className, go.GetName());
        SetError(error, text);
        return nullptr;
    }
    // The search is for the registered base, not for type itself, so a sibling class already on
    // the object is found as well.
    if (const TypeRecord* single = SingleInstanceRoot(type); single && go.QueryComponent(single))
    {
        std::snprintf(text, sizeof(text),
                      "Can't add component '%s' to %s because such a component is already added to the game object!",
                      type->className, go.GetName());
        SetError(error, text);
        return nullptr;
    }
    // Required components of the class and of its bases come first.
    for (const TypeRecord* t = type; t; t = t->base)
    {
        auto range = Rules().required.equal_range(t);
        for (auto it = range.first; it != range.second; ++it)
        {
            // A component of a derived class meets the requirement too.
            if (go.QueryComponent(it->second))
                continue;
            CoreString inner(kMemString);
            // The recursion also adds what the required class itself requires. It reports into its
            // own string, so that the message below can quote the inner reason after naming both
            // classes.
            if (AddComponent(go, it->second, nullptr, &inner) == nullptr)
            {
                std::snprintf(text, sizeof(text), "Adding component '%s' failed because it requires '%s': %s",
                              type->className, it->second->className, inner.c_str());
                SetError(error, text);
                return nullptr;
            }
        }
    }
    Object* o =
        Object::ProduceFromFactory(&Orvex::Component::s_TypeRecord, type, 0, kMemBaseObject, kCreateObjectDefault);
    if (o == nullptr)
    {
        std::snprintf(text, sizeof(text), "Can't add component '%s' to %s.", type->className, go.GetName());
        SetError(error, text);
        return nullptr;
    }
    auto* component = static_cast<Orvex::Component*>(o);
    // The order matters. Attaching sets the owner, which ResetForNewComponent and the awakening
    // can then reach. The message mask is refreshed before the announcement, so handlers of it see
    // a mask that counts the new component, and that component can receive the announcement
    // itself.
    component->Reset();
    go.AddComponentInternal(component);
    component->ResetForNewComponent();
    component->AwakeAfterLoad(kAwakeCreatedFromCode);
    go.UpdateSupportedMessages();
    MessageData added(&Orvex::Component::s_TypeRecord, component);
    go.SendNativeMessage(kDidAddComponent, added);
    if (error)
        error->clear();
    (void)scriptClass; // script behaviours receive their class from the bridge's own add path
    return component;
}

namespace
{
GameObject* NewInactiveGameObject(const char* name)
{
    GameObject* go = CreateObjectStorage<GameObject>(kMemBaseObject, kCreateObjectDefault);
    Object::AssignNewInstanceID(go);
    go->Reset();
    go->SetName(name);
    go->AwakeAfterLoad(kAwakeCreatedFromCode);
    return go;
}

void AddByName(GameObject& go, const char* className)
{
    // An unknown name gives a null type, which AddComponent rejects. The failure is only logged,
    // and creation goes on without that component.
    const TypeRecord* type = TypeRegistry::FindByName(className, false);
    CoreString error(kMemString);
    if (AddComponent(go, type, nullptr, &error) == nullptr)
        LogReport(error.c_str(), 0, __FILE__, __LINE__, kLogModeLog, go.GetInstanceID());
}
} // namespace

GameObject* CreateGameObject(const char* name, const char* firstComponent, ...)
{
    GameObject* go = NewInactiveGameObject(name);
    std::vector<const char*> names;
    va_list args;
    va_start(args, firstComponent);
    // The argument list must end with a null pointer, or va_arg reads past it. A null
    // firstComponent makes an object without components.
    for (const char* n = firstComponent; n; n = va_arg(args, const char*))
        names.push_back(n);
    va_end(args);
    // "Transform" goes first so that every later component finds it.
    auto t = std::find_if(names.begin(), names.end(), [](const char* n) { return std::strcmp(n, "Transform") == 0; });
    // The rotation moves only "Transform" and keeps the order of the rest: A, B, Transform becomes
    // Transform, A, B.
    if (t != names.end())
        std::rotate(names.begin(), t, t + 1);
    for (const char* n : names)
        AddByName(*go, n);
    // Activation waits until all components are attached, so code awakened by it finds the whole
    // set.
    go->SetActive(true);
    return go;
}

GameObject* CreateGameObjectWithHideFlags(const char* name, uint32_t hideFlags, const char* componentClass)
{
    // A null componentClass simply ends the list early, leaving the Transform alone. The loop
    // below also reaches components that were added because another one requires them.
    GameObject* go = CreateGameObject(name, "Transform", componentClass, nullptr);
    go->SetHideFlags(hideFlags);
    for (size_t i = 0; i < go->GetComponentCount(); ++i)
        go->GetComponentAtIndex(i)->SetHideFlags(hideFlags);
    return go;
}

// --- queries ---------------------------------------------------------------------

void GetComponentsInChildren(GameObject& go, bool includeInactive, const TypeRecord* type,
                             dynamic_array<Orvex::Component*>& out)
{
    // An inactive object ends this branch, because nothing below it can be active in the
    // hierarchy.
    if (!includeInactive && !go.IsActive())
        return;
    // Matches are appended in depth-first order, parents before children; whatever out already
    // holds is kept.
    for (size_t i = 0; i < go.GetComponentCount(); ++i)
        if (type->HasDerivedIndex(go.GetComponentTypeIndexAtIndex(i)))
            out.push_back(go.GetComponentAtIndex(i));
    if (Transform* t = go.GetTransformPtr())
        for (Transform* child : t->GetChildren())
            if (GameObject* cgo = child->GetGameObjectPtr())
                GetComponentsInChildren(*cgo, includeInactive, type, out);
}

Orvex::Component* FindComponentInSelfOrParents(GameObject& go, const TypeRecord* type)
{
    // The search starts at the object itself and also looks at inactive objects.
    for (GameObject* g = &go; g; g = ParentGameObject(*g))
        if (Orvex::Component* c = g->QueryComponent(type))
            return c;
    return nullptr;
}

namespace
{
// Resolves "a/b/c" below t among active children.
Transform* FindActiveChildPath(Transform& t, const char* path, int depth)
{
    // Bounds the recursion, and with it the stack, on extremely deep hierarchies.
    if (depth > 2000)
        return nullptr;
    // Nothing is left to match, so t is the answer. A trailing slash ends here too: "a/b/"
    // resolves to b.
    if (*path == 0)
        return &t;
    const char* slash = std::strchr(path, '/');
    size_t len = slash ? size_t(slash - path) : std::strlen(path);
    for (Transform* child : t.GetChildren())
    {
        GameObject* cgo = child->GetGameObjectPtr();
        if (!cgo || !cgo->IsActive())
            continue;
        // The lengths are compared first because strncmp looks at len characters only, and "arm"
        // would otherwise match a child named "armor".
        if (std::strlen(cgo->GetName()) != len || std::strncmp(cgo->GetName(), path, len) != 0)
            continue;
        if (!slash)
            return child;
        // A failed branch does not end the search: a later sibling of the same name may hold the
        // rest of the path.
        if (Transform* found = FindActiveChildPath(*child, slash + 1, depth + 1))
            return found;
    }
    return nullptr;
}
} // namespace

GameObject* FindGameObjectByPath(const char* path)
{
    if (path == nullptr)
        return nullptr;
    // A leading slash limits the first name to objects without a parent; otherwise the path may
    // begin at any active object. "/" alone finds nothing.
    bool rootOnly = path[0] == '/';
    if (rootOnly)
        ++path;
    if (*path == 0)
        return nullptr;
    // Tagged objects are tried first, so among equal matches a tagged one is returned.
    for (ActiveList* list : {&s_TaggedActive, &s_UntaggedActive})
        for (GameObject* go = list->head; go; go = go->m_ActiveNext)
        {
            const char* name = go->GetName();
            size_t len = std::strlen(name);
            if (std::strncmp(name, path, len) != 0)
                continue;
            Transform* t = go->GetTransformPtr();
            if (!t || (rootOnly && t->GetParent()))
                continue;
            const char* rest = path + len;
            if (*rest == '/')
                ++rest;
            // With an empty rest this returns t itself, which is how a plain name finds its
            // object.
            if (Transform* found = FindActiveChildPath(*t, rest, 0))
                return found->GetGameObjectPtr();
        }
    return nullptr;
}

CoreString GetSceneHierarchyPathText(Object* object)
{
    CoreString text(kMemString);
    GameObject* go = dynamic_object_cast<GameObject>(object);
    if (auto* c = dynamic_object_cast<Orvex::Component>(object))
        go = c->GetGameObjectPtr();
    // The text stays empty for an object that is neither a game object nor an attached component,
    // and for one without a Transform.
    if (go == nullptr || go->GetTransformPtr() == nullptr)
        return text;
    // Names are gathered from the object up to its root and written in reverse, so Hand below Arm
    // reads "Arm/Hand".
    std::vector<const char*> names;
    for (Transform* t = go->GetTransformPtr(); t; t = t->GetParent())
        names.push_back(t->GetGameObjectPtr() ? t->GetGameObjectPtr()->GetName() : "");
    text.assign("Scene hierarchy path \"");
    for (auto it = names.rbegin(); it != names.rend(); ++it)
    {
        if (it != names.rbegin())
            text.append("/", 1);
        text.append(*it, std::strlen(*it));
    }
    text.append("\"", 1);
    return text;
}

void SendMessageToTransformHierarchy(Transform& root, const MessageDescriptor& message, MessageData& data)
{
    // The parent gets the message before its children, and activity is not checked, so inactive
    // objects receive it too.
    if (GameObject* go = root.GetGameObjectPtr())
        go->SendNativeMessage(message, data);
    dynamic_array<Transform*> children(root.GetChildren(), kMemTempAlloc); // handlers may re-parent
    for (Transform* child : children)
        SendMessageToTransformHierarchy(*child, message, data);
}

void SendMessageToAllActiveGameObjects(const MessageDescriptor& message, MessageData& data)
{
    // Objects that become active during delivery are not in this snapshot and miss the message;
    // those that become inactive before their turn are skipped.
    std::vector<InstanceID> ids;
    for (ActiveList* list : {&s_TaggedActive, &s_UntaggedActive})
        for (GameObject* go = list->head; go; go = go->m_ActiveNext)
            ids.push_back(go->GetInstanceID());
    // Receivers may destroy objects: resolve each id again.
    for (InstanceID id : ids)
        if (auto* go = dynamic_object_cast<GameObject>(InstanceIDToLoadedObject(id)))
            if (go->IsActive())
                go->SendNativeMessage(message, data);
}

// --- awakening after a load ------------------------------------------------------------

void GameObject::WireLoadedComponents()
{
    if (!m_HasLoadedComponents)
        return;
    // The flag and the ids are taken away before anything is loaded. Loading a component can lead
    // back to this object through Component::AwakeAfterLoad, and that inner call must find nothing
    // left to wire.
    m_HasLoadedComponents = false;
    std::vector<InstanceID> ids;
    ids.swap(m_LoadedComponents);
    // An object that already has components keeps them, and the stored list is dropped.
    if (!m_Components.empty())
        return;
    for (InstanceID id : ids)
    {
        Orvex::Component* component = dynamic_object_cast<Orvex::Component>(PPtrToObject(id));
        // Only a component that loaded, has no owner yet and names this object as its stored owner
        // is claimed. An id listed twice is skipped the second time because the owner is set by
        // then.
        if (component == nullptr || component->m_GameObject != nullptr ||
            component->m_LoadedGameObject != GetInstanceID())
            continue;
        // A second Transform is left out, since AddComponentInternal would put it in front of the
        // first and change what GetTransformPtr returns.
        if (component->Is<Transform>() && GetTransformPtr() != nullptr)
            continue;
        AddComponentInternal(component);
    }
}

void GameObject::SettleLoadedActivity(bool parentActive)
{
    // This settles only the list membership; unlike ActivateAwakeRecursive it awakens no component
    // and visits no child.
    m_LoadedActivityPending = false;
    // A game object read from an assets file (a prefab's) is in no scene: it
    // is never active in the hierarchy, so its behaviours do not run, its
    // renderers draw nothing and a tag search does not find it. Its clones
    // are scene objects and activate as such.
    UpdateActiveCacheAndLists(m_IsActive && !m_IsDestroying && parentActive && !IsPersistent());
}

void GameObject::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // The steps build on each other: the Transform is found among the wired components, the parent
    // is known once the links are made, and the activity depends on that parent.
    WireLoadedComponents();
    Transform* transform = GetTransformPtr();
    if (transform && transform->HasLoadedLinks())
        transform->LinkLoadedHierarchy();
    if (m_LoadedActivityPending)
    {
        GameObject* parent = ParentGameObject(*this);
        // An object without a parent is treated as if its parent were active, as in
        // ActivateAwakeRecursive.
        SettleLoadedActivity(parent == nullptr || parent->IsActive());
    }
}
