// Particle settings by name: the table, its sort and lookup, and the
// Initial, Emission and Shape modules' properties.
#include <gtest/gtest.h>

#include "engine/particles/ParticlePropertyBindings.h"
#include "tests/particles/ParticleTestSupport.h"

using namespace particle_test;

// Velocity 7, limit velocity 12, force 8, colour 9, colour by speed 11,
// rotation 7, rotation by speed 9, size 7, size by speed 9, inherit velocity 3,
// texture sheet 5, custom data 33, external forces 2, collision 12, trigger 2,
// trail 27, lights 10.
constexpr size_t kPerParticleModuleProperties =
    7 + 12 + 8 + 9 + 11 + 7 + 9 + 7 + 9 + 3 + 5 + 33 + 2 + 25 + 12 + 2 + 27 + 10;

namespace
{
// CRC-32 (reflected 0xEDB88320) worked out bit by bit here.
int32_t Crc(const char* name)
{
    // The register starts with all bits set and is inverted again on return, as standard CRC-32
    // does, so leading zero bytes still change the result.
    uint32_t crc = 0xFFFFFFFFu;
    for (const char* p = name; *p; ++p)
    {
        // The cast keeps a char above 127 from sign-extending where char is signed, which would
        // flip the upper 24 bits too.
        crc ^= uint8_t(*p);
        // One round per bit, lowest first: 0u - (crc & 1u) is all ones for an odd crc, so the
        // polynomial is mixed in, and zero for an even one, which is only shifted.
        for (int i = 0; i < 8; ++i)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return int32_t(~crc);
}
} // namespace

TEST(ParticlePropertyTable, KeysSortSignedAndLookupsFindOnlyEqualKeys)
{
    PropertyBindingTable t;
    for (int32_t k : {1, int32_t(0x80000000u), 77, -5})
        t.Add(k, nullptr, kParticlePropertyFloat, k);
    // Signed order is 0x80000000 (the smallest int32), -5, 1, 77. Compared as unsigned, 1 would
    // come first and -5 last, and both At checks below would fail.
    t.Sort();
    EXPECT_EQ(t.At(0).key, int32_t(0x80000000u));
    EXPECT_EQ(t.At(3).key, 77);
    EXPECT_NE(t.Find(int32_t(0x80000000u)), nullptr);
    EXPECT_NE(t.Find(77), nullptr);
    // The misses cover both kinds of gap: 78 lies past the largest key, 0 between -5 and 1.
    EXPECT_EQ(t.Find(78), nullptr);
    EXPECT_EQ(t.Find(0), nullptr);
    EXPECT_EQ(PropertyBindingTable().Find(1), nullptr);
    // A property's key is the CRC-32 of its full dotted name, held as a signed int32.
    EXPECT_EQ(PropertyBindingKey("InitialModule.startLifetime.scalar"), Crc("InitialModule.startLifetime.scalar"));
}

TEST(ParticlePropertyBinding, NamesBindToTheirModulesFields)
{
    SystemHolder h;
    ParticleSystem& ps = h.ps();
    // The binding holds no system: Bind turns a name into a key, and Get and Set take the system
    // along with that key.
    const ParticleSystemPropertyBinding binding;
    // 30 + 46 + 32 properties, and the per-particle modules' tables.
    EXPECT_EQ(binding.Table().Size(), 108u + kPerParticleModuleProperties);
    int32_t key = 0;
    ASSERT_TRUE(binding.Bind("InitialModule.startLifetime.scalar", key));
    binding.Set(ps, key, 2.5f);
    EXPECT_FLOAT_EQ(ps.GetModules().initial.startLifetime.GetScalar(), 2.5f);
    EXPECT_FLOAT_EQ(binding.Get(ps, key), 2.5f);
    ASSERT_TRUE(binding.Bind("looping", key));
    EXPECT_EQ(binding.ValueType(key), kParticlePropertyBool);
    // A bool is written as a float, and a tiny non-zero value such as 0.0005 still counts as
    // false.
    binding.Set(ps, key, 0.0005f);
    EXPECT_FALSE(ps.GetSettings().looping);
    ASSERT_TRUE(binding.Bind("EmissionModule.m_Bursts.Array.data[3].cycleCount", key));
    // Integer fields drop the fraction, so 7.9 becomes 7 rather than 8.
    binding.Set(ps, key, 7.9f);
    EXPECT_EQ(ps.GetModules().emission.bursts[3].cycleCount, 7u);
    ASSERT_TRUE(binding.Bind("EmissionModule.m_BurstCount", key));
    // The burst count is capped on write: 9 is stored as 8.
    binding.Set(ps, key, 9.0f);
    EXPECT_EQ(ps.GetModules().emission.burstCount, 8);
    ASSERT_TRUE(binding.Bind("InitialModule.startColor.maxColor.g", key));
    binding.Set(ps, key, 0.25f);
    EXPECT_FLOAT_EQ(ps.GetModules().initial.startColor.maxColor.g, 0.25f);
    ASSERT_TRUE(binding.Bind("InitialModule.startSize.scalar", key));
    binding.Set(ps, key, -3.0f); // no clamp on a property write
    EXPECT_FLOAT_EQ(ps.GetModules().initial.startSize.GetScalar(), -3.0f);
}

TEST(ParticlePropertyBinding, ShapeProperties)
{
    SystemHolder h;
    ParticleSystem& ps = h.ps();
    const ParticleSystemPropertyBinding binding;
    int32_t key = 0;
    ASSERT_TRUE(binding.Bind("ShapeModule.m_UseMeshColors", key));
    EXPECT_FLOAT_EQ(binding.Get(ps, key), 1.0f);
    ASSERT_TRUE(binding.Bind("ShapeModule.m_MeshMaterialIndex", key));
    binding.Set(ps, key, 2.9f);
    EXPECT_EQ(ps.GetModules().shape.m_MeshMaterialIndex, 2);
    // Conversion truncates towards zero: 2.9 gave 2 above, and -0.5 gives 0 where rounding down
    // would give -1.
    binding.Set(ps, key, -0.5f);
    EXPECT_EQ(ps.GetModules().shape.m_MeshMaterialIndex, 0);
    ASSERT_TRUE(binding.Bind("ShapeModule.enabled", key));
    binding.Set(ps, key, 0.0005f);
    EXPECT_FALSE(ps.GetModules().shape.enabled);
    ASSERT_TRUE(binding.Bind("ShapeModule.m_Scale.y", key));
    binding.Set(ps, key, 4.0f);
    EXPECT_FLOAT_EQ(ps.GetModules().shape.m_Scale.y, 4.0f);
}

TEST(ParticlePropertyBinding, UnknownNamesBindToNothing)
{
    SystemHolder h;
    const ParticleSystemPropertyBinding binding;
    int32_t key = 0;
    for (const char* name : {"InitialModule.startLifetme.scalar", "SubModule.enabled", "", "ShapeModule.radius"})
    {
        EXPECT_FALSE(binding.Bind(name, key)) << name;
        // Get accepts the key left by a failed Bind and returns 0.
        EXPECT_EQ(binding.Get(h.ps(), key), 0.0f);
        binding.Set(h.ps(), key, 5.0f);
    }
    EXPECT_FLOAT_EQ(h.ps().GetModules().initial.startLifetime.GetScalar(), 5.0f);
}
