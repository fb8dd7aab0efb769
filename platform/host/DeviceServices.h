#pragma once
// The device and service stand-ins a host drives: made fresh with the host
// (sensor world, controllers, Game Center, key-value store, scheduled tick
// actions), stepped at the start of every tick (actions due at the tick,
// then the accelerometer samples due by now, run on their queue and joined,
// so a headless run is the same every time), and fed the script's device
// events. Metal presents are reported to the host's counter.
#include "platform/host/InputScript.h"

#include <cstdint>
#include <functional>

namespace plat::mtl
{
class Drawable;
}

namespace plat::host
{
class DeviceServices
{
public:
    // Told of each Metal drawable presented (the host counts and captures it).
    explicit DeviceServices(std::function<void(const mtl::Drawable&)> onMetalPresent);
    ~DeviceServices();
    DeviceServices(const DeviceServices&) = delete;
    DeviceServices& operator=(const DeviceServices&) = delete;

    // Main thread, at the start of tick `tick`, with the clock already at its time.
    void beginTick(int64_t tick);
};

// Delivers one device event (main thread). False when it named something
// that is not there (an unknown pad, no first responder, an unknown button).
bool DeliverDeviceEvent(const DeviceEvent& e);
} // namespace plat::host
