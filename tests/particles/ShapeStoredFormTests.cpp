// The shape module's stored versions 2 to 4: box and mesh sizes become the
// shape's scale, the shell types their solid ones with no thickness, plain
// radius and arc floats their parameters' values, and the random-direction
// flag an amount.
#include <gtest/gtest.h>

#include <optional>

#include "engine/transfer/AllTransfers.h"
#include "tests/particles/ParticleTestSupport.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
// The fields an old shape record held, each only when given.
struct OldShape
{
    int version = 4;
    int32_t type = 0;
    std::optional<Vector3f> box;         // "boxX", "boxY", "boxZ"
    std::optional<float> meshScale;      // "m_MeshScale"
    std::optional<float> radius, arc;    // plain floats before version 4
    std::optional<bool> randomDirection; // before version 3
    // Runs twice on the same object, once to build the type tree and once to write the bytes. Both
    // passes must visit the same fields in the same order, so the optionals must not change in
    // between.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The record carries its own version, so one struct can stand in for versions 2 to 5 and
        // the module's read chooses its upgrade by this number.
        transfer.SetVersion(version);
        bool enabled = true;
        transfer.Transfer(enabled, "enabled");
        // The flag is a single byte; the padding has to go into the tree and the bytes alike, or
        // "type" would be read from the wrong offset.
        transfer.Align();
        transfer.Transfer(type, "type");
        // An unset optional leaves its name out of the tree as well as the bytes, so the reader
        // meets a record without that field, not one holding zeros.
        if (box)
        {
            transfer.Transfer(box->x, "boxX");
            transfer.Transfer(box->y, "boxY");
            transfer.Transfer(box->z, "boxZ");
        }
        if (meshScale)
            transfer.Transfer(*meshScale, "m_MeshScale");
        if (radius)
            transfer.Transfer(*radius, "radius");
        if (arc)
            transfer.Transfer(*arc, "arc");
        if (randomDirection)
        {
            transfer.Transfer(*randomDirection, "randomDirection");
            transfer.Align();
        }
    }
};
// Leaves radius, arc and randomDirection unset; a test that needs one sets it on the returned
// record.
OldShape Old(int version, int32_t type, std::optional<Vector3f> box = std::nullopt,
             std::optional<float> meshScale = std::nullopt)
{
    OldShape o;
    o.version = version;
    o.type = type;
    o.box = box;
    o.meshScale = meshScale;
    return o;
}
} // namespace

// A specialisation has to stand in the namespace of its primary template, which is why the unnamed
// namespace closes before it and opens again after it.
template <> struct SerializeTraits<OldShape>
{
    static constexpr SerializeCategory kCategory = SerializeCategory::kStructure;
    static const char* GetTypeString() { return "ShapeModule"; }
    template <class TransferFunction> static void Transfer(OldShape& d, TransferFunction& t) { d.Transfer(t); }
};

namespace
{
// A particle system record holding only the old shape module, read into
// `current`'s system through the system's own converting read.
void ReadThroughSystem(OldShape& old, const ShapeModule& current, ShapeModule& out)
{
    TypeTree tree(kMemTypeTree);
    BlockMemoryCacheWriter writer(kMemTempAlloc);
    {
        TypeTreeBuildTransfer build(tree, 0);
        build.BeginTransfer("Base", "ParticleSystem", nullptr, 0);
        // The system record itself has the current version, so the only old data in the tree is
        // the nested shape.
        build.SetVersion(ParticleSystem::kStoredVersion);
        build.Transfer(old, "ShapeModule");
        build.EndTransfer();
    }
    {
        // Writes just the shape's fields; the root node opened in the tree above has no value of
        // its own to store.
        BinaryWriteTransfer write(0);
        write.GetWriter().InitWrite(writer);
        write.Transfer(old, "ShapeModule");
        // The writer has to be completed before WriterBytes takes its contents below.
        write.GetWriter().CompleteWriting();
    }
    particle_test::SystemHolder h;
    ShapeModule& shape = h.ps().GetModules().shape;
    // These are the values the fields hold before the read, so a test can tell a field the upgrade
    // kept from one it replaced. The type needs no such value, as the record stores it in every
    // case.
    shape.m_Scale = current.m_Scale;
    shape.radiusThickness = current.radiusThickness;
    shape.radius = current.radius;
    shape.arc = current.arc;
    shape.randomDirectionAmount = current.randomDirectionAmount;
    ConvertRead(h.ps(), tree, WriterBytes(writer));
    // The system ends with this function, so the results are copied out field by field; only the
    // fields listed here may be checked by a test.
    out.type = shape.type;
    out.m_Scale = shape.m_Scale;
    out.radiusThickness = shape.radiusThickness;
    out.radius = shape.radius;
    out.arc = shape.arc;
    out.randomDirectionAmount = shape.randomDirectionAmount;
}
} // namespace

