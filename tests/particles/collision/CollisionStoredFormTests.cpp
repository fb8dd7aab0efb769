// The collision and trigger modules' stored forms: field order, the checks
// after a read, and the conversions of old versions.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/particles/ParticleModuleSetTransfer.h"
#include "engine/transfer/AllTransfers.h"
#include "tests/particles/collision/CollisionTestSupport.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
// The module as stored at an old version: the current fields up to "type" and
// "collisionMode", plus the three constants that version 1 kept beside them.
struct OldCollision
{
    // Chooses both the version number put into the record and the fields written. 1 adds the three
    // constants at the end, and any other value stops after radiusScale.
    int version = 1;
    int32_t type = 0;
    int32_t collisionMode = 0;
    float radiusScale = 0.5f;
    float dampen = 0.25f, bounce = 0.5f, loss = 0.75f;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The version is set before any field, so it belongs to the record that the fields below
        // are written into.
        transfer.SetVersion(version);
        bool enabled = true;
        transfer.Transfer(enabled, "enabled");
        // The bool may leave the position off a word boundary, so the padding comes before the
        // integers that follow.
        transfer.Align();
        transfer.Transfer(type, "type");
        transfer.Transfer(collisionMode, "collisionMode");
        transfer.Transfer(radiusScale, "radiusScale");
        // The names match those the version 1 data used, without the m_ prefix of the current
        // m_Dampen, m_Bounce and m_EnergyLossOnCollision, so a match by name alone cannot fill the
        // curves.
        if (version == 1)
        {
            transfer.Transfer(dampen, "dampen");
            transfer.Transfer(bounce, "bounce");
            transfer.Transfer(loss, "energyLossOnCollision");
        }
    }
};
} // namespace

template <> struct SerializeTraits<OldCollision>
{
    static constexpr SerializeCategory kCategory = SerializeCategory::kStructure;
    // Reports the real module's type name instead of OldCollision, so the source presents itself
    // as a CollisionModule.
    static const char* GetTypeString() { return "CollisionModule"; }
    template <class TransferFunction> static void Transfer(OldCollision& d, TransferFunction& t) { d.Transfer(t); }
};

// The three defaults 0.25, 0.5 and 0.75 differ from one another, so a constant that landed in the
// wrong curve would show. All are exact in binary, which allows the comparisons without a
// tolerance.
TEST(CollisionStoredForm, VersionOneConstantsBecomeTheCurvesScalars)
{
    OldCollision old;
    CollisionModule now;
    // Starts with scalar 1 in a mode other than constant. After the conversion the scalar must be
    // 0.5 while the mode is still two constants, so the old value may replace only the scalar.
    now.m_Bounce.SetMode(kMinMaxCurveTwoConstants, 1.0f); // the curve keeps its mode
    ConvertValueThroughTree(old, now);
    EXPECT_TRUE(now.enabled);
    EXPECT_EQ(now.m_Dampen.GetScalar(), 0.25f);
    EXPECT_EQ(now.m_Bounce.GetScalar(), 0.5f);
    EXPECT_EQ(now.m_Bounce.GetState(), kMinMaxCurveTwoConstants);
    EXPECT_EQ(now.m_EnergyLossOnCollision.GetScalar(), 0.75f);
}

// Each source stores radiusScale 0.5, so a result of 0.01 can come only from the conversion. The
// rule needs both type 1 and collisionMode 0; the second and third rows each break one half of it
// and keep 0.5.
TEST(CollisionStoredForm, VersionTwoWorldDataIn3DTakesTheSmallRadius)
{
    struct Row
    {
        int32_t type, mode;
        float radius;
    };
    // World in 3D: 0.01; world in 2D and planes keep 0.5.
    const Row rows[] = {{1, 0, 0.01f}, {1, 1, 0.5f}, {0, 0, 0.5f}};
    for (const Row& r : rows)
    {
        SCOPED_TRACE(testing::Message() << r.type << " " << r.mode);
        OldCollision old;
        old.version = 2;
        old.type = r.type;
        old.collisionMode = r.mode;
        CollisionModule now;
        ConvertValueThroughTree(old, now);
        EXPECT_EQ(now.radiusScale, r.radius);
    }
}

