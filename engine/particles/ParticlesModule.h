#pragma once
// Starting the particle module: linking it registers the particle classes
// with the object system; their class start-up fills the two particle frame
// steps and makes the update manager.
void RegisterParticleClasses();
void RegisterParticlesModule();
