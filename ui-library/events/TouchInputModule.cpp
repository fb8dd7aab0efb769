/*
 * Feeds touches, or the left mouse button on a device without touch support, through one shared
 * sequence of press and release, then hover and drag. ProcessFrame picks the source anew each
 * frame. Tick keeps the last two mouse positions, which WantsActivation compares to notice mouse
 * movement; unlike the standalone module, nothing here depends on focus.
 */
#include "ui-library/events/TouchInputModule.h"

#include <string>

#include "core/objects/AttributeHelpers.h"
#include "core/objects/MarkerAttributes.h"
#include "zaltro/register.h"

namespace OrvexEngine::EventSystems
{
void TouchInputModule::Tick()
{
    previousMousePosition = currentMousePosition;
    currentMousePosition = ActiveInput()->MousePosition();
}

bool TouchInputModule::IsSupported()
{
    // Without touch support, only the force flag makes this true.
    return forceModuleActive || ActiveInput()->TouchSupported();
}

bool TouchInputModule::WantsActivation()
{
    if (!InputModuleBase::WantsActivation())
        return false;
    if (forceModuleActive)
        return true;
    Ref<InputSource> input = ActiveInput();
    // In mouse mode a press or any movement between the last two Ticks is enough; otherwise at
    // least one touch must exist, and indirect ones count here.
    if (UsesMouseAsTouch())
    {
        const float dx = currentMousePosition.x - previousMousePosition.x;
        const float dy = currentMousePosition.y - previousMousePosition.y;
        return input->MouseButtonDown(0) || dx * dx + dy * dy > 0.0f;
    }
    return input->TouchCount() > 0;
}

void TouchInputModule::ProcessFrame()
{
    if (UsesMouseAsTouch())
        EmulateTouchWithMouse();
    else
        ProcessTouches();
}

void TouchInputModule::EmulateTouchWithMouse()
{
    Ref<MouseButtonStates> states = MousePointerStates(0);
    Ref<MouseButtonFrameData> data = states->ButtonEntry(PointerButton::Left)->frameData;
    Ref<PointerEventRecord> record = data->record;
    if (data->WentDownThisFrame())
        record->moveDelta = Vector2{0, 0};
    HandleTouchPress(record, data->WentDownThisFrame(), data->WentUpThisFrame());
    // The emulated touch hovers only while the button is held.
    if (ActiveInput()->MouseButtonHeld(0))
    {
        ProcessHover(record);
        AdvanceDrag(record);
    }
}

void TouchInputModule::ProcessTouches()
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
        // Removal has to come after HandleTouchPress, which still needs the record for the
        // release; a touch that goes on keeps its record for the next frame.
        if (!released)
        {
            ProcessHover(record);
            AdvanceDrag(record);
        }
        else
            RemovePointerRecord(record);
    }
}

Ref<System::String> TouchInputModule::ToString()
{
    std::string text;
    if (UsesMouseAsTouch())
    {
        text = "Input: Mouse\n";
        // With no record for the left button yet, only the heading is returned.
        if (Ref<PointerEventRecord> r = LastPointerRecord(kMouseLeftId); r.get())
            text += r->ToString()->ToUtf8();
    }
    else
    {
        text = "Input: Touch\n";
        Ref<System::Collections::Generic::List<int32_t>> ids = pointerRecords->Keys();
        // Writes one entry per tracked pointer, starting with its id, such as "2: " followed by
        // the record's own text.
        for (int32_t i = 0; i < ids->get_Count(); ++i)
            text += std::to_string(ids->get_Item(i)) + ": " +
                    pointerRecords->get_Item(ids->get_Item(i))->ToString()->ToUtf8() + "\n";
    }
    return System::String::FromUtf8(text);
}
} // namespace OrvexEngine::EventSystems

using namespace OrvexEngine::EventSystems;

ZALTRO_CLASS_NAMED(TouchInputModule, "OrvexEngine.EventSystems", "TouchInputModule", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public)
{
    c.Attr<OrvexEngine::AddComponentMenu>("Event/Touch Input Module");
    using T = TouchInputModule;
    c.Base<PointerInputModuleBase>();
    c.Field("previousMousePosition", &T::previousMousePosition).Private();
    c.Field("currentMousePosition", &T::currentMousePosition).Private();
    // The former name lets scenes saved with it keep their setting.
    c.Field("forceModuleActive", &T::forceModuleActive)
        .Private()
        .Attr<OrvexEngine::SerializeField>()
        .Attr<OrvexEngine::Serialization::FormerlySerializedAsAttribute>("m_AllowActivationOnStandalone");
    c.Ctor<&T::ctor>();
}
