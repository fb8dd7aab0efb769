/*
 * Registers the listener interfaces with the zaltro type registry, each under its namespace, name
 * and assembly. The marker kind is registered with no members, and each of the other kinds with
 * the one method its interface declares. A single macro writes those other registrations, so a
 * kind added to the header needs one more line here with the same kind and operation names.
 */
#include "ui-library/events/EventListeners.h"

#include "zaltro/register.h"

using namespace OrvexEngine::EventSystems;

ZALTRO_INTERFACE(EventListener, "OrvexEngine.EventSystems", "EventListener", "OrvexEngine.UI.dll") {}

// The # operator turns both arguments into the registered names: ClickListener with HandleClick
// registers as "ClickListener" and "HandleClick". Renaming either in C++ therefore renames it in
// the registry too.
#define ORVEX_UI_LISTENER_RECORD(Kind, Operation)                                                                      \
    ZALTRO_INTERFACE(Kind, "OrvexEngine.EventSystems", #Kind, "OrvexEngine.UI.dll")                                    \
    {                                                                                                                  \
        c.Method<&Kind::Operation>(#Operation);                                                                        \
    }

ORVEX_UI_LISTENER_RECORD(HoverEnterListener, HandleHoverEnter)
ORVEX_UI_LISTENER_RECORD(HoverExitListener, HandleHoverExit)
ORVEX_UI_LISTENER_RECORD(PressListener, HandlePress)
ORVEX_UI_LISTENER_RECORD(ReleaseListener, HandleRelease)
ORVEX_UI_LISTENER_RECORD(ClickListener, HandleClick)
ORVEX_UI_LISTENER_RECORD(DragPrepareListener, HandleDragPrepare)
ORVEX_UI_LISTENER_RECORD(DragStartListener, HandleDragStart)
ORVEX_UI_LISTENER_RECORD(DragListener, HandleDrag)
ORVEX_UI_LISTENER_RECORD(DragEndListener, HandleDragEnd)
ORVEX_UI_LISTENER_RECORD(DropListener, HandleDrop)
ORVEX_UI_LISTENER_RECORD(ScrollListener, HandleScroll)
ORVEX_UI_LISTENER_RECORD(SelectedTickListener, HandleSelectedTick)
ORVEX_UI_LISTENER_RECORD(SelectListener, HandleSelect)
ORVEX_UI_LISTENER_RECORD(DeselectListener, HandleDeselect)
ORVEX_UI_LISTENER_RECORD(MoveListener, HandleMove)
ORVEX_UI_LISTENER_RECORD(SubmitListener, HandleSubmit)
ORVEX_UI_LISTENER_RECORD(CancelListener, HandleCancel)
