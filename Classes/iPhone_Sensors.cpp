// Sections: orientation correction, motion sensors, game controllers,
// location delegate.
#include "Classes/iPhone_Sensors.h"

#include "Classes/ShellApi.h"
#include "engine/platform-ios/EngineShellApi.h"
#include "platform/core/AssertionHandler.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/frameworks/FrameworkRegistry.h"
#include "platform/sensors/Controller.h"
#include "platform/sensors/MotionManager.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>

namespace
{
// Size of the table shared by all controllers; a button number must be below it.
constexpr int BTN_COUNT = 17;
// Controllers after the fourth have no pause flag, and their button 0 is reported as released.
constexpr int kPauseFlagCount = 4;

struct SensorState
{
    std::shared_ptr<plat::ns::OperationQueue> motionQueue;
    std::shared_ptr<plat::sensors::MotionManager> motionManager;
    bool gyroscopeSwitch = false;
    float gyroscopeInterval = 0;
};

// Kept to the end of the process (stopped by ShellSensorsStop): the motion
// queue's thread must not be joined from static destruction.
SensorState& Sensors()
{
    static auto* s_State = new SensorState();
    return *s_State;
}

// The accelerometer handler runs on the motion queue's thread; it reads the
// content orientation from this copy, refreshed on the main thread each frame
// and at start, so it never touches the view hierarchy from that thread.
std::atomic<int> s_SampleOrientation{1};

// One button combined over all controllers: keyCode is looked up once, and pressed is rebuilt on
// each update.
struct AggregatedButton
{
    int keyCode;
    bool pressed;
};

struct PadState
{
    bool setUpDone = false;
    bool classAvailable = false;
    AggregatedButton buttons[BTN_COUNT] = {};
    // Atomic because PauseHandler sets them outside ShellPadsUpdate, which reads and clears them.
    std::atomic<uint8_t> pauseFlags[kPauseFlagCount] = {};
};

PadState& Pads()
{
    static PadState s_State;
    return s_State;
}

// The turn is about the axis through the screen, so z passes through unchanged.
void ReportVector(void (*report)(float, float, float), int o, const plat::sensors::Vector3& v)
{
    float x = float(v.x), y = float(v.y);
    OrientSensorVector(o, x, y);
    report(x, y, float(v.z));
}
} // namespace

// ---------------------------------------------------------------- orientation correction

void OrientSensorVector(int o, float& x, float& y)
{
    // Both inputs are copied first because the quarter turns swap them. For (1, 2), orientation 2
    // gives (-1, -2), 3 gives (-2, 1) and 4 gives (2, -1); other values leave the vector as it is.
    const float ox = x, oy = y;
    switch (o)
    {
    case 2:
        x = -ox;
        y = -oy;
        break;
    case 3:
        x = -oy;
        y = ox;
        break;
    case 4:
        x = oy;
        y = -ox;
        break;
    default:
        break;
    }
}

// Gives the rotation about z for an orientation, in the order x, y, z, w. Orientation 2 is a half
// turn; 3 and 4 are quarter turns in opposite directions, with 0.7071 being the sine and cosine of
// 45 degrees. A quaternion and its negative are the same rotation, so the minus signs on w do no
// harm. Values outside 1 to 4 use row 0, the identity.
void OrientationQuaternion(int o, float out[4])
{
    static const float kTable[5][4] = {
        {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 1, 0}, {0, 0, 0.70710677f, -0.70710677f}, {0, 0, -0.70710677f, -0.70710677f},
    };
    const float* q = kTable[(o >= 1 && o <= 4) ? o : 0];
    for (int i = 0; i < 4; ++i)
        out[i] = q[i];
}

double OrientHeading(int o, double heading)
{
    double d = 0;
    switch (o)
    {
    case 2:
        d = -180;
        break;
    case 3:
        d = -270;
        break;
    case 4:
        d = -90;
        break;
    default:
        break;
    }
    // Adding 360 before the remainder keeps the sum positive, since fmod would keep a minus sign.
    // A heading of 30 in orientation 3 gives 30 + 360 - 270 = 120; 300 in orientation 4 gives 570,
    // which wraps to 210.
    return std::fmod(heading + 360 + d, 360.0);
}

void ShellSetInputDefaults()
{
    // With the switch off, ShellSensorsInit starts neither the gyroscope nor device motion.
    Sensors().gyroscopeSwitch = false;
}

// ---------------------------------------------------------------- motion sensors

