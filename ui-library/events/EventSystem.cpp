/*
 * Runs one input module per frame and keeps the selection, the order of pointer hits and the list
 * of enabled systems. OnEnable and OnDisable maintain that list, which all systems share and whose
 * first entry is the current one; Update does nothing in the others. In the current system it
 * ticks the modules, chooses the active one and lets it process the frame unless it was switched
 * in just now. SetSelection and CollectPointerHits work apart from this loop, when called.
 */
#include "ui-library/events/EventSystem.h"

#include <string>

#include "core/objects/AttributeHelpers.h"
#include "core/objects/MarkerAttributes.h"
#include "zaltro/icall.h"
#include "zaltro/register.h"

namespace OrvexEngine::EventSystems
{
int32_t SortingLayerValueOf(int32_t layerId)
{
    // The string names the engine function and the cast gives its C++ type, so the two must agree:
    // one int32 in, one int32 out.
    return ZALTRO_ICALL("OrvexEngine.SortingLayer::GetLayerValueFromID(System.Int32)", int32_t(*)(int32_t))(layerId);
}

void EventSystem::ctor()
{
    UIComponentBase::ctor();
    inputModules = zaltro::New<ModuleList>();
    navigationEventsEnabled = true;
    dragThresholdPixels = 5;
    appFocused = true;
}

Ref<EventSystem::SystemList> EventSystem::LiveSystems()
{
    // Built on the first call, so it does not depend on the order in which static objects of
    // different files are set up.
    static Ref<SystemList> live = zaltro::New<SystemList>();
    return live;
}

Ref<EventSystem> EventSystem::get_Current()
{
    Ref<SystemList> live = LiveSystems();
    // Null when no system is enabled.
    return live->get_Count() > 0 ? live->get_Item(0) : Ref<EventSystem>();
}

void EventSystem::set_Current(Ref<EventSystem> system)
{
    Ref<SystemList> live = LiveSystems();
    // Only a system already in the list, hence an enabled one, can become current. With [A, B, C],
    // choosing C gives [C, A, B]; the others keep their order.
    const int32_t at = live->IndexOf(system);
    if (at < 0)
        return;
    live->RemoveAt(at);
    live->Insert(0, system);
}

void EventSystem::RefreshModules()
{
    get_gameObject()->GetComponents<InputModuleBase>(Ref<System::Object>(inputModules.get()));
    // Walks backwards because RemoveAt shifts the later entries down. Going forwards, removing
    // entry 1 would move entry 2 into its place and the loop would pass over it.
    for (int32_t i = inputModules->get_Count() - 1; i >= 0; --i)
    {
        Ref<InputModuleBase> m = inputModules->get_Item(i);
        if (m == nullptr || !m->IsActive())
            inputModules->RemoveAt(i);
    }
}

void EventSystem::SetSelection(Ref<GameObject> selection, Ref<EventDataBase> record)
{
    // Listeners run inside the two sends below and may call back into this method. Such a nested
    // request is logged and dropped, not queued.
    if (selectingNow)
    {
        Debug::LogError(System::String::Concat(
            System::String::FromUtf8("Attempting to select "),
            System::String::FromUtf8(selection == nullptr ? std::string("null") : selection->get_name()->ToUtf8()),
            System::String::FromUtf8(" while already selecting an object.")));
        return;
    }
    selectingNow = true;
    if (selection == currentSelection)
    {
        // The flag has to be lowered on this path too, or every later selection would be refused.
        selectingNow = false;
        return;
    }
    // Sent before currentSelection changes, so a deselect listener that asks for the selection
    // still sees the old object, while a select listener sees the new one.
    EventDispatch::SendToObject<DeselectListener>(currentSelection, Ref<ConsumableEventRecord>(record.get()),
                                                  EventDispatch::deselectHandler());
    currentSelection = selection;
    EventDispatch::SendToObject<SelectListener>(selection, Ref<ConsumableEventRecord>(record.get()),
                                                EventDispatch::selectHandler());
    selectingNow = false;
}

Ref<EventDataBase> EventSystem::SharedBaseRecord()
{
    // Made on first use; later calls return the same record.
    if (sharedRecord.get() == nullptr)
        sharedRecord = zaltro::New<EventDataBase>(Ref<EventSystem>(this));
    return sharedRecord;
}

void EventSystem::CollectPointerHits(Ref<PointerEventRecord> record, Ref<RaycastResultListOf> results)
{
    // Hits left from an earlier call are dropped, so the caller can reuse its list.
    results->Clear();
    Ref<RaycasterRegistry::List> all = RaycasterRegistry::All();
    for (int32_t i = 0; i < all->get_Count(); ++i)
    {
        Ref<RaycasterBase> r = all->get_Item(i);
        if (r == nullptr || !r->IsActive())
            continue;
        // The raycasters share one list; the order among their hits is settled by the sort below.
        r->Raycast(record, results);
    }
    // SortBy takes a "comes before" test, which a negative comparison result stands for.
    results->SortBy([](const RaycastResult& a, const RaycastResult& b) { return CompareRaycastResults(a, b) < 0; });
}

// Negative means that a comes first, and the first criterion that differs decides. Larger values
// win down to drawDepth; for hitDistance and hitIndex smaller values win. So with the rest equal,
// drawDepth 7 beats drawDepth 3 even if its hit is farther away. Two hits with different
// raycasters must both have one, since both are called.
int32_t EventSystem::CompareRaycastResults(const RaycastResult& a, const RaycastResult& b)
{
    if (a.raycaster != b.raycaster)
    {
        Ref<Camera> ca = a.raycaster->RaycastCamera();
        Ref<Camera> cb = b.raycaster->RaycastCamera();
        // Camera depth counts only when both raycasters have a camera; otherwise the sort priority
        // is next.
        if (ca != nullptr && cb != nullptr && ca->get_depth() != cb->get_depth())
            return ca->get_depth() < cb->get_depth() ? 1 : -1;
        const int32_t sa = a.raycaster->sortOrderPriority(), sb = b.raycaster->sortOrderPriority();
        if (sa != sb)
            return sa < sb ? 1 : -1;
        const int32_t ra = a.raycaster->renderOrderPriority(), rb = b.raycaster->renderOrderPriority();
        if (ra != rb)
            return ra < rb ? 1 : -1;
    }
    if (a.sortLayerId != b.sortLayerId)
    {
        // The ids only tell layers apart; their order comes from the engine's layer values, the
        // higher one first. The criteria below therefore matter only within one layer.
        const int32_t va = SortingLayerValueOf(a.sortLayerId), vb = SortingLayerValueOf(b.sortLayerId);
        return va < vb ? 1 : (va > vb ? -1 : 0);
    }
    if (a.sortOrderInLayer != b.sortOrderInLayer)
        return a.sortOrderInLayer < b.sortOrderInLayer ? 1 : -1;
    if (a.drawDepth != b.drawDepth)
        return a.drawDepth < b.drawDepth ? 1 : -1;
    if (a.hitDistance != b.hitDistance)
        return a.hitDistance < b.hitDistance ? -1 : 1;
    if (a.hitIndex != b.hitIndex)
        return a.hitIndex < b.hitIndex ? -1 : 1;
    return 0;
}

bool EventSystem::IsPointerOverObject(int32_t pointerId)
{
    return activeModule != nullptr && activeModule->IsPointerOverObject(pointerId);
}

void EventSystem::SwitchModule(Ref<InputModuleBase> module)
{
    if (module == activeModule)
        return;
    // The old module is shut down before the new one starts, and activeModule changes last, so
    // during both calls it still names the old one. A null module leaves none active.
    if (activeModule != nullptr)
        activeModule->OnDeactivated();
    if (module != nullptr)
        module->OnActivated();
    activeModule = module;
}

void EventSystem::OnEnable()
{
    UIComponentBase::OnEnable();
    // Added at the end, so enabling another system does not displace the current one.
    LiveSystems()->Add(Ref<EventSystem>(this));
}

void EventSystem::OnDisable()
{
    if (activeModule != nullptr)
    {
        // The module is let go while this system is still in the live list.
        activeModule->OnDeactivated();
        activeModule = nullptr;
    }
    LiveSystems()->Remove(Ref<EventSystem>(this));
    UIComponentBase::OnDisable();
}

void EventSystem::Update()
{
    if (get_Current().get() != this)
        return;
    // Every module is ticked, not just the active one, before the choice is made.
    for (int32_t i = 0; i < inputModules->get_Count(); ++i)
        if (Ref<InputModuleBase> m = inputModules->get_Item(i); m != nullptr)
            m->Tick();
    bool changed = false;
    // The first module in list order that is supported and wants activation wins. With [A, B] both
    // asking, A is chosen even if B was active.
    for (int32_t i = 0; i < inputModules->get_Count(); ++i)
    {
        Ref<InputModuleBase> m = inputModules->get_Item(i);
        if (m->IsSupported() && m->WantsActivation())
        {
            if (!(activeModule == m))
            {
                SwitchModule(m);
                changed = true;
            }
            break;
        }
    }
    if (activeModule == nullptr)
    {
        // No module is active and none asked, so the first supported one is taken. It processes
        // its first frame in the next Update.
        for (int32_t i = 0; i < inputModules->get_Count(); ++i)
        {
            Ref<InputModuleBase> m = inputModules->get_Item(i);
            if (m->IsSupported())
            {
                SwitchModule(m);
                break;
            }
        }
        return;
    }
    // A module switched in during this call waits until the next Update to process.
    if (!changed)
        activeModule->ProcessFrame();
}

Ref<System::String> EventSystem::ToString()
{
    std::string text = "<b>Selected:</b>" +
                       (currentSelection == nullptr ? std::string("null") : currentSelection->get_name()->ToUtf8()) +
                       "\n\n\n";
    text += activeModule != nullptr ? activeModule->ToString()->ToUtf8() : std::string("No module");
    return System::String::FromUtf8(text);
}
} // namespace OrvexEngine::EventSystems

