#pragma once
// FieldDragController: a working character on the field that the player can
// lift with pointer button 1, carry over the yard and drop on another work
// slot: onto an empty slot it moves, onto an occupied one the two workers
// swap, and every placement is written to the save tables' worker cells so
// the slots' jobs follow their workers.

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

    // Where a worker stands at a slot.
    static OrvexEngine::Vector3 StandPoint(const Ref<GameObject>& slot);
    static void WriteWorkerCell(const Ref<GameObject>& slot, int32_t member);

private:
    void SetMarkers(bool on);
    void SetSortingOrder(int32_t order);
};
