#pragma once
// The light-probe proxy volumes' manager: the enabled volumes in a list,
// updated once a frame after the scene's renderers (bounds, grid size, and
// when due the harmonics over the engine's jobs), each publishing the render
// data the render loops bind for the renderers that take it.
#include "engine/camera/renderloops/LightProbeProxyVolumes.h"
#include "engine/objects/InstanceIDMap.h"

class BaseRenderer;
class LightProbeProxyVolume;

// Created from the render settings' class start and gone at its end: joins
// (and leaves) the light-probes-changed list and the scene-update step, and
// fills (and resets) the render loops' probe services.
void InitializeLightProbeProxyVolumeManager();
void CleanupLightProbeProxyVolumeManager();
// Once a frame: with volumes, resets the render data (enabled = the scene
// has light probes, the device takes the volumes and the tier enables them),
// then updates each volume in order and appends its render data.
void UpdateLightProbeProxyVolumes();
// The device's renderer takes volume textures in its programs, has them, and
// takes the SH textures' format or float RGBA textures.
bool IsLightProbeProxyVolumeSupported();
// The light probes changed: every volume refreshed automatically is dirty.
void MarkAutomaticVolumesDirty();

// The index of the proxy volume `renderer` draws with (its light-probe usage
// asks for one, and its own or its override object's volume is listed), or -1.
int32_t GetLightProbeProxyVolumeIndex(const BaseRenderer& renderer);

void AddLightProbeProxyVolume(LightProbeProxyVolume& volume);
void RemoveLightProbeProxyVolume(LightProbeProxyVolume& volume);
// The texture goes at the next update (or at clean-up).
void DestroyProxyVolumeTextureLater(InstanceID texture);
