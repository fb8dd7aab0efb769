// The stored forms of the settings and the components: what is written reads
// back, in the field order the data files hold.
#include <gtest/gtest.h>

#include "engine/physics2d/Physics2DSettings.h"
#include "engine/physics2d/PhysicsMaterial2D.h"
#include "engine/physics2d/Rigidbody2D.h"
#include "engine/physics2d/colliders/Collider2D.h"
#include "engine/physics2d/joints/Joint2D.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
// Field names of the tree at depth 1, in order.
std::vector<std::string> TopFields(const TypeTree& tree)
{
    // Walks the nodes by index, which follows the order in which the fields were transferred. The
    // root is at depth 0, so depth 1 holds the object's direct fields, and the parts of a nested
    // value, such as the x and y of a vector, are left out.
    std::vector<std::string> names;
    for (uint32_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        TypeTreeIterator it(&tree, i);
        if (it.GetNode().depth == 1)
            names.push_back(it.Name());
    }
    return names;
}

TEST(Physics2DStoredLayout, SettingsRoundTripInOrder)
{
    ObjectPtr<Physics2DSettings> stored = MakeObject<Physics2DSettings>();
    stored->Reset();
    stored->m_Gravity = Vector2f(1.5f, -20.0f);
    stored->m_VelocityIterations = 12;
    stored->m_DefaultContactOffset = 0.02f;
    stored->m_QueriesHitTriggers = false;
    stored->m_AutoSimulation = false;
    // One row gets a pattern of its own, so a matrix read from the wrong place would show up.
    stored->m_LayerCollisionMatrix[4] = 0x0F0F0F0Fu;
    std::vector<uint8_t> bytes = WriteObject(*stored);
    ObjectPtr<Physics2DSettings> loaded = MakeObject<Physics2DSettings>();
    // The read must use up exactly what was written; a field handled on one side only would leave
    // bytes over or run short.
    EXPECT_EQ(ReadObject(*loaded, bytes), bytes.size());
    EXPECT_EQ(loaded->m_Gravity.y, -20.0f);
    EXPECT_EQ(loaded->m_VelocityIterations, 12);
    EXPECT_EQ(loaded->m_DefaultContactOffset, 0.02f);
    EXPECT_FALSE(loaded->m_QueriesHitTriggers);
    EXPECT_FALSE(loaded->m_AutoSimulation);
    // The size is asserted before row 4 is read: the matrix keeps one 32-bit row for each of the
    // 32 layers.
    ASSERT_EQ(loaded->m_LayerCollisionMatrix.size(), 32u);
    EXPECT_EQ(loaded->m_LayerCollisionMatrix[4], 0x0F0F0F0Fu);

    std::vector<std::string> expected = {"m_Gravity",
                                         "m_DefaultMaterial",
                                         "m_VelocityIterations",
                                         "m_PositionIterations",
                                         "m_VelocityThreshold",
                                         "m_MaxLinearCorrection",
                                         "m_MaxAngularCorrection",
                                         "m_MaxTranslationSpeed",
                                         "m_MaxRotationSpeed",
                                         "m_BaumgarteScale",
                                         "m_BaumgarteTimeOfImpactScale",
                                         "m_TimeToSleep",
                                         "m_LinearSleepTolerance",
                                         "m_AngularSleepTolerance",
                                         "m_DefaultContactOffset",
                                         "m_AutoSimulation",
                                         "m_QueriesHitTriggers",
                                         "m_QueriesStartInColliders",
                                         "m_ChangeStopsCallbacks",
                                         "m_CallbacksOnDisable",
                                         "m_AutoSyncTransforms",
                                         "m_LayerCollisionMatrix"};
    // A plain round trip would still pass if two fields were swapped, since writing and reading
    // would swap alike. Comparing the names pins the order itself.
    EXPECT_EQ(TopFields(BuildTree(*stored)), expected);
}