extern "C" void ShellSensorsInit(void)
{
    // May be called again while running: the queue and manager are reused and the gyroscope
    // settings applied again. A changed accelerometer frequency takes effect only after
    // ShellSensorsStop, which drops the manager.
    SensorState& s = Sensors();
    if (!s.motionQueue)
        s.motionQueue = std::make_shared<plat::ns::OperationQueue>();
    const bool existed = s.motionManager != nullptr;
    if (!existed)
        s.motionManager = plat::sensors::MotionManager::Create();
    plat::sensors::MotionManager& m = *s.motionManager;
    if (s.gyroscopeSwitch)
    {
        if (m.isGyroAvailable())
        {
            m.startGyroUpdates();
            m.setGyroUpdateInterval(s.gyroscopeInterval);
        }
        if (s.gyroscopeSwitch && m.isDeviceMotionAvailable())
        {
            m.startDeviceMotionUpdates();
            m.setDeviceMotionUpdateInterval(s.gyroscopeInterval);
        }
    }
    // Has to be stored before the accelerometer starts, so that the first sample is already turned
    // the right way.
    s_SampleOrientation.store(ShellGetContentOrientation(), std::memory_order_relaxed);
    // A manager kept from an earlier start keeps its accelerometer as it was.
    if (existed || !m.isAccelerometerAvailable())
        return;
    const int frequency = EngineAccelerometerFrequency();
    // A frequency below 1 leaves the accelerometer off and also keeps the division below away from
    // zero.
    if (frequency < 1)
        return;
    // Accelerometer samples are pushed to the engine with their timestamps as they arrive, while
    // ShellSensorsUpdate polls the other sensors once per call.
    m.startAccelerometerUpdatesToQueue(
        s.motionQueue,
        [](const plat::sensors::AccelerometerData& data)
        {
            float x = float(data.acceleration.x), y = float(data.acceleration.y);
            OrientSensorVector(s_SampleOrientation.load(std::memory_order_relaxed), x, y);
            EngineQueueAccelerometerSample(x, y, float(data.acceleration.z), data.timestamp);
        });
    // The interval is in seconds: 60 samples a second gives about 0.0167.
    m.setAccelerometerUpdateInterval(double(1.0f / float(frequency)));
}

extern "C" void ShellSensorsUpdate(void)
{
    SensorState& s = Sensors();
    const int o = ShellGetContentOrientation();
    s_SampleOrientation.store(o, std::memory_order_relaxed);

    plat::sensors::GyroData gyro;
    plat::sensors::DeviceMotion motion;
    // Without a manager or a reading the identity stands in, so the attitude sent to the engine is
    // the orientation's correction alone.
    motion.attitude = {0, 0, 0, 1};
    if (s.motionManager)
    {
        if (auto g = s.motionManager->gyroData())
            gyro = *g;
        if (auto d = s.motionManager->deviceMotion())
            motion = *d;
    }
    ReportVector(&EngineStoreGyroRate, o, gyro.rotationRate);
    ReportVector(&EngineStoreGyroRateUnbiased, o, motion.rotationRate);
    ReportVector(&EngineStoreUserAcceleration, o, motion.userAcceleration);
    ReportVector(&EngineStoreGravity, o, motion.gravity);

    const float qx = float(motion.attitude.x), qy = float(motion.attitude.y), qz = float(motion.attitude.z),
                qw = float(motion.attitude.w);
    float c[4];
    OrientationQuaternion(o, c);
    const float cx = c[0], cy = c[1], cz = c[2], cw = c[3];
    // Quaternion product of attitude and correction, with the correction on the right so that it
    // turns the device's own axes. The order matters: swapping the factors would turn the
    // reference frame instead. An identity attitude in orientation 2 comes out as (0, 0, 1, 0).
    EngineStoreAttitude(qw * cx + qx * cw + qy * cz - qz * cy, qw * cy + qy * cw + qz * cx - qx * cz,
                        qw * cz + qz * cw + qx * cy - qy * cx, qw * cw - qx * cx - qy * cy - qz * cz);
}

extern "C" void ShellSensorsStop(void)
{
    // Updates are stopped before the queue is released, so no new samples arrive while it drains.
    // Dropping the manager makes the next ShellSensorsInit a first start, which sets up the
    // accelerometer again.
    SensorState& s = Sensors();
    if (s.motionManager)
    {
        s.motionManager->stopGyroUpdates();
        s.motionManager->stopDeviceMotionUpdates();
        s.motionManager->stopAccelerometerUpdates();
        s.motionManager.reset();
    }
    // Finishes what the queue holds, then ends its thread.
    s.motionQueue.reset();
}

