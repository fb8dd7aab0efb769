/*
 * Lets a caller read and write particle settings as floats through hashed property names. Each
 * module's bindings register their names in one table, which pairs a name's key with the bindings
 * object and a number local to that module. The constructor fills the table and sorts it once;
 * after that Bind turns a name into a key, and Get and Set look the key up and pass the number on
 * to the module. Registration order defines those numbers, so each RegisterProperties must stay in
 * step with the index ranges in its getter and setter.
 */
#include "engine/particles/ParticlePropertyBindings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/core/hash/Crc32.h"
#include "engine/particles/ParticleModuleSet.h"
#include "engine/particles/ParticleSystem.h"

namespace
{
// Values within 0.001 of zero count as false, so 0.0005 is false and -1 is true. NaN fails both
// comparisons and is false too.
bool AsBool(float v)
{
    return v < -0.001f || v > 0.001f;
}

// Truncation that saturates at the ends of the integer range.
int32_t AsInt(float v)
{
    // The negated comparison sends NaN down this branch along with values that are too low.
    if (!(v > -2147483648.0f))
        return std::isnan(v) ? 0 : INT32_MIN;
    // As a float this limit is rounded up to 2147483648, so the test stops the first value that
    // the cast could not hold.
    if (v >= 2147483647.0f)
        return INT32_MAX;
    return int32_t(v);
}

// The index is taken by reference and moved on by one, so a property's number is simply its place
// in the registration order. Inserting a name in the middle shifts the numbers of those after it.
void AddNamed(PropertyBindingTable& table, IParticleSystemModulePropertyBindings* b, const std::string& name,
              ParticlePropertyValueType type, int32_t& index)
{
    table.Add(PropertyBindingKey(name.c_str()), b, type, index++);
}

// A curve takes two numbers in a row, scalar first. Whether the scalar's number is odd or even
// depends on where the pair starts, so callers work out the minimum flag themselves.
void AddCurve(PropertyBindingTable& table, IParticleSystemModulePropertyBindings* b, const std::string& name,
              int32_t& index)
{
    AddNamed(table, b, name + ".scalar", kParticlePropertyFloat, index);
    AddNamed(table, b, name + ".minScalar", kParticlePropertyFloat, index);
}

// Curve pairs by index: even scalar (refreshes the fast path), odd minScalar.
float GetCurve(const MinMaxCurve& c, bool minimum)
{
    return minimum ? c.GetMinScalar() : c.GetScalar();
}
void SetCurve(MinMaxCurve& c, bool minimum, float v)
{
    if (minimum)
        c.SetMinScalar(v);
    else
        c.SetScalar(v);
}
} // namespace

// ---------------------------------------------------------------- table

void PropertyBindingTable::Add(int32_t key, IParticleSystemModulePropertyBindings* bindings,
                               ParticlePropertyValueType type, int32_t index)
{
    m_Entries.push_back({key, bindings, type, index});
}

// Has to run after the last Add and before the first Find. Only keys are compared, so entries with
// equal keys have no fixed order among themselves.
void PropertyBindingTable::Sort()
{
    std::sort(m_Entries.begin(), m_Entries.end(),
              [](const PropertyBindingEntry& a, const PropertyBindingEntry& b) { return a.key < b.key; });
}

const PropertyBindingEntry* PropertyBindingTable::Find(int32_t key) const
{
    // The binary search stops at the first key that is not smaller, which may belong to another
    // property; the equality test below turns that case into null.
    const PropertyBindingEntry* it = std::lower_bound(
        m_Entries.begin(), m_Entries.end(), key, [](const PropertyBindingEntry& e, int32_t k) { return e.key < k; });
    return it != m_Entries.end() && it->key == key ? it : nullptr;
}

// Hashes the characters without the ending zero, so the name must not be null. Hashes with the top
// bit set become negative keys, which does no harm because Sort and Find compare the same signed
// values.
int32_t PropertyBindingKey(const char* name)
{
    return int32_t(ComputeCrc32(name, std::strlen(name)));
}

// ---------------------------------------------------------------- Initial

