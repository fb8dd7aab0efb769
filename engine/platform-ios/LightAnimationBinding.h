#pragma once
// Clips animate a light's colour channels, intensity, range, spot angle,
// cookie size, halo and shadow values by their stored names ("m_Color.r",
// "m_Shadows.m_Strength"): a property binding of slot 25 with a getter and
// a setter for each, registered for the Light class with the animation
// module.
#include <cstdint>

class GenericPropertyBinding;

constexpr int32_t kLightAnimationBinding = 25;

// The binding (its property table filled on first use).
GenericPropertyBinding& GetLightAnimationBinding();
// Registers it with the animation module once the modules initialise.
void RegisterLightAnimationBinding();
