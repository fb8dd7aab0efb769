#include "engine/objects/persistence/IDCollectorFunctor.h"

InstanceID IDCollectorFunctor::MapInstanceID(InstanceID id, TransferMetaFlags metaFlags)
{
    if ((metaFlags & kFollowReference) == 0)
        return id;
    Object* object = PPtrToObject(id);
    if (object == nullptr)
        return id;
    if (!m_IDs.insert(id).second)
        return id;
    m_Pending.push_back(id);
    if (m_Walking)
        return id;
    m_Walking = true;
    while (!m_Pending.empty())
    {
        InstanceID next = m_Pending.back();
        m_Pending.pop_back();
        // Resolved again: loading a later object may have dropped an earlier one.
        if (Object* o = PPtrToObject(next))
        {
            ReferenceRemapTransfer transfer(0, *this, false);
            o->TransferRemap(transfer);
        }
    }
    m_Walking = false;
    return id;
}

void CollectReferencedObjects(Object& root, std::set<InstanceID>& ids)
{
    IDCollectorFunctor functor(ids);
    functor.MapInstanceID(root.GetInstanceID(), kFollowReference);
}
