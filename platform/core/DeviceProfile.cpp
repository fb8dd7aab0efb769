#include "platform/core/DeviceProfile.h"

#include <cstdlib>

namespace plat
{
namespace
{
struct Row
{
    const char* model;
    const char* version;
    double w, h, scale, nativeScale;
    int idiom, cpus, memoryMB;
    bool forceTouch;
};

// A handful of models spanning the screen sizes and scales the shell cares
// about: 1x, 2x, 3x, zoomed native scale, a pad.
const Row kRows[] = {
    {"iPhone3,1", "7.1.2", 320, 480, 2, 2, 0, 1, 512, false},
    {"iPhone5,2", "9.3.5", 320, 568, 2, 2, 0, 2, 1024, false},
    {"iPhone7,2", "10.3.3", 375, 667, 2, 2, 0, 2, 1024, false},
    {"iPhone7,1", "10.3.3", 414, 736, 3, 2.608, 0, 2, 1024, false},
    {"iPhone9,1", "10.3.3", 375, 667, 2, 2, 0, 4, 2048, true},
    {"iPhone10,3", "11.4", 375, 812, 3, 3, 0, 6, 3072, true},
    {"iPad2,1", "8.4", 768, 1024, 1, 1, 1, 2, 512, false},
    {"iPad6,7", "11.4", 1024, 1366, 2, 2, 1, 2, 4096, false},
};
} // namespace

bool DeviceProfile::Named(const std::string& model, DeviceProfile* out)
{
    for (const Row& r : kRows)
    {
        if (model != r.model)
            continue;
        DeviceProfile p;
        p.model = r.model;
        p.systemVersion = r.version;
        p.pointsWidth = r.w;
        p.pointsHeight = r.h;
        p.scale = r.scale;
        p.nativeScale = r.nativeScale;
        p.idiom = r.idiom;
        p.cpuCount = r.cpus;
        p.memoryMB = r.memoryMB;
        p.forceTouch = r.forceTouch;
        *out = p;
        return true;
    }
    return false;
}

std::vector<std::string> DeviceProfile::KnownModels()
{
    std::vector<std::string> names;
    for (const Row& r : kRows)
        names.push_back(r.model);
    return names;
}

int DeviceProfile::SystemMajorVersion() const
{
    int major = 0;
    for (char c : systemVersion)
    {
        if (c < '0' || c > '9')
            break;
        if (major > 100000)
            return 0;
        major = major * 10 + (c - '0');
    }
    return major;
}
} // namespace plat
