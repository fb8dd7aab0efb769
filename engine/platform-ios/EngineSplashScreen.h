#pragma once
// The engine's own splash screen, drawn over the frames while the first scene
// loads: a background (colour or texture), each configured logo in turn with
// fades and an optional zoom, the engine logo below them, and a half-second
// fade-out of the background that reveals the scene. Driven by the player
// settings' splash fields; main thread only.
#include <cstdint>

bool IsSplashScreenEnabled();
void BeginSplashScreen();
// Advances the phases; answers whether the sequence has ended (true at once
// when it is disabled and was never started).
bool IsSplashScreenFinished();
bool IsSplashScreenFadingOut();
void BeginSplashScreenFadeOut();
void SetSplashScreenPaused(bool paused);
// The display overlay's step: draws the current splash frame.
void DrawSplashScreenFrame();

// The background's colour for a screen of that size: white under a
// background picture, else the setting's colour lightened or darkened
// towards the logo style's contrast by the overlay opacity.
struct ColorRGBAf;
ColorRGBAf GetSplashBackgroundColor(float width, float height);

// 0 not started, 1 logos, 2 fading out, 3 finished.
int32_t GetSplashScreenState();
// Back to "not started" (a new player run; tests).
void ResetSplashScreen();

// Installs the overlay step (the player's display overlays draw it).
void RegisterEngineSplashScreen();
