#pragma once
// The seventeen listener kinds. A component listens to a kind by implementing
// its interface; the dispatch finds listeners among an object's components.
// EventListener is the empty marker the kinds stand for; the kinds are kept
// as separate C++ bases (a shared C++ base would be ambiguous in a component
// that implements several kinds).

#include "ui-library/events/EventRecords.h"

namespace OrvexEngine::EventSystems
{
class EventListener
{
    ZALTRO_DECLARE(EventListener)
};

#define ORVEX_UI_LISTENER(Kind, Operation, Record)                                                                     \
    class Kind                                                                                                         \
    {                                                                                                                  \
        ZALTRO_DECLARE(Kind)                                                                                           \
        virtual void Operation(Ref<Record> record) = 0;                                                                \
    };

ORVEX_UI_LISTENER(HoverEnterListener, HandleHoverEnter, PointerEventRecord)
ORVEX_UI_LISTENER(HoverExitListener, HandleHoverExit, PointerEventRecord)
ORVEX_UI_LISTENER(PressListener, HandlePress, PointerEventRecord)
ORVEX_UI_LISTENER(ReleaseListener, HandleRelease, PointerEventRecord)
ORVEX_UI_LISTENER(ClickListener, HandleClick, PointerEventRecord)
ORVEX_UI_LISTENER(DragPrepareListener, HandleDragPrepare, PointerEventRecord)
ORVEX_UI_LISTENER(DragStartListener, HandleDragStart, PointerEventRecord)
ORVEX_UI_LISTENER(DragListener, HandleDrag, PointerEventRecord)
ORVEX_UI_LISTENER(DragEndListener, HandleDragEnd, PointerEventRecord)
ORVEX_UI_LISTENER(DropListener, HandleDrop, PointerEventRecord)
ORVEX_UI_LISTENER(ScrollListener, HandleScroll, PointerEventRecord)
ORVEX_UI_LISTENER(SelectedTickListener, HandleSelectedTick, EventDataBase)
ORVEX_UI_LISTENER(SelectListener, HandleSelect, EventDataBase)
ORVEX_UI_LISTENER(DeselectListener, HandleDeselect, EventDataBase)
ORVEX_UI_LISTENER(MoveListener, HandleMove, AxisEventRecord)
ORVEX_UI_LISTENER(SubmitListener, HandleSubmit, EventDataBase)
ORVEX_UI_LISTENER(CancelListener, HandleCancel, EventDataBase)
#undef ORVEX_UI_LISTENER
} // namespace OrvexEngine::EventSystems
