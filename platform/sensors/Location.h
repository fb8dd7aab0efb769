#pragma once
// Location services: only what the shell asks. Whether the device reports a
// compass heading comes from the device profile; nothing here starts
// location or heading updates, but the delegate shape and the values it
// would receive exist so the shell's delegate can be built and tested.
#include "platform/sensors/MotionTypes.h"

#include <vector>

namespace plat::sensors
{
struct Location
{
    double timestamp = 0; // seconds since 1970
    double latitude = 0, longitude = 0, altitude = 0;
    double horizontalAccuracy = 0, verticalAccuracy = 0;
};

struct Heading
{
    Vector3 raw; // geomagnetic vector
    double magneticHeading = 0, trueHeading = 0;
    double timestamp = 0; // seconds since 1970
};

class LocationManager;

class LocationManagerDelegate
{
public:
    virtual ~LocationManagerDelegate() = default;
    virtual void didUpdateLocations(LocationManager*, const std::vector<Location>&) {}
    virtual void didUpdateHeading(LocationManager*, const Heading&) {}
    virtual bool shouldDisplayHeadingCalibration(LocationManager*) { return false; }
    virtual void didFailWithError(LocationManager*, int) {}
};

class LocationManager
{
public:
    static bool headingAvailable();
    static bool locationServicesEnabled();
};
} // namespace plat::sensors
