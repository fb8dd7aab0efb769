#include "platform/sensors/MotionManager.h"

#include "platform/core/HostConfig.h"
#include "platform/darwin/Clock.h"
#include "platform/foundation/OperationQueue.h"

#include <algorithm>
#include <vector>

namespace plat::sensors
{
namespace
{
constexpr double kMinInterval = 0.001;
// A host that stalls (or a test that jumps the clock far ahead) gets at most
// this many samples per delivery; older ones are dropped as a device drops
// samples nobody read.
constexpr size_t kMaxSamplesPerDelivery = 1000;

std::mutex g_RegistryMutex;
std::vector<std::weak_ptr<MotionManager>>& Registry()
{
    static std::vector<std::weak_ptr<MotionManager>> r;
    return r;
}

double Clamp(double s)
{
    return s >= kMinInterval ? s : kMinInterval;
}
} // namespace

std::shared_ptr<MotionManager> MotionManager::Create()
{
    std::shared_ptr<MotionManager> m(new MotionManager());
    std::lock_guard<std::mutex> lock(g_RegistryMutex);
    auto& r = Registry();
    std::erase_if(r, [](const std::weak_ptr<MotionManager>& w) { return w.expired(); });
    r.push_back(m);
    return m;
}

MotionManager::~MotionManager() = default;

bool MotionManager::isAccelerometerAvailable() const
{
    return HostConfig::Current().device.accelerometer;
}

bool MotionManager::isGyroAvailable() const
{
    return HostConfig::Current().device.gyro;
}

bool MotionManager::isDeviceMotionAvailable() const
{
    return HostConfig::Current().device.deviceMotion;
}

void MotionManager::startAccelerometerUpdatesToQueue(std::shared_ptr<ns::OperationQueue> queue,
                                                     AccelerometerHandler handler)
{
    if (!isAccelerometerAvailable() || !queue || !handler)
        return;
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Queue = std::move(queue);
    m_Handler = std::move(handler);
    m_AccelActive = true;
    m_LastSample = darwin::SystemUptime();
}

void MotionManager::stopAccelerometerUpdates()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_AccelActive = false;
    m_Handler = nullptr;
}

bool MotionManager::isAccelerometerActive() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_AccelActive;
}

void MotionManager::setAccelerometerUpdateInterval(double seconds)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_AccelInterval = Clamp(seconds);
}

double MotionManager::accelerometerUpdateInterval() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_AccelInterval;
}

void MotionManager::startGyroUpdates()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_GyroActive = isGyroAvailable();
}

void MotionManager::stopGyroUpdates()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_GyroActive = false;
}

bool MotionManager::isGyroActive() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_GyroActive;
}

void MotionManager::setGyroUpdateInterval(double seconds)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_GyroInterval = Clamp(seconds);
}

double MotionManager::gyroUpdateInterval() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_GyroInterval;
}

std::optional<GyroData> MotionManager::gyroData() const
{
    if (!isGyroActive())
        return std::nullopt;
    return GyroData{CurrentMotionWorld().rotationRate, darwin::SystemUptime()};
}

void MotionManager::startDeviceMotionUpdates()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_MotionActive = isDeviceMotionAvailable();
}

void MotionManager::stopDeviceMotionUpdates()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_MotionActive = false;
}

bool MotionManager::isDeviceMotionActive() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_MotionActive;
}

void MotionManager::setDeviceMotionUpdateInterval(double seconds)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_MotionInterval = Clamp(seconds);
}

double MotionManager::deviceMotionUpdateInterval() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_MotionInterval;
}

std::optional<DeviceMotion> MotionManager::deviceMotion() const
{
    if (!isDeviceMotionActive())
        return std::nullopt;
    MotionWorld w = CurrentMotionWorld();
    return DeviceMotion{w.rotationRate, w.userAcceleration, w.gravity, w.attitude, darwin::SystemUptime()};
}

size_t MotionManager::queueDueSamples(double now)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_AccelActive || !m_Queue || !m_Handler)
        return 0;
    // Count the samples due from the last one up to now; take only the newest
    // few when too many are due.
    // A sample falling on `now` is due; the tolerance keeps rounding in the
    // clock's arithmetic from moving it to the next delivery.
    constexpr double kTolerance = 1e-9;
    double first = m_LastSample + m_AccelInterval;
    if (first > now + kTolerance)
        return 0;
    double steps = std::clamp((now - first) / m_AccelInterval + kTolerance, 0.0, 1e12);
    size_t due = size_t(steps) + 1;
    size_t skip = due > kMaxSamplesPerDelivery ? due - kMaxSamplesPerDelivery : 0;
    Vector3 a = CurrentMotionWorld().acceleration;
    for (size_t k = skip; k < due; ++k)
    {
        AccelerometerData d{a, first + double(k) * m_AccelInterval};
        m_Queue->addOperation([h = m_Handler, d] { h(d); });
    }
    m_LastSample = first + double(due - 1) * m_AccelInterval;
    return due - skip;
}

void MotionManager::waitForQueuedSamples()
{
    std::shared_ptr<ns::OperationQueue> q;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        q = m_Queue;
    }
    if (q && !q->isMainQueue())
        q->waitUntilAllOperationsAreFinished();
}

size_t DeliverMotionSamples(double now)
{
    std::vector<std::shared_ptr<MotionManager>> live;
    {
        std::lock_guard<std::mutex> lock(g_RegistryMutex);
        for (auto& w : Registry())
            if (auto m = w.lock())
                live.push_back(std::move(m));
    }
    size_t n = 0;
    for (auto& m : live)
        n += m->queueDueSamples(now);
    for (auto& m : live)
        m->waitForQueuedSamples();
    return n;
}
} // namespace plat::sensors