TEST(Physics2DStoredLayout, ComponentsRoundTripInOrder)
{
    ObjectPtr<Rigidbody2D> body = MakeObject<Rigidbody2D>();
    body->Reset();
    body->m_BodyType = Rigidbody2D::kKinematic;
    body->m_Mass = 3.5f;
    body->m_Constraints = Rigidbody2D::kFreezeRotation;
    body->m_Interpolate = 2;
    std::vector<uint8_t> bytes = WriteObject(*body);
    ObjectPtr<Rigidbody2D> loadedBody = MakeObject<Rigidbody2D>();
    EXPECT_EQ(ReadObject(*loadedBody, bytes), bytes.size());
    EXPECT_EQ(loadedBody->m_BodyType, Rigidbody2D::kKinematic);
    EXPECT_EQ(loadedBody->m_Mass, 3.5f);
    EXPECT_EQ(loadedBody->m_Constraints, Rigidbody2D::kFreezeRotation);
    EXPECT_EQ(loadedBody->m_Interpolate, 2);
    std::vector<std::string> bodyFields = TopFields(BuildTree(*body));
    // The tree begins with fields that come before the rigid body's own, so the last 13 are
    // compared. A new field needs both the list and this count changed.
    std::vector<std::string> ownBodyFields(bodyFields.end() - 13, bodyFields.end());
    EXPECT_EQ(ownBodyFields,
              (std::vector<std::string>{"m_BodyType", "m_Simulated", "m_UseFullKinematicContacts", "m_UseAutoMass",
                                        "m_Mass", "m_LinearDrag", "m_AngularDrag", "m_GravityScale", "m_Material",
                                        "m_Interpolate", "m_SleepingMode", "m_CollisionDetection", "m_Constraints"}));

    ObjectPtr<BoxCollider2D> box = MakeObject<BoxCollider2D>();
    box->Reset();
    box->m_Size = Vector2f(2.0f, 0.5f);
    box->m_EdgeRadius = 0.1f;
    box->m_Offset = Vector2f(0.25f, -1.0f);
    box->m_IsTrigger = true;
    bytes = WriteObject(*box);
    ObjectPtr<BoxCollider2D> loadedBox = MakeObject<BoxCollider2D>();
    EXPECT_EQ(ReadObject(*loadedBox, bytes), bytes.size());
    EXPECT_EQ(loadedBox->m_Size.x, 2.0f);
    EXPECT_EQ(loadedBox->m_EdgeRadius, 0.1f);
    EXPECT_EQ(loadedBox->m_Offset.y, -1.0f);
    EXPECT_TRUE(loadedBox->m_IsTrigger);
    std::vector<std::string> boxFields = TopFields(BuildTree(*box));
    // The last ten fields run from m_Density to m_EdgeRadius, so those that boxes share with other
    // colliders are checked together with the size and radius.
    std::vector<std::string> ownBoxFields(boxFields.end() - 10, boxFields.end());
    EXPECT_EQ(ownBoxFields, (std::vector<std::string>{"m_Density", "m_Material", "m_IsTrigger", "m_UsedByEffector",
                                                      "m_UsedByComposite", "m_Offset", "m_SpriteTilingProperty",
                                                      "m_AutoTiling", "m_Size", "m_EdgeRadius"}));
}

TEST(Physics2DStoredLayout, MaterialsAndJointsRoundTripInOrder)
{
    ObjectPtr<PhysicsMaterial2D> material = MakeObject<PhysicsMaterial2D>();
    material->Reset();
    material->m_Friction = 0.75f;
    material->m_Bounciness = 0.5f;
    std::vector<uint8_t> bytes = WriteObject(*material);
    ObjectPtr<PhysicsMaterial2D> loaded = MakeObject<PhysicsMaterial2D>();
    EXPECT_EQ(ReadObject(*loaded, bytes), bytes.size());
    EXPECT_EQ(loaded->GetFriction(), 0.75f);
    EXPECT_EQ(loaded->GetBounciness(), 0.5f);
    // The whole tree is compared here. The stored names are friction and bounciness, without the
    // prefix that the members carry, so renaming a member must not change them.
    EXPECT_EQ(TopFields(BuildTree(*material)), (std::vector<std::string>{"m_Name", "friction", "bounciness"}));

    ObjectPtr<WheelJoint2D> wheel = MakeObject<WheelJoint2D>();
    wheel->Reset();
    std::vector<std::string> wheelFields = TopFields(BuildTree(*wheel));
    // For the joint the field order alone is checked: the last twelve names, from the connection
    // and break limits through the anchors to the suspension and motor values.
    std::vector<std::string> jointFields(wheelFields.end() - 12, wheelFields.end());
    EXPECT_EQ(jointFields,
              (std::vector<std::string>{"m_EnableCollision", "m_ConnectedRigidBody", "m_BreakForce", "m_BreakTorque",
                                        "m_Anchor", "m_ConnectedAnchor", "m_Angle", "m_Frequency", "m_DampingRatio",
                                        "m_UseMotor", "m_MotorSpeed", "m_MaxMotorTorque"}));
}

} // namespace

namespace
{
// Old stored forms, written under the current classes' names.
struct OldRigidbody2D
{
    // The version is a field so that the same two switches can be stored under different versions,
    // to show which versions still heed them.
    int version;
    bool fixedAngle;
    bool isKinematic;
    float mass;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(mass, "m_Mass");
        transfer.Transfer(fixedAngle, "m_FixedAngle");
        transfer.Transfer(isKinematic, "m_IsKinematic");
        transfer.Align();
    }
};

// Version-3 data that already names the body type but not the kinematic switch.
struct TypedRigidbody2D
{
    // The number is stored alone, so the fields that are absent from the data keep the values the
    // object had before the read.
    int32_t bodyType;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        transfer.Transfer(bodyType, "m_BodyType");
    }
};

