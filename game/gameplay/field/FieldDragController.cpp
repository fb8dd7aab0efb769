/*
 * Registers the drag behaviour with the runtime: its engine base class and its fields by managed
 * name, each name bound to the C++ member that holds the value.
 */
#include "game/gameplay/field/FieldDragController.h"

#include "zaltro/register.h"

ZALTRO_CLASS(FieldDragController, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using T = FieldDragController;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("canDrag", &T::canDrag);
    c.Field("memberIndex", &T::memberIndex);
    c.Field("pointerX", &T::pointerX);
    c.Field("pointerY", &T::pointerY);
    c.Field("dragging", &T::dragging);
    c.Field("dropTarget", &T::dropTarget);
    c.Field("homeSlot", &T::homeSlot);
    c.Field("slotObject", &T::slotObject);
    c.Field("dragState", &T::dragState);
    c.Field("lastEntered", &T::lastEntered);
}
