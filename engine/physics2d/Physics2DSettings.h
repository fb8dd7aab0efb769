#pragma once
// Physics2DSettings (manager-table entry 16): the project's 2D physics
// configuration: gravity, iteration counts, the solver's tuning values, the
// query and callback switches, the default material and the layer collision
// matrix. Loading or resetting it pushes the tuning values into the solver and
// the gravity into the world.
#include "engine/objects/ClassIDs.h"
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Vector2f.h"
#include "engine/objects/GameManager.h"
#include "engine/transfer/TransferMacros.h"

// A stored reference to a 2D physics material: the instance id, stored as a PPtr.
struct PhysicsMaterial2DReference
{
    InstanceID instanceID = 0;
    static const char* GetTypeString() { return "PPtr<PhysicsMaterial2D>"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(instanceID); }
};

class Physics2DSettings : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(Physics2DSettings, GlobalGameManager)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    Physics2DSettings(MemoryLabel label, ObjectCreationMode mode);

    static constexpr int kStoredVersion = 3;
    static constexpr int kClassID = kClassID_Physics2DSettings;

    void Reset() override;
    void CheckConsistency() override;
    // Pushes gravity (waking what it pulls) and the tuning values.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;

    // True when layers a and b do not collide; both must be in 0..31.
    bool GetIgnoreLayerCollision(int layerA, int layerB) const;
    void SetAutoSyncTransforms(bool value) { m_AutoSyncTransforms = value; }
    // Writes the solver's run-time tuning values from these settings.
    void PushTuningValues() const;

    // Registers the class and the module's start-up and shut-down (the
    // engine's list of module registrations calls this).
    static void RegisterModule();

    PhysicsMaterial2DReference m_DefaultMaterial;
    Vector2f m_Gravity;
    int32_t m_VelocityIterations = 0;
    int32_t m_PositionIterations = 0;
    float m_VelocityThreshold = 0.0f;
    float m_MaxLinearCorrection = 0.0f;
    float m_MaxAngularCorrection = 0.0f;
    float m_MaxTranslationSpeed = 0.0f;
    float m_MaxRotationSpeed = 0.0f;
    float m_DefaultContactOffset = 0.0f;
    float m_BaumgarteScale = 0.0f;
    float m_BaumgarteTimeOfImpactScale = 0.0f;
    float m_TimeToSleep = 0.0f;
    float m_LinearSleepTolerance = 0.0f;
    float m_AngularSleepTolerance = 0.0f;
    bool m_QueriesHitTriggers = false;
    bool m_QueriesStartInColliders = false;
    bool m_ChangeStopsCallbacks = false;
    bool m_CallbacksOnDisable = false;
    bool m_AutoSyncTransforms = false;
    bool m_AutoSimulation = false;
    dynamic_array<uint32_t> m_LayerCollisionMatrix;
};

// The settings in the manager table, or null before they exist.
Physics2DSettings* GetPhysics2DSettings();