TEST(ShapeStoredForm, OldVersionsUpgradeToTheCurrentFields)
{
    const struct
    {
        const char* what;
        OldShape old;
        int32_t type;
        Vector3f scale;
        float radiusThickness;
    } cases[] = {
        {"box sizes", Old(4, kShapeBox, Vector3f(2, 3, 4)), kShapeBox, {2, 3, 4}, 1.0f},
        {"box shell sizes", Old(4, kShapeBoxShell, Vector3f(5, 6, 7)), kShapeBoxShell, {5, 6, 7}, 1.0f},
        {"box sizes on a sphere are not read", Old(4, kShapeSphere, Vector3f(5, 6, 7)), kShapeSphere, {3, 7, 9}, 1.0f},
        {"mesh scale on all three axes", Old(4, kShapeMesh, std::nullopt, 2.5f), kShapeMesh, {2.5f, 2.5f, 2.5f}, 1.0f},
        // Without "m_MeshScale" x keeps its value and y and z follow it.
        {"a renderer mesh without its scale", Old(4, kShapeMeshRenderer), kShapeMeshRenderer, {3, 3, 3}, 1.0f},
        {"sphere shell", Old(4, kShapeSphereShell), kShapeSphere, {3, 7, 9}, 0.0f},
        {"hemisphere shell", Old(4, kShapeHemisphereShell), kShapeHemisphere, {3, 7, 9}, 0.0f},
        {"cone shell", Old(4, kShapeConeShell), kShapeCone, {3, 7, 9}, 0.0f},
        {"cone volume shell", Old(4, kShapeConeVolumeShell), kShapeConeVolume, {3, 7, 9}, 0.0f},
        {"circle edge", Old(4, kShapeCircleEdge), kShapeCircle, {3, 7, 9}, 0.0f},
        {"version 5 keeps its type and scale",
         Old(5, kShapeSphereShell, Vector3f(5, 6, 7)),
         kShapeSphereShell,
         {3, 7, 9},
         1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The table is const while the transfer takes its record by non-const reference, hence the
        // copy.
        OldShape old = c.old;
        ShapeModule before, now;
        // Three different components tell the outcomes apart: (3, 7, 9) means the scale was kept,
        // (3, 3, 3) that y and z followed x.
        before.m_Scale = Vector3f(3, 7, 9);
        // Starting from 1, a thickness of 0 after the read can only come from the upgrade of a
        // shell type.
        before.radiusThickness = 1.0f;
        ReadThroughSystem(old, before, now);
        EXPECT_EQ(now.type, c.type);
        EXPECT_EQ(now.m_Scale.x, c.scale.x);
        EXPECT_EQ(now.m_Scale.y, c.scale.y);
        EXPECT_EQ(now.m_Scale.z, c.scale.z);
        EXPECT_EQ(now.radiusThickness, c.radiusThickness);
    }
}

TEST(ShapeStoredForm, PlainRadiusAndArcBeforeVersionFourBecomeParameters)
{
    OldShape old = Old(3, kShapeCircle);
    old.radius = 2.5f;
    old.arc = 90.0f;
    ShapeModule before, now;
    // The mode, spread and speed set here differ from those expected below, so the test fails if
    // the upgrade fills in the value and leaves the rest of the parameter as it was.
    before.radius.mode = kMultiModeLoop;
    before.radius.spread = 0.5f;
    before.arc.speed.SetMode(kMinMaxCurveConstant, 4.0f);
    ReadThroughSystem(old, before, now);
    EXPECT_EQ(now.radius.value, 2.5f);
    EXPECT_EQ(now.arc.value, 90.0f);
    for (const MultiModeParameter* p : {&now.radius, &now.arc})
    {
        EXPECT_EQ(p->mode, kMultiModeRandom);
        EXPECT_EQ(p->spread, 0.0f);
        EXPECT_EQ(p->speed.GetState(), kMinMaxCurveConstant);
        EXPECT_EQ(p->speed.GetScalar(), 1.0f);
    }
}

TEST(ShapeStoredForm, TheRandomDirectionFlagBecomesAnAmount)
{
    const struct
    {
        int version;
        std::optional<bool> flag;
        float amount;
    } cases[] = {
        {2, true, 1.0f},
        {2, false, 0.0f},
        {2, std::nullopt, 1.0f}, // missing: on, as old data meant
        {3, false, 0.25f},       // no longer read
    };
    for (const auto& c : cases)
    {
        // A missing flag is shown as -1 in the trace, apart from 0 for off and 1 for on.
        SCOPED_TRACE(testing::Message() << c.version << " " << (c.flag ? int(*c.flag) : -1));
        OldShape old = Old(c.version, kShapeSphere);
        old.randomDirection = c.flag;
        ShapeModule before, now;
        // 0.25 is neither of the amounts a flag can give, so in the version 3 row it proves that
        // the stored flag was passed over.
        before.randomDirectionAmount = 0.25f;
        ReadThroughSystem(old, before, now);
        EXPECT_EQ(now.randomDirectionAmount, c.amount);
    }
}
