#pragma once
// The small operations the window stack's screens do on their controls:
// a text with its colour, a control switched on or off, a scroll bar set,
// rows made from a prefab and destroyed again, and the button a control
// sits under.

#include "System/Collections/Generic/List.h"
#include "core/math/Color.h"
#include "core/objects/Component.h"
#include "core/objects/GameObject.h"

namespace OrvexEngine::UI
{
class UIButton;
class UIText;
} // namespace OrvexEngine::UI

namespace WindowControls
{
void SetText(const Ref<OrvexEngine::UI::UIText>& text, const Ref<System::String>& value, OrvexEngine::Color colour);
// The selectable `control` switched on or off.
void SetInteractable(const Ref<OrvexEngine::Component>& control, bool on);
// The button (any selectable) on the object.
void SetObjectInteractable(const Ref<OrvexEngine::GameObject>& go, bool on);
void SetScrollbarValue(const Ref<OrvexEngine::GameObject>& carrier, float value);
// Destroys every object of the list; a destroyed one is passed over.
void DestroyAll(const Ref<System::Collections::Generic::List<Ref<OrvexEngine::GameObject>>>& objects);
// A clone of the prefab at the origin with no rotation, re-parented under
// `parent` keeping its world position.
Ref<OrvexEngine::GameObject> MakeRow(const Ref<OrvexEngine::GameObject>& prefab,
                                     const Ref<OrvexEngine::Transform>& parent);
// The first button on the object or upward from it; an inactive panel's
// buttons count too (the engine's own parent search skips inactive objects).
Ref<OrvexEngine::UI::UIButton> ButtonAbove(const Ref<OrvexEngine::Component>& c);
} // namespace WindowControls
