#pragma once
// Turns broad-phase pairs into contacts, updates them each step and destroys
// those whose boxes separated or whose filtering changed.

#include "engine/physics2d/solver/broadphase/b2BroadPhase.h"

class b2Contact;
class b2ContactFilter;
class b2ContactListener;
class b2BlockAllocator;

extern b2ContactFilter b2_defaultFilter;
extern b2ContactListener b2_defaultListener;

class b2ContactManager
{
public:
    b2ContactManager();
    void AddPair(void* proxyUserDataA, void* proxyUserDataB);
    void FindNewContacts();
    void Destroy(b2Contact* c);
    void Collide();
    void DestroyAllContacts();

    b2BroadPhase m_broadPhase;
    b2Contact* m_contactList;
    int32 m_contactCount;
    b2ContactFilter* m_contactFilter;
    b2ContactListener* m_contactListener;
    b2BlockAllocator* m_allocator;
};
