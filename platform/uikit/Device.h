#pragma once
// The device: its names from the profile and its physical orientation, with
// change notifications while generation is on.
#include <string>

namespace plat::ui
{
extern const char* const kDeviceOrientationDidChangeNotification; // "UIDeviceOrientationDidChangeNotification"

// Device orientations as the platform numbers them (1..4 as the interface,
// but the landscape pair means the opposite side).
enum DeviceOrientation : int
{
    kDeviceOrientationUnknown = 0,
    kDeviceOrientationPortrait = 1,
    kDeviceOrientationPortraitUpsideDown = 2,
    kDeviceOrientationLandscapeLeft = 3,
    kDeviceOrientationLandscapeRight = 4,
    kDeviceOrientationFaceUp = 5,
    kDeviceOrientationFaceDown = 6,
};

class Device
{
public:
    static Device& Current();

    std::string name() const;
    std::string model() const;
    std::string systemName() const;
    std::string systemVersion() const;
    std::string identifierForVendor() const;
    int userInterfaceIdiom() const;

    int orientation() const { return m_Orientation; }
    // Sets the orientation; posts the change notification when generating
    // and the value changed. Values outside 0..6 are ignored.
    void setOrientation(int o);
    void beginGeneratingDeviceOrientationNotifications() { ++m_Generating; }
    void endGeneratingDeviceOrientationNotifications()
    {
        if (m_Generating > 0)
            --m_Generating;
    }
    bool isGeneratingDeviceOrientationNotifications() const { return m_Generating > 0; }
    void reset();

private:
    int m_Orientation = kDeviceOrientationPortrait;
    int m_Generating = 0;
};
} // namespace plat::ui
