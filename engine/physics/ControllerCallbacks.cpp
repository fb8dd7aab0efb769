/*
 * Decides what blocks a character controller's move, records the contacts the kit reports while
 * moving, and delivers them as messages once the move has ended. CreateCharacterController ties
 * the kit controller to its collider and installs the shared hit report; it needs the controller
 * manager and the default material first. MoveCharacterController hands the two filters to the
 * kit, whose callbacks append to the report's list, and SendControllerHits then empties that list.
 * The filters and the report are single module-wide objects, so the controllers created here share
 * one list of hits.
 */
#include "engine/physics/ControllerCallbacks.h"

#include <cstring>

#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "Runtime/Nova/classes/ModuleClassHandleTables.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/Object.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsManager.h"

// Sent to scripts with a ready-made ControllerColliderHit; native receivers
// read the record the value points at.
MessageDescriptor kControllerColliderHit("OnControllerColliderHit", kMessageSendToScripts, &kTypeRecordManagedObject,
                                         "ControllerColliderHit");

namespace
{
// The kit is given raw addresses of these objects, at creation and again for a move, so they need
// static storage rather than an owner that could go away first.
ControllerFilterCallback g_Filter;
ControllerHitReport g_HitReport;
ControllerShapeFilter g_ShapeFilter;

// Relies on CreateCharacterController having stored a Collider pointer as user data. The cast back
// from void is unchecked, so storing a pointer of another type there would break the callers.
Collider* ComponentOf(const physkit::Controller& controller)
{
    return static_cast<Collider*>(controller.getUserData());
}

// Asks for at most one shape, starting at index 0, and gives null when the controller has no actor
// or no shape. The filter words of a controller are read from and written to this one shape.
physkit::Shape* FirstShape(const physkit::Controller& controller)
{
    physkit::Shape* shape = nullptr;
    physkit::RigidDynamic* actor = controller.getActor();
    if (!actor || actor->getShapes(&shape, 1, 0) != 1)
        return nullptr;
    return shape;
}

// A missing component or game object counts as layer 0, so such a controller is filtered by the
// rules of that layer.
int LayerOf(const Collider* component)
{
    const GameObject* go = component ? component->GetGameObjectPtr() : nullptr;
    return go ? go->GetLayer() : 0;
}

Vector3f V(const physkit::Vec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}
} // namespace

ControllerFilterCallback& GetControllerFilterCallback()
{
    return g_Filter;
}

ControllerHitReport& GetControllerHitReport()
{
    return g_HitReport;
}

// Tests in two stages: first the current layers of the game objects against the collision matrix,
// then the words stored on the two shapes, which also allow a pair of colliders to ignore each
// other. Without a manager there are no rules to apply and the controllers block.
bool ControllerFilterCallback::filter(const physkit::Controller& a, const physkit::Controller& b)
{
    PhysicsManager* manager = PhysicsManager::Get();
    if (!manager)
        return true;
    // Layers come from game objects and lie in 0..31.
    const uint32_t layerA = static_cast<uint32_t>(LayerOf(ComponentOf(a))) & 31u;
    const uint32_t layerB = static_cast<uint32_t>(LayerOf(ComponentOf(b))) & 31u;
    // A layer without a row in the matrix reads as an empty row and therefore collides with
    // nothing.
    const uint32_t word =
        layerA < manager->m_LayerCollisionMatrix.size() ? manager->m_LayerCollisionMatrix[layerA] : 0u;
    // For layers 8 and 3 this tests bit 3, value 8, of row 8. A cleared bit ends the test before
    // the shapes are looked up.
    if ((word & (1u << layerB)) == 0)
        return false;
    physkit::Shape* shapeA = FirstShape(a);
    physkit::Shape* shapeB = FirstShape(b);
    // Without both shapes there are no stored words to compare, so the matrix result above stands.
    if (!shapeA || !shapeB)
        return true;
    const physkit::FilterData fa = shapeA->getQueryFilterData();
    const physkit::FilterData fb = shapeB->getQueryFilterData();
    // The low byte of word0 is the layer that UpdateCharacterControllerFilterData stored; the
    // remaining words are needed whole by the pair test.
    return !manager->IgnoresLayerCollision(int(fa.word0 & 0xFF), int(fb.word0 & 0xFF)) &&
           !CollidersIgnoreEachOther(fa, fb);
}