void InitialModulePropertyBindings::RegisterProperties(PropertyBindingTable& t)
{
    // The numbers come out as 0 to 2 for the system settings, 3 to 18 for eight curve pairs, 19 to
    // 26 for the two start colours, 27 for the rotation direction and 28 to 29 for gravity.
    int32_t i = 0;
    AddNamed(t, this, "looping", kParticlePropertyBool, i);
    AddNamed(t, this, "simulationSpeed", kParticlePropertyFloat, i);
    AddNamed(t, this, "startDelay", kParticlePropertyFloat, i);
    // These names must keep the order of the array in InitialCurve, which finds the curve by
    // position.
    for (const char* c : {"startLifetime", "startSpeed", "startSize", "startSizeY", "startSizeZ", "startRotationX",
                          "startRotationY", "startRotation"})
        AddCurve(t, this, std::string("InitialModule.") + c, i);
    for (const char* color : {"minColor", "maxColor"})
        for (const char* ch : {"r", "g", "b", "a"})
            AddNamed(t, this, std::string("InitialModule.startColor.") + color + "." + ch, kParticlePropertyFloat, i);
    AddNamed(t, this, "InitialModule.randomizeRotationDirection", kParticlePropertyFloat, i);
    AddCurve(t, this, "InitialModule.gravityModifier", i);
}

namespace
{
MinMaxCurve* InitialCurve(InitialModule& m, int32_t index)
{
    MinMaxCurve* curves[8] = {&m.startLifetime, &m.startSpeed,     &m.startSize,      &m.startSizeY,
                              &m.startSizeZ,    &m.startRotationX, &m.startRotationY, &m.startRotation};
    // Integer division brings both halves of a pair to the same curve: 7 and 8 both give slot 2,
    // startSize.
    if (index >= 3 && index <= 18)
        return curves[(index - 3) / 2];
    if (index == 28 || index == 29)
        return &m.gravityModifier;
    return nullptr;
}
} // namespace

float InitialModulePropertyBindings::GetPropertyValue(ParticleSystem& ps, int32_t index)
{
    InitialModule& m = ps.GetModules().initial;
    const ParticleSystemSettings& s = ps.GetSettings();
    switch (index)
    {
    case 0:
        return s.looping ? 1.0f : 0.0f;
    case 1:
        return s.simulationSpeed;
    case 2:
        return s.startDelay.GetScalar();
    case 27:
        return m.randomizeRotationDirection;
    default:
        break;
    }
    // The pairs from 3 start on an odd number, so there the even one is the minimum: 4 is
    // startLifetime's. Gravity starts at 28, which turns the rule round and makes 29 the minimum.
    if (MinMaxCurve* c = InitialCurve(m, index))
        return GetCurve(*c, (index % 2) == (index >= 28 ? 1 : 0));
    if (index >= 19 && index <= 26)
    {
        // Numbers 19 to 22 are the channels of minColor and 23 to 26 those of maxColor; 25 gives
        // (25 - 19) % 4 = 2, the blue of maxColor.
        const ColorRGBAf& c = index < 23 ? m.startColor.minColor : m.startColor.maxColor;
        return c[(index - 19) % 4];
    }
    return 0.0f;
}

void InitialModulePropertyBindings::SetPropertyValue(ParticleSystem& ps, int32_t index, float value)
{
    ParticleSystemSettings& s = ps.GetSettings();
    // Looping, speed and delay belong to the system settings, so they are handled before the
    // module part below.
    switch (index)
    {
    case 0:
        s.looping = AsBool(value);
        return;
    case 1:
        s.simulationSpeed = value;
        return;
    case 2:
        s.startDelay.SetScalar(value);
        return;
    default:
        break;
    }
    // An unknown number leaves before SyncJobs, so it costs no wait and changes nothing.
    if (index < 0 || index > 29)
        return;
    ps.SyncJobs(true);
    InitialModule& m = ps.GetModules().initial;
    if (index == 27)
        m.randomizeRotationDirection = value;
    else if (MinMaxCurve* c = InitialCurve(m, index))
        SetCurve(*c, (index % 2) == (index >= 28 ? 1 : 0), value);
    else if (index >= 19 && index <= 26)
        (index < 23 ? m.startColor.minColor : m.startColor.maxColor)[(index - 19) % 4] = value;
}

// ---------------------------------------------------------------- Emission

