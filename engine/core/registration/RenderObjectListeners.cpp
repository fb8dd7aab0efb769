#include "engine/core/registration/RenderObjectListeners.h"

void RenderObjectListenerNode::RemoveFromList()
{
    if (next == nullptr)
        return;
    previous->next = next;
    next->previous = previous;
    previous = next = nullptr;
}

namespace
{
void LinkBefore(RenderObjectListenerNode& head, RenderObjectListenerNode& node)
{
    node.previous = head.previous;
    node.next = &head;
    head.previous->next = &node;
    head.previous = &node;
}
} // namespace

RenderObjectListenerList::RenderObjectListenerList()
{
    m_Head.previous = m_Head.next = &m_Head;
}

void RenderObjectListenerList::PushBack(RenderObjectListenerNode& node)
{
    node.RemoveFromList();
    LinkBefore(m_Head, node);
}

void RenderObjectListenerList::InvokeAll()
{
    if (IsEmpty())
        return;
    // The whole list moves onto a local head; the walk takes its first node
    // until none is left.
    RenderObjectListenerNode pending;
    pending.next = m_Head.next;
    pending.previous = m_Head.previous;
    pending.next->previous = &pending;
    pending.previous->next = &pending;
    m_Head.previous = m_Head.next = &m_Head;
    while (pending.next != &pending)
    {
        RenderObjectListenerNode& node = *pending.next;
        node.RemoveFromList();
        LinkBefore(m_Head, node);
        if (node.owner)
            node.owner->CallOnRenderObject();
    }
}

void RenderObjectListenerList::Clear()
{
    while (!IsEmpty())
        m_Head.next->RemoveFromList();
}

RenderObjectListenerList& GetRenderObjectListeners()
{
    // Never destroyed: behaviours still linked at exit must not unlink from
    // a list that is gone.
    static RenderObjectListenerList* s_Listeners = new RenderObjectListenerList();
    return *s_Listeners;
}
