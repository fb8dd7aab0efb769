/*
 * Turns the polled state of axes, buttons, touches and mouse into events for the selected object
 * and for objects under pointers. Tick samples the mouse position, WantsActivation compares the
 * last two samples, OnActivated makes them equal and sets the selection, and ProcessFrame does the
 * sending. Within a frame the selection's events go first, and one that is consumed holds back the
 * navigation events after it; pointer work follows regardless, with the mouse used only when there
 * are no touches. Tick, OnActivated and ProcessFrame do nothing while the focus gate is closed.
 */
#include "ui-library/events/StandaloneInputModule.h"

#include "core/math/MathTypes.h"
#include "core/objects/AttributeHelpers.h"
#include "core/objects/MarkerAttributes.h"
#include "ui-library/events/EventSystem.h"
#include "zaltro/register.h"

namespace OrvexEngine::EventSystems
{
namespace
{
Ref<ConsumableEventRecord> AsBase(const Ref<PointerEventRecord>& r)
{
    // The new reference points at the same object, so a listener that consumes the event marks the
    // pointer record itself.
    return Ref<ConsumableEventRecord>(r.get());
}
} // namespace

void StandaloneInputModule::ctor()
{
    PointerInputModuleBase::ctor();
    horizontalAxisName = System::String::FromUtf8("Horizontal");
    verticalAxisName = System::String::FromUtf8("Vertical");
    submitButtonName = System::String::FromUtf8("Submit");
    cancelButtonName = System::String::FromUtf8("Cancel");
    // Ten actions per second puts 0.1 s between repeated moves, after a wait of 0.5 s before the
    // first repeat. SendMoveToSelection divides by this value.
    actionsPerSecond = 10.0f;
    firstRepeatDelay = 0.5f;
}

bool StandaloneInputModule::IgnoresInputWithoutFocus()
{
    const int32_t family = SystemInfo::get_operatingSystemFamily();
    // Families 1 to 3 ignore input without focus; 0, or 4 and above, keep handling it.
    return family >= 1 && family <= 3;
}

bool StandaloneInputModule::FocusGateCloses()
{
    return !ownerSystem->isFocused() && IgnoresInputWithoutFocus();
}

void StandaloneInputModule::Tick()
{
    // Both positions stay frozen while the gate is closed, so the first Tick after it opens
    // measures movement from the last position sampled before it closed.
    if (FocusGateCloses())
        return;
    previousMousePosition = currentMousePosition;
    currentMousePosition = ActiveInput()->MousePosition();
}

bool StandaloneInputModule::IsSupported()
{
    Ref<InputSource> input = ActiveInput();
    return forceModuleActive || input->MousePresent() || input->TouchSupported();
}

bool StandaloneInputModule::WantsActivation()
{
    if (!InputModuleBase::WantsActivation())
        return false;
    Ref<InputSource> input = ActiveInput();
    // The squared length is enough to tell whether the mouse moved at all, so no square root is
    // taken.
    const float dx = currentMousePosition.x - previousMousePosition.x;
    const float dy = currentMousePosition.y - previousMousePosition.y;
    return forceModuleActive || input->ButtonDown(submitButtonName) || input->ButtonDown(cancelButtonName) ||
           !Mathf::Approximately(input->AxisRaw(horizontalAxisName), 0.0f) ||
           !Mathf::Approximately(input->AxisRaw(verticalAxisName), 0.0f) || dx * dx + dy * dy > 0.0f ||
           input->MouseButtonDown(0) || input->TouchCount() > 0;
}

void StandaloneInputModule::OnActivated()
{
    if (FocusGateCloses())
        return;
    const Vector2 mouse = ActiveInput()->MousePosition();
    // Equal positions give a movement of zero, so mouse travel from before activation does not
    // count as new movement.
    currentMousePosition = mouse;
    previousMousePosition = mouse;
    Ref<GameObject> toSelect = ownerSystem->get_currentSelection();
    // The current selection wins over the initial one. If both are null, SetSelection is still
    // called, with null.
    if (toSelect == nullptr)
        toSelect = ownerSystem->initialSelection;
    ownerSystem->SetSelection(toSelect, MakeBaseRecord());
}

void StandaloneInputModule::ProcessFrame()
{
    if (FocusGateCloses())
        return;
    // The order sets the priority: a consumed per-frame event stops both move and submit, and a
    // consumed move stops submit and cancel. With navigation events off, only the per-frame event
    // reaches the selection.
    bool used = SendSelectedTick();
    if (ownerSystem->navigationEventsEnabled)
    {
        if (!used)
            used = SendMoveToSelection();
        if (!used)
            SendSubmitToSelection();
    }
    // ProcessTouches must run first, since its result decides whether the mouse is looked at in
    // this frame.
    if (!ProcessTouches() && ActiveInput()->MousePresent())
        ProcessMouse(0);
}

bool StandaloneInputModule::SendSelectedTick()
{
    Ref<GameObject> selection = ownerSystem->get_currentSelection();
    if (selection == nullptr)
        return false;
    Ref<EventDataBase> record = MakeBaseRecord();
    EventDispatch::SendToObject<SelectedTickListener>(selection, Ref<ConsumableEventRecord>(record.get()),
                                                      EventDispatch::selectedTickHandler());
    return record->IsConsumed();
}

Vector2 StandaloneInputModule::RawMoveVector()
{
    Ref<InputSource> input = ActiveInput();
    Vector2 move{input->AxisRaw(horizontalAxisName), input->AxisRaw(verticalAxisName)};
    // On the frame an axis button goes down, its value snaps to full strength: 0.2 becomes 1 and
    // -0.3 becomes -1, while 0 stays 0. On later frames the raw value is used as it is.
    if (input->ButtonDown(horizontalAxisName))
    {
        if (move.x < 0)
            move.x = -1;
        if (move.x > 0)
            move.x = 1;
    }
    if (input->ButtonDown(verticalAxisName))
    {
        if (move.y < 0)
            move.y = -1;
        if (move.y > 0)
            move.y = 1;
    }
    return move;
}

bool StandaloneInputModule::SendMoveToSelection()
{
    const float time = Time::get_unscaledTime();
    const Vector2 move = RawMoveVector();
    if (Mathf::Approximately(move.x, 0.0f) && Mathf::Approximately(move.y, 0.0f))
    {
        // Letting go of the axes ends the run, so the next move sent counts as the first again and
        // is followed by the long delay.
        consecutiveMoves = 0;
        return false;
    }
    Ref<InputSource> input = ActiveInput();
    const bool fresh = input->ButtonDown(horizontalAxisName) || input->ButtonDown(verticalAxisName);
    // A positive dot product means less than 90 degrees between this move and the last one sent.
    // Right after up gives 0 and counts as a new direction, as does the first move, when the last
    // one is still zero.
    const bool sameDirection = move.x * lastSentMove.x + move.y * lastSentMove.y > 0.0f;
    if (!fresh)
    {
        // The long delay applies only between the first and second move of a run. With the
        // defaults, holding right from time 10.0 sends at once, then after 10.5, then at intervals
        // of just over 0.1 s. A change of direction without a new button press waits only the
        // short interval.
        const bool allowed = sameDirection && consecutiveMoves == 1 ? time > lastActionTime + firstRepeatDelay
                                                                    : time > lastActionTime + 1.0f / actionsPerSecond;
        if (!allowed)
            return false;
    }
    Ref<AxisEventRecord> record = MakeAxisRecord(move.x, move.y, 0.6f);
    if (record->axisDirection != AxisDirection::None)
    {
        EventDispatch::SendToObject<MoveListener>(ownerSystem->get_currentSelection(),
                                                  Ref<ConsumableEventRecord>(record.get()),
                                                  EventDispatch::moveHandler());
        // Resetting before the increment makes the first move in a new direction number 1, which
        // is the count the long delay tests for.
        if (!sameDirection)
            consecutiveMoves = 0;
        ++consecutiveMoves;
        // Time and direction are stored only when a move was sent, so a frame whose direction came
        // out as None does not postpone the next move.
        lastActionTime = time;
        lastSentMove = move;
    }
    else
        consecutiveMoves = 0;
    return record->IsConsumed();
}

bool StandaloneInputModule::SendSubmitToSelection()
{
    if (ownerSystem->get_currentSelection() == nullptr)
        return false;
    Ref<EventDataBase> record = MakeBaseRecord();
    Ref<InputSource> input = ActiveInput();
    // Submit and cancel share one record, so the result is true if either was consumed. Both are
    // sent when both buttons go down in the same frame.
    Ref<ConsumableEventRecord> base(record.get());
    if (input->ButtonDown(submitButtonName))
        EventDispatch::SendToObject<SubmitListener>(ownerSystem->get_currentSelection(), base,
                                                    EventDispatch::submitHandler());
    // A submit listener may have moved the selection.
    if (input->ButtonDown(cancelButtonName))
        EventDispatch::SendToObject<CancelListener>(ownerSystem->get_currentSelection(), base,
                                                    EventDispatch::cancelHandler());
    return record->IsConsumed();
}

bool StandaloneInputModule::ProcessTouches()
{
    Ref<InputSource> input = ActiveInput();
    for (int32_t i = 0; i < input->TouchCount(); ++i)
    {
        const Touch touch = input->TouchAt(i);
        if (touch.m_Type == 1) // indirect touches are not pointers
            continue;
        bool pressed = false, released = false;
        Ref<PointerEventRecord> record = TouchRecordFor(touch, pressed, released);
        HandleTouchPress(record, pressed, released);
        // A released touch gets no hover or drag step, and its record is dropped only after the
        // release steps have used it.
        if (!released)
        {
            ProcessHover(record);
            AdvanceDrag(record);
        }
        else
            RemovePointerRecord(record);
    }
    // The count includes the indirect touches skipped above, so one of those alone also keeps the
    // mouse from being processed.
    return input->TouchCount() > 0;
}

void StandaloneInputModule::HandleTouchPress(Ref<PointerEventRecord> record, bool pressed, bool released)
{
    TouchPressAndRelease(record, pressed, released);
}

void StandaloneInputModule::HandleMouseButton(Ref<MouseButtonFrameData> data)
{
    Ref<PointerEventRecord> record = data->record;
    // Read once, so press and release act on the same target even if a press listener changes the
    // record.
    Ref<GameObject> target = record->pointerCurrentRaycast.m_GameObject;
    // Both blocks run, press before release, when the button went down and up within one frame.
    // Hover is left to ProcessHover, hence the false.
    if (data->WentDownThisFrame())
        PressSteps(record, target, false);
    if (data->WentUpThisFrame())
    {
        ReleaseSteps(record, target);
        if (!(target == record->enteredObject))
        {
            // When the release leaves the pointer over something other than the entered object,
            // hover is cleared first and then built up again from nothing for the target.
            UpdateHover(record, nullptr);
            UpdateHover(record, target);
        }
    }
}

void StandaloneInputModule::ProcessMouse(int32_t id)
{
    Ref<MouseButtonStates> states = MousePointerStates(id);
    Ref<MouseButtonFrameData> left = states->ButtonEntry(PointerButton::Left)->frameData;
    // Set before any button is handled, so it holds what lay under the pointer at the start of
    // this frame's mouse work.
    focusedObject = left->record->pointerCurrentRaycast.m_GameObject;
    HandleMouseButton(left);
    // Hover is driven by the left button's record alone; the right and middle records get only
    // button and drag steps.
    ProcessHover(left->record);
    AdvanceDrag(left->record);
    Ref<MouseButtonFrameData> right = states->ButtonEntry(PointerButton::Right)->frameData;
    HandleMouseButton(right);
    AdvanceDrag(right->record);
    Ref<MouseButtonFrameData> middle = states->ButtonEntry(PointerButton::Middle)->frameData;
    HandleMouseButton(middle);
    AdvanceDrag(middle->record);
    const Vector2 scroll = left->record->scrollAmount;
    // The squared length covers both scroll axes: (0, -1) gives 1 and is sent, (0, 0) is not.
    if (!Mathf::Approximately(scroll.x * scroll.x + scroll.y * scroll.y, 0.0f))
    {
        Ref<GameObject> target =
            EventDispatch::FindListenerObject<ScrollListener>(left->record->pointerCurrentRaycast.m_GameObject);
        EventDispatch::SendUpHierarchy<ScrollListener>(target, AsBase(left->record), EventDispatch::scrollHandler());
    }
}
} // namespace OrvexEngine::EventSystems

