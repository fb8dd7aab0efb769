#pragma once
// The members of the work-slot menu (the menu screen on the window layer's
// menu window) and of the battle behaviours that the work slots use, reached
// by their managed names: those behaviours come with the menus and the
// battles and may not be in a build yet. A missing one is reported once and
// treated as absent, so a slot keeps working without its menu.

#include "core/objects/Component.h"
#include "core/objects/GameObject.h"

namespace WorkshopLinks
{
// The component of that class on the object, null when there is none (or
// the class is not in the build).
Ref<OrvexEngine::Component> ComponentNamed(const Ref<OrvexEngine::GameObject>& go, const char* className);
// The menu screen of the menu window, null when the window is closed.
Ref<OrvexEngine::Component> OpenMenuScreen();
// Stores a reference into a field by name; false when there is none.
bool SetRefField(const Ref<System::Object>& owner, const char* name, const Ref<System::Object>& value);
} // namespace WorkshopLinks