physkit::HitType ControllerShapeFilter::preFilter(const physkit::FilterData& data, const physkit::Shape* shape,
                                                  const physkit::Actor*, uint32_t&)
{
    // The tests run in the order trigger, layer, pair, and the first that matches removes the
    // shape from the move. The incoming data is the copy MoveCharacterController took from the
    // moving controller's own shape.
    if (!shape || (shape->getFlags() & physkit::kTriggerShape))
        return physkit::HitType::kNone;
    const physkit::FilterData other = shape->getQueryFilterData();
    PhysicsManager* manager = PhysicsManager::Get();
    // Without a manager the layer test is skipped, but the pair test below still applies.
    if (manager && manager->IgnoresLayerCollision(int(data.word0 & 0xFF), int(other.word0 & 0xFF)))
        return physkit::HitType::kNone;
    if (CollidersIgnoreEachOther(data, other))
        return physkit::HitType::kNone;
    return physkit::HitType::kBlock;
}

void ControllerHitReport::Record(const physkit::ControllerHit& hit, Collider* hitObject)
{
    // Runs inside the kit's move, so it just stores the contact. Nothing is stored when the
    // component has no game object or when nothing on that object receives the message, which
    // spares building a hit that nobody reads.
    Collider* component = hit.controller ? ComponentOf(*hit.controller) : nullptr;
    GameObject* go = component ? component->GetGameObjectPtr() : nullptr;
    if (!go || !go->HasMessageReceiver(kControllerColliderHit))
        return;
    ControllerHitRecord record;
    record.controller = component;
    record.hitObject = hitObject;
    // Instance IDs are kept beside the raw pointers because a component may be destroyed before
    // its message goes out; SendControllerHits compares the two before it uses a pointer.
    record.controllerID = component->GetInstanceID();
    record.hitObjectID = hitObject ? hitObject->GetInstanceID() : 0;
    record.point = Vector3f(float(hit.worldPos.x), float(hit.worldPos.y), float(hit.worldPos.z));
    record.normal = V(hit.worldNormal);
    record.moveDirection = V(hit.dir);
    record.moveLength = hit.length;
    m_Hits.push_back(record);
}

void ControllerHitReport::onShapeHit(const physkit::ControllerShapeHit& hit)
{
    // The shape's user data leads to the collider. When it is null the contact is still recorded,
    // without a hit object and with ID 0.
    Record(hit, hit.shape ? static_cast<Collider*>(hit.shape->userData) : nullptr);
}

void ControllerHitReport::onControllerHit(const physkit::ControllersHit& hit)
{
    Record(hit, hit.other ? ComponentOf(*hit.other) : nullptr);
}

// ---------------------------------------------------------------- the manager

void CreateControllerManager()
{
    // Does nothing without a scene. An existing manager pointer is overwritten, not released, so
    // ReleaseControllerManager has to come first.
    PhysicsGlobals& g = GetPhysicsGlobals();
    if (g.scene)
        g.controllers = physkit::CreateControllerManager(*g.scene);
}

void ReleaseControllerManager()
{
    PhysicsGlobals& g = GetPhysicsGlobals();
    if (g.controllers)
        g.controllers->release();
    // A null pointer makes CreateCharacterController refuse new controllers and turns a second
    // release into a no-op.
    g.controllers = nullptr;
    // Records of the released controllers name components of moves that are over.
    g_HitReport.GetHits().clear();
}

void RecreateControllerManager()
{
    // A module that had no manager stays without one. If the scene is gone by now, the old manager
    // is released and none replaces it.
    if (!GetPhysicsGlobals().controllers)
        return;
    ReleaseControllerManager();
    CreateControllerManager();
}

// ---------------------------------------------------------------- what a controller component calls

void UpdateCharacterControllerFilterData(Collider& owner, physkit::Controller& controller)
{
    // The shape holds copies of the layer and the identity, so this has to run again whenever the
    // owner's layer changes; until then moves are filtered by the old layer.
    physkit::Shape* shape = FirstShape(controller);
    if (!shape)
        return;
    const uint32_t layer = static_cast<uint32_t>(LayerOf(&owner)) & 0xFF;
    const uint64_t identity = owner.Identity();
    physkit::FilterData sim = shape->getSimulationFilterData();
    physkit::FilterData query = shape->getQueryFilterData();
    for (physkit::FilterData* f : {&sim, &query})
    {
        // Replaces just the low byte of word0: 0x1203 with layer 8 becomes 0x1208. The 64-bit
        // identity is split over word1 (low half) and word3 (high half), and word2 keeps its
        // value.
        f->word0 = (f->word0 & ~0xFFu) | layer;
        f->word1 = static_cast<uint32_t>(identity);
        f->word3 = static_cast<uint32_t>(identity >> 32);
    }
    shape->setSimulationFilterData(sim);
    shape->setQueryFilterData(query);
    // Pairs the scene has already filtered were judged by the old words, so it is asked to filter
    // this shape again.
    if (physkit::Scene* scene = GetPhysicsGlobals().scene)
        scene->resetFiltering(*shape);
}

