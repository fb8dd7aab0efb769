/*
 * Declares the trigger component, its entries and the stored kind ids. Each Handle method passes
 * its own kind and the record, seen as the base record, to Run, which compares the kind's number
 * with the eventKindId of the entries. The list is read through get_triggers, which makes it when
 * missing. A new kind needs an id, a listener base and a Handle method here, and an Implements
 * line in the .cpp.
 */
#pragma once
// Callbacks on UI events without code: a listener of every kind that runs
// the stored responses of the entries registered for the kind it received.

#include "core/events/Events.h"
#include "ui-library/events/EventListeners.h"

namespace OrvexEngine::EventSystems
{
// The kind ids are stored with scenes: each kind keeps its id for good. They
// follow the order of the kinds in the dispatch.
enum class TriggerKind : int32_t
{
    // The numbers are written out so that moving or inserting a line cannot shift the others; the
    // next free one is 17.
    HoverEnter = 0,
    HoverExit = 1,
    Press = 2,
    Release = 3,
    Click = 4,
    DragPrepare = 5,
    DragStart = 6,
    Drag = 7,
    DragEnd = 8,
    Drop = 9,
    Scroll = 10,
    SelectedTick = 11,
    Select = 12,
    Deselect = 13,
    Move = 14,
    Submit = 15,
    Cancel = 16,
};

// Gives the event template a named type with its argument fixed. A response receives the base
// record, so one that needs pointer data has to cast it.
class TriggerCallback : public Events::OrvexEvent<Ref<EventDataBase>>
{
    ZALTRO_DECLARE(TriggerCallback)
public:
    void ctor() { Events::OrvexEvent<Ref<EventDataBase>>::ctor(); }
};

// Pairs one kind with one callback. The kind is held as a plain number, and an id that matches no
// kind simply never runs.
class TriggerEntry : public System::Object
{
    ZALTRO_DECLARE(TriggerEntry)
public:
    int32_t eventKindId;
    Ref<TriggerCallback> response;
    void ctor()
    {
        // 4 is TriggerKind::Click, so a new entry answers clicks until it is given another kind.
        eventKindId = 4;
        // Each new entry gets a callback of its own; Run still accepts an entry whose response was
        // set to null.
        response = zaltro::New<TriggerCallback>();
    }
};

// Implements every kind, so it counts as a listener for each of them even when it has no matching
// entry; Run then finds nothing to call.
class EventTrigger : public NovaBehaviour,
                     public HoverEnterListener,
                     public HoverExitListener,
                     public PressListener,
                     public ReleaseListener,
                     public ClickListener,
                     public DragPrepareListener,
                     public DragStartListener,
                     public DragListener,
                     public DragEndListener,
                     public DropListener,
                     public ScrollListener,
                     public SelectedTickListener,
                     public SelectListener,
                     public DeselectListener,
                     public MoveListener,
                     public SubmitListener,
                     public CancelListener
{
    ZALTRO_DECLARE(EventTrigger)
public:
    using EntryList = System::Collections::Generic::List<Ref<TriggerEntry>>;
    // Can be null until get_triggers is first called, so read it through that method.
    Ref<EntryList> m_Delegates;

    void ctor() { NovaBehaviour::ctor(); }
    Ref<EntryList> get_triggers();
    // Null is accepted: the next get_triggers call then starts a new, empty list.
    void set_triggers(Ref<EntryList> v) { m_Delegates = v; }
    // The former name of the list.
    [[deprecated("Use triggers instead.")]] Ref<EntryList> get_delegates() { return get_triggers(); }
    [[deprecated("Use triggers instead.")]] void set_delegates(Ref<EntryList> v) { set_triggers(v); }
    void Run(TriggerKind kind, Ref<EventDataBase> record);

    // One kind per method: HandleClick, for example, calls Run with Click, and the entries whose
    // eventKindId is 4 respond.
    void HandleHoverEnter(Ref<PointerEventRecord> r) override { Run(TriggerKind::HoverEnter, Base(r)); }
    void HandleHoverExit(Ref<PointerEventRecord> r) override { Run(TriggerKind::HoverExit, Base(r)); }
    void HandlePress(Ref<PointerEventRecord> r) override { Run(TriggerKind::Press, Base(r)); }
    void HandleRelease(Ref<PointerEventRecord> r) override { Run(TriggerKind::Release, Base(r)); }
    void HandleClick(Ref<PointerEventRecord> r) override { Run(TriggerKind::Click, Base(r)); }
    void HandleDragPrepare(Ref<PointerEventRecord> r) override { Run(TriggerKind::DragPrepare, Base(r)); }
    void HandleDragStart(Ref<PointerEventRecord> r) override { Run(TriggerKind::DragStart, Base(r)); }
    void HandleDrag(Ref<PointerEventRecord> r) override { Run(TriggerKind::Drag, Base(r)); }
    void HandleDragEnd(Ref<PointerEventRecord> r) override { Run(TriggerKind::DragEnd, Base(r)); }
    void HandleDrop(Ref<PointerEventRecord> r) override { Run(TriggerKind::Drop, Base(r)); }
    void HandleScroll(Ref<PointerEventRecord> r) override { Run(TriggerKind::Scroll, Base(r)); }
    // This kind already comes with the base record, so no conversion is needed.
    void HandleSelectedTick(Ref<EventDataBase> r) override { Run(TriggerKind::SelectedTick, r); }
    void HandleSelect(Ref<EventDataBase> r) override { Run(TriggerKind::Select, r); }
    void HandleDeselect(Ref<EventDataBase> r) override { Run(TriggerKind::Deselect, r); }
    void HandleMove(Ref<AxisEventRecord> r) override { Run(TriggerKind::Move, Base(r)); }
    void HandleSubmit(Ref<EventDataBase> r) override { Run(TriggerKind::Submit, r); }
    void HandleCancel(Ref<EventDataBase> r) override { Run(TriggerKind::Cancel, r); }

private:
    // Makes a base reference to the same object, not a copy, so a response that consumes the
    // record is seen by whoever sent it. R has to derive from EventDataBase.
    template <class R> static Ref<EventDataBase> Base(const Ref<R>& r) { return Ref<EventDataBase>(r.get()); }
};
} // namespace OrvexEngine::EventSystems
