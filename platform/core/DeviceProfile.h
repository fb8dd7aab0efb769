#pragma once
// The facts a device reports about itself: model, screen, system version,
// processors, memory, languages. Named profiles come from a fixed table so a
// run can pretend to be a given model; the host builds one before start-up.
#include <string>
#include <vector>

namespace plat
{
struct DeviceProfile
{
    std::string model = "iPhone9,1";
    std::string deviceName = "Orvex Device";
    std::string systemName = "iOS";
    std::string systemVersion = "10.3.3";
    double pointsWidth = 375; // portrait screen size in points
    double pointsHeight = 667;
    double scale = 2;
    double nativeScale = 2;
    int idiom = 0; // 0 phone, 1 pad
    int cpuCount = 2;
    int memoryMB = 2048;
    bool forceTouch = false;
    // Sensors and services the device reports.
    bool accelerometer = true;
    bool gyro = true;
    bool deviceMotion = true;
    bool headingAvailable = false;
    // Internet reachability as the engine numbers it: 0 none, 1 carrier data, 2 local network.
    int reachability = 0;
    std::vector<std::string> languages{"en-US"};
    std::string vendorId = "00000000-0000-4000-8000-000000000001";

    // The profile of a known model; false (and *out untouched) for an unknown name.
    static bool Named(const std::string& model, DeviceProfile* out);
    // Names of every model in the table, in table order.
    static std::vector<std::string> KnownModels();

    // Major version number of systemVersion ("10.3.3" -> 10; garbage -> 0).
    int SystemMajorVersion() const;
};
} // namespace plat
