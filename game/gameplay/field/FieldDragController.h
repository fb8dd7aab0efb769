#pragma once
// FieldDragController: a working character on the field that the player can
// lift with pointer button 1, carry over the yard and drop on another work
// slot: onto an empty slot it moves, onto an occupied one the two workers
// swap, and every placement is written to the save tables' worker cells so
// the slots' jobs follow their workers.

#include "core/objects/Component.h"
#include "core/objects/GameObject.h"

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
};
