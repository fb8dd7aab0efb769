#pragma once
// The 2D physics module interface, through which the player loop and other
// modules reach 2D physics (published with SetPhysics2DInterface; null while
// the module is absent).
class IPhysics2D
{
public:
    virtual ~IPhysics2D() = default;
    // One fixed step of the simulation when automatic simulation is on.
    virtual void FixedUpdate() = 0;
    // Per-frame pose interpolation of the bodies that ask for it.
    virtual void Interpolate() = 0;
    // Brings changed transforms into the solver when automatic sync is on.
    virtual void SyncTransformsIfAuto() = 0;
    virtual void SetAutoSyncTransforms(bool value) = 0;
    virtual bool GetAutoSyncTransforms() = 0;
};
