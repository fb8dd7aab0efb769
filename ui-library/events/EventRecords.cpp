/*
 * Implements the longer methods of the event records and registers the record types with their
 * fields and constructors. A record does not store the selection or the active module: it asks its
 * event system, so those calls need the system given to the constructor. A pointer record holds
 * two raycast hits, the current one and the one of the press, and finds its cameras through the
 * raycasters in them. Text forms are joined as UTF-8 and turned into a System::String at the end.
 */
#include "ui-library/events/EventRecords.h"

#include <cstdio>
#include <string>

#include "ui-library/events/EventSystem.h"
#include "zaltro/register.h"

namespace OrvexEngine::EventSystems
{
namespace
{
// Gives "null" for a missing object, so the text builders can pass unset fields without a check of
// their own.
std::string NameOf(const Ref<GameObject>& go)
{
    return go == nullptr ? std::string("null") : go->get_name()->ToUtf8();
}
std::string Text(Vector2 v)
{
    char b[64];
    // One decimal is kept, so (12.34, 5) prints as "(12.3, 5.0)". Text longer than the buffer is
    // cut but still ends in a zero byte, so huge coordinates lose their tail and do not overrun
    // it.
    std::snprintf(b, sizeof b, "(%.1f, %.1f)", double(v.x), double(v.y));
    return b;
}
std::string Text(Vector3 v)
{
    char b[96];
    std::snprintf(b, sizeof b, "(%.1f, %.1f, %.1f)", double(v.x), double(v.y), double(v.z));
    return b;
}
} // namespace

// Both parts are needed: an object without its raycaster does not count as a hit.
bool RaycastResult::HasTarget() const
{
    return raycaster != nullptr && m_GameObject != nullptr;
}

void RaycastResult::MakeEmpty()
{
    // Clearing these two references is what makes HasTarget false. The rest is reset so that
    // nothing of an earlier hit shows in a reused record.
    m_GameObject = nullptr;
    raycaster = nullptr;
    hitDistance = 0;
    hitIndex = 0;
    drawDepth = 0;
    sortLayerId = 0;
    sortOrderInLayer = 0;
    worldPosition = Vector3{0, 0, 0};
    // The empty normal points up and has length one; it is not the zero vector.
    worldNormal = Vector3{0, 1, 0};
    hitScreenPoint = Vector2{0, 0};
}

Ref<System::String> RaycastResult::ToString() const
{
    // An empty hit prints as an empty string. Returning here also keeps the raycaster calls below
    // from a null reference.
    if (!HasTarget())
        return System::String::FromUtf8("");
    // One line, so a list of hits prints one hit per line.
    std::string text = "Name: " + NameOf(m_GameObject) + ", module: " + raycaster->get_name()->ToUtf8() +
                       ", distance: " + std::to_string(hitDistance) + ", index: " + std::to_string(hitIndex) +
                       ", depth: " + std::to_string(drawDepth) + ", worldNormal: " + Text(worldNormal) +
                       ", worldPosition: " + Text(worldPosition) + ", screenPosition: " + Text(hitScreenPoint) +
                       ", module.sortOrderPriority: " + std::to_string(raycaster->sortOrderPriority()) +
                       ", module.renderOrderPriority: " + std::to_string(raycaster->renderOrderPriority()) +
                       ", sortingLayer: " + std::to_string(sortLayerId) +
                       ", sortingOrder: " + std::to_string(sortOrderInLayer);
    return System::String::FromUtf8(text);
}

Ref<InputModuleBase> EventDataBase::get_ActiveModule()
{
    // Asked at the time of the call, so the answer can differ from the one when the record was
    // filled.
    return ownerSystem->get_activeModule();
}

Ref<GameObject> EventDataBase::get_SelectedObject()
{
    return ownerSystem->get_currentSelection();
}

void EventDataBase::set_SelectedObject(Ref<GameObject> value)
{
    // Passes this record along, so the deselect and select listeners receive it. A set made from
    // inside such a listener is refused by SetSelection, since a selection is still under way.
    ownerSystem->SetSelection(value, Ref<EventDataBase>(this));
}

void PointerEventRecord::ctor(Ref<EventSystem> system)
{
    // The base constructor runs first and stores the event system.
    EventDataBase::ctor(system);
    hoveredChain = zaltro::New<GameObjectList>();
    // The same -1 is the default pointer id of EventSystem::IsPointerOverObject.
    sourceId = -1;
    applyDragThreshold = true;
    dragActive = false;
    pointerButton = PointerButton::Left;
}

void PointerEventRecord::set_pressedObject(Ref<GameObject> value)
{
    // Without this test, setting the same object twice would lose the former one. With A pressed,
    // setting B makes the previous object A; setting B again changes nothing; setting null then
    // makes the previous object B.
    if (pressedObject == value)
        return;
    previousPressedObject = pressedObject;
    pressedObject = value;
}

Ref<Camera> PointerEventRecord::get_EnterCamera()
{
    // Null when the current hit has no raycaster, as after MakeEmpty.
    return pointerCurrentRaycast.raycaster == nullptr ? Ref<Camera>()
                                                      : pointerCurrentRaycast.raycaster->RaycastCamera();
}

Ref<Camera> PointerEventRecord::get_PressCamera()
{
    // Uses the hit of the press, so it can differ from the enter camera when the pointer has since
    // moved to another raycaster's object.
    return pointerPressRaycast.raycaster == nullptr ? Ref<Camera>() : pointerPressRaycast.raycaster->RaycastCamera();
}

Ref<System::String> PointerEventRecord::ToString()
{
    // Some labels differ from the field names: eligibleForClick shows clickPending, and
    // lastPointerPress shows previousPressedObject. An empty raycast leaves a blank line under its
    // heading.
    std::string text =
        "<b>Position</b>: " + Text(pointerPosition) + "\n<b>delta</b>: " + Text(moveDelta) +
        "\n<b>eligibleForClick</b>: " + (clickPending ? "True" : "False") +
        "\n<b>pointerEnter</b>: " + NameOf(enteredObject) + "\n<b>pointerPress</b>: " + NameOf(pressedObject) +
        "\n<b>lastPointerPress</b>: " + NameOf(previousPressedObject) + "\n<b>pointerDrag</b>: " + NameOf(dragObject) +
        "\n<b>Use Drag Threshold</b>: " + (applyDragThreshold ? "True" : "False") + "\n<b>Current Raycast:</b>\n" +
        pointerCurrentRaycast.ToString()->ToUtf8() + "\n<b>Press Raycast:</b>\n" +
        pointerPressRaycast.ToString()->ToUtf8();
    return System::String::FromUtf8(text);
}

ZALTRO_ENUM(AxisDirection, "OrvexEngine.EventSystems", "AxisDirection", "OrvexEngine.UI.dll")
{
    // These numbers repeat the enum in the header by hand, so a change to one needs the same
    // change in the other.
    c.Value("Left", 0);
    c.Value("Up", 1);
    c.Value("Right", 2);
    c.Value("Down", 3);
    c.Value("None", 4);
}

ZALTRO_ENUM(PointerButton, "OrvexEngine.EventSystems", "PointerButton", "OrvexEngine.UI.dll")
{
    c.Value("Left", 0);
    c.Value("Right", 1);
    c.Value("Middle", 2);
}
} // namespace OrvexEngine::EventSystems

