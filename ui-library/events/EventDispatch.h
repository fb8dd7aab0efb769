/*
 * Delivers an event by collecting an object's eligible listeners of one kind and calling an
 * invoker on each. CollectListeners is the base: SendToObject calls what it finds and HasListener
 * only counts it, while SendUpHierarchy and FindListenerObject repeat those two on each ancestor
 * until one answers. An object takes the event by having an eligible listener, whatever that
 * listener then does with it. The component lists are borrowed from a shared pool and handed back
 * after use.
 */
#pragma once
// The one road by which UI events reach listeners: to the eligible listeners
// of one object, up an object's ancestors until one takes the event, and the
// queries whether and where such a listener exists. A listener that throws is
// logged and delivery goes on; nothing escapes to the input module.
//
// Index: invokers; collection; delivery; queries.

#include <string>

#include "System/Exception.h"
#include "core/app/Debug.h"
#include "core/events/Pools.h"
#include "core/objects/Component.h"
#include "core/objects/GameObject.h"
#include "core/objects/Transform.h"
#include "ui-library/events/EventListeners.h"
#include "zaltro/exception.h"
#include "zaltro/string.h"

namespace OrvexEngine::EventSystems
{
using ComponentList = System::Collections::Generic::List<Ref<Component>>;
using TransformList = System::Collections::Generic::List<Ref<Transform>>;

// The invoker of a kind: calls the kind's operation with a record checked
// against the record type the kind takes.
template <class K> using EventInvoker = void (*)(K* listener, Ref<ConsumableEventRecord> record);

class EventDispatch : public System::Object
{
    ZALTRO_DECLARE(EventDispatch)
public:
    template <class T> static Ref<T> CheckRecordType(Ref<ConsumableEventRecord> record)
    {
        // A record of T or of a class derived from it passes, and this test is what makes the
        // static_cast below valid. The record must not be null, since its class is read first.
        if (!zaltro::ClassIsAssignableTo(record->klass, zaltro::ClassOf<T>()))
            zaltro::Throw<System::ArgumentException>(zaltro::Utf8ToUtf16("Invalid type: " + record->klass->FullName() +
                                                                         " passed to event expecting " +
                                                                         zaltro::ClassOf<T>()->FullName()));
        return Ref<T>(static_cast<T*>(record.get()));
    }

    // The shared invokers, one per kind (index order of the kinds).
    static EventInvoker<HoverEnterListener> hoverEnterHandler();
    static EventInvoker<HoverExitListener> hoverExitHandler();
    static EventInvoker<PressListener> pressHandler();
    static EventInvoker<ReleaseListener> releaseHandler();
    static EventInvoker<ClickListener> clickHandler();
    static EventInvoker<DragPrepareListener> dragPrepareHandler();
    static EventInvoker<DragStartListener> dragStartHandler();
    static EventInvoker<DragListener> dragHandler();
    static EventInvoker<DragEndListener> dragEndHandler();
    static EventInvoker<DropListener> dropHandler();
    static EventInvoker<ScrollListener> scrollHandler();
    static EventInvoker<SelectedTickListener> selectedTickHandler();
    static EventInvoker<SelectListener> selectHandler();
    static EventInvoker<DeselectListener> deselectHandler();
    static EventInvoker<MoveListener> moveHandler();
    static EventInvoker<SubmitListener> submitHandler();
    static EventInvoker<CancelListener> cancelHandler();

    template <class K> static bool IsEligible(Ref<Component> component)
    {
        if (!zaltro::IsInst<K>(component))
            return false;
        // Only a Behaviour can be switched off; any other component that implements the kind is
        // always eligible.
        if (Ref<Behaviour> behaviour = zaltro::IsInst<Behaviour>(component))
            return behaviour->get_isActiveAndEnabled();
        return true;
    }

    template <class K> static void CollectListeners(Ref<GameObject> target, Ref<ComponentList> results)
    {
        // Tested before the target, so a null list is an error even when there is no target to
        // search.
        if (results.get() == nullptr)
            zaltro::Throw<System::ArgumentException>(u"Results array is null");
        // A missing or inactive object simply has no listeners, and results stays as it was.
        if (target == nullptr || !target->get_activeInHierarchy())
            return;
        // All components go into a second pooled list, so that results receives only the eligible
        // ones. They are added after whatever results already holds.
        Ref<ComponentList> components = UI::ListPool<Ref<Component>>::Get();
        target->GetComponents<Component>(Ref<System::Object>(components.get()));
        for (int32_t i = 0; i < components->get_Count(); ++i)
        {
            Ref<Component> c = components->get_Item(i);
            if (IsEligible<K>(c))
                results->Add(c);
        }
        UI::ListPool<Ref<Component>>::Release(components);
    }

