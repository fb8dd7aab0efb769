#pragma once
// Screens: the main screen from the device profile, extra screens the host
// connects and disconnects (with their notifications).
#include "platform/coregraphics/Geometry.h"

#include <memory>
#include <vector>

namespace plat::ui
{
extern const char* const kScreenDidConnectNotification;    // "UIScreenDidConnectNotification"
extern const char* const kScreenDidDisconnectNotification; // "UIScreenDidDisconnectNotification"

enum class ForceTouchCapability
{
    Unknown = 0,
    Unavailable = 1,
    Available = 2,
};

enum class OverscanCompensation
{
    Scale = 0,
    InsetBounds = 1,
    None = 2,
};

class Screen
{
public:
    struct Mode
    {
        cg::Size size; // pixels
        bool operator==(const Mode&) const = default;
    };

    // Screen of `pointsW`×`pointsH` at `scale`.
    Screen(double pointsW, double pointsH, double scale, double nativeScale);

    static std::shared_ptr<Screen> Main();
    static std::vector<std::shared_ptr<Screen>> Screens();
    // Rebuilds the main screen from the current device profile and drops extra screens.
    static void ResetScreens();
    // Adds an external screen of the given pixel size (scale 1) and posts the connect notification.
    static std::shared_ptr<Screen> Connect(double pixelsW, double pixelsH);
    // Removes the screen at `index` (not the main one, 0); false when there is none.
    static bool Disconnect(size_t index);

    // In points, in the current interface orientation.
    cg::Rect bounds() const { return m_Bounds; }
    void setBounds(const cg::Rect& r) { m_Bounds = r; }
    cg::Rect nativeBounds() const; // pixels, portrait
    double scale() const { return m_Scale; }
    double nativeScale() const { return m_NativeScale; }
    Mode currentMode() const { return m_Current; }
    void setCurrentMode(const Mode& m) { m_Current = m; }
    Mode preferredMode() const { return m_Modes.empty() ? m_Current : m_Modes.front(); }
    const std::vector<Mode>& availableModes() const { return m_Modes; }
    OverscanCompensation overscanCompensation() const { return m_Overscan; }
    void setOverscanCompensation(OverscanCompensation o) { m_Overscan = o; }
    ForceTouchCapability forceTouchCapability() const { return m_ForceTouch; }
    void setForceTouchCapability(ForceTouchCapability f) { m_ForceTouch = f; }

private:
    cg::Rect m_Bounds;
    cg::Size m_PortraitPoints;
    double m_Scale;
    double m_NativeScale;
    Mode m_Current;
    std::vector<Mode> m_Modes;
    OverscanCompensation m_Overscan = OverscanCompensation::Scale;
    ForceTouchCapability m_ForceTouch = ForceTouchCapability::Unavailable;
};
} // namespace plat::ui
