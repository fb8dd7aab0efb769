#pragma once
// FieldDragController: a working character on the field that the player can
// lift with the primary pointer (touch 0, the mouse's left button in a
// window), carry over the yard and drop on another work slot: onto an empty
// slot it moves, onto an occupied one the two workers swap, and every
// placement is written to the save tables' worker cells so the slots' jobs
// follow their workers. A press that lets go before the pointer has moved
// is a tap on the workshop under the worker, not a carry: the worker stays
// and keeps working, and the workshop's button opens its menu.

#include "core/objects/Component.h"
#include "core/objects/GameObject.h"
#include "physics2d/Physics2D.h"

class FieldDragController final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(FieldDragController)
    using GameObject = OrvexEngine::GameObject;

    bool canDrag;
    int32_t memberIndex;
    float pointerX;
    float pointerY;
    bool dragging;
    Ref<GameObject> dropTarget;
    Ref<GameObject> homeSlot;
    Ref<GameObject> slotObject;
    // 0 idle, 1 held, 2 released this frame.
    int32_t dragState;
    Ref<GameObject> lastEntered;
    // A press on this worker that has not moved far enough to be a carry
    // yet, and where it began (screen pixels).
    bool pressPending;
    float pressX;
    float pressY;
    // The carry ended this frame: the process-wide carry flag drops in the
    // next frame, so that the release reaches no workshop button as a tap.
    bool carryEnding;

    void FrameUpdate();
    void OnPointerDrag();
    void OnPointerUp();
    void OnContactBegin(Ref<OrvexEngine::Collision2D> contact);
    void OnContactEnd(Ref<OrvexEngine::Collision2D> contact);
    // The drop itself, by the slot the other body belongs to (the contact
    // handlers' work, also reached by the tests without bodies).
    void EnterTarget(Ref<GameObject> target, Ref<GameObject> slot);
    void LeaveTarget(Ref<GameObject> target, Ref<GameObject> slot);
    void PlaceOnSlot(Ref<GameObject> slot);
    void SwapWith(Ref<GameObject> target, Ref<GameObject> home, Ref<GameObject> other);
    void DragUpdate();
    void Drop();
    // The drag may start: the preference, the time scale, the field button,
    // the guided start, a story, the battle view and the windows allow it.
    bool MayStart();
    // Where the primary pointer came down this frame (screen pixels): the
    // press's own place, even when the pointer moved on in the same frame.
    static OrvexEngine::Vector3 PressPoint();
    // The ray through that screen point meets this character's body first.
    bool LandsOnMe(OrvexEngine::Vector3 point);

    // A worker is being carried, or was let go this frame: the workshop
    // buttons take no tap meanwhile.
    static bool CarryUnderWay();
    // Ends whatever carry was under way: the field goes (its controller is
    // disabled mid-carry, or the scene is set up anew), so no later tap is
    // held back by a carry that will never drop.
    static void ForgetCarry();
    void OnDisable();
    // How far the pointer moves from its press before a press is a carry.
    static constexpr float kCarryThresholdPixels = 10.0f;

    // Where a worker stands at a slot.
    static OrvexEngine::Vector3 StandPoint(const Ref<GameObject>& slot);
    static void WriteWorkerCell(const Ref<GameObject>& slot, int32_t member);

private:
    void SetMarkers(bool on);
    void SetSortingOrder(int32_t order);
};
