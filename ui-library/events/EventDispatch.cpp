/*
 * Supplies the non-template half of event dispatch: the invokers that turn a general record into
 * each listener kind's typed call, the ancestor chain for upward delivery, and the logging of a
 * listener of the wrong type. Two function templates hold the invoker logic and two macros stamp
 * out the accessors; the delivery templates call the function pointers these return.
 */
#include "ui-library/events/EventDispatch.h"

#include "zaltro/register.h"

namespace OrvexEngine::EventSystems
{
namespace
{
// Kinds whose record type is fixed check it; the selection kinds, submit and
// cancel take any base record.
template <class K, class R, void (K::*Operation)(Ref<R>)>
void CheckedCall(K* listener, Ref<ConsumableEventRecord> record)
{
    (listener->*Operation)(EventDispatch::CheckRecordType<R>(record));
}
// Makes no type test at run time, unlike CheckedCall, so these listeners must not assume a more
// specific record.
template <class K, void (K::*Operation)(Ref<EventDataBase>)>
void BaseCall(K* listener, Ref<ConsumableEventRecord> record)
{
    (listener->*Operation)(Ref<EventDataBase>(static_cast<EventDataBase*>(record.get())));
}
} // namespace

// The operation is a template argument, so each kind gets a plain function of its own and the
// invoker is just its address, with no state or allocation. A new kind needs a declaration in the
// class as well as a line below.
#define ORVEX_UI_CHECKED_INVOKER(Accessor, Kind, Operation, Record)                                                    \
    EventInvoker<Kind> EventDispatch::Accessor()                                                                       \
    {                                                                                                                  \
        return &CheckedCall<Kind, Record, &Kind::Operation>;                                                           \
    }
#define ORVEX_UI_BASE_INVOKER(Accessor, Kind, Operation)                                                               \
    EventInvoker<Kind> EventDispatch::Accessor()                                                                       \
    {                                                                                                                  \
        return &BaseCall<Kind, &Kind::Operation>;                                                                      \
    }

// A record of another type makes these throw an ArgumentException, which SendToObject catches and
// logs for that listener.
ORVEX_UI_CHECKED_INVOKER(hoverEnterHandler, HoverEnterListener, HandleHoverEnter, PointerEventRecord)
ORVEX_UI_CHECKED_INVOKER(hoverExitHandler, HoverExitListener, HandleHoverExit, PointerEventRecord)
ORVEX_UI_CHECKED_INVOKER(pressHandler, PressListener, HandlePress, PointerEventRecord)
ORVEX_UI_CHECKED_INVOKER(releaseHandler, ReleaseListener, HandleRelease, PointerEventRecord)
ORVEX_UI_CHECKED_INVOKER(clickHandler, ClickListener, HandleClick, PointerEventRecord)
ORVEX_UI_CHECKED_INVOKER(dragPrepareHandler, DragPrepareListener, HandleDragPrepare, PointerEventRecord)
ORVEX_UI_CHECKED_INVOKER(dragStartHandler, DragStartListener, HandleDragStart, PointerEventRecord)
ORVEX_UI_CHECKED_INVOKER(dragHandler, DragListener, HandleDrag, PointerEventRecord)
ORVEX_UI_CHECKED_INVOKER(dragEndHandler, DragEndListener, HandleDragEnd, PointerEventRecord)
ORVEX_UI_CHECKED_INVOKER(dropHandler, DropListener, HandleDrop, PointerEventRecord)
ORVEX_UI_CHECKED_INVOKER(scrollHandler, ScrollListener, HandleScroll, PointerEventRecord)
ORVEX_UI_BASE_INVOKER(selectedTickHandler, SelectedTickListener, HandleSelectedTick)
ORVEX_UI_BASE_INVOKER(selectHandler, SelectListener, HandleSelect)
ORVEX_UI_BASE_INVOKER(deselectHandler, DeselectListener, HandleDeselect)
ORVEX_UI_CHECKED_INVOKER(moveHandler, MoveListener, HandleMove, AxisEventRecord)
ORVEX_UI_BASE_INVOKER(submitHandler, SubmitListener, HandleSubmit)
ORVEX_UI_BASE_INVOKER(cancelHandler, CancelListener, HandleCancel)

Ref<TransformList> EventDispatch::SharedChain()
{
    // Created once with room for 30 transforms and then reused, so upward deliveries do not each
    // allocate a list; a deeper hierarchy makes it grow.
    static Ref<TransformList> chain = zaltro::New<TransformList>(30);
    return chain;
}

void EventDispatch::BuildAncestorChain(Ref<GameObject> root, Ref<TransformList> chain)
{
    // Cleared even for a null root, so the caller does not walk a chain left by an earlier
    // delivery.
    chain->Clear();
    if (root == nullptr)
        return;
    // The root's own transform goes in first, so the object itself is tried before its parents.
    for (Ref<Transform> t = root->get_transform(); t != nullptr; t = t->get_parent())
        chain->Add(t);
}

void EventDispatch::LogWrongKind(zaltro::Class* expected, Ref<Component> listener, Ref<System::Exception> inner)
{
    const std::string text = "Type " + expected->FullName() + " expected " + listener->klass->FullName() + " received.";
    // The text names both types, and the failed cast is kept as the inner exception.
    Ref<System::Exception> wrapped = zaltro::New<System::Exception>(System::String::FromUtf8(text), inner);
    Debug::LogException(wrapped);
}
} // namespace OrvexEngine::EventSystems

// Abstract and sealed together are how .NET metadata marks a static class.
ZALTRO_CLASS_NAMED(OrvexEngine::EventSystems::EventDispatch, "OrvexEngine.EventSystems", "EventDispatch",
                   "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Abstract | zaltro::TypeAttr::Sealed)
{
}
