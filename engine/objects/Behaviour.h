#pragma once
// Behaviour: a component with an enabled flag that is a member of its update
// manager exactly while it is enabled and its game object is active.
#include "engine/objects/Component.h"

class Behaviour;

// Intrusive node of a behaviour-manager list.
struct BehaviourListNode
{
    BehaviourListNode* prev = nullptr;
    BehaviourListNode* next = nullptr;
    Behaviour* owner = nullptr;
    class BaseBehaviourManager* manager = nullptr;
    int32_t order = 0;
    bool IsInList() const { return manager != nullptr; }
};

class Behaviour : public Orvex::Component
{
    ORVEX_DECLARE_OBJECT_CLASS(Behaviour, Orvex::Component)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    Behaviour(MemoryLabel label, ObjectCreationMode mode);
    ~Behaviour() override;

    bool GetEnabled() const override { return m_Enabled; }
    // Changes the flag and applies the membership rule.
    void SetEnabled(bool enabled) override;
    bool IsAddedToManager() const { return m_IsAdded; }
    // Applies the membership rule.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void Deactivate(DeactivateKind kind) override;
    void RemoveFromManagerIfAdded();

    // Per-pass work called by the managers.
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}

    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;

protected:
    // Join and leave the update managers; the last virtual operations.
    virtual void AddToManager() {}
    virtual void RemoveFromManager() {}

private:
    void UpdateManagerMembership();
    bool m_Enabled = true;
    bool m_IsAdded = false;
};

// Lists of behaviour nodes grouped by execution order (lower first); each pass
// calls the manager's operation on every member, in order.
class BaseBehaviourManager
{
public:
    virtual ~BaseBehaviourManager() = default;
    // Appends the node to its order's list (moved when already in one).
    void AddBehaviour(BehaviourListNode& node, int32_t executionOrder);
    void RemoveBehaviour(BehaviourListNode& node);
    void Update();
    size_t GetMemberCount() const { return m_Count; }

protected:
    virtual void Call(Behaviour& behaviour) = 0;

private:
    struct OrderList
    {
        int32_t order;
        BehaviourListNode* head;
        BehaviourListNode* tail;
    };
    std::vector<OrderList> m_Lists; // sorted by order
    BehaviourListNode* m_NextInPass = nullptr;
    size_t m_Count = 0;
};

class BehaviourManager : public BaseBehaviourManager
{
protected:
    void Call(Behaviour& b) override { b.Update(); }
};
class FixedBehaviourManager : public BaseBehaviourManager
{
protected:
    void Call(Behaviour& b) override { b.FixedUpdate(); }
};
class LateBehaviourManager : public BaseBehaviourManager
{
protected:
    void Call(Behaviour& b) override { b.LateUpdate(); }
};

BehaviourManager& GetBehaviourManager();
FixedBehaviourManager& GetFixedBehaviourManager();
LateBehaviourManager& GetLateBehaviourManager();
