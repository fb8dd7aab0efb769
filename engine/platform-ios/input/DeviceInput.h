#pragma once
// The engine side of the device inputs the shell reports besides touches:
// the latest motion values, location and heading, controller axes and keys.
// Scripts read the motion values through the getters.

struct DeviceMotionState
{
    float rotationRate[3];
    float rotationRateUnbiased[3];
    float gravity[3];
    float userAcceleration[3];
    float attitude[4]; // quaternion x, y, z, w
};

struct DeviceLocationState
{
    double timestamp; // seconds since 1970
    float latitude, longitude, altitude, horizontalAccuracy, verticalAccuracy;
};

struct DeviceHeadingState
{
    float magneticHeading, trueHeading;
    float raw[3];
    double timestamp;
};

DeviceMotionState GetDeviceMotionState();
DeviceLocationState GetDeviceLocationState();
DeviceHeadingState GetDeviceHeadingState();
// Back to the start values (zero vectors, identity attitude).
void ResetDeviceInputState();
// Whether the device has a gyroscope (asked of the shell).
bool EngineHasGyroscope();