// Each row breaks a limit on one system, stores it, reads the bytes into another system and tests
// the module found there.
TEST(CollisionStoredForm, TheChecksAfterARead)
{
    struct Row
    {
        const char* what;
        // Plain function pointers are enough because the lambdas capture nothing, and they let one
        // table hold both the change and the test.
        void (*set)(CollisionModule&);
        bool (*holds)(const CollisionModule&);
    };
    // The two kill speed rows show how the limits depend on each other. A maximum below the
    // minimum pulls the minimum down, so 5 and 3 become 3 and 3. A maximum of -4 becomes 0, and
    // the minimum must also end at 0 and not follow the raw -4.
    const Row rows[] = {
        {"min kill 5 over max 3 reads 3 and 3",
         [](CollisionModule& c)
         {
             c.minKillSpeed = 5;
             c.maxKillSpeed = 3;
         },
         [](const CollisionModule& c) { return c.minKillSpeed == 3 && c.maxKillSpeed == 3; }},
        {"negative max kill is 0", [](CollisionModule& c) { c.maxKillSpeed = -4; },
         [](const CollisionModule& c) { return c.maxKillSpeed == 0 && c.minKillSpeed == 0; }},
        {"radius scale 0 is 0.01", [](CollisionModule& c) { c.radiusScale = 0; },
         [](const CollisionModule& c) { return c.radiusScale == 0.01f; }},
        {"bounce 3 is 2", [](CollisionModule& c) { c.m_Bounce.SetMode(kMinMaxCurveConstant, 3); },
         [](const CollisionModule& c) { return c.m_Bounce.GetScalar() == 2.0f; }},
        {"dampen and loss within 0..1",
         [](CollisionModule& c)
         {
             // One value lies above the range and one below it, so both ends are covered: 1.5
             // becomes 1 and -1 becomes 0.
             c.m_Dampen.SetMode(kMinMaxCurveConstant, 1.5f);
             c.m_EnergyLossOnCollision.SetMode(kMinMaxCurveConstant, -1);
         },
         [](const CollisionModule& c)
         { return c.m_Dampen.GetScalar() == 1.0f && c.m_EnergyLossOnCollision.GetScalar() == 0.0f; }},
        {"negative shapes and force are 0",
         [](CollisionModule& c)
         {
             c.maxCollisionShapes = -3;
             c.colliderForce = -1;
         },
         [](const CollisionModule& c) { return c.maxCollisionShapes == 0 && c.colliderForce == 0.0f; }},
        {"a voxel size of 0 takes the default", [](CollisionModule& c) { c.voxelSize = 0; },
         [](const CollisionModule& c) { return c.voxelSize == 0.5f; }},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.what);
        // Through the system's stored record, whose read runs the module's check.
        auto written = MakeObject<ParticleSystem>();
        r.set(written->GetModules().collision);
        const std::vector<uint8_t> bytes = WriteObject(*written);
        // A second, fresh system receives the bytes, so the values tested are those that came
        // through the read and not the ones set on the first object.
        auto read = MakeObject<ParticleSystem>();
        ReadObject(*read, bytes);
        EXPECT_TRUE(r.holds(read->GetModules().collision));
    }
}

// Compares the stored layout by position, so a field that is added, removed, renamed, retyped or
// moved fails here. Changing a list below means that the stored form itself has changed.
TEST(CollisionStoredForm, ModuleFieldsInStoredOrder)
{
    auto ps = MakeObject<ParticleSystem>();
    const std::string tree = DescribeTree(BuildTree(*ps));
    const char* const kCollision[] = {"enabled bool",
                                      "type int",
                                      "collisionMode int",
                                      "colliderForce float",
                                      "multiplyColliderForceByParticleSize bool",
                                      "multiplyColliderForceByParticleSpeed bool",
                                      "multiplyColliderForceByCollisionAngle bool",
                                      "plane0 PPtr<Transform>",
                                      "plane1 PPtr<Transform>",
                                      "plane2 PPtr<Transform>",
                                      "plane3 PPtr<Transform>",
                                      "plane4 PPtr<Transform>",
                                      "plane5 PPtr<Transform>",
                                      "m_Dampen MinMaxCurve",
                                      "m_Bounce MinMaxCurve",
                                      "m_EnergyLossOnCollision MinMaxCurve",
                                      "minKillSpeed float",
                                      "maxKillSpeed float",
                                      "radiusScale float",
                                      "collidesWith BitField",
                                      "maxCollisionShapes int",
                                      "quality int",
                                      "voxelSize float",
                                      "collisionMessages bool",
                                      "collidesWithDynamic bool",
                                      "interiorCollisions bool"};
    const char* const kTrigger[] = {"enabled bool",
                                    "collisionShape0 PPtr<Component>",
                                    "collisionShape1 PPtr<Component>",
                                    "collisionShape2 PPtr<Component>",
                                    "collisionShape3 PPtr<Component>",
                                    "collisionShape4 PPtr<Component>",
                                    "collisionShape5 PPtr<Component>",
                                    "inside int",
                                    "outside int",
                                    "enter int",
                                    "exit int",
                                    "radiusScale float"};
    // Returns the direct fields of a module as "name type" strings in tree order. It works on the
    // text of the tree, where each line starts with its depth followed by name and type, and it
    // expects the module at depth 1 with the same word for both.
    auto fields = [&](const char* node)
    {
        std::vector<std::string> out;
        // The space at the end makes the type match as a whole word, so a longer type name with
        // the same beginning is not taken. A node that is not found gives an empty list, which the
        // size checks below report together with the tree.
        const std::string head = std::string("1 ") + node + " " + node + " ";
        size_t at = tree.find(head);
        if (at == std::string::npos)
            return out;
        at = tree.find('\n', at) + 1;
        // A line starting with 0 or 1 is no longer inside the module, so it ends the walk.
        while (at < tree.size() && tree[at] != '1' && tree[at] != '0')
        {
            const size_t end = tree.find('\n', at);
            const std::string line = tree.substr(at, end - at);
            at = end + 1;
            char name[128], type[128];
            // Only depth 2 lines are fields of the module; deeper ones, such as the contents of a
            // curve or a PPtr, are passed over. A line starting "2 enabled bool" gives "enabled
            // bool". The width 127 leaves room for the terminator in the 128 byte buffers.
            if (line.rfind("2 ", 0) == 0 && sscanf(line.c_str(), "2 %127s %127s", name, type) == 2)
                out.push_back(std::string(name) + " " + type);
        }
        return out;
    };
    const std::vector<std::string> collision = fields("CollisionModule");
    // Has to stop the test on a mismatch, because the loop below indexes the expected list by the
    // number of fields found.
    ASSERT_EQ(collision.size(), std::size(kCollision)) << tree;
    for (size_t i = 0; i < collision.size(); ++i)
        EXPECT_EQ(collision[i], kCollision[i]);
    const std::vector<std::string> trigger = fields("TriggerModule");
    // The same guard for the trigger list, whose twelve entries are indexed by the fields found.
    ASSERT_EQ(trigger.size(), std::size(kTrigger)) << tree;
    for (size_t i = 0; i < trigger.size(); ++i)
        EXPECT_EQ(trigger[i], kTrigger[i]);
}
