#include "platform/host/ScriptDelivery.h"

#include "platform/host/KeyInput.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Screen.h"
#include "platform/uikit/TextField.h"

namespace plat::host
{
void DeliverScriptEvent(const ScriptEvent& e)
{
    using K = ScriptEvent::Kind;
    ui::Application& app = ui::Application::Shared();
    switch (e.kind)
    {
    case K::TouchDown:
        app.handleTouch(e.finger, ui::TouchPhase::Began, {e.x, e.y});
        break;
    case K::TouchMove:
        app.handleTouch(e.finger, ui::TouchPhase::Moved, {e.x, e.y});
        break;
    case K::TouchUp:
        app.handleTouch(e.finger, ui::TouchPhase::Ended, {e.x, e.y});
        break;
    case K::TouchCancel:
        app.handleTouch(e.finger, ui::TouchPhase::Cancelled, {e.x, e.y});
        break;
    case K::Resign:
        app.resignActive();
        break;
    case K::Activate:
        app.becomeActive();
        break;
    case K::Background:
        app.enterBackground();
        break;
    case K::Foreground:
        app.enterForeground();
        break;
    case K::MemoryWarning:
        app.memoryWarning();
        break;
    case K::Terminate:
        app.terminate();
        break;
    case K::Rotate:
        app.rotateDevice(e.finger);
        break;
    case K::ScreenConnect:
        ui::Screen::Connect(e.x, e.y);
        break;
    case K::ScreenDisconnect:
        ui::Screen::Disconnect(size_t(e.finger));
        break;
    case K::KeyType:
        ui::Keyboard::Type(e.text);
        break;
    case K::KeyBackspace:
        ui::Keyboard::Backspace();
        break;
    case K::KeyDone:
        ui::Keyboard::Return();
        break;
    case K::KeyStateDown:
        ReportKeyState(e.finger, true);
        break;
    case K::KeyStateUp:
        ReportKeyState(e.finger, false);
        break;
    case K::Capture: // the headless host writes the picture itself
        break;
    }
}
} // namespace plat::host