physkit::Controller* CreateCharacterController(Collider& owner, physkit::ControllerDesc desc)
{
    PhysicsGlobals& g = GetPhysicsGlobals();
    if (!g.controllers || !g.defaultMaterial)
        return nullptr;
    // The description was passed by value, so these three fields replace whatever the caller set
    // without changing the caller's copy.
    desc.userData = &owner;
    desc.reportCallback = &g_HitReport;
    desc.material = g.defaultMaterial;
    physkit::Controller* controller = g.controllers->createController(desc);
    if (!controller)
        return nullptr;
    // Other controllers that run into this one's shape find the collider through the shape's user
    // data, not the controller's.
    if (physkit::Shape* shape = FirstShape(*controller))
        shape->userData = &owner;
    UpdateCharacterControllerFilterData(owner, *controller);
    return controller;
}

uint32_t MoveCharacterController(physkit::Controller& controller, const Vector3f& motion, float minDistance,
                                 float elapsedTime)
{
    // The filters hold the address of this local, so it must live until the move returns. Without
    // a shape it keeps its default words.
    physkit::FilterData data;
    if (physkit::Shape* shape = FirstShape(controller))
        data = shape->getQueryFilterData();
    physkit::ControllerFilters filters;
    filters.filterData = &data;
    filters.filterCallback = &g_ShapeFilter;
    filters.cctFilterCallback = &g_Filter;
    const uint32_t flags =
        controller.move(physkit::Vec3(motion.x, motion.y, motion.z), minDistance, elapsedTime, filters);
    // Receivers run here, after the kit has finished the move, and not within its callbacks. The
    // flags are already in a local, so the controller isn't touched again after scripts have run.
    SendControllerHits();
    return flags;
}

namespace
{
// Copies the bytes of the value straight to the field's offset in the object, so T must have
// exactly the field's type and size. A field the class does not have is skipped silently.
template <typename T>
void SetField(ScriptingObjectPtr object, ScriptingClassPtr klass, const char* name, const T& value)
{
    if (ScriptingFieldPtr field = ScriptingClassGetField(klass, name))
        std::memcpy(reinterpret_cast<char*>(object) + ScriptingFieldGetOffset(field), &value, sizeof value);
}

ScriptingObjectPtr CreateHitObject(const ControllerHitRecord& record)
{
    // Null when the runtime isn't running, the class is unknown or the allocation fails. The
    // message is sent even then, with the native record and no managed object.
    if (!IsScriptingRuntimeInitialized())
        return nullptr;
    ScriptingClassPtr klass = GetPhysicsModuleClassHandles().controllerColliderHit;
    ScriptingObjectPtr hit = klass ? ScriptingObjectNew(klass) : nullptr;
    if (!hit)
        return nullptr;
    SetField<ScriptingObjectPtr>(hit, klass, "m_Controller",
                                 record.controller ? GetOrCreateScriptingWrapper(record.controller) : nullptr);
    SetField<ScriptingObjectPtr>(hit, klass, "m_Collider",
                                 record.hitObject ? GetOrCreateScriptingWrapper(record.hitObject) : nullptr);
    SetField<Vector3f>(hit, klass, "m_Point", record.point);
    SetField<Vector3f>(hit, klass, "m_Normal", record.normal);
    SetField<Vector3f>(hit, klass, "m_MoveDirection", record.moveDirection);
    SetField<float>(hit, klass, "m_MoveLength", record.moveLength);
    return hit;
}
} // namespace

void SendControllerHits()
{
    std::vector<ControllerHitRecord> hits;
    // Swapping gives this call a private list. A receiver that moves a controller adds new records
    // to the shared list and sends them in a nested call; looping over the shared vector itself
    // would break as soon as it grew.
    hits.swap(g_HitReport.GetHits());
    for (ControllerHitRecord& record : hits)
    {
        // A message may destroy what later records name: those are checked again here.
        if (InstanceIDToObject(record.controllerID) != record.controller)
            continue;
        // A destroyed hit object costs the message just its collider, while a destroyed
        // controller, tested above, drops the whole record because there is nobody left to send it
        // to.
        if (record.hitObject && InstanceIDToObject(record.hitObjectID) != record.hitObject)
            record.hitObject = nullptr;
        GameObject* go = record.controller->GetGameObjectPtr();
        if (!go)
            continue;
        const ControllerHitRecord* pointer = &record;
        // The message points into the local list, so a receiver that wants the record later has to
        // copy it.
        MessageData data(&kTypeRecordManagedObject, pointer);
        data.managedObject = CreateHitObject(record);
        // Adds the callback flag to those already set and puts the former value back after the
        // send, so nested sends leave the outer state intact.
        const uint32_t previous =
            SetImmediateDestroyForbidden(IsImmediateDestroyForbidden() | kImmediateDestroyForbiddenInCallback);
        go->SendNativeMessage(kControllerColliderHit, data);
        SetImmediateDestroyForbidden(previous);
    }
}
