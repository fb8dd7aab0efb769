#pragma once
// Links between animation assets that depend on one another (a controller on
// its clips, an animator on its controller). Each side keeps an array of
// links and every link knows where its twin sits in the other array, so
// adding, removing and clearing cost constant time per link and neither side
// ever searches. A one-way listener holds a slot instead of a list.
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"

class Object;
class MessageDescriptor;
struct DependencyList;

struct DependencyLink
{
    void* peer;        // a DependencyList, or a DependencySlot when backIndex is -1
    int32_t backIndex; // the twin entry's position in the peer list
};

// Both kinds begin with their owner, so a message reaches any peer the same way.
struct DependencySlot
{
    Object* owner = nullptr;
    DependencyList* list = nullptr;
    int32_t index = -1;
};

struct DependencyList
{
    Object* owner = nullptr;
    dynamic_array<DependencyLink> links{kMemDynamicArray};

    explicit DependencyList(Object* o = nullptr) : owner(o) {}
    DependencyList(const DependencyList&) = delete;
    DependencyList& operator=(const DependencyList&) = delete;
    int32_t Size() const { return int32_t(links.size()); }
};

void AddLink(DependencyList& a, DependencyList& b);
void RegisterSlot(DependencyList& list, DependencySlot& slot);
void UnregisterSlot(DependencySlot& slot);
void RemoveLinkAt(DependencyList& list, int32_t i);
void ClearLinks(DependencyList& list);
void ReserveLinks(DependencyList& list, int32_t n);
// Delivers the message (empty argument) to every peer's owner, last entry
// first; receivers may remove links while they are told.
void SendMessageToDependents(DependencyList& list, const MessageDescriptor& message);
