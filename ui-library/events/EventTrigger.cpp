/*
 * Runs the stored responses for an event kind and registers the trigger, entry and callback types.
 * The listener methods in the header lead to Run, which takes its list from get_triggers and
 * compares ids.
 */
#include "ui-library/events/EventTrigger.h"

#include "core/objects/AttributeHelpers.h"
#include "core/objects/MarkerAttributes.h"
#include "zaltro/register.h"

namespace OrvexEngine::EventSystems
{
Ref<EventTrigger::EntryList> EventTrigger::get_triggers()
{
    // Made on first request, so callers never get null, even after set_triggers was given null.
    if (m_Delegates.get() == nullptr)
        m_Delegates = zaltro::New<EntryList>();
    return m_Delegates;
}

void EventTrigger::Run(TriggerKind kind, Ref<EventDataBase> record)
{
    // Every matching entry runs, in order; a throwing response ends the run
    // and the dispatch logs it.
    Ref<EntryList> entries = get_triggers();
    // The count is read again on each turn, so an entry that a response appends is reached in the
    // same run. The local reference keeps the run on this list even if a response replaces it
    // through set_triggers.
    for (int32_t i = 0; i < entries->get_Count(); ++i)
    {
        Ref<TriggerEntry> entry = entries->get_Item(i);
        // For a click on entries of kinds 4, 2 and 4, the first and third run. An entry without a
        // response is passed over.
        if (entry->eventKindId == int32_t(kind) && entry->response.get() != nullptr)
            entry->response->Invoke(record);
    }
}
} // namespace OrvexEngine::EventSystems

using namespace OrvexEngine::EventSystems;

ZALTRO_CLASS_NAMED(TriggerCallback, "OrvexEngine.EventSystems", "TriggerCallback", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable)
{
    c.Base<OrvexEngine::Events::OrvexEvent<Ref<EventDataBase>>>();
    c.Ctor<&TriggerCallback::ctor>();
}
ZALTRO_CLASS_NAMED(TriggerEntry, "OrvexEngine.EventSystems", "TriggerEntry", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable)
{
    c.Field("eventKindId", &TriggerEntry::eventKindId);
    c.Field("response", &TriggerEntry::response);
    c.Ctor<&TriggerEntry::ctor>();
}
ZALTRO_CLASS_NAMED(EventTrigger, "OrvexEngine.EventSystems", "EventTrigger", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public)
{
    c.Attr<OrvexEngine::AddComponentMenu>("Event/Event Trigger");
    c.Base<OrvexEngine::NovaBehaviour>();
    // These lines repeat the C++ listener bases in the header; a new kind has to be added in both
    // places.
    c.Implements<HoverEnterListener>();
    c.Implements<HoverExitListener>();
    c.Implements<PressListener>();
    c.Implements<ReleaseListener>();
    c.Implements<ClickListener>();
    c.Implements<DragPrepareListener>();
    c.Implements<DragStartListener>();
    c.Implements<DragListener>();
    c.Implements<DragEndListener>();
    c.Implements<DropListener>();
    c.Implements<ScrollListener>();
    c.Implements<SelectedTickListener>();
    c.Implements<SelectListener>();
    c.Implements<DeselectListener>();
    c.Implements<MoveListener>();
    c.Implements<SubmitListener>();
    c.Implements<CancelListener>();
    // Older data stores the list as "delegates".
    c.Field("m_Delegates", &EventTrigger::m_Delegates)
        .Private()
        .Attr<OrvexEngine::SerializeField>()
        .Attr<OrvexEngine::Serialization::FormerlySerializedAsAttribute>("delegates");
    c.Ctor<&EventTrigger::ctor>();
}