void EmissionModulePropertyBindings::RegisterProperties(PropertyBindingTable& t)
{
    // Number 0 is the enabled flag, 1 to 4 are the two rate curves, 5 to 20 the count curves of
    // eight bursts, 21 to 44 three plain fields of those bursts and 45 the burst count.
    int32_t i = 0;
    AddNamed(t, this, "EmissionModule.enabled", kParticlePropertyBool, i);
    AddCurve(t, this, "EmissionModule.rateOverTime", i);
    AddCurve(t, this, "EmissionModule.rateOverDistance", i);
    const std::string data = "EmissionModule.m_Bursts.Array.data[";
    for (int b = 0; b < 8; ++b)
        AddCurve(t, this, data + std::to_string(b) + "].countCurve", i);
    // The field is the outer loop, so the eight times come first, then the eight cycle counts,
    // then the eight intervals. That is why the getter and setter can find the burst by
    // subtracting 21, 29 or 37.
    for (const char* field : {"time", "cycleCount", "repeatInterval"})
        for (int b = 0; b < 8; ++b)
            AddNamed(t, this, data + std::to_string(b) + "]." + field, kParticlePropertyFloat, i);
    AddNamed(t, this, "EmissionModule.m_BurstCount", kParticlePropertyFloat, i);
}

float EmissionModulePropertyBindings::GetPropertyValue(ParticleSystem& ps, int32_t index)
{
    EmissionModule& e = ps.GetModules().emission;
    if (index == 0)
        return e.enabled ? 1.0f : 0.0f;
    if (index == 1 || index == 2)
        return GetCurve(e.rateOverTime, index == 2);
    if (index == 3 || index == 4)
        return GetCurve(e.rateOverDistance, index == 4);
    // Number 10 gives (10 - 5) / 2 = 2 with remainder 1: the minimum of burst 2's count curve.
    if (index >= 5 && index <= 20)
        return GetCurve(e.bursts[(index - 5) / 2].countCurve, (index - 5) % 2 == 1);
    if (index >= 21 && index <= 28)
        return e.bursts[index - 21].time;
    if (index >= 29 && index <= 36)
        return float(e.bursts[index - 29].cycleCount);
    if (index >= 37 && index <= 44)
        return e.bursts[index - 37].repeatInterval;
    if (index == 45)
        return float(e.burstCount);
    return 0.0f;
}

void EmissionModulePropertyBindings::SetPropertyValue(ParticleSystem& ps, int32_t index, float value)
{
    // The upper bound matters to the chain below, whose last branch takes whatever is left as the
    // burst count.
    if (index < 0 || index > 45)
        return;
    ps.SyncJobs(true);
    EmissionModule& e = ps.GetModules().emission;
    // The later branches test only their upper end, so their order must stay ascending. For the
    // cycle count, zero, negative values and NaN become 0, and larger ones are held to 4294967040,
    // the greatest float below 2 to the power 32, so that the cast to unsigned stays in range.
    if (index == 0)
        e.enabled = AsBool(value);
    else if (index == 1 || index == 2)
        SetCurve(e.rateOverTime, index == 2, value);
    else if (index == 3 || index == 4)
        SetCurve(e.rateOverDistance, index == 4, value);
    else if (index <= 20)
        SetCurve(e.bursts[(index - 5) / 2].countCurve, (index - 5) % 2 == 1, value);
    else if (index <= 28)
        e.bursts[index - 21].time = value;
    else if (index <= 36)
        e.bursts[index - 29].cycleCount = value > 0.0f ? uint32_t(std::min(value, 4294967040.0f)) : 0u;
    else if (index <= 44)
        e.bursts[index - 37].repeatInterval = value;
    else
        // The burst slots end at eight: a count outside 0..8 is held to them.
        e.burstCount = std::clamp(AsInt(value), 0, EmissionModule::kMaxBursts);
}

// ---------------------------------------------------------------- Shape

