#pragma once
// An unlit control takes no tap, so a player who taps it learns nothing. A
// press trigger beside it hears the finger go down (before a lit control's
// own click can change what is lit) and, while the control is unlit, calls
// `say`, which tells the player why. A control carries one such trigger;
// `say`, kept by the trigger's delegate, captures only Refs and numbers.

#include "core/objects/GameObject.h"
#include "ui-library/controls/Selectable.h"
#include "ui-library/events/EventTrigger.h"

template <class Say> void HearTapsWhileUnlit(const Ref<OrvexEngine::UI::UISelectable>& face, Say say)
{
    using namespace OrvexEngine::EventSystems;
    if (!OrvexEngine::Object::IsAlive(face))
        return;
    Ref<OrvexEngine::GameObject> control = face->get_gameObject();
    if (control->GetComponent<EventTrigger>() != nullptr)
        return;
    Ref<EventTrigger> trigger = control->AddComponent<EventTrigger>();
    Ref<TriggerEntry> press = zaltro::New<TriggerEntry>();
    press->eventKindId = int32_t(TriggerKind::Press);
    Ref<OrvexEngine::UI::UISelectable> heard = face;
    press->response->AddListener(zaltro::BindLambda<OrvexEngine::Events::ActionCallback<Ref<EventDataBase>>>(
        [heard, say](Ref<EventDataBase>)
        {
            if (OrvexEngine::Object::IsAlive(heard) && !heard->GetInteractable())
                say();
        }));
    trigger->get_triggers()->Add(press);
}
