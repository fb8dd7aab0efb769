/*
 * Draws debug buttons and passes their clicks on as named messages. A GUI button is drawn and
 * tested by the same call, so the methods with buttons are registered as OnGUI, and the
 * registrations at the end decide which role each method has. DebugLogButton receives its own
 * message: its click sends OnDebugLog, the name under which its HandleEvent is registered.
 */
#include "game/scene/effects/DebugButtons.h"

#include "System/Number.h"
#include "core/app/Debug.h"
#include "core/math/Geometry.h"
#include "imgui/GUI.h"
#include "zaltro/register.h"

using System::String;

namespace
{
// The engine's option that reports a message nobody takes.
constexpr int32_t kRequireReceiver = 0;

OrvexEngine::Rect RectOf(const float (&r)[4])
{
    OrvexEngine::Rect rect{};
    rect.ctor(r[0], r[1], r[2], r[3]);
    return rect;
}
} // namespace

Ref<String> DebugMessageButtons::JoinedText()
{
    Ref<zaltro::Array<Ref<String>>> pieces = zaltro::Array<Ref<String>>::New(2);
    (*pieces)[0] = String::FromUtf8(kTextDebugPart1);
    (*pieces)[1] = String::FromUtf8(kTextDebugPart2);
    // The separator goes only between the pieces, giving "left, right".
    return String::Join(String::FromUtf8(kTextDebugJoin), pieces);
}

void DebugMessageButtons::Setup()
{
    SendMessage(String::FromUtf8(kMsgDebugStart), nullptr, kRequireReceiver);
}

void DebugMessageButtons::HandleEvent()
{
    // The message argument is an object, so the number 100 travels boxed and a receiver has to
    // unbox it as an int32_t.
    if (OrvexEngine::GUI::Button(RectOf(kButton1), String::FromUtf8(kTextDebugButton1)))
        SendMessage(String::FromUtf8(kMsgDebugNumber), zaltro::Box<int32_t>(100), kRequireReceiver);
    if (OrvexEngine::GUI::Button(RectOf(kButton2), String::FromUtf8(kTextDebugButton2)))
        SendMessage(String::FromUtf8(kMsgDebugText), JoinedText(), kRequireReceiver);
}

void DebugLogButton::Setup()
{
    // Despite its name this runs as OnGUI, not as Start.
    if (OrvexEngine::GUI::Button(RectOf(kLogButton), String::FromUtf8(kTextDebugLogButton)))
        SendMessage(String::FromUtf8(kMsgDebugLog), nullptr, kRequireReceiver);
}

void DebugLogButton::HandleEvent()
{
    OrvexEngine::Debug::Log(String::FromUtf8(kTextDebugLog1));
}

void DebugLogButton::HandleEvent2()
{
    OrvexEngine::Debug::Log(String::FromUtf8(kTextDebugLog2));
}

ZALTRO_CLASS(DebugMessageButtons, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Method<&DebugMessageButtons::Setup>("Start");
    c.Method<&DebugMessageButtons::HandleEvent>("OnGUI");
    c.Method<&DebugMessageButtons::Idle>("Update");
}

// The text of kMsgDebugLog must equal the name registered for HandleEvent, or the click finds no
// receiver here.
ZALTRO_CLASS(DebugLogButton, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Method<&DebugLogButton::Setup>("OnGUI");
    c.Method<&DebugLogButton::HandleEvent>("OnDebugLog");
    c.Method<&DebugLogButton::HandleEvent2>("OnDebugLogAgain");
    c.Method<&DebugLogButton::Idle>("Update");
}