extern "C" bool ShellIsGyroAvailable(void)
{
    const SensorState& s = Sensors();
    // Answers false until ShellSensorsInit has created the manager, whatever the hardware offers.
    return s.motionManager && s.motionManager->isGyroAvailable();
}

extern "C" bool ShellIsHeadingAvailable(void)
{
    return plat::sensors::LocationManager::headingAvailable();
}

// ---------------------------------------------------------------- game controllers

namespace
{
// Builds the engine's key name and looks it up. A format with a single number ignores b, as printf
// functions skip surplus arguments.
int KeyCodeFor(const char* format, int a, int b = 0)
{
    char name[64];
    std::snprintf(name, sizeof name, format, a, b);
    return EngineKeyCodeFromName(name);
}

// Reports the controller's own key and merges the state into the shared table. The merge is an OR,
// so if controller 1 holds button 14 and controller 2 does not, the shared button stays pressed.
void ReportAggregatedJoystickButton(int joystick, int button, bool pressed)
{
    EngineReportKeyState(KeyCodeFor("joystick %d button %d", joystick, button), pressed ? 1 : 0);
    PLAT_ASSERT(button < BTN_COUNT, "buttonNum < BTN_COUNT");
    Pads().buttons[button].pressed |= pressed;
}

// The button number also serves as the axis number for the analogue value.
void ReportButton(int joystick, int button, const plat::sensors::ButtonInput& input)
{
    ReportAggregatedJoystickButton(joystick, button, input.pressed);
    EngineReportControllerAxis(joystick, button, input.value);
}

// A template because both gamepad types offer these members under the same names. The numbers are
// what the engine's key names and axes refer to, so changing one moves existing bindings. 10 and
// 11 are left out here for the triggers, which ShellPadsUpdate reports for the extended gamepad.
template <typename Pad> void ReportFaceButtons(int n, const Pad& p)
{
    ReportButton(n, 4, p.dpad.up);
    ReportButton(n, 5, p.dpad.right);
    ReportButton(n, 6, p.dpad.down);
    ReportButton(n, 7, p.dpad.left);
    ReportButton(n, 14, p.buttonA);
    ReportButton(n, 13, p.buttonB);
    ReportButton(n, 12, p.buttonY);
    ReportButton(n, 15, p.buttonX);
    ReportButton(n, 8, p.leftShoulder);
    ReportButton(n, 9, p.rightShoulder);
}

// Shared by every controller: a press toggles its index's flag, so two
// presses between frames cancel out.
void PauseHandler(plat::sensors::Controller* controller)
{
    // The flag index is the controller's place in the list, the same index ShellPadsUpdate uses to
    // read it.
    const auto list = plat::sensors::Controller::controllers();
    for (size_t i = 0; i < list.size() && i < size_t(kPauseFlagCount); ++i)
        if (list[i].get() == controller)
            Pads().pauseFlags[i].fetch_xor(1);
}

void ReportMotion(int n, const plat::sensors::ControllerMotion& m)
{
    // The order fixes the axis numbers: gravity takes 15 to 17, user acceleration 18 to 20 and
    // rotation rate 21 to 23, with the attitude following from 24.
    const plat::sensors::Vector3* vectors[3] = {&m.gravity, &m.userAcceleration, &m.rotationRate};
    int axis = 15;
    for (const plat::sensors::Vector3* v : vectors)
    {
        EngineReportControllerAxis(n, axis++, float(v->x));
        EngineReportControllerAxis(n, axis++, float(v->y));
        EngineReportControllerAxis(n, axis++, float(v->z));
    }
    EngineReportControllerAxis(n, 24, float(m.attitude.x));
    EngineReportControllerAxis(n, 25, float(m.attitude.y));
    EngineReportControllerAxis(n, 26, float(m.attitude.z));
    EngineReportControllerAxis(n, 27, float(m.attitude.w));
}
} // namespace

