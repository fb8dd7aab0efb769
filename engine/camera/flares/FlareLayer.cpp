#include "engine/camera/flares/FlareLayer.h"

#include "engine/camera/Camera.h"
#include "engine/camera/flares/Flare.h"
#include "engine/camera/flares/FlareManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/TypeRegistry.h"

ORVEX_DEFINE_OBJECT_CLASS(FlareLayer, "FlareLayer", "", FlareLayer::kClassID, false, false)

FlareLayer::FlareLayer(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

FlareLayer::~FlareLayer() = default;

// A layer on a game object without a camera registers no camera at all: an
// entry that no camera ever renders with would only be dead weight.
void FlareLayer::AddToManager()
{
    if (Camera* camera = QueryComponent<Camera>())
        FlareManager::Get().AddCamera(camera);
}

void FlareLayer::RemoveFromManager()
{
    if (FlareManager* manager = FlareManager::GetIfExists())
        if (Camera* camera = QueryComponent<Camera>())
            manager->RemoveCamera(camera);
}

namespace
{
void CleanupFlareManager()
{
    FlareManager::Destroy();
}
} // namespace

void RegisterFlareClasses()
{
    RegisterFlareClass();
    if (TypeRegistry::FindByClassID(FlareLayer::kClassID) == &FlareLayer::s_TypeRecord)
        return;
    TypeRegistrationDesc layer{&FlareLayer::s_TypeRecord};
    layer.cleanup = &CleanupFlareManager;
    TypeRegistry::RegisterType(layer);
}
