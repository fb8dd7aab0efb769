#pragma once
// Particle settings by name, for animation: each module publishes its
// animatable properties ("EmissionModule.rateOverTime.scalar") into one table
// sorted by the CRC-32 of the name; a property is read and written as a
// float through its module's bindings and its index there. The Initial,
// Emission and Shape modules' bindings live here; each per-particle module
// keeps its own beside it in engine/particles/modules/.
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"

class ParticleSystem;

enum ParticlePropertyValueType : uint8_t
{
    kParticlePropertyNone = 0,
    kParticlePropertyFloat = 1,
    kParticlePropertyBool = 2,
};

class IParticleSystemModulePropertyBindings;

struct PropertyBindingEntry
{
    int32_t key;
    IParticleSystemModulePropertyBindings* bindings;
    ParticlePropertyValueType valueType;
    int32_t index;
};

class PropertyBindingTable
{
public:
    PropertyBindingTable() : m_Entries(kMemParticles) {}
    void Add(int32_t key, IParticleSystemModulePropertyBindings* bindings, ParticlePropertyValueType type,
             int32_t index);
    void Sort();
    // The entry of the key, or null.
    const PropertyBindingEntry* Find(int32_t key) const;
    size_t Size() const { return m_Entries.size(); }
    const PropertyBindingEntry& At(size_t i) const { return m_Entries[i]; }

private:
    dynamic_array<PropertyBindingEntry> m_Entries;
};

int32_t PropertyBindingKey(const char* name);

class IParticleSystemModulePropertyBindings
{
public:
    virtual void RegisterProperties(PropertyBindingTable& table) = 0;
    virtual float GetPropertyValue(ParticleSystem& system, int32_t index) = 0;
    virtual void SetPropertyValue(ParticleSystem& system, int32_t index, float value) = 0;

protected:
    ~IParticleSystemModulePropertyBindings() = default;
};

class InitialModulePropertyBindings final : public IParticleSystemModulePropertyBindings
{
public:
    void RegisterProperties(PropertyBindingTable& table) override;
    float GetPropertyValue(ParticleSystem& system, int32_t index) override;
    void SetPropertyValue(ParticleSystem& system, int32_t index, float value) override;
};

class EmissionModulePropertyBindings final : public IParticleSystemModulePropertyBindings
{
public:
    void RegisterProperties(PropertyBindingTable& table) override;
    float GetPropertyValue(ParticleSystem& system, int32_t index) override;
    void SetPropertyValue(ParticleSystem& system, int32_t index, float value) override;
};

class ShapeModulePropertyBindings final : public IParticleSystemModulePropertyBindings
{
public:
    void RegisterProperties(PropertyBindingTable& table) override;
    float GetPropertyValue(ParticleSystem& system, int32_t index) override;
    void SetPropertyValue(ParticleSystem& system, int32_t index, float value) override;
};

// The table of every published property, built once.
class ParticleSystemPropertyBinding
{
public:
    ParticleSystemPropertyBinding();
    // False when no property has the name.
    bool Bind(const char* name, int32_t& key) const;
    ParticlePropertyValueType ValueType(int32_t key) const;
    float Get(ParticleSystem& system, int32_t key) const;
    void Set(ParticleSystem& system, int32_t key, float value) const;
    const PropertyBindingTable& Table() const { return m_Table; }

private:
    EmissionModulePropertyBindings m_Emission;
    InitialModulePropertyBindings m_Initial;
    ShapeModulePropertyBindings m_Shape;
    PropertyBindingTable m_Table;
};
