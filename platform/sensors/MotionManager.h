#pragma once
// The motion manager: accelerometer samples pushed to an operation queue at
// the update interval, gyroscope and device-motion values pulled by the
// caller. Which sensors exist comes from the device profile.
//
// Samples are taken on the process clock: the host calls
// DeliverMotionSamples(now) once per tick, which queues every sample due
// since the last call (time stamps k * interval after the start) and waits
// until the queues ran them, so a headless run sees the same samples in the
// same order every time although they run on the queue's own thread.
#include "platform/sensors/MotionTypes.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace plat::ns
{
class OperationQueue;
}

namespace plat::sensors
{
struct AccelerometerData
{
    Vector3 acceleration;
    double timestamp = 0; // seconds of system uptime
};

struct GyroData
{
    Vector3 rotationRate;
    double timestamp = 0;
};

struct DeviceMotion
{
    Vector3 rotationRate;
    Vector3 userAcceleration;
    Vector3 gravity;
    Quaternion attitude;
    double timestamp = 0;
};

class MotionManager : public std::enable_shared_from_this<MotionManager>
{
public:
    using AccelerometerHandler = std::function<void(const AccelerometerData&)>;

    // Managers are shared so the host's delivery can reach the running ones.
    static std::shared_ptr<MotionManager> Create();
    ~MotionManager();
    MotionManager(const MotionManager&) = delete;
    MotionManager& operator=(const MotionManager&) = delete;

    bool isAccelerometerAvailable() const;
    bool isGyroAvailable() const;
    bool isDeviceMotionAvailable() const;

    // ---- accelerometer (pushed)
    // Starts samples to `queue`; an unavailable accelerometer or a null queue
    // or handler starts nothing.
    void startAccelerometerUpdatesToQueue(std::shared_ptr<ns::OperationQueue> queue, AccelerometerHandler handler);
    void stopAccelerometerUpdates();
    bool isAccelerometerActive() const;
    // Seconds between samples; values below 1/1000 s are raised to it.
    void setAccelerometerUpdateInterval(double seconds);
    double accelerometerUpdateInterval() const;

    // ---- gyroscope and device motion (pulled)
    void startGyroUpdates();
    void stopGyroUpdates();
    bool isGyroActive() const;
    void setGyroUpdateInterval(double seconds);
    double gyroUpdateInterval() const;
    // The latest values while updates run; none otherwise.
    std::optional<GyroData> gyroData() const;

    void startDeviceMotionUpdates();
    void stopDeviceMotionUpdates();
    bool isDeviceMotionActive() const;
    void setDeviceMotionUpdateInterval(double seconds);
    double deviceMotionUpdateInterval() const;
    std::optional<DeviceMotion> deviceMotion() const;

    // Queues the samples due up to `now` (host side); returns how many.
    size_t queueDueSamples(double now);
    // Waits until the samples queued so far have run (never on the main queue).
    void waitForQueuedSamples();

private:
    MotionManager() = default;

    mutable std::mutex m_Mutex;
    std::shared_ptr<ns::OperationQueue> m_Queue;
    AccelerometerHandler m_Handler;
    bool m_AccelActive = false;
    double m_AccelInterval = 0.01;
    double m_LastSample = 0; // time stamp of the last sample (start time before the first)
    bool m_GyroActive = false;
    double m_GyroInterval = 0.01;
    bool m_MotionActive = false;
    double m_MotionInterval = 0.01;
};

// Host side: every live manager queues its due samples, then the host waits
// for them. Returns the number of samples delivered.
size_t DeliverMotionSamples(double now);
} // namespace plat::sensors