using namespace OrvexEngine::EventSystems;

ZALTRO_CLASS_NAMED(EventSystem, "OrvexEngine.EventSystems", "EventSystem", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public)
{
    c.Attr<OrvexEngine::AddComponentMenu>("Event/Event System");
    using T = EventSystem;
    c.Base<UIComponentBase>();
    c.Field("inputModules", &T::inputModules).Private().NotSerialized();
    c.Field("activeModule", &T::activeModule).Private();
    // Data saved under the name "m_Selected" still loads into this field.
    c.Field("initialSelection", &T::initialSelection)
        .Private()
        .Attr<OrvexEngine::SerializeField>()
        .Attr<OrvexEngine::Serialization::FormerlySerializedAsAttribute>("m_Selected");
    c.Field("navigationEventsEnabled", &T::navigationEventsEnabled).Private().Attr<OrvexEngine::SerializeField>();
    c.Field("dragThresholdPixels", &T::dragThresholdPixels).Private().Attr<OrvexEngine::SerializeField>();
    c.Field("currentSelection", &T::currentSelection).Private();
    c.Field("appFocused", &T::appFocused).Private();
    c.Field("selectingNow", &T::selectingNow).Private();
    c.Field("sharedRecord", &T::sharedRecord).Private();
    c.Ctor<&T::ctor>();
    c.Method<&T::Update>("Update");
    c.Method<&T::OnApplicationFocus>("OnApplicationFocus");
}
