/*
 * Resets the process-wide sensor, controller, Game Center, key-value and tick state for a new
 * host, and routes Metal presents to that host's callback. Each tick then starts with beginTick,
 * while DeliverDeviceEvent hands single script events to the same global services.
 */
#include "platform/host/DeviceServices.h"

#include "platform/cloudkvs/KeyValueStore.h"
#include "platform/core/HostTick.h"
#include "platform/darwin/Clock.h"
#include "platform/gamekit/Backend.h"
#include "platform/mtl/CommandQueue.h"
#include "platform/sensors/Controller.h"
#include "platform/sensors/MotionManager.h"
#include "platform/uikit/TextInput.h"

namespace plat::host
{
DeviceServices::DeviceServices(std::function<void(const mtl::Drawable&)> onMetalPresent)
{
    ResetHostTicks();
    sensors::ResetMotionWorld();
    sensors::Controller::DisconnectAll();
    gamekit::ResetGameCenter();
    cloudkvs::KeyValueStore::ResetDefault();
    // The handler holds its own copy of the callback, and an empty callback is allowed.
    mtl::SetPresentHandler(
        [onMetalPresent](const mtl::Drawable& d)
        {
            if (onMetalPresent)
                onMetalPresent(d);
        });
}

DeviceServices::~DeviceServices()
{
    // Detached before the wait, so that a present made meanwhile no longer reaches the host's
    // callback.
    mtl::SetPresentHandler(nullptr);
    // Handlers still queued would call into a program that is going away.
    gamekit::WaitUntilIdle();
}

void DeviceServices::beginTick(int64_t tick)
{
    BeginHostTick(tick);
    // Samples are delivered up to the current uptime, so the clock must have its time for this
    // tick before the call.
    sensors::DeliverMotionSamples(darwin::SystemUptime());
}

bool DeliverDeviceEvent(const DeviceEvent& e)
{
    using K = DeviceEvent::Kind;
    // Filled for every kind, but only the vector sensors use it; the pad kinds read e.v[0] as a
    // single value.
    sensors::Vector3 v{e.v[0], e.v[1], e.v[2]};
    switch (e.kind)
    {
    case K::Acceleration:
        sensors::SetAcceleration(v);
        return true;
    case K::RotationRate:
        sensors::SetRotationRate(v);
        return true;
    case K::Gravity:
        sensors::SetGravity(v);
        return true;
    case K::UserAcceleration:
        sensors::SetUserAcceleration(v);
        return true;
    case K::Attitude:
        // Attitude needs all four numbers, so it bypasses v.
        sensors::SetAttitude({e.v[0], e.v[1], e.v[2], e.v[3]});
        return true;
    case K::PadConnect:
        return sensors::Controller::Connect(e.pad, e.profiles);
    case K::PadDisconnect:
        return sensors::Controller::Disconnect(e.pad);
    case K::PadButton:
        return sensors::Controller::SetButton(e.pad, e.name, float(e.v[0]));
    case K::PadAxis:
        return sensors::Controller::SetAxis(e.pad, e.name, float(e.v[0]));
    case K::PadPause:
        return sensors::Controller::PressPause(e.pad);
    case K::GameCenterClose:
        // False when there was no view to close.
        return gamekit::CloseViews() > 0;
    case K::KeyToolbarItem:
        return ui::Keyboard::PressToolbarItem(e.pad);
    case K::KeyFrame:
        return ui::Keyboard::MoveTo(cg::MakeRect(e.v[0], e.v[1], e.v[2], e.v[3]));
    }
    return false;
}
} // namespace plat::host
