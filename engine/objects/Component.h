#pragma once
// Orvex::Component: an object attached to one game object.
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/Object.h"
#include "engine/objects/persistence/TransferDeclarations.h"

class GameObject;

// Why a component is deactivated.
enum DeactivateKind : int32_t
{
    kDeactivateNormal = 0,
    kDeactivateWillDestroyGameObject = 1,
    kDeactivateForLoad = 2,
};

namespace Orvex
{
class Component : public Object
{
    ORVEX_DECLARE_OBJECT_CLASS(Component, Object)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    Component(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}

    GameObject* GetGameObjectPtr() const { return m_GameObject; }
    GameObject& GetGameObject() const { return *m_GameObject; }
    // The owner a read stored, until the owner claimed the component (0 after).
    InstanceID GetLoadedGameObjectID() const { return m_LoadedGameObject; }
    bool IsActive() const; // its game object is active in the hierarchy
    const char* GetName() const override;
    void SetName(const char* name) override;

    // A component read without its game object asks for the owner it
    // stored, which wires it when it lists the component.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    // Leaves its game object's list.
    void CleanupBeforeDestroy() override;
    // Re-adds the component to its game object's list when it is missing there.
    void CheckConsistency() override;

    // Plain components are always enabled; the setter reports that they cannot be switched.
    virtual bool GetEnabled() const { return true; }
    virtual void SetEnabled(bool enabled);
    // The game object was deactivated, or the component is going away.
    virtual void Deactivate(DeactivateKind kind) {}
    // Told before its game object is destroyed.
    virtual void WillDestroyGameObject() {}
    // The game object's supported-message mask changed.
    virtual void SupportedMessagesDidChange(uint32_t mask) {}
    // Tracked messages this component handles (scripts add their own).
    virtual uint32_t CalculateSupportedMessages() const;

    // Delivers the message to every component of the owner (nothing without one).
    void SendNativeMessage(const MessageDescriptor& message, MessageData& data);

    template <typename T> T* QueryComponent() const;

private:
    friend class ::GameObject;
    GameObject* m_GameObject = nullptr;
    // The owner a read stored, until the owner claims the component.
    InstanceID m_LoadedGameObject = 0;
};
} // namespace Orvex
