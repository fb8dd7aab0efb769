#pragma once
// Turning the scene into one presented frame. Rendering and presenting are
// separate steps so that end-of-frame script work runs between them.
#include <cstdint>

void RenderPlayerFrame(bool present);
void RenderDisplayOverlays(int32_t displayIndex);
void PresentRenderedFrame();
void PresentRenderedFrameWithHooks();
// Status 1 presents; 0 presents only when a present was requested; anything
// else presents nothing. The request is cleared in every case.
void PresentRenderedFrameIfRequested(int32_t presentationStatus);
void ReleaseUnusedTemporaryRenderTextures();

// Called with 1 just before and 0 just after a present; null = none.
typedef void (*PresentHook)(int32_t phase);
void SetPresentHook(PresentHook hook);

// The 64-byte player frame statistics record handed to the shell's present.
struct PlayerFrameStats
{
    uint8_t bytes[64];
};
const PlayerFrameStats* GetPlayerFrameStats();
