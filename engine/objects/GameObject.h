#pragma once
// GameObject: an ordered list of components (the Transform first), a layer, a
// tag, its own active flag and a name. "Active" means active in the hierarchy:
// its own flag set, not being destroyed, and its parent active.
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/strings/CoreString.h"
#include "engine/objects/Component.h"

class Transform;

class GameObject : public Object
{
    ORVEX_DECLARE_OBJECT_CLASS(GameObject, Object)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    // After a read: claims the stored components and settles the activity
    // once the transform hierarchy is linked.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    // Builds the component list from the ids a read stored: each must be a
    // component without an owner that names this object as its owner; a
    // second Transform is refused. An object that already has components
    // keeps them.
    void WireLoadedComponents();
    bool HasLoadedActivityPending() const { return m_LoadedActivityPending; }
    // Enters the active lists when its own flag is set and the parent is
    // active, unless it belongs to an assets file (a prefab's object).
    void SettleLoadedActivity(bool parentActive);
    GameObject(MemoryLabel label, ObjectCreationMode mode);
    ~GameObject() override;

    struct ComponentPair
    {
        uint32_t typeIndex;
        Orvex::Component* component;
    };

    // --- components ---
    size_t GetComponentCount() const { return m_Components.size(); }
    Orvex::Component* GetComponentAtIndex(size_t i) const { return m_Components[i].component; }
    uint32_t GetComponentTypeIndexAtIndex(size_t i) const { return m_Components[i].typeIndex; }
    Transform* GetTransformPtr() const;
    // The first component in list order whose class lies in the type's range.
    Orvex::Component* QueryComponent(const TypeRecord* type) const;
    template <typename T> T* QueryComponent() const { return static_cast<T*>(QueryComponent(&T::s_TypeRecord)); }
    // Appends the component (the owner link is set); used by creation and loading.
    void AddComponentInternal(Orvex::Component* component);
    // Unlinks it from the list; the component keeps existing.
    void RemoveComponentInternal(Orvex::Component* component);
    bool HasComponentInList(const Orvex::Component* component) const;

    // --- activity ---
    // Maintained by the activation walk, so the answer costs nothing.
    bool IsActive() const { return m_InActiveList; }
    bool IsSelfActive() const { return m_IsActive; }
    // Activates or deactivates; refused while this object is being (de)activated.
    void Activate() { SetActive(true); }
    void Deactivate(DeactivateKind kind = kDeactivateNormal);
    void SetActive(bool active);
    bool IsActivating() const { return m_ActivationDepth > 0; }
    bool IsDestroying() const { return m_IsDestroying; }
    void SetIsDestroying(bool d) { m_IsDestroying = d; }

    // --- layer, tag, name ---
    int32_t GetLayer() const { return m_Layer; }
    // Refuses layers outside 0-31 with an error; else stores and sends "OnLayersChanged".
    void SetLayer(int32_t layer);
    uint16_t GetTag() const { return m_Tag; }
    void SetTag(uint16_t tag);
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;

    // --- messages ---
    void SendNativeMessage(const MessageDescriptor& message, MessageData& data);
    // Recomputes the supported-message mask; when it changed every component hears of it.
    void UpdateSupportedMessages();
    uint32_t GetSupportedMessages() const { return m_SupportedMessages; }
    bool HasMessageReceiver(const MessageDescriptor& message) const;

    // 64-bit scene-culling mask of the scene its root belongs to; all bits when none.
    uint64_t GetSceneHandle() const;

    void CheckConsistency() override;

    // The walk that (de)activates a hierarchy: components of objects that become
    // active are awakened with kAwakeActivation, in hierarchy order; those of
    // objects that become inactive get Deactivate(kind).
    static void ActivateAwakeRecursive(GameObject& go, DeactivateKind kind);

    // Intrusive node of the active lists.
    GameObject* m_ActivePrev = nullptr;
    GameObject* m_ActiveNext = nullptr;

private:
    friend struct GameObjectActivation;
    void UpdateActiveCacheAndLists(bool active);

    std::vector<ComponentPair> m_Components;
    CoreString m_Name;
    int32_t m_Layer = 0;
    uint16_t m_Tag = 0;
    bool m_IsActive = false; // created inactive; creation from code activates after adding components
    bool m_InActiveList = false;
    bool m_IsDestroying = false;
    int32_t m_ActivationDepth = 0;
    uint32_t m_SupportedMessages = 0;
    // What a read stored, until the awakening after the load wires it.
    std::vector<InstanceID> m_LoadedComponents;
    bool m_HasLoadedComponents = false;
    bool m_LoadedActivityPending = false;
};

// The game objects active in the hierarchy, in the order they became active:
// the tagged ones (tag != 0) and the untagged ones.
GameObject* GetFirstTaggedActiveGameObject();
GameObject* GetFirstUntaggedActiveGameObject();
constexpr uint16_t kMainCameraTag = 5;
// The first enabled component of `cameraType` on an active object tagged 5.
Orvex::Component* FindMainCamera(const TypeRecord* cameraType);

// Creates an active game object with the named components ("Transform" first
// when it is among them; null entries end the list).
GameObject* CreateGameObject(const char* name, const char* firstComponent, ...);
GameObject* CreateGameObjectWithHideFlags(const char* name, uint32_t hideFlags, const char* componentClass);

// Adds a component of the type (required components first, single-instance
// rule); null with the reason in `error` when refused. `scriptClass` is passed
// to script behaviours by the bridge (null otherwise).
Orvex::Component* AddComponent(GameObject& go, const TypeRecord* type, void* scriptClass, CoreString* error);

// Component rules, registered by classes at start-up.
void RegisterRequiredComponent(const TypeRecord* type, const TypeRecord* required);
void RegisterSingleInstanceComponent(const TypeRecord* type);

// Every component of the type on the object and its descendants (inactive ones
// only when asked).
void GetComponentsInChildren(GameObject& go, bool includeInactive, const TypeRecord* type,
                             dynamic_array<Orvex::Component*>& out);
Orvex::Component* FindComponentInSelfOrParents(GameObject& go, const TypeRecord* type);
// "Name/Child/..." among the active objects; a leading "/" requires a root.
GameObject* FindGameObjectByPath(const char* path);
// "Scene hierarchy path \"A/B\"", or empty when the object is not in a hierarchy.
CoreString GetSceneHierarchyPathText(Object* object);

void SendMessageToTransformHierarchy(Transform& root, const MessageDescriptor& message, MessageData& data);
void SendMessageToAllActiveGameObjects(const MessageDescriptor& message, MessageData& data);

template <typename T> T* Orvex::Component::QueryComponent() const
{
    return m_GameObject ? m_GameObject->QueryComponent<T>() : nullptr;
}

extern MessageDescriptor kDidAddComponent; // "OnDidAddComponent"
