#include "engine/platform-ios/IMGUIModuleGlue.h"

#include "Runtime/Nova/NovaBehaviour.h"
#include "Runtime/Nova/NovaScript.h"
#include "engine/player/input/InputEvent.h"
#include "engine/player/input/InputManager.h"
#include "engine/player/screen/ScreenManager.h"
#include "engine/player/settings/BuiltinResourceTable.h"
#include "engine/text-and-canvas/Font.h"
#include "engine/text-and-canvas/gui/GUIBindings.h"
#include "engine/text-and-canvas/gui/GUIManager.h"
#include "engine/text-and-canvas/gui/GUIStylePainter.h"

namespace
{
size_t EventCount()
{
    return GetGUIEventQueue().Count();
}
InputEvent* EventAt(size_t index)
{
    GUIEventManager& queue = GetGUIEventQueue();
    return index < queue.Count() ? &queue.At(index) : nullptr;
}
void EraseEventAt(size_t index)
{
    GetGUIEventQueue().EraseAt(index);
}
const InputEvent* NewestEventOfDisplay(int32_t display)
{
    return GetGUIEventQueue().FindNewestOfDisplay(display);
}
bool PopEvent(InputEvent& out)
{
    return GetGUIEventQueue().TakeFront(out);
}
void ClearInputResetWatch()
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetGUIInputFlag(false);
}
bool IsCursorLocked()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen && screen->GetLockCursor() != 0;
}
// The GUI's default font is a built-in resource of the player.
TextRendering::Font* FindDefaultFont()
{
    BuiltinResourceTable* table = GetBuiltinResourceTable();
    Object* font = table ? table->Find(&TextRendering::Font::s_TypeRecord, "Arial.ttf") : nullptr;
    return dynamic_object_cast<TextRendering::Font>(font);
}
// So is the default skin: a script object of the skin class. Its script is
// loaded (and its class resolved) first, so that the skin's fields find an
// instance to go into when the skin is read.
Object* FindDefaultSkin()
{
    // Looked up quietly: the GUI reports a missing skin in its own words.
    BuiltinResourceTable* table = GetBuiltinResourceTable();
    if (table == nullptr)
        return nullptr;
    if (const InstanceID script = table->FindInstanceID(&NovaScript::s_TypeRecord, "GUISkin"))
        PPtrToObject(script);
    const InstanceID id = table->FindInstanceID(&NovaBehaviour::s_TypeRecord, "GameSkin/GameSkin.guiskin");
    return dynamic_object_cast<NovaBehaviour>(id ? PPtrToObject(id) : nullptr);
}
} // namespace

void RegisterIMGUIModuleWithPlayer()
{
    IMGUIHostServices& host = GetIMGUIHostServices();
    host.eventCount = &EventCount;
    host.eventAt = &EventAt;
    host.eraseEventAt = &EraseEventAt;
    host.newestEventOfDisplay = &NewestEventOfDisplay;
    host.popEvent = &PopEvent;
    host.clearInputResetWatch = &ClearInputResetWatch;
    host.isCursorLocked = &IsCursorLocked;
    RegisterIMGUIModule();
    RegisterIMGUIInternalCalls();
    GUIStylePainterAccess::SetDefaultFontFinder(&FindDefaultFont);
    SetDefaultSkinFinder(&FindDefaultSkin);
}