extern "C" void ShellPadsUpdate(void)
{
    PadState& pads = Pads();
    if (!pads.setUpDone)
    {
        // Done on the first update only, even if loading fails. Without the framework's class the
        // list stays empty and the shared buttons are reported as released.
        auto bundle = plat::ns::Bundle::WithPath(plat::frameworks::BundlePath("GameController"));
        pads.classAvailable = bundle && bundle->load() && bundle->hasClassNamed("GCController");
        for (int b = 0; b < BTN_COUNT; ++b)
            pads.buttons[b] = {KeyCodeFor("joystick button %d", b), false};
        pads.setUpDone = true;
    }
    std::vector<std::shared_ptr<plat::sensors::Controller>> list;
    if (pads.classAvailable)
        list = plat::sensors::Controller::controllers();
    // Cleared before the controllers are read, since the merge can only set a button and would
    // otherwise never release it.
    for (AggregatedButton& b : pads.buttons)
        b.pressed = false;

    for (size_t i = 0; i < list.size(); ++i)
    {
        plat::sensors::Controller& c = *list[i];
        // Joystick numbers start at 1; key names without a number stand for all controllers
        // together.
        const int n = int(i) + 1;
        // Checked on each update, so a controller connected later gets its handler too.
        if (!c.controllerPausedHandler())
            c.setControllerPausedHandler(&PauseHandler);
        if (const plat::sensors::ExtendedGamepad* e = c.extendedGamepad())
        {
            EngineReportControllerAxis(n, 0, e->leftThumbstick.xAxis);
            // The y axis changes sign on its way to the engine: a stick reading of 0.5 is reported
            // as -0.5.
            EngineReportControllerAxis(n, 1, -e->leftThumbstick.yAxis);
            EngineReportControllerAxis(n, 2, e->rightThumbstick.xAxis);
            EngineReportControllerAxis(n, 3, -e->rightThumbstick.yAxis);
            ReportFaceButtons(n, *e);
            ReportButton(n, 10, e->leftTrigger);
            ReportButton(n, 11, e->rightTrigger);
        }
        else if (const plat::sensors::Gamepad* g = c.gamepad())
        {
            // This gamepad type has no thumbsticks, so its direction pad drives axes 0 and 1 as
            // well as its four buttons.
            EngineReportControllerAxis(n, 0, g->dpad.xAxis);
            EngineReportControllerAxis(n, 1, -g->dpad.yAxis);
            ReportFaceButtons(n, *g);
        }
        if (const plat::sensors::ControllerMotion* m = c.motion())
            ReportMotion(n, *m);
        bool paused = false;
        // Reads and clears in one step, so a press arriving at that moment is kept for the next
        // update. Button 0 is thus down for one update and released by the next unless pause is
        // pressed again.
        if (i < size_t(kPauseFlagCount))
            paused = pads.pauseFlags[i].exchange(0) != 0;
        ReportAggregatedJoystickButton(n, 0, paused);
    }
    // Comes after the loop because a shared button's state is final only when all controllers have
    // been merged.
    for (const AggregatedButton& b : pads.buttons)
        EngineReportKeyState(b.keyCode, b.pressed ? 1 : 0);
}

void ResetSensorsForTests()
{
    ShellSensorsStop();
    Sensors().gyroscopeSwitch = false;
    PadState& pads = Pads();
    // Makes the next ShellPadsUpdate load the framework again and rebuild the button table, which
    // is why the table is not cleared here.
    pads.setUpDone = false;
    pads.classAvailable = false;
    for (auto& f : pads.pauseFlags)
        f = 0;
}

// ---------------------------------------------------------------- location delegate

void LocationServiceDelegate::didUpdateLocations(plat::sensors::LocationManager*,
                                                 const std::vector<plat::sensors::Location>& locations)
{
    if (locations.empty())
        return;
    // Core Location lists updates from oldest to newest, so the last one is current. An empty list
    // leaves the engine's stored location alone.
    const plat::sensors::Location& l = locations.back();
    EngineStoreLocation(l.timestamp, float(l.latitude), float(l.longitude), float(l.altitude),
                        float(l.horizontalAccuracy), float(l.verticalAccuracy));
}

void LocationServiceDelegate::didUpdateHeading(plat::sensors::LocationManager*, const plat::sensors::Heading& h)
{
    // One orientation value is used for both the angles and the raw field vector, so the two agree
    // within a single report.
    const int o = ShellGetContentOrientation();
    float x = float(h.raw.x), y = float(h.raw.y);
    OrientSensorVector(o, x, y);
    EngineStoreHeading(float(OrientHeading(o, h.magneticHeading)), float(OrientHeading(o, h.trueHeading)), x, y,
                       float(h.raw.z), h.timestamp);
}
