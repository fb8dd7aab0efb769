#pragma once
// The base of modules that drive pointers: one record per pointer id kept from
// frame to frame, the per-frame refresh of a touch's or the mouse's record,
// the mouse buttons' frame states, and the pointer work every such module
// shares (hover, drag start and drag, the pointer-over query, dropping the
// selection when a press lands elsewhere, forgetting all pointers).

#include "System/Collections/Generic/Dictionary.h"
#include "ui-library/events/InputModuleBase.h"

namespace OrvexEngine::EventSystems
{
enum class ButtonFrameState : int32_t
{
    Pressed = 0,
    Released = 1,
    PressedAndReleased = 2,
    Unchanged = 3,
};
ZALTRO_DECLARE_ENUM(ButtonFrameState)

class MouseButtonFrameData : public System::Object
{
    ZALTRO_DECLARE(MouseButtonFrameData)
public:
    ButtonFrameState frameState;
    Ref<PointerEventRecord> record;
    void ctor() {}
    bool WentDownThisFrame()
    {
        return frameState == ButtonFrameState::Pressed || frameState == ButtonFrameState::PressedAndReleased;
    }
    bool WentUpThisFrame()
    {
        return frameState == ButtonFrameState::Released || frameState == ButtonFrameState::PressedAndReleased;
    }
};

class TrackedMouseButton : public System::Object
{
    ZALTRO_DECLARE(TrackedMouseButton)
public:
    PointerButton button;
    Ref<MouseButtonFrameData> frameData;
    void ctor() {}
};

class MouseButtonStates : public System::Object
{
    ZALTRO_DECLARE(MouseButtonStates)
public:
    using EntryList = System::Collections::Generic::List<Ref<TrackedMouseButton>>;
    Ref<EntryList> buttonEntries;

    void ctor() { buttonEntries = zaltro::New<EntryList>(); }
    bool AnyPressed();
    bool AnyReleased();
    Ref<TrackedMouseButton> ButtonEntry(PointerButton button);
    void SetButton(PointerButton button, ButtonFrameState state, Ref<PointerEventRecord> record);
};

class PointerInputModuleBase : public InputModuleBase
{
    ZALTRO_DECLARE(PointerInputModuleBase)
public:
    static constexpr int32_t kMouseLeftId = -1;
    static constexpr int32_t kMouseRightId = -2;
    static constexpr int32_t kMouseMiddleId = -3;
    using RecordMap = System::Collections::Generic::Dictionary<int32_t, Ref<PointerEventRecord>>;

    Ref<RecordMap> pointerRecords;
    Ref<MouseButtonStates> mouseStates;

    void ctor();
    bool PointerRecordFor(int32_t id, Ref<PointerEventRecord>& record, bool create);
    void RemovePointerRecord(Ref<PointerEventRecord> record);
    Ref<PointerEventRecord> TouchRecordFor(const Touch& touch, bool& pressed, bool& released);
    static void CopyPointerState(Ref<PointerEventRecord> from, Ref<PointerEventRecord> to);
    ButtonFrameState MouseButtonFrameState(int32_t button);
    virtual Ref<MouseButtonStates> MousePointerStates() { return MousePointerStates(0); }
    virtual Ref<MouseButtonStates> MousePointerStates(int32_t id);
    Ref<PointerEventRecord> LastPointerRecord(int32_t id);
    static bool DragThresholdPassed(Vector2 pressPoint, Vector2 current, float threshold, bool apply);
    virtual void ProcessHover(Ref<PointerEventRecord> record);
    virtual void AdvanceDrag(Ref<PointerEventRecord> record);
    bool IsPointerOverObject(int32_t id) override;
    void ClearPointers();
    void DropSelectionIfElsewhere(Ref<GameObject> underPointer, Ref<PointerEventRecord> record);
    Ref<System::String> ToString() override;

protected:
    // The press and release steps the touch and mouse handling of the
    // concrete modules share.
    void PressSteps(Ref<PointerEventRecord> record, Ref<GameObject> target, bool updateHover);
    void ReleaseSteps(Ref<PointerEventRecord> record, Ref<GameObject> target);
    // A touch's press and release, with the hover exit that ends a touch.
    void TouchPressAndRelease(Ref<PointerEventRecord> record, bool pressed, bool released);
    static bool CursorLocked();
    void RaycastInto(Ref<PointerEventRecord> record);
};
} // namespace OrvexEngine::EventSystems
