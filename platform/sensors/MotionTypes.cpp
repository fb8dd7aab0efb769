#include "platform/sensors/MotionTypes.h"

#include <mutex>

namespace plat::sensors
{
namespace
{
std::mutex g_Mutex;
MotionWorld g_World;
} // namespace

MotionWorld CurrentMotionWorld()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    return g_World;
}

void SetAcceleration(Vector3 v)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_World.acceleration = v;
}

void SetRotationRate(Vector3 v)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_World.rotationRate = v;
}

void SetGravity(Vector3 v)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_World.gravity = v;
}

void SetUserAcceleration(Vector3 v)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_World.userAcceleration = v;
}

void SetAttitude(Quaternion q)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_World.attitude = q;
}

void ResetMotionWorld()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_World = MotionWorld();
}
} // namespace plat::sensors
