#pragma once
// The engine's own splash screen, drawn over the frames while the first scene
// loads: a background (colour or texture), each configured logo in turn with
// fades and an optional zoom, the engine logo below them, and a half-second
// fade-out of the background that reveals the scene. Driven by the player
// settings' splash fields; main thread only.
#include <cstdint>

#include "engine/core/math/Color.h"
#include "engine/core/math/Rectf.h"

class Sprite;
class Texture;

bool SplashSequenceIsEnabled();
void BeginSplashSequence();
// Advances the phases; answers whether the sequence has ended (true at once
// when it is disabled and was never started).
bool SplashSequenceUpdate();
bool SplashSequenceIsFading();
void SplashSequenceBeginFadeOut();
void SplashSequenceHoldClock(bool paused);
// The display overlay's step: draws the current splash frame.
void SplashSequenceDraw();

// The background's colour for a screen of that size: white under a
// background picture, else the setting's colour lightened or darkened
// towards the logo style's contrast by the overlay opacity.
ColorRGBAf GetSplashBackgroundColor(float width, float height);
// The background picture for a screen of that size and the part of it shown
// (null: the background is the colour).
Texture* GetSplashBackground(float width, float height, Rectf* uv);

// A sprite's rectangle of its texture in texture coordinates: its texture
// rectangle divided by the texture's data size.
Rectf GetSpriteTextureUVRect(const Sprite& sprite);
// A logo's opacity at `now` when it is shown from `start` to `end`: it fades
// in over its first 0.8 s and out over its last 0.8 s.
double SplashLogoAlpha(double now, double start, double end);

// What the current logo phase draws.
struct SplashLogoView
{
    Texture* texture = nullptr;
    Rectf uv;
    ColorRGBAf color;
    float aspect = 1.0f;
    double phaseStart = 0.0, phaseDuration = 0.0;
};
SplashLogoView GetSplashLogoView();

// 0 not started, 1 logos, 2 fading out, 3 finished.
int32_t GetSplashScreenState();
// Back to "not started" (a new player run; tests).
void ResetSplashScreen();

// Installs the overlay step (the player's display overlays draw it).
void RegisterEngineSplashScreen();
