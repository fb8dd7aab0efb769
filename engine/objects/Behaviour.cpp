/*
 * Keeps a component's place in the update passes in step with its enabled flag and active state.
 * Enabling, loading and deactivating lead to the AddToManager and RemoveFromManager hooks, guarded
 * by one added flag so that a join is not repeated without a leave between. The managers keep
 * intrusive lists sorted by execution order and walk them so that a callback may add or remove
 * behaviours, its own included, during the pass.
 */
#include "engine/objects/Behaviour.h"

#include <algorithm>

#include "engine/objects/GameObject.h"

ORVEX_DEFINE_OBJECT_CLASS(Behaviour, "Behaviour", "", kClassID_Behaviour, true, false)

Behaviour::Behaviour(MemoryLabel label, ObjectCreationMode mode) : Orvex::Component(label, mode)
{
    m_UpdateNode.owner = m_FixedUpdateNode.owner = m_LateUpdateNode.owner = this;
}

Behaviour::~Behaviour()
{
    // Derived parts are gone by now, so only the nodes can still be linked.
    if (m_UpdateNode.manager)
        m_UpdateNode.manager->RemoveBehaviour(m_UpdateNode);
    if (m_FixedUpdateNode.manager)
        m_FixedUpdateNode.manager->RemoveBehaviour(m_FixedUpdateNode);
    if (m_LateUpdateNode.manager)
        m_LateUpdateNode.manager->RemoveBehaviour(m_LateUpdateNode);
}

// Acts only when the wanted state differs from the added flag, so repeated calls change nothing.
void Behaviour::UpdateManagerMembership()
{
    bool shouldBeAdded = m_Enabled && IsActive();
    if (shouldBeAdded && !m_IsAdded)
    {
        m_IsAdded = true; // set first: AddToManager may ask
        AddToManager();
    }
    else if (!shouldBeAdded && m_IsAdded)
    {
        m_IsAdded = false;
        RemoveFromManager();
    }
}

void Behaviour::SetEnabled(bool enabled)
{
    if (m_Enabled == enabled)
        return;
    m_Enabled = enabled;
    UpdateManagerMembership();
}

void Behaviour::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    UpdateManagerMembership();
}

void Behaviour::Deactivate(DeactivateKind kind)
{
    Super::Deactivate(kind);
    // Leaves without testing or changing the enabled flag, so a later AwakeAfterLoad can join
    // again.
    RemoveFromManagerIfAdded();
}

void Behaviour::RemoveFromManagerIfAdded()
{
    if (!m_IsAdded)
        return;
    m_IsAdded = false;
    RemoveFromManager();
}

// --- managers --------------------------------------------------------------

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int32_t executionOrder)
{
    if (node.manager)
        node.manager->RemoveBehaviour(node);
    auto it = std::lower_bound(m_Lists.begin(), m_Lists.end(), executionOrder,
                               [](const OrderList& l, int32_t o) { return l.order < o; });
    if (it == m_Lists.end() || it->order != executionOrder)
        it = m_Lists.insert(it, OrderList{executionOrder, nullptr, nullptr});
    node.prev = it->tail;
    node.next = nullptr;
    if (it->tail)
        it->tail->next = &node;
    else
        it->head = &node;
    it->tail = &node;
    node.manager = this;
    node.order = executionOrder;
    ++m_Count;
}

void BaseBehaviourManager::RemoveBehaviour(BehaviourListNode& node)
{
    if (node.manager != this)
        return;
    // Emptied lists stay in m_Lists, so the search finds the node's list even when it holds no
    // other member.
    auto it = std::lower_bound(m_Lists.begin(), m_Lists.end(), node.order,
                               [](const OrderList& l, int32_t o) { return l.order < o; });
    // This has to come before node.next is cleared below, or the pass would end this list early.
    if (m_NextInPass == &node)
        m_NextInPass = node.next; // a running pass skips the removed node
    if (node.prev)
        node.prev->next = node.next;
    else
        it->head = node.next;
    if (node.next)
        node.next->prev = node.prev;
    else
        it->tail = node.prev;
    node.prev = node.next = nullptr;
    node.manager = nullptr;
    --m_Count;
}

void BaseBehaviourManager::Update()
{
    // Order lists may be inserted while a pass runs, so walk by order value.
    for (size_t i = 0; i < m_Lists.size(); ++i)
    {
        int32_t order = m_Lists[i].order;
        for (BehaviourListNode* node = m_Lists[i].head; node; node = m_NextInPass)
        {
            // Saved before the call, since the callback may unlink or destroy this node. A node
            // appended to this order while its last member runs waits for the next pass.
            m_NextInPass = node->next;
            Call(*node->owner);
            // Lists before this one may have been inserted: find ours again.
            if (i >= m_Lists.size() || m_Lists[i].order != order)
            {
                // With orders 0 and 10, a callback at index 1 that adds order 5 moves order 10 to
                // index 2. Without the new index, the loop's next step would reach 2 and run order
                // 10 twice.
                auto it = std::lower_bound(m_Lists.begin(), m_Lists.end(), order,
                                           [](const OrderList& l, int32_t o) { return l.order < o; });
                i = static_cast<size_t>(it - m_Lists.begin());
            }
        }
    }
    m_NextInPass = nullptr;
}

BehaviourManager& GetBehaviourManager()
{
    static BehaviourManager s;
    return s;
}
FixedBehaviourManager& GetFixedBehaviourManager()
{
    static FixedBehaviourManager s;
    return s;
}
LateBehaviourManager& GetLateBehaviourManager()
{
    static LateBehaviourManager s;
    return s;
}
