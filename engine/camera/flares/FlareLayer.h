#pragma once
// FlareLayer: the camera component that lets its camera draw lens flares.
// It holds no data; enabling it registers the camera of its game object
// with the flare manager (every flare starting unseen), disabling it takes
// the camera out again.
#include "engine/objects/Behaviour.h"
#include "engine/objects/ClassIDs.h"

class FlareLayer : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(FlareLayer, Behaviour)
public:
    static constexpr int32_t kClassID = kClassID_FlareLayer;
    FlareLayer(MemoryLabel label, ObjectCreationMode mode);
    ~FlareLayer() override;

protected:
    void AddToManager() override;
    void RemoveFromManager() override;
};

// Registers the layer and the flare asset; the manager goes at clean-up.
void RegisterFlareClasses();
