#pragma once
// The records the event system, the input modules and the raycasters fill and
// the dispatch hands to listeners: a consumable root, the base that knows its
// event system, the move record, the pointer record and the raycast hit.
// Records are kept and reused by their makers; listeners keep no reference.

#include <cstdint>

#include "System/Collections/Generic/List.h"
#include "core/math/Vector.h"
#include "core/objects/GameObject.h"

namespace OrvexEngine
{
class Camera;
}

namespace OrvexEngine::EventSystems
{
class EventSystem;
class InputModuleBase;
class RaycasterBase;

// Navigation code switches on these numbers.
enum class AxisDirection : int32_t
{
    Left = 0,
    Up = 1,
    Right = 2,
    Down = 3,
    None = 4,
};
ZALTRO_DECLARE_ENUM(AxisDirection)

enum class PointerButton : int32_t
{
    Left = 0,
    Right = 1,
    Middle = 2,
};
ZALTRO_DECLARE_ENUM(PointerButton)

// A raycast hit: a value, copied and never shared.
struct RaycastResult
{
    ZALTRO_DECLARE(RaycastResult)
    Ref<GameObject> m_GameObject;
    Ref<RaycasterBase> raycaster;
    float hitDistance;
    float hitIndex;
    int32_t drawDepth;
    int32_t sortLayerId;
    int32_t sortOrderInLayer;
    Vector3 worldPosition;
    Vector3 worldNormal;
    Vector2 hitScreenPoint;

    Ref<GameObject> get_gameObject() const { return m_GameObject; }
    bool HasTarget() const;
    void MakeEmpty();
    Ref<System::String> ToString() const;
};

class ConsumableEventRecord : public System::Object
{
    ZALTRO_DECLARE(ConsumableEventRecord)
public:
    bool consumed;

    void ctor() {}
    virtual void ClearConsumed() { consumed = false; }
    virtual void Consume() { consumed = true; }
    virtual bool IsConsumed() { return consumed; }
};

class EventDataBase : public ConsumableEventRecord
{
    ZALTRO_DECLARE(EventDataBase)
public:
    Ref<EventSystem> ownerSystem;

    void ctor(Ref<EventSystem> system)
    {
        ConsumableEventRecord::ctor();
        ownerSystem = system;
    }
    Ref<InputModuleBase> get_ActiveModule();
    Ref<GameObject> get_SelectedObject();
    void set_SelectedObject(Ref<GameObject> value);
};

class AxisEventRecord : public EventDataBase
{
    ZALTRO_DECLARE(AxisEventRecord)
public:
    Vector2 axisVector;
    AxisDirection axisDirection;

    void ctor(Ref<EventSystem> system)
    {
        EventDataBase::ctor(system);
        axisVector = Vector2{0, 0};
        axisDirection = AxisDirection::None;
    }
};

using RaycastResultListOf = System::Collections::Generic::List<RaycastResult>;
using GameObjectList = System::Collections::Generic::List<Ref<GameObject>>;

class PointerEventRecord : public EventDataBase
{
    ZALTRO_DECLARE(PointerEventRecord)
public:
    Ref<GameObject> enteredObject;
    Ref<GameObject> pressedObject;
    Ref<GameObject> previousPressedObject;
    Ref<GameObject> pressedHitObject;
    Ref<GameObject> dragObject;
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    Ref<GameObjectList> hoveredChain;
    bool clickPending;
    int32_t sourceId;
    Vector2 pointerPosition;
    Vector2 moveDelta;
    Vector2 pressPoint;
    Vector3 worldPosition;
    Vector3 worldNormal;
    float lastClickTime;
    int32_t clickStreak;
    Vector2 scrollAmount;
    bool applyDragThreshold;
    bool dragActive;
    PointerButton pointerButton;

    void ctor(Ref<EventSystem> system);
    Ref<GameObject> get_pressedObject() { return pressedObject; }
    // A change keeps the former value in previousPressedObject.
    void set_pressedObject(Ref<GameObject> value);
    bool IsMoving() const { return moveDelta.x * moveDelta.x + moveDelta.y * moveDelta.y > 0.0f; }
    bool HasScroll() const { return scrollAmount.x * scrollAmount.x + scrollAmount.y * scrollAmount.y > 0.0f; }
    Ref<Camera> get_EnterCamera();
    Ref<Camera> get_PressCamera();
    Ref<System::String> ToString() override;
};
} // namespace OrvexEngine::EventSystems
