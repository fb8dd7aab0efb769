#include "Runtime/GI/GIModule.h"

#include "Runtime/GI/lights/Light.h"
#include "Runtime/GI/scene/RenderSettings.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/transfer/ConvertingReadTransfer.h"

namespace
{
void InitializeLightClass()
{
    RegisterFieldRename("Light", "m_IndirectIntensity", "m_BounceIntensity");
}
void InitializeRenderSettingsClass()
{
    RegisterRenderSettingsFieldRenames();
    InitializeLightManager();
}
void CleanupRenderSettingsClass()
{
    CleanupLightManager();
}
} // namespace

void RegisterGIModule()
{
    if (TypeRegistry::FindByClassID(Light::kClassID) == &Light::s_TypeRecord)
        return;
    TypeRegistrationDesc light{&Light::s_TypeRecord};
    light.initialize = &InitializeLightClass;
    TypeRegistry::RegisterType(light);
    TypeRegistrationDesc settings{&RenderSettings::s_TypeRecord};
    settings.initialize = &InitializeRenderSettingsClass;
    settings.cleanup = &CleanupRenderSettingsClass;
    TypeRegistry::RegisterType(settings);
    // Data written under the old names reads into the current fields.
    InitializeLightClass();
    RegisterRenderSettingsFieldRenames();
}
