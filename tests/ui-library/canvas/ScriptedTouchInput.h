#pragma once
// What the touch-driven canvas suites share: an input source whose touches
// the test sets (no mouse), and the plainest drawable, a quad over its rect
// for the raycaster to hit and the controls to tint.

#include "System/Collections/Generic/List.h"
#include "ui-library/drawables/UIDrawable.h"
#include "ui-library/events/InputModuleBase.h"

namespace UiCanvasTests
{
using TouchList = System::Collections::Generic::List<OrvexEngine::Touch>;

class ScriptedTouches : public OrvexEngine::EventSystems::InputSource
{
    ZALTRO_DECLARE(ScriptedTouches)
public:
    Ref<TouchList> touches;
    bool MousePresent() override { return false; }
    bool TouchSupported() override { return true; }
    bool MouseButtonHeld(int32_t) override { return false; }
    int32_t TouchCount() override { return touches.get() ? touches->get_Count() : 0; }
    OrvexEngine::Touch TouchAt(int32_t index) override { return touches->get_Item(index); }
    float AxisRaw(Ref<System::String>) override { return 0; }
    bool ButtonDown(Ref<System::String>) override { return false; }
    bool MouseButtonDown(int32_t) override { return false; }
    bool MouseButtonUp(int32_t) override { return false; }
    OrvexEngine::Vector2 MousePosition() override { return OrvexEngine::Vector2{0, 0}; }
    OrvexEngine::Vector2 ScrollDelta() override { return OrvexEngine::Vector2{0, 0}; }
};

class QuadFace : public OrvexEngine::UI::UIDrawable
{
    ZALTRO_DECLARE(QuadFace)
public:
    void ctor() { UIDrawable::ctor(); }
};
} // namespace UiCanvasTests
