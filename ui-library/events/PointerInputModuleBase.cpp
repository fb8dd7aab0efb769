/*
 * Keeps one event record per pointer id and drives it through hover, press, drag and release for
 * mouse and touch. A frame starts with TouchRecordFor or MousePointerStates, which refresh
 * position, movement and the current hit; the later steps read those values, so they must run
 * afterwards. The press steps store the pressed object, the drag object and the press point on the
 * record, AdvanceDrag decides from them when a drag begins, and the release steps consume and
 * clear them. The module itself holds only the record map and the mouse button states, so whatever
 * must last between frames lives on the records.
 */
#include "ui-library/events/PointerInputModuleBase.h"

#include <string>

#include "graphics/Camera.h"
#include "ui-library/events/EventSystem.h"
#include "zaltro/register.h"

namespace OrvexEngine::EventSystems
{
namespace
{
// Presses on the same object closer together than this count as a streak.
constexpr float kStreakWindowSeconds = 0.3f;

// Wraps the same object in a handle of the base type. Nothing is copied, so what a listener
// changes is seen by the steps that follow.
Ref<ConsumableEventRecord> AsBase(const Ref<PointerEventRecord>& r)
{
    return Ref<ConsumableEventRecord>(r.get());
}
} // namespace

bool MouseButtonStates::AnyPressed()
{
    for (int32_t i = 0; i < buttonEntries->get_Count(); ++i)
        if (buttonEntries->get_Item(i)->frameData->WentDownThisFrame())
            return true;
    return false;
}

bool MouseButtonStates::AnyReleased()
{
    for (int32_t i = 0; i < buttonEntries->get_Count(); ++i)
        if (buttonEntries->get_Item(i)->frameData->WentUpThisFrame())
            return true;
    return false;
}

// Finds the entry for a button or creates it with its frame data, so a button has one entry at
// most and a lookup through here does not return null.
Ref<TrackedMouseButton> MouseButtonStates::ButtonEntry(PointerButton button)
{
    for (int32_t i = 0; i < buttonEntries->get_Count(); ++i)
        if (buttonEntries->get_Item(i)->button == button)
            return buttonEntries->get_Item(i);
    Ref<TrackedMouseButton> entry = zaltro::New<TrackedMouseButton>();
    entry->button = button;
    entry->frameData = zaltro::New<MouseButtonFrameData>();
    buttonEntries->Add(entry);
    return entry;
}

void MouseButtonStates::SetButton(PointerButton button, ButtonFrameState state, Ref<PointerEventRecord> record)
{
    Ref<MouseButtonFrameData> data = ButtonEntry(button)->frameData;
    data->frameState = state;
    data->record = record;
}

void PointerInputModuleBase::ctor()
{
    InputModuleBase::ctor();
    pointerRecords = zaltro::New<RecordMap>();
    mouseStates = zaltro::New<MouseButtonStates>();
}

// Returns true only when a record was created. False covers two cases: an existing record was
// found, or there was none and create is false, in which case record is null.
bool PointerInputModuleBase::PointerRecordFor(int32_t id, Ref<PointerEventRecord>& record, bool create)
{
    if (pointerRecords->TryGetValue(id, record))
        return false;
    record = nullptr;
    if (!create)
        return false;
    record = zaltro::New<PointerEventRecord>(ownerSystem);
    record->sourceId = id;
    pointerRecords->Add(id, record);
    return true;
}

void PointerInputModuleBase::RemovePointerRecord(Ref<PointerEventRecord> record)
{
    // The map is keyed by sourceId, so that field must keep the value it had when the record was
    // added.
    pointerRecords->Remove(record->sourceId);
}

void PointerInputModuleBase::RaycastInto(Ref<PointerEventRecord> record)
{
    ownerSystem->CollectPointerHits(record, hitCache);
    // The chosen hit is returned by value, so the shared list can be emptied right after and is
    // ready for the next pointer.
    record->pointerCurrentRaycast = FirstValidHit(hitCache);
    hitCache->Clear();
}

Ref<PointerEventRecord> PointerInputModuleBase::TouchRecordFor(const Touch& touch, bool& pressed, bool& released)
{
    Ref<PointerEventRecord> record;
    const bool created = PointerRecordFor(touch.m_FingerId, record, true);
    record->ClearConsumed();
    // A finger id seen for the first time counts as pressed whatever its phase. A new record in
    // phase 3 or 4 is therefore pressed and released in the same call.
    pressed = created || touch.m_Phase == 0;
    released = touch.m_Phase == 3 || touch.m_Phase == 4;
    if (created)
        record->pointerPosition = touch.m_Position;
    // The movement must be taken before the position is overwritten, as the record still holds the
    // previous one. From (100, 200) to (104, 197) it is (4, -3); a press has none. The raycast
    // comes last because it has to see the new position.
    record->moveDelta = pressed ? Vector2{0, 0}
                                : Vector2{touch.m_Position.x - record->pointerPosition.x,
                                          touch.m_Position.y - record->pointerPosition.y};
    record->pointerPosition = touch.m_Position;
    record->pointerButton = PointerButton::Left;
    RaycastInto(record);
    return record;
}

// Copies only what the mouse buttons share. Press, click and drag fields are left alone, so each
// button keeps its own press.
void PointerInputModuleBase::CopyPointerState(Ref<PointerEventRecord> from, Ref<PointerEventRecord> to)
{
    to->pointerPosition = from->pointerPosition;
    to->moveDelta = from->moveDelta;
    to->scrollAmount = from->scrollAmount;
    to->pointerCurrentRaycast = from->pointerCurrentRaycast;
    to->enteredObject = from->enteredObject;
}

ButtonFrameState PointerInputModuleBase::MouseButtonFrameState(int32_t button)
{
    Ref<InputSource> input = ActiveInput();
    const bool down = input->MouseButtonDown(button);
    const bool up = input->MouseButtonUp(button);
    // Both edges can fall in one frame during a quick click, so this case is tested first; testing
    // down alone would lose the release.
    if (down && up)
        return ButtonFrameState::PressedAndReleased;
    if (down)
        return ButtonFrameState::Pressed;
    if (up)
        return ButtonFrameState::Released;
    return ButtonFrameState::Unchanged;
}

bool PointerInputModuleBase::CursorLocked()
{
    return Cursor::get_lockState() == 1;
}

// Raycasts once, for the left button's record, and copies the outcome to the right and middle
// ones. The int parameter is ignored. The returned object is the module's own and is updated in
// place by the next call.
Ref<MouseButtonStates> PointerInputModuleBase::MousePointerStates(int32_t)
{
    Ref<InputSource> input = ActiveInput();
    Ref<PointerEventRecord> left;
    const bool created = PointerRecordFor(kMouseLeftId, left, true);
    left->ClearConsumed();
    // A new record starts at the current position, so its first movement is not measured from an
    // unset point.
    if (created)
        left->pointerPosition = input->MousePosition();
    const Vector2 position = input->MousePosition();
    if (CursorLocked())
    {
        // A locked cursor points at nothing on screen, so the position is moved off it and the
        // movement is zero.
        left->pointerPosition = Vector2{-1, -1};
        left->moveDelta = Vector2{0, 0};
    }
    else
    {
        left->moveDelta = Vector2{position.x - left->pointerPosition.x, position.y - left->pointerPosition.y};
        left->pointerPosition = position;
    }
    left->scrollAmount = input->ScrollDelta();
    left->pointerButton = PointerButton::Left;
    RaycastInto(left);

    Ref<PointerEventRecord> right, middle;
    PointerRecordFor(kMouseRightId, right, true);
    // Must follow the raycast, or the other buttons would get the previous frame's hit. The copy
    // leaves pointerButton out, so it is set on each record separately.
    CopyPointerState(left, right);
    right->pointerButton = PointerButton::Right;
    PointerRecordFor(kMouseMiddleId, middle, true);
    CopyPointerState(left, middle);
    middle->pointerButton = PointerButton::Middle;

    mouseStates->SetButton(PointerButton::Left, MouseButtonFrameState(0), left);
    mouseStates->SetButton(PointerButton::Right, MouseButtonFrameState(1), right);
    mouseStates->SetButton(PointerButton::Middle, MouseButtonFrameState(2), middle);
    return mouseStates;
}

// Looks up without creating, so asking about an unknown id gives null and leaves the map
// unchanged.
Ref<PointerEventRecord> PointerInputModuleBase::LastPointerRecord(int32_t id)
{
    Ref<PointerEventRecord> record;
    PointerRecordFor(id, record, false);
    return record;
}

bool PointerInputModuleBase::DragThresholdPassed(Vector2 pressPoint, Vector2 current, float threshold, bool apply)
{
    if (!apply)
        return true;
    const float dx = pressPoint.x - current.x, dy = pressPoint.y - current.y;
    // Compares squared distances, and reaching the threshold exactly is enough. With a threshold
    // of 10, an offset of (6, 8) gives 100 and passes, while (6, 7) gives 85 and does not.
    return dx * dx + dy * dy >= threshold * threshold;
}

void PointerInputModuleBase::ProcessHover(Ref<PointerEventRecord> record)
{
    // While the cursor is locked the target is null, which makes UpdateHover send exits to
    // everything still hovered.
    Ref<GameObject> target = CursorLocked() ? Ref<GameObject>() : record->pointerCurrentRaycast.m_GameObject;
    UpdateHover(record, target);
}

// Does nothing without movement, with a locked cursor or without a drag object. In the call where
// the threshold is passed, the start message and the first drag message are both sent.
void PointerInputModuleBase::AdvanceDrag(Ref<PointerEventRecord> record)
{
    if (!record->IsMoving() || CursorLocked() || record->dragObject == nullptr)
        return;
    Ref<ConsumableEventRecord> base(record.get());
    if (!record->dragActive && DragThresholdPassed(record->pressPoint, record->pointerPosition,
                                                   float(ownerSystem->dragThresholdPixels), record->applyDragThreshold))
    {
        EventDispatch::SendToObject<DragStartListener>(record->dragObject, base, EventDispatch::dragStartHandler());
        record->dragActive = true;
    }
    if (record->dragActive)
    {
        // Once a drag belongs to another object than the press, the pressed one gets its release
        // early and the click is dropped. Dragging a list by a button inside it thus does not
        // click the button.
        if (!(record->pressedObject == record->dragObject))
        {
            EventDispatch::SendToObject<ReleaseListener>(record->pressedObject, base, EventDispatch::releaseHandler());
            record->clickPending = false;
            record->set_pressedObject(nullptr);
            record->pressedHitObject = nullptr;
        }
        EventDispatch::SendToObject<DragListener>(record->dragObject, base, EventDispatch::dragHandler());
    }
}

void PointerInputModuleBase::PressSteps(Ref<PointerEventRecord> record, Ref<GameObject> target, bool updateHover)
{
    record->clickPending = true;
    record->moveDelta = Vector2{0, 0};
    record->dragActive = false;
    // Set before the prepare message at the end, so a listener that turns the threshold off there
    // has its choice kept.
    record->applyDragThreshold = true;
    record->pressPoint = record->pointerPosition;
    record->pointerPressRaycast = record->pointerCurrentRaycast;
    // Runs before the press message, so a selection made by a press listener is not cleared again.
    DropSelectionIfElsewhere(target, record);
    if (updateHover && !(record->enteredObject == target))
    {
        UpdateHover(record, target);
        record->enteredObject = target;
    }
    Ref<GameObject> newPress =
        EventDispatch::SendUpHierarchy<PressListener>(target, AsBase(record), EventDispatch::pressHandler());
    // An object that listens only for clicks takes no press message, yet it must be stored as
    // pressed or the release could not match it for a click.
    if (newPress == nullptr)
        newPress = EventDispatch::FindListenerObject<ClickListener>(target);
    const float time = Time::get_unscaledTime();
    if (newPress == record->previousPressedObject)
    {
        // Presses on the same object at 1.0, 1.2 and 1.6 seconds give streaks of 1, 2 and 1: the
        // second gap is 0.2, the third 0.4, above the 0.3 window. Unscaled time keeps this
        // independent of the game's time scale.
        if (time - record->lastClickTime < kStreakWindowSeconds)
            ++record->clickStreak;
        else
            record->clickStreak = 1;
        record->lastClickTime = time;
    }
    else
        record->clickStreak = 1;
    record->set_pressedObject(newPress);
    record->pressedHitObject = target;
    record->lastClickTime = time;
    // The drag object is fixed at press time, so a drag stays with it even when the pointer leaves
    // it later.
    record->dragObject = EventDispatch::FindListenerObject<DragListener>(target);
    if (record->dragObject != nullptr)
        EventDispatch::SendToObject<DragPrepareListener>(record->dragObject, AsBase(record),
                                                         EventDispatch::dragPrepareHandler());
}

void PointerInputModuleBase::ReleaseSteps(Ref<PointerEventRecord> record, Ref<GameObject> target)
{
    EventDispatch::SendToObject<ReleaseListener>(record->pressedObject, AsBase(record),
                                                 EventDispatch::releaseHandler());
    Ref<GameObject> clickTarget = EventDispatch::FindListenerObject<ClickListener>(target);
    // A click needs the release to lead to the same object as the press and must not have been
    // cancelled by a drag. Click and drop exclude each other: a drop is sent only when no click
    // is.
    if (record->pressedObject == clickTarget && record->clickPending)
        EventDispatch::SendToObject<ClickListener>(record->pressedObject, AsBase(record),
                                                   EventDispatch::clickHandler());
    else if (record->dragObject != nullptr && record->dragActive)
        EventDispatch::SendUpHierarchy<DropListener>(target, AsBase(record), EventDispatch::dropHandler());
    record->clickPending = false;
    record->set_pressedObject(nullptr);
    record->pressedHitObject = nullptr;
    // The drag end goes out after the drop, so the drop target can act first. The drag fields are
    // cleared last because both messages depend on them.
    if (record->dragObject != nullptr && record->dragActive)
        EventDispatch::SendToObject<DragEndListener>(record->dragObject, AsBase(record),
                                                     EventDispatch::dragEndHandler());
    record->dragActive = false;
    record->dragObject = nullptr;
}

// Handles the press before the release, so a touch that does both in one call still goes through
// the full sequence. Expects the record to carry this frame's hit.
void PointerInputModuleBase::TouchPressAndRelease(Ref<PointerEventRecord> record, bool pressed, bool released)
{
    Ref<GameObject> target = record->pointerCurrentRaycast.m_GameObject;
    if (pressed)
        PressSteps(record, target, true);
    if (released)
    {
        ReleaseSteps(record, target);
        EventDispatch::SendUpHierarchy<HoverExitListener>(record->enteredObject, AsBase(record),
                                                          EventDispatch::hoverExitHandler());
        // A lifted finger hovers over nothing, so IsPointerOverObject returns false for its id
        // from here on.
        record->enteredObject = nullptr;
    }
}

bool PointerInputModuleBase::IsPointerOverObject(int32_t id)
{
    Ref<PointerEventRecord> record = LastPointerRecord(id);
    return record.get() != nullptr && record->enteredObject != nullptr;
}

void PointerInputModuleBase::ClearPointers()
{
    Ref<EventDataBase> base = MakeBaseRecord();
    Ref<System::Collections::Generic::List<Ref<PointerEventRecord>>> records = pointerRecords->Values();
    // Exits must be sent while the records still exist, since each one holds the chain of objects
    // to notify. Only then is the map cleared and the selection dropped.
    for (int32_t i = 0; i < records->get_Count(); ++i)
        UpdateHover(records->get_Item(i), nullptr);
    pointerRecords->Clear();
    ownerSystem->SetSelection(nullptr, base);
}

void PointerInputModuleBase::DropSelectionIfElsewhere(Ref<GameObject> underPointer, Ref<PointerEventRecord> record)
{
    // Compares the select listener found from the object under the pointer, not that object
    // itself, so pressing a child of the selected object can leave the selection in place.
    Ref<GameObject> target = EventDispatch::FindListenerObject<SelectListener>(underPointer);
    if (!(target == ownerSystem->get_currentSelection()))
        ownerSystem->SetSelection(nullptr, Ref<EventDataBase>(record.get()));
}

Ref<System::String> PointerInputModuleBase::ToString()
{
    // klass is the runtime class, so the heading names the concrete module rather than this base.
    std::string text = "<b>Pointer Input Module of type: </b>" + klass->FullName() + "\n";
    Ref<System::Collections::Generic::List<int32_t>> ids = pointerRecords->Keys();
    for (int32_t i = 0; i < ids->get_Count(); ++i)
    {
        Ref<PointerEventRecord> r = pointerRecords->get_Item(ids->get_Item(i));
        text += "<B>Pointer:</b> " + std::to_string(ids->get_Item(i)) + "\n" + r->ToString()->ToUtf8() + "\n";
    }
    return System::String::FromUtf8(text);
}

// Registers the names and numbers of the button states; they must stay in step with the enum
// itself.
ZALTRO_ENUM(ButtonFrameState, "OrvexEngine.EventSystems", "ButtonFrameState", "OrvexEngine.UI.dll")
{
    c.Value("Pressed", 0);
    c.Value("Released", 1);
    c.Value("PressedAndReleased", 2);
    c.Value("Unchanged", 3);
}
} // namespace OrvexEngine::EventSystems

