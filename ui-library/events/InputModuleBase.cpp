/*
 * Lays the groundwork for UI input modules: it picks the input source, hands out reusable event
 * records and sends hover messages as a pointer moves between objects. Enabling a module stores
 * the event system found on its own object, and the record makers pass that reference to the
 * records they build, so they belong after OnEnable. UpdateHover keeps its state on the pointer
 * record it is given, not on the module, which is why it can be static.
 */
#include "ui-library/events/InputModuleBase.h"

#include <cmath>

#include "ui-library/events/EventSystem.h"
#include "zaltro/register.h"

namespace OrvexEngine::EventSystems
{
void InputModuleBase::ctor()
{
    UIComponentBase::ctor();
    hitCache = zaltro::New<RaycastResultListOf>();
}

Ref<InputSource> InputModuleBase::ActiveInput()
{
    // The substitute is tested on each call, so setting or clearing it takes effect at the next
    // read. The fallback is searched for only while none is held.
    if (substituteInput != nullptr)
        return substituteInput;
    if (fallbackInput == nullptr)
    {
        // Only a plain source will do: a subclass on the object is a game's
        // own and counts only when set as the substitute.
        Ref<GameObject> go = get_gameObject();
        auto sources = go->GetComponents<InputSource>();
        for (int32_t i = 0; i < sources->get_Length(); ++i)
        {
            Ref<InputSource> s = (*sources)[i];
            if (s != nullptr && s->klass == InputSource::StaticClass())
            {
                fallbackInput = s;
                break;
            }
        }
        if (fallbackInput == nullptr)
            fallbackInput = go->AddComponent<InputSource>();
    }
    return fallbackInput;
}

Ref<AxisEventRecord> InputModuleBase::MakeAxisRecord(float x, float y, float deadZone)
{
    // One record serves every call, so a caller must use it before the next call overwrites it.
    // Without ClearConsumed, a mark from the previous use would carry over.
    if (axisRecord.get() == nullptr)
        axisRecord = zaltro::New<AxisEventRecord>(ownerSystem);
    axisRecord->ClearConsumed();
    axisRecord->axisVector = Vector2{x, y};
    axisRecord->axisDirection = ClassifyMove(x, y, deadZone);
    return axisRecord;
}

Ref<EventDataBase> InputModuleBase::MakeBaseRecord()
{
    if (baseRecord.get() == nullptr)
        baseRecord = zaltro::New<EventDataBase>(ownerSystem);
    baseRecord->ClearConsumed();
    return baseRecord;
}

// The list must already be in order of preference, since the first entry with an object wins. With
// no such entry the result is a default RaycastResult.
RaycastResult InputModuleBase::FirstValidHit(Ref<RaycastResultListOf> hits)
{
    for (int32_t i = 0; i < hits->get_Count(); ++i)
        if (hits->get_Item(i).m_GameObject != nullptr)
            return hits->get_Item(i);
    return RaycastResult{};
}

AxisDirection InputModuleBase::ClassifyMove(float x, float y, float deadZone)
{
    // Comparing squares avoids a root. With a dead zone of 0.6 the limit is 0.36: (0.5, 0.3) gives
    // 0.34 and None, while (0.5, 0.4) gives 0.41 and Right. Equal sizes fall to the vertical axis,
    // so (0.7, 0.7) is Up.
    if (x * x + y * y < deadZone * deadZone)
        return AxisDirection::None;
    if (std::fabs(x) > std::fabs(y))
        return x > 0 ? AxisDirection::Right : AxisDirection::Left;
    return y > 0 ? AxisDirection::Up : AxisDirection::Down;
}

// An object counts as its own ancestor, so if a contains b the result is a. Null means one input
// was null or the two share no parent.
Ref<GameObject> InputModuleBase::CommonAncestor(Ref<GameObject> a, Ref<GameObject> b)
{
    if (a == nullptr || b == nullptr)
        return nullptr;
    for (Ref<Transform> t1 = a->get_transform(); t1 != nullptr; t1 = t1->get_parent())
        for (Ref<Transform> t2 = b->get_transform(); t2 != nullptr; t2 = t2->get_parent())
            if (t1 == t2)
                return t1->get_gameObject();
    return nullptr;
}

void InputModuleBase::UpdateHover(Ref<PointerEventRecord> record, Ref<GameObject> newTarget)
{
    if (newTarget == nullptr || record->enteredObject == nullptr)
    {
        Ref<GameObjectList> chain = record->hoveredChain;
        for (int32_t i = 0; i < chain->get_Count(); ++i)
            EventDispatch::SendToObject<HoverExitListener>(chain->get_Item(i), Ref<ConsumableEventRecord>(record.get()),
                                                           EventDispatch::hoverExitHandler());
        chain->Clear();
        if (newTarget == nullptr)
        {
            record->enteredObject = nullptr;
            return;
        }
    }
    if (record->enteredObject == newTarget && newTarget != nullptr)
        return;
    // Objects from the common ancestor upwards stay hovered and get no message. Moving from A to
    // its sibling B under one panel sends exit to A and enter to B, and the panel hears nothing.
    // With no common ancestor both walks run to the top of their trees.
    Ref<GameObject> root = CommonAncestor(record->enteredObject, newTarget);
    if (record->enteredObject != nullptr)
    {
        for (Ref<Transform> t = record->enteredObject->get_transform(); t != nullptr; t = t->get_parent())
        {
            if (root != nullptr && t == root->get_transform())
                break;
            Ref<GameObject> go = t->get_gameObject();
            EventDispatch::SendToObject<HoverExitListener>(go, Ref<ConsumableEventRecord>(record.get()),
                                                           EventDispatch::hoverExitHandler());
            record->hoveredChain->Remove(go);
        }
    }
    record->enteredObject = newTarget;
    if (newTarget == nullptr)
        return;
    for (Ref<Transform> t = newTarget->get_transform(); t != nullptr; t = t->get_parent())
    {
        Ref<GameObject> go = t->get_gameObject();
        if (go == root)
            break;
        EventDispatch::SendToObject<HoverEnterListener>(go, Ref<ConsumableEventRecord>(record.get()),
                                                        EventDispatch::hoverEnterHandler());
        record->hoveredChain->Add(go);
    }
}

void InputModuleBase::OnEnable()
{
    UIComponentBase::OnEnable();
    // Must be stored before the refresh below, which goes through it, as does the one in
    // OnDisable.
    ownerSystem = GetComponent<EventSystem>();
    ownerSystem->RefreshModules();
}

void InputModuleBase::OnDisable()
{
    ownerSystem->RefreshModules();
    UIComponentBase::OnDisable();
}
} // namespace OrvexEngine::EventSystems

using namespace OrvexEngine::EventSystems;

ZALTRO_CLASS_NAMED(InputSource, "OrvexEngine.EventSystems", "InputSource", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<UIComponentBase>();
    c.Ctor<&InputSource::ctor>();
}

ZALTRO_CLASS_NAMED(InputModuleBase, "OrvexEngine.EventSystems", "InputModuleBase", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Abstract)
{
    using T = InputModuleBase;
    c.Base<UIComponentBase>();
    c.Field("hitCache", &T::hitCache).Private().NotSerialized();
    c.Field("axisRecord", &T::axisRecord).Private();
    c.Field("ownerSystem", &T::ownerSystem).Private();
    c.Field("baseRecord", &T::baseRecord).Private();
    c.Field("substituteInput", &T::substituteInput).Private();
    c.Field("fallbackInput", &T::fallbackInput).Private();
    c.Ctor<&T::ctor>();
}
