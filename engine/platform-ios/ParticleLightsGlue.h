#pragma once
// Particle lights in the player: the lights module learns its template's
// settings from the Light the "light" reference names, and every camera's
// light culling takes the particle systems' light instances beside the
// scene's lights (at most "maxLights" of a system per camera and light type,
// each only when its sphere reaches into the view).
void RegisterParticleLightsWithLighting();
