#pragma once
// The particle system's internal call for scripts: Stop.
void RegisterParticleSystemInternalCalls();