using namespace OrvexEngine::EventSystems;

ZALTRO_CLASS_NAMED(MouseButtonFrameData, "OrvexEngine.EventSystems", "MouseButtonFrameData", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public)
{
    c.Field("frameState", &MouseButtonFrameData::frameState);
    c.Field("record", &MouseButtonFrameData::record);
    c.Ctor<&MouseButtonFrameData::ctor>();
}
ZALTRO_CLASS_NAMED(TrackedMouseButton, "OrvexEngine.EventSystems", "TrackedMouseButton", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public)
{
    c.Field("button", &TrackedMouseButton::button).Private();
    c.Field("frameData", &TrackedMouseButton::frameData).Private();
    c.Ctor<&TrackedMouseButton::ctor>();
}
ZALTRO_CLASS_NAMED(MouseButtonStates, "OrvexEngine.EventSystems", "MouseButtonStates", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public)
{
    c.Field("buttonEntries", &MouseButtonStates::buttonEntries).Private();
    c.Ctor<&MouseButtonStates::ctor>();
}
// Abstract, as ProcessFrame is not implemented here. Both fields are left out of serialization
// because the constructor builds them anew.
ZALTRO_CLASS_NAMED(PointerInputModuleBase, "OrvexEngine.EventSystems", "PointerInputModuleBase", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Abstract)
{
    c.Base<InputModuleBase>();
    c.Field("pointerRecords", &PointerInputModuleBase::pointerRecords).Private().NotSerialized();
    c.Field("mouseStates", &PointerInputModuleBase::mouseStates).Private().NotSerialized();
    c.Ctor<&PointerInputModuleBase::ctor>();
}
