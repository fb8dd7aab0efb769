#pragma once
// Collects the objects reachable from a root through followed references
// (fields transferred with FollowReference, 0x40): the root, its game
// object's components, a transform's children, and whatever else a class
// marks. Objects that are not in memory are loaded on the way, so this runs
// where loading is allowed.
#include <set>

#include "engine/objects/Object.h"
#include "engine/transfer/ReferenceRemapTransfer.h"

class IDCollectorFunctor : public GenerateIDFunctor
{
public:
    explicit IDCollectorFunctor(std::set<InstanceID>& ids) : m_IDs(ids), m_Pending(kMemTempAlloc) {}
    // Enters a followed reference that resolves to an object into the set and
    // walks that object's own references; answers the id unchanged.
    InstanceID MapInstanceID(InstanceID id, TransferMetaFlags metaFlags) override;

private:
    std::set<InstanceID>& m_IDs;
    // Objects entered but not walked yet: the walk runs from a work list so
    // that a long chain of references does not become a deep recursion.
    dynamic_array<InstanceID> m_Pending;
    bool m_Walking = false;
};

// Enters `root` and everything reachable from it into `ids`.
void CollectReferencedObjects(Object& root, std::set<InstanceID>& ids);