using namespace OrvexEngine::EventSystems;

ZALTRO_VALUE(RaycastResult, "OrvexEngine.EventSystems", "RaycastResult", "OrvexEngine.UI.dll", zaltro::TypeAttr::Public)
{
    using T = RaycastResult;
    // Registered as private although the C++ member is public; get_gameObject is its reader.
    c.Field("m_GameObject", &T::m_GameObject).Private();
    c.Field("raycaster", &T::raycaster);
    c.Field("hitDistance", &T::hitDistance);
    c.Field("hitIndex", &T::hitIndex);
    c.Field("drawDepth", &T::drawDepth);
    c.Field("sortLayerId", &T::sortLayerId);
    c.Field("sortOrderInLayer", &T::sortOrderInLayer);
    c.Field("worldPosition", &T::worldPosition);
    c.Field("worldNormal", &T::worldNormal);
    c.Field("hitScreenPoint", &T::hitScreenPoint);
}

// Abstract and without a registered constructor: records are created through the derived types.
ZALTRO_CLASS_NAMED(ConsumableEventRecord, "OrvexEngine.EventSystems", "ConsumableEventRecord", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Abstract)
{
    c.Field("consumed", &ConsumableEventRecord::consumed).Private();
}

ZALTRO_CLASS_NAMED(EventDataBase, "OrvexEngine.EventSystems", "EventDataBase", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public)
{
    // The registered bases repeat the C++ inheritance and have to change together with it.
    c.Base<ConsumableEventRecord>();
    c.Field("ownerSystem", &EventDataBase::ownerSystem).Private();
    c.Ctor<&EventDataBase::ctor>();
}

ZALTRO_CLASS_NAMED(AxisEventRecord, "OrvexEngine.EventSystems", "AxisEventRecord", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<EventDataBase>();
    c.Field("axisVector", &AxisEventRecord::axisVector);
    c.Field("axisDirection", &AxisEventRecord::axisDirection);
    c.Ctor<&AxisEventRecord::ctor>();
}

ZALTRO_CLASS_NAMED(PointerEventRecord, "OrvexEngine.EventSystems", "PointerEventRecord", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public)
{
    using T = PointerEventRecord;
    c.Base<EventDataBase>();
    c.Field("enteredObject", &T::enteredObject);
    // A direct write to this field bypasses set_pressedObject and leaves previousPressedObject as
    // it was.
    c.Field("pressedObject", &T::pressedObject).Private();
    c.Field("previousPressedObject", &T::previousPressedObject);
    c.Field("pressedHitObject", &T::pressedHitObject);
    c.Field("dragObject", &T::dragObject);
    c.Field("pointerCurrentRaycast", &T::pointerCurrentRaycast);
    c.Field("pointerPressRaycast", &T::pointerPressRaycast);
    c.Field("hoveredChain", &T::hoveredChain);
    c.Field("clickPending", &T::clickPending);
    c.Field("sourceId", &T::sourceId);
    c.Field("pointerPosition", &T::pointerPosition);
    c.Field("moveDelta", &T::moveDelta);
    c.Field("pressPoint", &T::pressPoint);
    c.Field("worldPosition", &T::worldPosition);
    c.Field("worldNormal", &T::worldNormal);
    c.Field("lastClickTime", &T::lastClickTime);
    c.Field("clickStreak", &T::clickStreak);
    c.Field("scrollAmount", &T::scrollAmount);
    c.Field("applyDragThreshold", &T::applyDragThreshold);
    c.Field("dragActive", &T::dragActive);
    c.Field("pointerButton", &T::pointerButton);
    c.Ctor<&T::ctor>();
}
