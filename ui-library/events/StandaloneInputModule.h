#pragma once
// The input module scenes use: each frame it sends the per-frame event to the
// selection, turns navigation axes and the submit and cancel buttons into
// move, submit and cancel events, and turns touches (or the mouse when there
// are none) into hover, press, release, click, drag, drop and scroll events.

#include "ui-library/events/PointerInputModuleBase.h"

namespace OrvexEngine::EventSystems
{
class StandaloneInputModule : public PointerInputModuleBase
{
    ZALTRO_DECLARE(StandaloneInputModule)
public:
    float lastActionTime;
    Vector2 lastSentMove;
    int32_t consecutiveMoves;
    Vector2 previousMousePosition;
    Vector2 currentMousePosition;
    Ref<GameObject> focusedObject;
    Ref<System::String> horizontalAxisName;
    Ref<System::String> verticalAxisName;
    Ref<System::String> submitButtonName;
    Ref<System::String> cancelButtonName;
    float actionsPerSecond;
    float firstRepeatDelay;
    bool forceModuleActive;

    void ctor();
    bool get_allowActivationOnMobileDevice() { return forceModuleActive; }
    void set_allowActivationOnMobileDevice(bool v) { forceModuleActive = v; }
    int32_t get_inputMode() { return 0; }
    virtual bool ShouldAutoSelect() { return false; }

    void Tick() override;
    bool IsSupported() override;
    bool WantsActivation() override;
    void OnActivated() override;
    void OnDeactivated() override { ClearPointers(); }
    void ProcessFrame() override;

    bool IgnoresInputWithoutFocus();
    bool ProcessTouches();
    void HandleTouchPress(Ref<PointerEventRecord> record, bool pressed, bool released);
    void ProcessMouse() { ProcessMouse(0); }
    void ProcessMouse(int32_t id);
    void HandleMouseButton(Ref<MouseButtonFrameData> data);
    bool SendSelectedTick();
    bool SendMoveToSelection();
    bool SendSubmitToSelection();
    Vector2 RawMoveVector();
    Ref<GameObject> FocusedObject() { return focusedObject; }

private:
    bool FocusGateCloses();
};
} // namespace OrvexEngine::EventSystems
