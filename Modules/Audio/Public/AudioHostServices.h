#pragma once
// What audio needs of the player core (time, play mode, pause, rendering,
// player settings), registered by the player when it starts, so that this
// module never reaches up into the player. Unset entries give neutral answers.
#include <cstdint>

struct AudioHostServices
{
    float (*deltaTime)() = nullptr;
    float (*unscaledDeltaTime)() = nullptr;
    float (*inverseDeltaTime)() = nullptr; // 1 when unset
    bool (*isInPlayModeThisFrame)() = nullptr;
    bool (*isRenderingEnabled)() = nullptr;
    bool (*isGfxDeviceValid)() = nullptr;
    int32_t (*playerPauseState)() = nullptr; // 0 running, 2 paused by the application
    bool muteOtherAudioSources = false;
    bool prepareIOSForRecording = false;
    bool forceIOSSpeakersWhenRecording = false;
};

AudioHostServices& GetAudioHostServices();
