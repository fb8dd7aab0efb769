#pragma once
// Values the motion sensors report, and the scripted "world" they read: the
// host sets the current vectors from its input script and every sensor
// sample taken afterwards reports them.
namespace plat::sensors
{
struct Vector3
{
    double x = 0, y = 0, z = 0;
    bool operator==(const Vector3&) const = default;
};

struct Quaternion
{
    double x = 0, y = 0, z = 0, w = 1;
    bool operator==(const Quaternion&) const = default;
};

struct MotionWorld
{
    Vector3 acceleration{0, -1, 0}; // gravity plus user acceleration, in g (device upright)
    Vector3 rotationRate;           // radians per second
    Vector3 gravity{0, -1, 0};
    Vector3 userAcceleration;
    Quaternion attitude;
};

// The current world (a copy) and its setters; safe from any thread.
MotionWorld CurrentMotionWorld();
void SetAcceleration(Vector3 v);
void SetRotationRate(Vector3 v);
void SetGravity(Vector3 v);
void SetUserAcceleration(Vector3 v);
void SetAttitude(Quaternion q);
void ResetMotionWorld();
} // namespace plat::sensors