void ShapeModulePropertyBindings::RegisterProperties(PropertyBindingTable& t)
{
    // The numbers follow the calls below: 0 to 22 for the single fields and 23 to 31 for the three
    // vectors. ShapeFloat, ShapeBool and the getter and setter refer to them as bare numbers.
    int32_t i = 0;
    auto f = [&](const char* name, ParticlePropertyValueType type = kParticlePropertyFloat)
    { AddNamed(t, this, std::string("ShapeModule.") + name, type, i); };
    f("enabled", kParticlePropertyBool);
    f("radius.value");
    f("radius.spread");
    // The two speed curves are written out by hand in the order AddCurve uses, scalar before
    // minScalar, here as 3 and 4 and for the arc as 13 and 14.
    f("radius.speed.scalar");
    f("radius.speed.minScalar");
    f("radiusThickness");
    f("angle");
    f("length");
    f("boxThickness.x");
    f("boxThickness.y");
    f("boxThickness.z");
    f("arc.value");
    f("arc.spread");
    f("arc.speed.scalar");
    f("arc.speed.minScalar");
    // Published as a float although the field is an integer: the getter converts it, and the
    // setter cuts off the fraction through AsInt, so 2.9 selects 2.
    f("m_MeshMaterialIndex");
    f("m_MeshNormalOffset");
    f("alignToDirection", kParticlePropertyBool);
    f("randomDirectionAmount");
    f("sphericalDirectionAmount");
    f("randomPositionAmount");
    f("m_UseMeshMaterialIndex", kParticlePropertyBool);
    f("m_UseMeshColors", kParticlePropertyBool);
    for (const char* v : {"m_Position", "m_Rotation", "m_Scale"})
        for (const char* c : {"x", "y", "z"})
            f((std::string(v) + "." + c).c_str());
}

namespace
{
// Gives the address of a plain float field so that the getter and setter share one mapping. Null
// means that the number is a flag, a curve half, the mesh material index or out of range.
float* ShapeFloat(ShapeModule& s, int32_t index)
{
    switch (index)
    {
    case 1:
        return &s.radius.value;
    case 2:
        return &s.radius.spread;
    case 5:
        return &s.radiusThickness;
    case 6:
        return &s.angle;
    case 7:
        return &s.length;
    case 8:
        return &s.boxThickness.x;
    case 9:
        return &s.boxThickness.y;
    case 10:
        return &s.boxThickness.z;
    case 11:
        return &s.arc.value;
    case 12:
        return &s.arc.spread;
    case 16:
        return &s.m_MeshNormalOffset;
    case 18:
        return &s.randomDirectionAmount;
    case 19:
        return &s.sphericalDirectionAmount;
    case 20:
        return &s.randomPositionAmount;
    default:
        break;
    }
    if (index >= 23 && index <= 31)
    {
        Vector3f* v[3] = {&s.m_Position, &s.m_Rotation, &s.m_Scale};
        // Steps from x to the other components, which relies on x, y and z lying next to each
        // other as floats. Number 28 gives vector 1 and component 2, m_Rotation.z.
        return &(&v[(index - 23) / 3]->x)[(index - 23) % 3];
    }
    return nullptr;
}

// The counterpart of ShapeFloat for the four flags. No number is answered by both functions, so
// the order in which callers try them does not matter.
bool* ShapeBool(ShapeModule& s, int32_t index)
{
    switch (index)
    {
    case 0:
        return &s.enabled;
    case 17:
        return &s.alignToDirection;
    case 21:
        return &s.m_UseMeshMaterialIndex;
    case 22:
        return &s.m_UseMeshColors;
    default:
        return nullptr;
    }
}
} // namespace

float ShapeModulePropertyBindings::GetPropertyValue(ParticleSystem& ps, int32_t index)
{
    ShapeModule& s = ps.GetModules().shape;
    if (bool* b = ShapeBool(s, index))
        return *b ? 1.0f : 0.0f;
    if (float* f = ShapeFloat(s, index))
        return *f;
    // What remains are the two speed curves and the integer material index, which have no float or
    // bool address to hand out.
    switch (index)
    {
    case 3:
    case 4:
        return GetCurve(s.radius.speed, index == 4);
    case 13:
    case 14:
        return GetCurve(s.arc.speed, index == 14);
    case 15:
        return float(s.m_MeshMaterialIndex);
    default:
        return 0.0f;
    }
}

void ShapeModulePropertyBindings::SetPropertyValue(ParticleSystem& ps, int32_t index, float value)
{
    // The 32 numbers run from 0 to 31; anything else returns before SyncJobs.
    if (index < 0 || index >= 32)
        return;
    ps.SyncJobs(true);
    ShapeModule& s = ps.GetModules().shape;
    if (bool* b = ShapeBool(s, index))
        *b = AsBool(value);
    else if (float* f = ShapeFloat(s, index))
        *f = value;
    else if (index == 3 || index == 4)
        SetCurve(s.radius.speed, index == 4, value);
    else if (index == 13 || index == 14)
        SetCurve(s.arc.speed, index == 14, value);
    else if (index == 15)
        s.m_MeshMaterialIndex = AsInt(value);
}

