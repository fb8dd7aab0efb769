/*
 * Keeps a process-wide atomic pointer for each publishable module interface, with a setter that
 * stores it and a getter that loads it. The release store pairs with the acquire load, so a thread
 * that gets a new pointer also sees what the publisher wrote to the object beforehand. The slots
 * are constant-initialised to null, so they can be used even from static constructors in other
 * files. Clearing a slot does not wait for threads that already loaded the old pointer, so the
 * object must outlive their use of it.
 */
#include "engine/core/registration/ModuleInterfaces.h"

#include <atomic>

#include "engine/core/registration/IParticlePhysics2D.h"

// Atomic slots: modules publish on the main thread while worker threads
// (jobs, the preload thread) may already read.
#define ORVEX_MODULE_INTERFACE(Type, Name)                                                                             \
    namespace                                                                                                          \
    {                                                                                                                  \
    std::atomic<Type*> s_##Name{nullptr};                                                                              \
    }                                                                                                                  \
    Type* Get##Name##Interface()                                                                                       \
    {                                                                                                                  \
        return s_##Name.load(std::memory_order_acquire);                                                               \
    }                                                                                                                  \
    void Set##Name##Interface(Type* value)                                                                             \
    {                                                                                                                  \
        s_##Name.store(value, std::memory_order_release);                                                              \
    }

// The second argument is pasted into the names: this line makes s_Audio, GetAudioInterface and
// SetAudioInterface, which must match the header's declarations.
ORVEX_MODULE_INTERFACE(IAudio, Audio)
ORVEX_MODULE_INTERFACE(IIMGUI, IMGUI)
ORVEX_MODULE_INTERFACE(IPhysics, Physics)
ORVEX_MODULE_INTERFACE(IPhysics2D, Physics2D)
ORVEX_MODULE_INTERFACE(IRaycast, Raycast)
ORVEX_MODULE_INTERFACE(IAnimation, Animation)
ORVEX_MODULE_INTERFACE(TextRendering::ITextRendering, TextRendering)
ORVEX_MODULE_INTERFACE(IUISystem, UISystem)
ORVEX_MODULE_INTERFACE(IParticleSystem, ParticleSystem)
ORVEX_MODULE_INTERFACE(IEnlighten, Enlighten)

namespace
{
std::atomic<ITransport*> s_Transport{nullptr};
}

void SetTransportInterface(ITransport* transport)
{
    s_Transport.store(transport, std::memory_order_release);
}

ITransport* GetTransportInterface()
{
    return s_Transport.load(std::memory_order_acquire);
}

// No slot or setter stands behind this getter, so callers get null each time and need a path
// without terrain.
ITerrain* GetTerrainInterface()
{
    return nullptr;
}

namespace
{
std::atomic<IOcclusionCulling*> s_OcclusionCulling{nullptr};
} // namespace

IOcclusionCulling* GetOcclusionCullingInterface()
{
    return s_OcclusionCulling.load(std::memory_order_acquire);
}

void SetOcclusionCullingInterface(IOcclusionCulling* occlusion)
{
    s_OcclusionCulling.store(occlusion, std::memory_order_release);
}

IVRDevice* GetVRDeviceInterface()
{
    return nullptr;
}

// The type comes from IParticlePhysics2D.h, since ModuleInterfaces.h does not declare it.
ORVEX_MODULE_INTERFACE(IParticlePhysics2D, ParticlePhysics2D)
