#include "engine/particles/wind/WindZone.h"

#include <algorithm>
#include <cmath>

#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/particles/ParticleSystem.h"

namespace
{
Vector3f Normalized(const Vector3f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0f ? Vector3f(v.x / length, v.y / length, v.z / length) : Vector3f(0, 0, 0);
}

bool ZoneTransform(const WindZone& zone, Matrix4x4f* out)
{
    const Transform* t = zone.gameObject ? zone.gameObject->GetTransformPtr() : nullptr;
    if (!t)
        return false;
    *out = t->ComputeLocalToWorldMatrix();
    return true;
}
} // namespace

dynamic_array<WindZone*>& GetWindZoneList()
{
    static dynamic_array<WindZone*> s_Zones(kMemParticles);
    return s_Zones;
}

WindZone::WindZone(GameObject* owner)
{
    gameObject = owner;
    GetWindZoneList().push_back(this);
    GetWindSourceList().push_back(this);
}

WindZone::~WindZone()
{
    dynamic_array<WindZone*>& zones = GetWindZoneList();
    zones.erase(std::remove(zones.begin(), zones.end(), this), zones.end());
    dynamic_array<WindSource*>& sources = GetWindSourceList();
    sources.erase(std::remove(sources.begin(), sources.end(), static_cast<WindSource*>(this)), sources.end());
}

bool WindZone::ComputeWind(const AABB& target, Vector3f* direction, float* strength) const
{
    Matrix4x4f m;
    if (!ZoneTransform(*this, &m))
        return false;
    if (mode != kWindZoneDirectional)
    {
        const Vector3f position = m.GetPosition();
        const float d2 = SqrDistancePointAABB(position, target);
        if (!(radius > 0.0f) || 1.0f - d2 / (radius * radius) <= 0.0f)
            return false;
        const Vector3f towards(target.m_Center.x, target.m_Center.y + target.m_Extent.y * 0.5f, target.m_Center.z);
        *direction = Normalized(towards - position);
        *strength = main;
        return true;
    }
    *direction = Normalized(m.MultiplyVector3(Vector3f(0, 0, 1)));
    *strength = main;
    return true;
}

Vector3f ComputeWindAtPoint(const dynamic_array<WindZone*>& zones, const AABB& target, int32_t mode)
{
    Vector3f sum(0, 0, 0);
    for (const WindZone* zone : zones)
    {
        const bool directional = zone->mode == kWindZoneDirectional;
        if (directional != (mode == kWindZoneDirectional))
            continue;
        Vector3f direction;
        float strength = 0.0f;
        if (zone->ComputeWind(target, &direction, &strength))
            sum = sum + direction * strength;
    }
    return sum;
}

Vector3f WindManager::GetGlobalWind()
{
    if (m_GlobalWindTime != m_LastUpdate)
    {
        m_GlobalWind = ComputeWindAtPoint(GetWindZoneList(), AABB(), kWindZoneDirectional);
        m_GlobalWindTime = m_LastUpdate;
    }
    return m_GlobalWind;
}

void WindManager::Feed(LocalWind& wind, const Vector3f& vector, float time)
{
    const float strength = std::sqrt(vector.x * vector.x + vector.y * vector.y + vector.z * vector.z);
    if (strength > 0.000001f)
        wind.SetDirectionAndStrength(vector * (1.0f / strength), strength);
    else
        wind.SetDirectionAndStrength(wind.GetTargetDirection(), 0.0f);
    wind.Advance(true, time);
}

void WindManager::Update(float time)
{
    const Vector3f global = GetGlobalWind();
    for (LocalWindUser& user : m_Users)
    {
        if (user.wind == nullptr)
            continue;
        if (user.changed == 0)
        {
            user.wind->SetLastTime(time);
            continue;
        }
        Feed(*user.wind, global, time);
        user.changed = 0;
    }
    for (LocalWindAtBounds* user : m_BoundedUsers)
    {
        if (user == nullptr)
            continue;
        if (user->changed == 0)
        {
            user->wind.SetLastTime(time);
            continue;
        }
        Feed(user->wind, global + ComputeWindAtPoint(GetWindZoneList(), user->bounds, kWindZoneSpherical), time);
        user->changed = 0;
    }
    m_LastUpdate = time;
}

void WindZoneFrameStep()
{
    const ParticleHostServices& host = GetParticleHostServices();
    GetWindManager().Update(host.currentTime ? float(host.currentTime()) : 0.0f);
}

WindManager& GetWindManager()
{
    static WindManager s_Manager;
    return s_Manager;
}