// ---------------------------------------------------------------- the binding

ParticleSystemPropertyBinding::ParticleSystemPropertyBinding()
{
    // Registration order of the modules that publish properties so far.
    m_Emission.RegisterProperties(m_Table);
    // The table stores the addresses of these member objects, so its entries are tied to this
    // binding object and its lifetime.
    m_Initial.RegisterProperties(m_Table);
    m_Shape.RegisterProperties(m_Table);
    // The per-particle modules' bindings hold no state: one object each serves every system.
    static VelocityModulePropertyBindings velocity;
    // The table keeps a pointer to this object after the constructor has returned, which its
    // static storage allows. A further ParticleSystemPropertyBinding fills its own table with the
    // same pointers.
    velocity.RegisterProperties(m_Table);
    static InheritVelocityModulePropertyBindings inheritVelocity;
    inheritVelocity.RegisterProperties(m_Table);
    static SizeBySpeedModulePropertyBindings sizeBySpeed;
    sizeBySpeed.RegisterProperties(m_Table);
    static SizeModulePropertyBindings size;
    size.RegisterProperties(m_Table);
    static RotationBySpeedModulePropertyBindings rotationBySpeed;
    rotationBySpeed.RegisterProperties(m_Table);
    static RotationModulePropertyBindings rotation;
    rotation.RegisterProperties(m_Table);
    static ColorBySpeedModulePropertyBindings colorBySpeed;
    colorBySpeed.RegisterProperties(m_Table);
    static ColorModulePropertyBindings color;
    color.RegisterProperties(m_Table);
    static ForceModulePropertyBindings force;
    force.RegisterProperties(m_Table);
    static ClampVelocityModulePropertyBindings clampVelocity;
    clampVelocity.RegisterProperties(m_Table);
    static UVModulePropertyBindings uv;
    uv.RegisterProperties(m_Table);
    static ExternalForcesModulePropertyBindings externalForces;
    externalForces.RegisterProperties(m_Table);
    static CustomDataModulePropertyBindings customData;
    customData.RegisterProperties(m_Table);
    static NoiseModulePropertyBindings noise;
    noise.RegisterProperties(m_Table);
    static CollisionModulePropertyBindings collision;
    collision.RegisterProperties(m_Table);
    static TriggerModulePropertyBindings trigger;
    trigger.RegisterProperties(m_Table);
    static TrailModulePropertyBindings trail;
    trail.RegisterProperties(m_Table);
    static LightsModulePropertyBindings lights;
    lights.RegisterProperties(m_Table);
    // Find depends on sorted keys, so any new module has to register above this call.
    m_Table.Sort();
}

// The key is written even when the result is false, so callers must go by the return value. A null
// name is hashed as an empty one.
bool ParticleSystemPropertyBinding::Bind(const char* name, int32_t& key) const
{
    key = PropertyBindingKey(name ? name : "");
    const PropertyBindingEntry* e = m_Table.Find(key);
    return e && e->valueType != kParticlePropertyNone;
}

// An unknown key gives kParticlePropertyNone, which tells it apart from a known property that
// happens to read as zero.
ParticlePropertyValueType ParticleSystemPropertyBinding::ValueType(int32_t key) const
{
    const PropertyBindingEntry* e = m_Table.Find(key);
    return e ? e->valueType : kParticlePropertyNone;
}

float ParticleSystemPropertyBinding::Get(ParticleSystem& system, int32_t key) const
{
    // A number has meaning only together with its bindings object: 0 is looping for the initial
    // module but the enabled flag for emission. An unknown key reads as 0.
    const PropertyBindingEntry* e = m_Table.Find(key);
    return e ? e->bindings->GetPropertyValue(system, e->index) : 0.0f;
}

void ParticleSystemPropertyBinding::Set(ParticleSystem& system, int32_t key, float value) const
{
    // An unknown key is ignored without any report to the caller. Values arrive as floats whatever
    // the property's type, and the module's setter does the conversion.
    if (const PropertyBindingEntry* e = m_Table.Find(key))
        e->bindings->SetPropertyValue(system, e->index, value);
}
