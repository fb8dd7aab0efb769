// The event trigger: the entries of the received kind run in order, entries
// without a response are passed over, and a throwing response ends the run.

#include <gtest/gtest.h>

#include "tests/ui-library/UiTestSupport.h"
#include "ui-library/events/EventDispatch.h"
#include "ui-library/events/EventTrigger.h"
#include "zaltro/delegate.h"

namespace
{
using namespace OrvexEngine::EventSystems;
using UiTests::Heard;
using Callback = OrvexEngine::Events::ActionCallback<Ref<EventDataBase>>;

// Sends events to an EventTrigger through EventDispatch and reads the outcome from the shared
// Heard() list. The static callbacks append a word each, and Entry() wraps one in a TriggerEntry
// and adds it to the trigger's list. Entries pile up on the same trigger across the click and the
// press, so the order of adding decides the expected words.
void First(Ref<EventDataBase>)
{
    Heard().push_back("first");
}
void Second(Ref<EventDataBase>)
{
    Heard().push_back("second");
}
void Fails(Ref<EventDataBase>)
{
    // Recorded before the throw, so the list shows that this response was reached.
    Heard().push_back("fails");
    zaltro::Throw<System::InvalidOperationException>(u"response failure");
}

Ref<TriggerEntry> Entry(Ref<EventTrigger> trigger, int32_t kind, Ref<Callback> callback)
{
    Ref<TriggerEntry> e = zaltro::New<TriggerEntry>();
    e->eventKindId = kind;
    // A null callback takes away the whole response, which gives an entry with nothing to invoke.
    if (callback.get())
        e->response->AddListener(callback);
    else
        e->response = nullptr;
    trigger->get_triggers()->Add(e);
    return e;
}

TEST(EventTrigger, EntriesOfTheKindRunInOrderUntilOneThrows)
{
    Heard().clear();
    UiTests::LogCapture log;
    Ref<OrvexEngine::GameObject> go = UiTests::MakeObject("trigger");
    Ref<EventTrigger> trigger = go->AddComponent<EventTrigger>();
    Ref<ConsumableEventRecord> record(zaltro::New<PointerEventRecord>(Ref<EventSystem>()).get());

    // No entries yet: the first event makes an empty list.
    EXPECT_TRUE(EventDispatch::SendToObject<ClickListener>(go, record, EventDispatch::clickHandler()));
    EXPECT_EQ(trigger->get_triggers()->get_Count(), 0);

    EXPECT_EQ(zaltro::New<TriggerEntry>()->eventKindId, int32_t(TriggerKind::Click)); // a new entry answers clicks
    Entry(trigger, int32_t(TriggerKind::Click), zaltro::BindStatic<Callback, &First>());
    Entry(trigger, int32_t(TriggerKind::Press), zaltro::BindStatic<Callback, &Fails>());
    Entry(trigger, int32_t(TriggerKind::Click), nullptr);
    Entry(trigger, int32_t(TriggerKind::Click), zaltro::BindStatic<Callback, &Second>());
    EventDispatch::SendToObject<ClickListener>(go, record, EventDispatch::clickHandler());
    // Of the four entries, the second is passed over for its kind and the third for its null
    // response, which leaves the first and the last.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"first", "second"}));

    Heard().clear();
    Entry(trigger, int32_t(TriggerKind::Press), zaltro::BindStatic<Callback, &Second>());
    EventDispatch::SendToObject<PressListener>(go, record, EventDispatch::pressHandler());
    // There are two press entries by now, Fails and then Second; the throw in the first keeps the
    // second from running.
    EXPECT_EQ(Heard(), std::vector<std::string>{"fails"});
    // The exception ends in the log, once, and does not come out of SendToObject.
    EXPECT_EQ(log.Count("response failure"), 1);

    // The former name reads and writes the same list.
    Ref<EventTrigger::EntryList> replaced = zaltro::New<EventTrigger::EntryList>();
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    EXPECT_EQ(trigger->get_delegates().get(), trigger->get_triggers().get());
    trigger->set_delegates(replaced);
#pragma GCC diagnostic pop
    EXPECT_EQ(trigger->get_triggers().get(), replaced.get());
    UiTests::DestroyNow(go);
}
} // namespace
