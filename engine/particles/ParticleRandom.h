#pragma once
// The particle system's one random generator: a 128-bit xorshift. A particle
// keeps only its 32-bit seed; every module re-creates the numbers it needs
// from that seed plus a constant of its own, so a particle's random values
// stay the same from frame to frame without any storage, and two systems
// with the same stored seed replay the same effect.
#include "engine/core/random/XorShiftRandom.h"

#include <cstdint>

// Per-use constants added to a particle's seed.
constexpr uint32_t kParticleRandomStartSpeed = 0x96AA4DE3u;
constexpr uint32_t kParticleRandomInheritVelocity = 3401255u;
constexpr uint32_t kParticleRandomRotationSign = 0xFF2BB1A4u;
constexpr uint32_t kParticleRandomGravity = 0xE2B7C3C3u;
