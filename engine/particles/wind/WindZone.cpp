/*
 * Sums the scene's wind zones into one wind vector, hands it to the local wind simulations once a
 * frame, and writes their results into shader property sheets. A zone enters two global lists when
 * constructed and leaves both when destroyed, so the sums walk live zones only. Each update takes
 * the cached directional sum, adds the spherical zones for users with bounds, and advances the
 * users whose byte is set. The property set hashes are built from zero-valued template sheets and
 * serve to check the layout of a renderer's sheet.
 */
#include "engine/particles/wind/WindZone.h"

#include <algorithm>
#include <cmath>

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/particles/ParticleSystem.h"

namespace
{
Vector3f Normalized(const Vector3f& v)
{
    // A zero vector stays zero instead of dividing by its length, so it adds nothing to a later
    // sum.
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0f ? Vector3f(v.x / length, v.y / length, v.z / length) : Vector3f(0, 0, 0);
}

// False when the zone has no game object or transform; `out` is then left unwritten.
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
    // Built on the first call, so the list exists before the first zone registers itself.
    static dynamic_array<WindZone*> s_Zones(kMemWind);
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
    // Both lists hold raw pointers, so the zone must leave them before its memory goes. Erasing
    // after std::remove keeps the others in creation order.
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
        // Distance only decides reach and does not weaken the wind: with radius 10, a squared
        // distance of 64 gives 0.36 and the full `main`, while 100 gives 0 and no wind. Testing
        // the radius first also turns away zero and NaN before the division.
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
        // Zones count as directional or not, so any other mode value falls in with the spherical
        // ones, as in ComputeWind.
        if (directional != (mode == kWindZoneDirectional))
            continue;
        Vector3f direction;
        float strength = 0.0f;
        if (zone->ComputeWind(target, &direction, &strength))
            sum = sum + direction * strength;
    }
    // Vectors are added, not strengths, so opposing zones of equal strength cancel out.
    return sum;
}

Vector3f WindManager::GetGlobalWind()
{
    // The cache is stamped with the last finished update's time. The stamp starts at -1 and that
    // time at 0, so the first call always computes.
    if (m_GlobalWindTime != m_LastUpdate)
    {
        // An empty box will do as target, since directional zones ignore it.
        m_GlobalWind = ComputeWindAtPoint(GetWindZoneList(), AABB(), kWindZoneDirectional);
        m_GlobalWindTime = m_LastUpdate;
    }
    return m_GlobalWind;
}

void WindManager::Feed(LocalWind& wind, const Vector3f& vector, float time)
{
    const float strength = std::sqrt(vector.x * vector.x + vector.y * vector.y + vector.z * vector.z);
    // Splits the vector into unit direction and strength: (3, 0, 4) becomes (0.6, 0, 0.8) at 5. A
    // vector too short to give a direction keeps the target direction and only takes the strength
    // to 0.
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
    // Set last: once the time has moved, the global wind's stamp no longer matches and the next
    // request sums the zones again.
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

namespace
{
// The outputs each set holds, by output index.
constexpr int32_t kReducedWindOutputs[3] = {0, 1, 6};

struct WindSetHashes
{
    uint32_t hash[2];
    uint32_t layout[2];
};
// Made once the property names exist (before, every name would be the same
// unknown one), and made again when the names have other ids than the ones
// the hashes were made with (a new name registry).
const WindSetHashes& WindHashes()
{
    static WindSetHashes s_Hashes{};
    static int32_t s_Ids[kWindOutputCount + 1] = {};
    static bool s_Made = false;
    // Until the names exist, callers get zero hashes and s_Made stays false, so a later call still
    // builds them.
    if (!AreFastPropertyNamesInitialized())
        return s_Hashes;
    int32_t ids[kWindOutputCount + 1];
    ids[0] = FastPropertyName("_WindEnabled").index;
    for (int32_t i = 0; i < kWindOutputCount; ++i)
        ids[i + 1] = FastPropertyName(GetWindOutputPropertyName(i)).index;
    if (s_Made && std::equal(ids, ids + kWindOutputCount + 1, s_Ids))
        return s_Hashes;
    // Slot 0 is the full set and slot 1 the reduced one; both getters index the same way.
    for (int reduced = 0; reduced < 2; ++reduced)
    {
        ShaderPropertySheet sheet(kMemTempAlloc);
        BuildWindPropertySheet(sheet, reduced != 0);
        sheet.ComputeHash();
        s_Hashes.hash[reduced] = sheet.GetHash();
        s_Hashes.layout[reduced] = sheet.GetLayoutHash();
    }
    std::copy(ids, ids + kWindOutputCount + 1, s_Ids);
    s_Made = true;
    return s_Hashes;
}
} // namespace

// Names and order here must match SetWindShaderProperties, because its layout check compares
// against hashes made from this sheet.
void BuildWindPropertySheet(ShaderPropertySheet& sheet, bool reduced)
{
    const float zero[4] = {0, 0, 0, 0};
    sheet.SetFloat(FastPropertyName("_WindEnabled"), 0.0f);
    if (reduced)
        for (int32_t output : kReducedWindOutputs)
            sheet.SetVector(FastPropertyName(GetWindOutputPropertyName(output)), zero);
    else
        for (int32_t output = 0; output < kWindOutputCount; ++output)
            sheet.SetVector(FastPropertyName(GetWindOutputPropertyName(output)), zero);
}

uint32_t GetWindPropertySetHash(bool reduced)
{
    return WindHashes().hash[reduced ? 1 : 0];
}

bool SetWindShaderProperties(const LocalWind& wind, bool enabled, ShaderPropertySheet& sheet, bool reduced)
{
    sheet.SetFloat(FastPropertyName("_WindEnabled"), enabled ? 1.0f : 0.0f);
    const auto put = [&](int32_t output)
    {
        const Vector4f& v = wind.GetOutput(output);
        const float value[4] = {v.x, v.y, v.z, v.w};
        sheet.SetVector(FastPropertyName(GetWindOutputPropertyName(output)), value);
    };
    if (reduced)
        for (int32_t output : kReducedWindOutputs)
            put(output);
    else
        for (int32_t output = 0; output < kWindOutputCount; ++output)
            put(output);
    // The layout hash is read only after ComputeHash has taken in the properties just set. A sheet
    // already holding other properties gives another layout, and so false.
    sheet.ComputeHash();
    return sheet.GetLayoutHash() == WindHashes().layout[reduced ? 1 : 0];
}