    template <class K>
    static bool SendToObject(Ref<GameObject> target, Ref<ConsumableEventRecord> record, EventInvoker<K> invoker)
    {
        Ref<ComponentList> listeners = UI::ListPool<Ref<Component>>::Get();
        CollectListeners<K>(target, listeners);
        // The listeners are settled before the first call, so one that is disabled by an earlier
        // listener in this loop is still called.
        const int32_t count = listeners->get_Count();
        for (int32_t i = 0; i < count; ++i)
        {
            Ref<Component> listener = listeners->get_Item(i);
            // The cast has a try block of its own so that a failure there is reported as a wrong
            // type, apart from exceptions thrown by the listener's code.
            K* asKind = nullptr;
            try
            {
                asKind = zaltro::Cast<K>(listener).get();
            }
            catch (const zaltro::ManagedException& e)
            {
                LogWrongKind(zaltro::ClassOf<K>(), listener, e.As<System::Exception>());
                continue;
            }
            try
            {
                // Thrown inside the try block, so a null invoker is logged once per listener, like
                // a failing listener, instead of being called.
                if (invoker == nullptr)
                    zaltro::Throw<System::NullReferenceException>(u"Object reference not set to an instance of an "
                                                                  u"object");
                invoker(asKind, record);
            }
            catch (const zaltro::ManagedException& e)
            {
                Debug::LogException(e.As<System::Exception>());
            }
        }
        UI::ListPool<Ref<Component>>::Release(listeners);
        // Reports that listeners were found, not that they succeeded: true even if each of them
        // threw.
        return count > 0;
    }

    static void BuildAncestorChain(Ref<GameObject> root, Ref<TransformList> chain);

    // A listener that starts another upward delivery refills the shared
    // chain; this walk re-reads its size and elements at every step.
    template <class K>
    static Ref<GameObject> SendUpHierarchy(Ref<GameObject> root, Ref<ConsumableEventRecord> record,
                                           EventInvoker<K> invoker)
    {
        Ref<TransformList> chain = SharedChain();
        // The list is shared by all kinds, so it is refilled for this root before the walk.
        BuildAncestorChain(root, chain);
        for (int32_t i = 0; i < chain->get_Count(); ++i)
        {
            Ref<GameObject> go = chain->get_Item(i)->get_gameObject();
            // The first object with an eligible listener ends the walk, and its ancestors are not
            // called. For a label inside a button, with only the button listening, the label
            // returns false and the button is returned.
            if (SendToObject<K>(go, record, invoker))
                return go;
        }
        // No object on the way up had an eligible listener, or root was null.
        return nullptr;
    }

    template <class K> static bool HasListener(Ref<GameObject> target)
    {
        Ref<ComponentList> listeners = UI::ListPool<Ref<Component>>::Get();
        // Uses the same collection as a delivery, so the answer agrees with what SendToObject
        // would return at this moment, and no listener is called.
        CollectListeners<K>(target, listeners);
        const bool found = listeners->get_Count() > 0;
        UI::ListPool<Ref<Component>>::Release(listeners);
        return found;
    }

    template <class K> static Ref<GameObject> FindListenerObject(Ref<GameObject> root)
    {
        if (root == nullptr)
            return nullptr;
        // Follows the parents directly and leaves the shared chain alone, so a listener can call
        // this during an upward delivery without disturbing that walk. The search starts at root
        // itself.
        for (Ref<Transform> t = root->get_transform(); t != nullptr; t = t->get_parent())
            if (HasListener<K>(t->get_gameObject()))
                return t->get_gameObject();
        return nullptr;
    }

private:
    // Every instantiation of SendUpHierarchy works on this one list, whatever its kind.
    static Ref<TransformList> SharedChain();
    // Takes the expected kind as a class object, so one ordinary function serves all the
    // templates.
    static void LogWrongKind(zaltro::Class* expected, Ref<Component> listener, Ref<System::Exception> inner);
};
} // namespace OrvexEngine::EventSystems