// Here the offset still goes by the name m_Center. The members are declared centre first but
// transferred size first, which matters when the struct is filled from a braced list.
struct OldBoxCollider2D
{
    Vector2f center;
    Vector2f size;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(size, "m_Size");
        transfer.Transfer(center, "m_Center");
    }
};

// Runs the old struct's Transfer twice, once to build a type tree that describes the layout and
// once to write the bytes, then has the current object read those bytes by that tree. Both passes
// must transfer the same fields in the same order, or the tree would not fit the data.
template <typename Old> void ReadOld(Old& old, const char* className, Object& into)
{
    TypeTree tree(kMemTypeTree);
    {
        TypeTreeBuildTransfer build(tree, 0);
        // The root carries the current class's name, so the tree passes for an older layout of
        // that class.
        build.BeginTransfer("Base", className, nullptr, 0);
        old.Transfer(build);
        build.EndTransfer();
    }
    BlockMemoryCacheWriter writer(kMemTempAlloc);
    {
        BinaryWriteTransfer write(0);
        write.GetWriter().InitWrite(writer);
        old.Transfer(write);
        // Writing is completed before the bytes are taken from the cache, so that nothing is still
        // held back in the writer.
        write.GetWriter().CompleteWriting();
    }
    std::vector<uint8_t> bytes = WriterBytes(writer);
    ConvertRead(into, tree, bytes);
}

TEST(Physics2DStoredLayout, OldFormsUpgrade)
{
    struct Case
    {
        int version;
        bool fixedAngle, isKinematic;
        int32_t expectConstraints, expectType;
    } cases[] = {
        {1, true, true, Rigidbody2D::kFreezeRotation, Rigidbody2D::kKinematic},
        {1, false, false, 0, Rigidbody2D::kDynamic},
        {3, true, true, 0, Rigidbody2D::kKinematic}, // the fixed-angle switch is older than version 2
        {4, true, true, 0, Rigidbody2D::kDynamic},   // current data carries neither
    };
    for (const Case& c : cases)
    {
        ObjectPtr<Rigidbody2D> body = MakeObject<Rigidbody2D>();
        // Reset sets the defaults that remain when a switch is ignored: a dynamic body without
        // constraints, as the version 4 row expects.
        body->Reset();
        OldRigidbody2D old{c.version, c.fixedAngle, c.isKinematic, 2.0f};
        ReadOld(old, "Rigidbody2D", *body);
        // The mass keeps its name through the versions. That it arrives shows the old data was
        // really read, even in rows where the switches have no effect.
        EXPECT_EQ(body->m_Mass, 2.0f) << c.version;
        EXPECT_EQ(body->m_Constraints, c.expectConstraints) << c.version;
        EXPECT_EQ(body->m_BodyType, c.expectType) << c.version;
    }
    ObjectPtr<Rigidbody2D> typed = MakeObject<Rigidbody2D>();
    typed->Reset();
    // The type is static and not dynamic, so an upgrade that took the absent kinematic switch for
    // false and reset the type would be noticed.
    TypedRigidbody2D stored{Rigidbody2D::kStatic};
    ReadOld(stored, "Rigidbody2D", *typed);
    EXPECT_EQ(typed->m_BodyType, Rigidbody2D::kStatic) << "no kinematic switch: the type stays as read";
    ObjectPtr<BoxCollider2D> box = MakeObject<BoxCollider2D>();
    box->Reset();
    // The first pair is the centre and the second the size, so m_Center must arrive in m_Offset
    // with x 0.5.
    OldBoxCollider2D oldBox{{0.5f, 0.0f}, {3.0f, 1.0f}};
    ReadOld(oldBox, "BoxCollider2D", *box);
    EXPECT_EQ(box->m_Offset.x, 0.5f);
    EXPECT_EQ(box->m_Size.x, 3.0f);
}
} // namespace

namespace
{
// Settings under three older field names. The default values are the test data: false, true and
// 0.05 must come out under the current names.
struct OldSettings
{
    bool raycastsHitTriggers = false;
    bool deleteStopsCallbacks = true;
    float minPenetration = 0.05f;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(minPenetration, "m_MinPenetrationForPenalty");
        transfer.Transfer(raycastsHitTriggers, "m_RaycastsHitTriggers");
        transfer.Transfer(deleteStopsCallbacks, "m_DeleteStopsCallbacks");
        transfer.Align();
    }
};

TEST(Physics2DStoredLayout, RenamedSettingsFields)
{
    ObjectPtr<Physics2DSettings> settings = MakeObject<Physics2DSettings>();
    settings->Reset();
    OldSettings old;
    ReadOld(old, "Physics2DSettings", *settings);
    EXPECT_FALSE(settings->m_QueriesHitTriggers);
    EXPECT_TRUE(settings->m_ChangeStopsCallbacks);
    // The old minimum penetration becomes the contact offset with its value unchanged.
    EXPECT_EQ(settings->m_DefaultContactOffset, 0.05f);
}
} // namespace
