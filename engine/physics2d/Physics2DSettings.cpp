/*
 * Holds the project's 2D physics configuration and ties the module into the engine's class
 * registration. Values come from Reset or are read by Transfer, CheckConsistency brings them into
 * range, and AwakeAfterLoad hands them on: gravity to the PhysicsManager2D world, the tuning
 * values to the solver's b2_ globals. PushTuningValues checks nothing itself, so it relies on
 * values that are already in range. RegisterModule registers the classes, and their initialize and
 * cleanup hooks install the field renames, the message handlers and the scene-unload callback, and
 * take the world down again.
 */
#include "engine/physics2d/Physics2DSettings.h"

#include <cmath>
#include <cstdio>

#include "Runtime/Nova/messages/NativeMessages.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/core/registration/ModuleInterfaces.h"
#include "engine/objects/ClassIDs.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/physics2d/Contacts2D.h"
#include "engine/physics2d/PhysicsManager2D.h"
#include "engine/physics2d/PhysicsMaterial2D.h"
#include "engine/physics2d/Rigidbody2D.h"
#include "engine/physics2d/colliders/Collider2D.h"
#include "engine/physics2d/joints/Joint2D.h"
#include "engine/physics2d/solver/common/b2Settings.h"
#include "engine/transfer/AllTransfers.h"
#include "engine/transfer/ConvertingReadTransfer.h"

ORVEX_DEFINE_OBJECT_CLASS(Physics2DSettings, "Physics2DSettings", "", Physics2DSettings::kClassID, false, true)

void RegisterSpriteTilingServices();

namespace
{
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kMinTuning = 0.0001f;
constexpr float kMaxTuning = 1000000.0f;

// Keeps a tuning value strictly positive, since zero and negative numbers also become 0.0001. With
// an upper bound of 1, an input of 5 gives 1, 0 gives 0.0001 and 0.3 passes unchanged; positive
// infinity gives the upper bound.
float Clamp(float value, float upper)
{
    // NaN fails both tests and lands on the lower bound.
    if (!(value >= kMinTuning))
        return kMinTuning;
    return value > upper ? upper : value;
}
} // namespace

Physics2DSettings* GetPhysics2DSettings()
{
    return static_cast<Physics2DSettings*>(GetGameManagerByIndex(kManagerPhysics2DSettings));
}

// Gravity and the matrix start out empty here, and the header's initialisers leave the other
// numbers at zero. The usable defaults come from Reset, so an object that was neither reset nor
// loaded has zero iteration counts.
Physics2DSettings::Physics2DSettings(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Gravity(0.0f, 0.0f), m_LayerCollisionMatrix(label)
{
}

// One list serves each kind of transfer, so a field added, moved or renamed here changes what is
// read and what is written together. The string is the stored name, which has to agree with the
// target names in the renames registered by InitializePhysics2DSettingsClass.
template <class TransferFunction> void Physics2DSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kStoredVersion);
    transfer.Transfer(m_Gravity, "m_Gravity", 0x200000);
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    transfer.Transfer(m_VelocityIterations, "m_VelocityIterations");
    transfer.Transfer(m_PositionIterations, "m_PositionIterations");
    transfer.Transfer(m_VelocityThreshold, "m_VelocityThreshold");
    transfer.Transfer(m_MaxLinearCorrection, "m_MaxLinearCorrection");
    transfer.Transfer(m_MaxAngularCorrection, "m_MaxAngularCorrection");
    transfer.Transfer(m_MaxTranslationSpeed, "m_MaxTranslationSpeed");
    transfer.Transfer(m_MaxRotationSpeed, "m_MaxRotationSpeed");
    transfer.Transfer(m_BaumgarteScale, "m_BaumgarteScale");
    transfer.Transfer(m_BaumgarteTimeOfImpactScale, "m_BaumgarteTimeOfImpactScale");
    transfer.Transfer(m_TimeToSleep, "m_TimeToSleep");
    transfer.Transfer(m_LinearSleepTolerance, "m_LinearSleepTolerance");
    transfer.Transfer(m_AngularSleepTolerance, "m_AngularSleepTolerance");
    transfer.Transfer(m_DefaultContactOffset, "m_DefaultContactOffset");
    transfer.Transfer(m_AutoSimulation, "m_AutoSimulation");
    transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
    transfer.Transfer(m_QueriesStartInColliders, "m_QueriesStartInColliders");
    transfer.Transfer(m_ChangeStopsCallbacks, "m_ChangeStopsCallbacks");
    transfer.Transfer(m_CallbacksOnDisable, "m_CallbacksOnDisable");
    transfer.Transfer(m_AutoSyncTransforms, "m_AutoSyncTransforms");
    // Six one-byte flags come before this point; aligning here keeps the matrix that follows from
    // starting at an odd offset.
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix");
    transfer.Align();
}
ORVEX_IMPLEMENT_TRANSFERS(Physics2DSettings)

