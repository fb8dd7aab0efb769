#pragma once
// The older touch-only pointer module, kept for scenes that still contain
// it: pointer events only (no selection, navigation or scroll events), and on
// a device without touch the left mouse button acts as a touch.

#include "ui-library/events/PointerInputModuleBase.h"

namespace OrvexEngine::EventSystems
{
class TouchInputModule : public PointerInputModuleBase
{
    ZALTRO_DECLARE(TouchInputModule)
public:
    Vector2 previousMousePosition;
    Vector2 currentMousePosition;
    bool forceModuleActive;

    void ctor() { PointerInputModuleBase::ctor(); }
    bool get_allowActivationOnStandalone() { return forceModuleActive; }
    void set_allowActivationOnStandalone(bool v) { forceModuleActive = v; }

    void Tick() override;
    bool IsSupported() override;
    bool WantsActivation() override;
    void ProcessFrame() override;
    void OnDeactivated() override { ClearPointers(); }
    Ref<System::String> ToString() override;

    bool UsesMouseAsTouch() { return !ActiveInput()->TouchSupported(); }
    void EmulateTouchWithMouse();
    void ProcessTouches();
    void HandleTouchPress(Ref<PointerEventRecord> record, bool pressed, bool released)
    {
        TouchPressAndRelease(record, pressed, released);
    }
};
} // namespace OrvexEngine::EventSystems
