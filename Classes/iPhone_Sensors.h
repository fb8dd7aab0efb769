#pragma once
// Motion sensors, game controllers and the location delegate on the shell's
// side: the sensors are read into the engine once per frame (accelerometer
// samples arrive on their own queue), every vector turned into the frame of
// the content orientation; the controllers are polled once per frame and
// reported as joystick axes and keys.
#include "platform/sensors/Location.h"

// Clears the gyroscope switch (nothing turns it on again, so gyroscope and
// device-motion updates stay off). Run by main before the application starts.
void ShellSetInputDefaults();

// Stops the sensors and forgets the controllers' one-time set-up (tests).
void ResetSensorsForTests();

// Turns (x, y) of a sensor vector into the content orientation `o`; z never changes.
void OrientSensorVector(int o, float& x, float& y);
// The attitude correction quaternion (x, y, z, w) of a content orientation.
void OrientationQuaternion(int o, float out[4]);
// A heading in degrees corrected to the content orientation.
double OrientHeading(int o, double heading);

// Reports location and heading updates to the engine; nothing in the shell
// starts such updates.
class LocationServiceDelegate : public plat::sensors::LocationManagerDelegate
{
public:
    void didUpdateLocations(plat::sensors::LocationManager*, const std::vector<plat::sensors::Location>&) override;
    void didUpdateHeading(plat::sensors::LocationManager*, const plat::sensors::Heading&) override;
    bool shouldDisplayHeadingCalibration(plat::sensors::LocationManager*) override { return false; }
    void didFailWithError(plat::sensors::LocationManager*, int) override {}
};