void Physics2DSettings::Reset()
{
    Super::Reset();
    m_DefaultMaterial = PhysicsMaterial2DReference();
    // Sets only the member. The world receives it through AwakeAfterLoad or when
    // RecreateWorldIfEmpty builds a new world.
    m_Gravity = Vector2f(0.0f, -9.81f);
    m_VelocityIterations = 8;
    m_PositionIterations = 3;
    m_VelocityThreshold = 1.0f;
    m_MaxLinearCorrection = 0.2f;
    // Angles in these settings are in degrees; PushTuningValues turns them into the radians the
    // solver works in.
    m_MaxAngularCorrection = 8.0f;
    m_MaxTranslationSpeed = 100.0f;
    m_MaxRotationSpeed = 360.0f;
    m_DefaultContactOffset = 0.01f;
    m_BaumgarteScale = 0.2f;
    m_BaumgarteTimeOfImpactScale = 0.75f;
    m_TimeToSleep = 0.5f;
    m_LinearSleepTolerance = 0.01f;
    m_AngularSleepTolerance = 2.0f;
    m_QueriesHitTriggers = true;
    m_QueriesStartInColliders = true;
    m_ChangeStopsCallbacks = false;
    m_CallbacksOnDisable = true;
    m_AutoSyncTransforms = true;
    m_AutoSimulation = true;
    // The solver globals follow at once, without waiting for a load. The matrix is filled
    // afterwards because the push does not read it.
    PushTuningValues();
    // The resize leaves the words unset, so the loop has to write all 32. Word i belongs to layer
    // i and bit j in it means that i collides with layer j; all bits set lets each layer collide
    // with all the others and itself.
    m_LayerCollisionMatrix.resize_uninitialized(32);
    for (size_t i = 0; i < 32; ++i)
        m_LayerCollisionMatrix[i] = 0xFFFFFFFFu;
}

// Repairs the members in place and pushes nothing. A caller that changes settings at run time
// still has to pass them on, as AwakeAfterLoad does.
void Physics2DSettings::CheckConsistency()
{
    Super::CheckConsistency();
    // Fewer than one iteration would leave the solver's constraint loop without a single pass; a
    // stored 0 or -4 becomes 1.
    if (m_VelocityIterations < 1)
        m_VelocityIterations = 1;
    if (m_PositionIterations < 1)
        m_PositionIterations = 1;
    m_VelocityThreshold = Clamp(m_VelocityThreshold, kMaxTuning);
    m_MaxLinearCorrection = Clamp(m_MaxLinearCorrection, kMaxTuning);
    m_MaxAngularCorrection = Clamp(m_MaxAngularCorrection, kMaxTuning);
    m_MaxTranslationSpeed = Clamp(m_MaxTranslationSpeed, kMaxTuning);
    m_MaxRotationSpeed = Clamp(m_MaxRotationSpeed, kMaxTuning);
    // This one has a tighter ceiling than the other values: a stored 3 becomes 1, because the
    // offset is used as the solver's polygon radius.
    m_DefaultContactOffset = Clamp(m_DefaultContactOffset, 1.0f);
    m_BaumgarteScale = Clamp(m_BaumgarteScale, kMaxTuning);
    m_BaumgarteTimeOfImpactScale = Clamp(m_BaumgarteTimeOfImpactScale, kMaxTuning);
    m_TimeToSleep = Clamp(m_TimeToSleep, kMaxTuning);
    m_LinearSleepTolerance = Clamp(m_LinearSleepTolerance, kMaxTuning);
    m_AngularSleepTolerance = Clamp(m_AngularSleepTolerance, kMaxTuning);
    // A gravity that is not finite would spread through every body: it is
    // refused in favour of none.
    if (!std::isfinite(m_Gravity.x) || !std::isfinite(m_Gravity.y))
    {
        ErrorString("Physics2DSettings: gravity must be finite; it has been set to (0, 0).");
        m_Gravity = Vector2f(0.0f, 0.0f);
    }
}

