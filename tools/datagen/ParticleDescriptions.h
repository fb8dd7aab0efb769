#pragma once
// Particle systems and their renderers in bundle descriptions. Both are
// described as any component is, by their stored fields ("lengthInSec",
// "InitialModule": {"startLifetime": {...}}, "m_RenderMode" ...): a
// MinMaxCurve as {"minMaxState", "scalar", "minScalar", "maxCurve",
// "minCurve"} with curves as {"m_Curve": [keys]}, a MinMaxGradient as
// {"minMaxState", "minColor", "maxColor", "maxGradient", "minGradient"}.
// Naming this links the particle classes into the data tools, so that the
// object system knows them when the tools register their classes.
void LinkParticleDescriptions();
