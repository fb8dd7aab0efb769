#include "engine/platform-ios/input/DeviceInput.h"

#include "Classes/ShellApi.h"

#include "engine/platform-ios/EngineSettingsAccess.h"
#include "engine/platform-ios/EngineShellApi.h"
#include "engine/platform-ios/input/TouchTracker.h"
#include "engine/player/input/InputManager.h"

namespace
{
struct InputState
{
    DeviceMotionState motion{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0, 1}};
    DeviceLocationState location{};
    DeviceHeadingState heading{};
};

InputState& State()
{
    static InputState s_State;
    return s_State;
}

void Store3(float out[3], float x, float y, float z)
{
    out[0] = x;
    out[1] = y;
    out[2] = z;
}
} // namespace

DeviceMotionState GetDeviceMotionState()
{
    return State().motion;
}

DeviceLocationState GetDeviceLocationState()
{
    return State().location;
}

DeviceHeadingState GetDeviceHeadingState()
{
    return State().heading;
}

bool EngineHasGyroscope()
{
    return ShellIsGyroAvailable();
}

void ResetDeviceInputState()
{
    State() = InputState{};
}

extern "C"
{
    void EngineQueueAccelerometerSample(float x, float y, float z, double timestamp)
    {
        EngineQueueAccelerometerSampleImpl(x, y, z, timestamp);
    }
    void EngineStoreGyroRate(float x, float y, float z)
    {
        Store3(State().motion.rotationRate, x, y, z);
    }
    void EngineStoreGyroRateUnbiased(float x, float y, float z)
    {
        Store3(State().motion.rotationRateUnbiased, x, y, z);
    }
    void EngineStoreGravity(float x, float y, float z)
    {
        Store3(State().motion.gravity, x, y, z);
    }
    void EngineStoreUserAcceleration(float x, float y, float z)
    {
        Store3(State().motion.userAcceleration, x, y, z);
    }
    void EngineStoreAttitude(float x, float y, float z, float w)
    {
        float* a = State().motion.attitude;
        a[0] = x;
        a[1] = y;
        a[2] = z;
        a[3] = w;
    }
    void EngineStoreLocation(double timestamp, float latitude, float longitude, float altitude,
                             float horizontalAccuracy, float verticalAccuracy)
    {
        State().location = {timestamp, latitude, longitude, altitude, horizontalAccuracy, verticalAccuracy};
    }
    void EngineStoreHeading(float magneticHeading, float trueHeading, float rawX, float rawY, float rawZ,
                            double timestamp)
    {
        State().heading = {magneticHeading, trueHeading, {rawX, rawY, rawZ}, timestamp};
    }
    int EngineAccelerometerFrequency(void)
    {
        return ReadEnginePlayerSettings().accelerometerFrequency;
    }
    void EngineReportControllerAxis(int joystick, int axis, float value)
    {
        if (InputManager* input = GetInputManagerPtr())
            input->SetJoystickAxis(joystick, axis, value);
    }
    void EngineReportKeyState(int keyCode, int down)
    {
        if (InputManager* input = GetInputManagerPtr())
            input->SetKeyState(keyCode, down != 0);
    }
    int EngineKeyCodeFromName(const char* name)
    {
        if (!name || !*name)
            return 0;
        return StringToKey(core::string(name));
    }
}