void Physics2DSettings::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // The manager can be absent while settings load, and SetGravity itself does nothing without a
    // world. The tuning values are globals that need neither, so they are pushed in any case.
    if (PhysicsManager2D* manager = PhysicsManager2D::Get())
        manager->SetGravity(m_Gravity);
    PushTuningValues();
}

// Overwrites globals shared by the whole solver, so the last caller decides for whichever world
// steps next. Lengths and times pass through as they are, while angles are converted.
void Physics2DSettings::PushTuningValues() const
{
    b2_polygonRadius = m_DefaultContactOffset;
    b2_velocityThreshold = m_VelocityThreshold;
    b2_maxLinearCorrection = m_MaxLinearCorrection;
    // With the default of 8 degrees this gives about 0.14 radians.
    b2_maxAngularCorrection = m_MaxAngularCorrection * kDegreesToRadians;
    b2_maxTranslation = m_MaxTranslationSpeed;
    // The squares are stored beside the plain limits and must be written together with them, or
    // the two would disagree. A speed of 100 gives 10000 here.
    b2_maxTranslationSquared = m_MaxTranslationSpeed * m_MaxTranslationSpeed;
    b2_maxRotation = m_MaxRotationSpeed * kDegreesToRadians;
    // Squares the global written just above, which is already in radians: 360 degrees become about
    // 6.283, and the square about 39.48. Using the member instead would square degrees.
    b2_maxRotationSquared = b2_maxRotation * b2_maxRotation;
    b2_baumgarte = m_BaumgarteScale;
    b2_toiBaumgarte = m_BaumgarteTimeOfImpactScale;
    b2_timeToSleep = m_TimeToSleep;
    b2_linearSleepTolerance = m_LinearSleepTolerance;
    b2_angularSleepTolerance = m_AngularSleepTolerance * kDegreesToRadians;
}

// Looks up one bit in the word of layerA; layerB only selects the bit. If word 3 has bit 5
// cleared, the call (3, 5) returns true. Numbers outside 0..31 are reported and answered with
// false, which also keeps the shift below the width of the word.
bool Physics2DSettings::GetIgnoreLayerCollision(int layerA, int layerB) const
{
    if (layerA < 0 || layerA > 31 || layerB < 0 || layerB > 31)
    {
        char message[96];
        std::snprintf(message, sizeof message,
                      "Failed GetIgnoreLayerCollision : layer numbers must be between 0 and %d", 31);
        ErrorString(message);
        return false;
    }
    // Data stored with fewer than 32 words treats the missing layers as colliding.
    if (static_cast<size_t>(layerA) >= m_LayerCollisionMatrix.size())
        return false;
    return (m_LayerCollisionMatrix[static_cast<size_t>(layerA)] & (1u << layerB)) == 0;
}

namespace
{
// After a scene load destroyed the previous scene's objects, an emptied world
// is rebuilt with the project's gravity.
void RecreateWorldAfterUnload()
{
    if (PhysicsManager2D* manager = PhysicsManager2D::Get())
        manager->RecreateWorldIfEmpty();
}

// Runs as the initialize hook of the settings class. Each rename lets data stored under the first
// name fill the member that now has the second one, so projects saved with the old names keep
// their values.
void InitializePhysics2DSettingsClass()
{
    RegisterFieldRename("Physics2DSettings", "m_DeleteStopsCallbacks", "m_ChangeStopsCallbacks");
    RegisterFieldRename("Physics2DSettings", "m_RaycastsHitTriggers", "m_QueriesHitTriggers");
    RegisterFieldRename("Physics2DSettings", "m_RaycastsStartInColliders", "m_QueriesStartInColliders");
    RegisterFieldRename("Physics2DSettings", "m_MinPenetrationForPenalty", "m_DefaultContactOffset");
    // The manager may not exist yet at this point; CreateManager then performs the same
    // installation itself.
    if (PhysicsManager2D* manager = PhysicsManager2D::Get())
        manager->InstallWorldAndSteps();
    GetEngineEventCallbacks().afterSceneObjectsUnloaded().Register(&RecreateWorldAfterUnload);
}

// The callback goes first, so that a later scene unload cannot build the world anew after it was
// destroyed here. The manager itself lives on until DestroyManager, whose destructor then finds no
// world left.
void CleanupPhysics2DSettingsClass()
{
    GetEngineEventCallbacks().afterSceneObjectsUnloaded().Unregister(&RecreateWorldAfterUnload);
    if (PhysicsManager2D* manager = PhysicsManager2D::Get())
        manager->DestroyWorld();
}
} // namespace

