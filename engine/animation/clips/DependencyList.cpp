#include "engine/animation/clips/DependencyList.h"

#include <algorithm>

#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/Object.h"

void AddLink(DependencyList& a, DependencyList& b)
{
    const int32_t sizeA = a.Size();
    a.links.push_back(DependencyLink{&b, b.Size()});
    b.links.push_back(DependencyLink{&a, sizeA});
}

void RegisterSlot(DependencyList& list, DependencySlot& slot)
{
    if (slot.list != nullptr)
        UnregisterSlot(slot);
    slot.list = &list;
    slot.index = list.Size();
    list.links.push_back(DependencyLink{&slot, -1});
}

void UnregisterSlot(DependencySlot& slot)
{
    if (slot.list != nullptr)
        RemoveLinkAt(*slot.list, slot.index);
    slot.list = nullptr;
    slot.index = -1;
}

void RemoveLinkAt(DependencyList& list, int32_t i)
{
    const int32_t last = list.Size() - 1;
    if (i < 0 || i > last)
        return;
    if (i != last)
    {
        list.links[i] = list.links[last];
        const DependencyLink& moved = list.links[i];
        if (moved.backIndex == -1)
            static_cast<DependencySlot*>(moved.peer)->index = i;
        else
            static_cast<DependencyList*>(moved.peer)->links[moved.backIndex].backIndex = i;
    }
    list.links.resize_uninitialized(size_t(last));
}

void ClearLinks(DependencyList& list)
{
    for (int32_t i = 0; i < list.Size(); ++i)
    {
        const DependencyLink link = list.links[i];
        if (link.backIndex == -1)
        {
            DependencySlot* slot = static_cast<DependencySlot*>(link.peer);
            slot->list = nullptr;
            slot->index = -1;
        }
        else
        {
            // Removing the twin may move another twin of ours inside the peer;
            // that renumbers our later entry in place, which the loop reads fresh.
            RemoveLinkAt(*static_cast<DependencyList*>(link.peer), link.backIndex);
        }
    }
    list.links.clear_dealloc();
}

void ReserveLinks(DependencyList& list, int32_t n)
{
    if (n > 0)
        list.links.reserve(size_t(n));
}

void SendMessageToDependents(DependencyList& list, const MessageDescriptor& message)
{
    int32_t p = list.Size();
    while (p > 0)
    {
        const DependencyLink link = list.links[p - 1];
        // Both peer kinds begin with their owner.
        Object* owner = *static_cast<Object**>(link.peer);
        if (owner != nullptr)
        {
            MessageData data;
            MessageDispatcher::Invoke(owner, message, data);
        }
        p = std::min(list.Size(), p - 1);
    }
}
