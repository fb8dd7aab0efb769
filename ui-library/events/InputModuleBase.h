#pragma once
// Input modules turn device input into UI events; the event system runs one
// of them per frame. The base ties a module to the event system on its game
// object, lends reusable records, finds the first valid hit, classifies a
// move and walks a pointer's hover from one object to another. Devices are
// read only through an InputSource, which a game may replace.

#include "System/Collections/Generic/List.h"
#include "core/app/Time.h"
#include "ui-library/events/EventRecords.h"
#include "ui-library/events/UIComponentBase.h"

namespace OrvexEngine::EventSystems
{
class EventSystem;

class InputSource : public UIComponentBase
{
    ZALTRO_DECLARE(InputSource)
public:
    void ctor() { UIComponentBase::ctor(); }
    virtual Ref<System::String> CompositionText() { return Input::get_compositionString(); }
    virtual int32_t get_ImeMode() { return Input::get_imeCompositionMode(); }
    virtual void set_ImeMode(int32_t mode) { Input::set_imeCompositionMode(mode); }
    virtual Vector2 get_CompositionCursor() { return Input::get_compositionCursorPos(); }
    virtual void set_CompositionCursor(Vector2 p) { Input::set_compositionCursorPos(p); }
    virtual bool MousePresent() { return Input::get_mousePresent(); }
    virtual bool MouseButtonDown(int32_t button) { return Input::GetMouseButtonDown(button); }
    virtual bool MouseButtonUp(int32_t button) { return Input::GetMouseButtonUp(button); }
    virtual bool MouseButtonHeld(int32_t button) { return Input::GetMouseButton(button); }
    virtual Vector2 MousePosition()
    {
        const Vector3 p = Input::get_mousePosition();
        return Vector2{p.x, p.y};
    }
    virtual Vector2 ScrollDelta() { return Input::get_mouseScrollDelta(); }
    virtual bool TouchSupported() { return Input::get_touchSupported(); }
    virtual int32_t TouchCount() { return Input::get_touchCount(); }
    virtual Touch TouchAt(int32_t index) { return Input::GetTouch(index); }
    virtual float AxisRaw(Ref<System::String> axis) { return Input::GetAxisRaw(axis); }
    virtual bool ButtonDown(Ref<System::String> button) { return Input::GetButtonDown(button); }
};

class InputModuleBase : public UIComponentBase
{
    ZALTRO_DECLARE(InputModuleBase)
public:
    Ref<RaycastResultListOf> hitCache;
    Ref<AxisEventRecord> axisRecord;
    Ref<EventSystem> ownerSystem;
    Ref<EventDataBase> baseRecord;
    Ref<InputSource> substituteInput;
    Ref<InputSource> fallbackInput;

    void ctor();
    Ref<InputSource> ActiveInput();
    Ref<EventSystem> get_eventSystem() { return ownerSystem; }

    virtual void ProcessFrame() = 0;
    virtual Ref<AxisEventRecord> MakeAxisRecord(float x, float y, float deadZone);
    virtual Ref<EventDataBase> MakeBaseRecord();
    virtual bool IsPointerOverObject(int32_t) { return false; }
    virtual bool WantsActivation() { return get_enabled() && get_gameObject()->get_activeInHierarchy(); }
    virtual void OnDeactivated() {}
    virtual void OnActivated() {}
    virtual void Tick() {}
    virtual bool IsSupported() { return true; }

    static RaycastResult FirstValidHit(Ref<RaycastResultListOf> hits);
    static AxisDirection ClassifyMove(float x, float y, float deadZone = 0.6f);
    static Ref<GameObject> CommonAncestor(Ref<GameObject> a, Ref<GameObject> b);
    static void UpdateHover(Ref<PointerEventRecord> record, Ref<GameObject> newTarget);

    void OnEnable() override;
    void OnDisable() override;
};
} // namespace OrvexEngine::EventSystems
