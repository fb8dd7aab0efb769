/*
 * Connects the camera module to the player: it registers the module, its script calls and the
 * mouse events step, then fills a table of host functions for screen, displays, time and quality
 * settings. Each function finds its manager when called and has a fallback, so the table can be
 * filled before those managers exist. Custom render textures and the deferred lights get their
 * hooks through separate setters.
 */
#include "engine/platform-ios/CameraModuleGlue.h"

#include <limits>

#include "engine/camera/Camera.h"
#include "engine/camera/CameraModule.h"
#include "engine/camera/customtextures/CustomRenderTexture.h"
#include "engine/camera/renderloops/DeferredLights.h"
#include "engine/core/registration/FrameStepServices.h"
#include "engine/graphics-bindings/GraphicsBindings.h"
#include "engine/meshes/Mesh.h"
#include "engine/player/screen/ScreenManager.h"
#include "engine/player/settings/BuiltinResourceTable.h"
#include "engine/player/settings/QualitySettings.h"
#include "engine/player/time/TimeManager.h"

namespace
{
int32_t ScreenWidth()
{
    ScreenManager* s = GetScreenManagerPtr();
    return s ? s->GetWidth() : 0;
}
int32_t ScreenHeight()
{
    ScreenManager* s = GetScreenManagerPtr();
    return s ? s->GetHeight() : 0;
}
bool DisplayActive(int32_t display)
{
    const FrameStepServices& s = GetFrameStepServices();
    // With no display service set, only display 0 counts as active.
    return s.isDisplayActive ? s.isDisplayActive(display) : display == 0;
}
float DeltaTime()
{
    TimeManager* t = GetTimeManagerPtr();
    return t ? t->GetDeltaTime() : 0.0f;
}
int32_t FrameCount()
{
    TimeManager* t = GetTimeManagerPtr();
    return t ? t->GetFrameCount() : 0;
}

// The deferred lights' volumes among the builtin resources. A resource
// file without them is asked once per mesh: after that the lights draw as
// quads without a message every frame.
Mesh* LightVolumeMesh(const char* name)
{
    // Ids that turned out not to give a mesh; 0 marks a free slot, which works because an id of 0
    // has already returned before the list is searched.
    static InstanceID s_Missing[4] = {};
    const BuiltinResourceTable* table = GetBuiltinResourceTable();
    const InstanceID id = table ? table->FindInstanceID(&Mesh::s_TypeRecord, name) : 0;
    if (id == 0)
        return nullptr;
    for (InstanceID missing : s_Missing)
        if (missing == id)
            return nullptr;
    // Takes the object if it is already in memory and loads it only otherwise.
    Object* object = InstanceIDToLoadedObject(id);
    if (!object)
        object = PPtrToObject(id);
    // The cast gives null both for a failed load and for an object of another type, and either way
    // the id is remembered below, so the next call returns before trying to load.
    Mesh* mesh = dynamic_object_cast<Mesh>(object);
    if (!mesh)
        for (InstanceID& slot : s_Missing)
            if (slot == 0)
            {
                slot = id;
                break;
            }
    return mesh;
}
} // namespace

void RegisterCameraModuleWithPlayer()
{
    RegisterCameraModule();
    // What scripts reach of cameras, renderers and meshes.
    RegisterGraphicsInternalCalls();
    RegisterMouseEventsStep();
    CameraHostServices& host = GetCameraHostServices();
    host.screenWidth = &ScreenWidth;
    host.screenHeight = &ScreenHeight;
    host.isDisplayActive = &DisplayActive;
    host.deltaTime = &DeltaTime;
    // The current quality level's sample count and soft particles.
    host.qualityAntiAliasing = []
    {
        const QualitySettings* quality = GetQualitySettingsIfLoaded();
        // One sample, meaning no multisampling, while the settings are not loaded.
        return quality ? quality->GetCurrent().antiAliasing : 1;
    };
    host.softParticles = []
    {
        const QualitySettings* quality = GetQualitySettingsIfLoaded();
        return quality && quality->GetCurrent().softParticles;
    };
    host.softVegetation = []
    {
        const QualitySettings* quality = GetQualitySettingsIfLoaded();
        return quality && quality->GetCurrent().softVegetation;
    };
    host.qualityShadowDistance = []
    {
        const QualitySettings* quality = GetQualitySettingsIfLoaded();
        // Infinity means no limit from the quality level: the smaller of it and any finite
        // distance is that distance.
        return quality ? quality->GetShadowDistance() : std::numeric_limits<float>::infinity();
    };
    // Shares DeltaTime with the host table, so custom render textures and cameras advance by the
    // same step.
    SetCustomRenderTextureClock(&FrameCount, &DeltaTime);
    SetLightVolumeMeshGetter(&LightVolumeMesh);
}
