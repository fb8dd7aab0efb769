#pragma once
// Character controllers in 3D physics: the kit's controller manager kept with
// the physics scene, the filter deciding which controllers block each other,
// the shape filter of a move (layers and triggers), and the hit report whose
// records become "OnControllerColliderHit" messages. A controller's engine
// component is a collider: the kit controller's user data and its shape's
// user data point at it, and its shape carries the collider filter words.
#include <cstdint>
#include <vector>

#include "engine/core/math/Vector3f.h"
#include "engine/objects/InstanceIDMap.h"
#include "platform/physkit/PhysKit.h"

class Collider;
class MessageDescriptor;

// One contact of a controller move, kept until the messages are sent.
struct ControllerHitRecord
{
    Collider* controller = nullptr; // the component whose controller moved
    Collider* hitObject = nullptr;  // the collider met, or the other controller's component
    InstanceID controllerID = 0;
    InstanceID hitObjectID = 0;
    Vector3f point;
    Vector3f normal;
    Vector3f moveDirection;
    float moveLength = 0.0f;
};

class ControllerFilterCallback : public physkit::ControllerFilterCallback
{
public:
    // True when the two controllers block each other.
    bool filter(const physkit::Controller& a, const physkit::Controller& b) override;
};

// Which shapes a move meets: not triggers, not shapes on a layer the
// controller's layer does not collide with, not colliders ignoring the
// controller. The filter data of the move is the controller shape's.
class ControllerShapeFilter : public physkit::QueryFilterCallback
{
public:
    physkit::HitType preFilter(const physkit::FilterData& data, const physkit::Shape* shape,
                               const physkit::Actor* actor, uint32_t& hitFlags) override;
    physkit::HitType postFilter(const physkit::FilterData&, const physkit::QueryHit&) override
    {
        return physkit::HitType::kBlock;
    }
};

class ControllerHitReport : public physkit::UserControllerHitReport
{
public:
    void onShapeHit(const physkit::ControllerShapeHit& hit) override;
    void onControllerHit(const physkit::ControllersHit& hit) override;
    void onObstacleHit(const physkit::ControllerObstacleHit&) override {}
    // The records since the consumer last emptied them.
    std::vector<ControllerHitRecord>& GetHits() { return m_Hits; }

private:
    void Record(const physkit::ControllerHit& hit, Collider* hitObject);
    std::vector<ControllerHitRecord> m_Hits;
};

ControllerFilterCallback& GetControllerFilterCallback();
ControllerHitReport& GetControllerHitReport();

// The controller manager of the current scene (a module global).
void CreateControllerManager();
void ReleaseControllerManager();
// When a manager exists: releases it and creates one for the current scene.
void RecreateControllerManager();

// What a character controller component does with the kit. Creation fills
// the description's user data, report callback and material, and gives the
// controller's shape the component's filter words; null when the module is
// not running or the description is refused.
physkit::Controller* CreateCharacterController(Collider& owner, physkit::ControllerDesc desc);
// The layer of the component's game object into the shape's filter words.
void UpdateCharacterControllerFilterData(Collider& owner, physkit::Controller& controller);
// One move with the engine's filters; the hits it made are sent before it returns.
uint32_t MoveCharacterController(physkit::Controller& controller, const Vector3f& motion, float minDistance,
                                 float elapsedTime);
// Sends every recorded hit to the moving component's game object and empties the records.
void SendControllerHits();

extern MessageDescriptor kControllerColliderHit;