namespace
{
// The receiver arrives as a bare pointer. The cast holds because InitializeComponentClasses
// registers this handler under the Rigidbody2D type record, and the same goes for the two handlers
// below with their own types.
void OnLayersChangedRigidbody(void* receiver, int32_t, MessageData&)
{
    static_cast<Rigidbody2D*>(receiver)->SetAwakeState(false);
}

void OnAnimatorMoveRigidbody(void* receiver, int32_t, MessageData& data)
{
    // The message carries a pointer to the motion, not the motion itself; a null pointer is
    // ignored.
    if (RootMotionData* motion = data.GetData<RootMotionData*>())
        static_cast<Rigidbody2D*>(receiver)->ApplyRootMotion(*motion);
}

void OnLayersChangedCollider(void* receiver, int32_t, MessageData&)
{
    static_cast<Collider2D*>(receiver)->RefilterFixtures();
}

// Scripts' collision messages carry the managed collision record made from
// the contact the message names.
ScriptingObjectPtr Collision2DForScripts(const MessageData& data, NovaBehaviour&)
{
    const ContactRecord2D* record = data.GetData<const ContactRecord2D*>();
    PhysicsManager2D* manager = PhysicsManager2D::Get();
    // Without a record or a manager the script gets a null collision argument.
    return record && manager ? manager->CreateCollision2D(*record) : nullptr;
}

// Hooked to the registration of Rigidbody2D, yet it also serves Collider2D and the tiling
// messages. Moving or dropping that hook would silence the collider handlers as well.
void InitializeComponentClasses()
{
    SetNativeMessageArgumentFactory(&kTypeRecordCollision2D, &Collision2DForScripts);
    MessageDispatcher::RegisterMessageCallback(&Rigidbody2D::s_TypeRecord, kLayersChanged, &OnLayersChangedRigidbody,
                                               nullptr, kLayersChanged.parameterType);
    MessageDispatcher::RegisterMessageCallback(&Rigidbody2D::s_TypeRecord, kAnimatorMoveBuiltin,
                                               &OnAnimatorMoveRigidbody, nullptr, kAnimatorMoveBuiltin.parameterType);
    MessageDispatcher::RegisterMessageCallback(&Collider2D::s_TypeRecord, kLayersChanged, &OnLayersChangedCollider,
                                               nullptr, kLayersChanged.parameterType);
    BoxCollider2D::RegisterTilingMessage();
    Collider2D::RegisterPolygonMessage();
    RegisterSpriteTilingServices();
}
} // namespace

void Physics2DSettings::RegisterModule()
{
    // Reached both from the engine's class registration and from hosts that call it themselves.
    if (TypeRegistry::FindByClassID(kClassID) == &s_TypeRecord)
        return;
    TypeRegistrationDesc desc{&s_TypeRecord};
    desc.initialize = &InitializePhysics2DSettingsClass;
    desc.cleanup = &CleanupPhysics2DSettingsClass;
    TypeRegistry::RegisterType(desc);
    TypeRegistry::RegisterType({&Collider2D::s_TypeRecord});
    TypeRegistry::RegisterType({&BoxCollider2D::s_TypeRecord});
    TypeRegistry::RegisterType({&PhysicsMaterial2D::s_TypeRecord});
    RegisterJoint2DClasses();
    // Registered after the collider and joint classes, because its initialize hook attaches
    // handlers to the collider types too.
    TypeRegistrationDesc rigidbody{&Rigidbody2D::s_TypeRecord};
    rigidbody.initialize = &InitializeComponentClasses;
    TypeRegistry::RegisterType(rigidbody);
    PhysicsManager2D::RegisterStartupAndShutdown();
}

// When the module is linked whole, the engine's class registration picks it up.
namespace
{
struct Physics2DClassRegistration
{
    // Runs during static initialisation and therefore only records the function; the classes are
    // registered later, when the engine calls it.
    Physics2DClassRegistration() { AddNativeClassRegistration(&Physics2DSettings::RegisterModule); }
} s_Physics2DClassRegistration;
} // namespace
