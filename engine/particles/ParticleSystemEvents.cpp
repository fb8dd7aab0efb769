// The main thread's share of an update: collision and trigger messages to
// scripts, and the pushes that collisions give physics bodies.
#include <algorithm>

#include "engine/core/registration/IParticlePhysics2D.h"
#include "engine/core/registration/ModuleInterfaces.h"
#include "engine/objects/Component.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/Object.h"
#include "engine/particles/ParticleModuleSet.h"
#include "engine/particles/ParticleStorage.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemTypes.h"

MessageDescriptor kParticleCollisionMessage("OnParticleCollision", kMessageSendToScripts, &GameObject::s_TypeRecord);
MessageDescriptor kParticleTriggerMessage("OnParticleTrigger", kMessageSendToScripts);

void ParticleSystem::HandCollisionQueriesToPhysics()
{
    // The job only read the physics world and wrote down the pushes its hits
    // give bodies; the main thread applies them, each list to the world whose
    // query (the collision mode's) filled it.
    ParticleUpdateContext& context = m_State->context;
    if (!context.colliderForces2D.empty())
    {
        IParticlePhysics2D* physics = GetParticlePhysics2DInterface();
        if (physics)
            physics->ApplyParticleCollisionForces(context.colliderForces2D);
        context.colliderForces2D.clear();
    }
    if (!context.colliderForces.empty())
    {
        IRaycast* raycast = GetRaycastInterface();
        if (raycast)
            raycast->ApplyParticleCollisionForces(context.colliderForces);
        context.colliderForces.clear();
    }
}

void ParticleSystem::SendEventsAndForces()
{
    const ParticleModuleSet& m = *m_Modules;
    ParticleUpdateContext& context = m_State->context;
    // A Simulate from a script has no begin step to hand them over.
    HandCollisionQueriesToPhysics();
    GameObject* own = GetGameObjectPtr();
    const uint32_t previous =
        SetImmediateDestroyForbidden(IsImmediateDestroyForbidden() | kImmediateDestroyForbiddenInCallback);
    if (m.collision.enabled && m.collision.collisionMessages && own)
    {
        // The events are sorted by body: one message pair per collider, in that order.
        const std::vector<ParticleCollisionEvent> events = context.collisionEvents;
        int32_t last = 0;
        for (const ParticleCollisionEvent& e : events)
        {
            if (e.colliderInstanceID == last)
                continue;
            last = e.colliderInstanceID;
            Orvex::Component* collider = dynamic_object_cast<Orvex::Component>(InstanceIDToLoadedObject(last));
            GameObject* other = collider ? collider->GetGameObjectPtr() : nullptr;
            if (!other)
                continue;
            MessageData toCollider(&GameObject::s_TypeRecord, own);
            other->SendNativeMessage(kParticleCollisionMessage, toCollider);
            if (!GetGameObjectPtr())
                break;
            MessageData toSystem(&GameObject::s_TypeRecord, other);
            own->SendNativeMessage(kParticleCollisionMessage, toSystem);
        }
    }
    if (m.trigger.enabled && GetGameObjectPtr())
    {
        MessageData none;
        GetGameObjectPtr()->SendNativeMessage(kParticleTriggerMessage, none);
        // A script may have changed ages: none goes past the mark of the dead.
        float* age = m_Storage->Get(kParticleAgePercent);
        for (size_t i = 0; i < m_Storage->Count(); ++i)
            age[i] = std::min(age[i], 100.00001f);
    }
    SetImmediateDestroyForbidden(previous);
    for (std::vector<uint32_t>& list : context.triggerLists)
        list.clear();
}