using namespace OrvexEngine::EventSystems;

ZALTRO_CLASS_NAMED(StandaloneInputModule, "OrvexEngine.EventSystems", "StandaloneInputModule", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public)
{
    c.Attr<OrvexEngine::AddComponentMenu>("Event/Standalone Input Module");
    using T = StandaloneInputModule;
    using OrvexEngine::SerializeField;
    c.Base<PointerInputModuleBase>();
    c.Field("lastActionTime", &T::lastActionTime).Private();
    c.Field("lastSentMove", &T::lastSentMove).Private();
    c.Field("consecutiveMoves", &T::consecutiveMoves).Private();
    c.Field("previousMousePosition", &T::previousMousePosition).Private();
    c.Field("currentMousePosition", &T::currentMousePosition).Private();
    c.Field("focusedObject", &T::focusedObject).Private();
    c.Field("horizontalAxisName", &T::horizontalAxisName).Private().Attr<SerializeField>();
    c.Field("verticalAxisName", &T::verticalAxisName).Private().Attr<SerializeField>();
    c.Field("submitButtonName", &T::submitButtonName).Private().Attr<SerializeField>();
    c.Field("cancelButtonName", &T::cancelButtonName).Private().Attr<SerializeField>();
    c.Field("actionsPerSecond", &T::actionsPerSecond).Private().Attr<SerializeField>();
    c.Field("firstRepeatDelay", &T::firstRepeatDelay).Private().Attr<SerializeField>();
    // Values saved under the former name still load into this field. The names given here identify
    // saved data, so renaming a serialized field needs the same kind of attribute.
    c.Field("forceModuleActive", &T::forceModuleActive)
        .Private()
        .Attr<SerializeField>()
        .Attr<OrvexEngine::Serialization::FormerlySerializedAsAttribute>("m_AllowActivationOnMobileDevice");
    c.Ctor<&T::ctor>();
}
