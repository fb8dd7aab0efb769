/*
 * Keeps the process-wide list of screens, with the main one at index 0, built from the device
 * profile on first use. One mutex guards the list, and callers get shared pointers or a copy of
 * it. Connecting and disconnecting change the list under the lock and post their notification
 * after releasing it.
 */
#include "platform/uikit/Screen.h"

#include "platform/core/HostConfig.h"
#include "platform/foundation/NotificationCenter.h"

#include <cmath>
#include <mutex>

namespace plat::ui
{
const char* const kScreenDidConnectNotification = "UIScreenDidConnectNotification";
const char* const kScreenDidDisconnectNotification = "UIScreenDidDisconnectNotification";

namespace
{
std::mutex g_Mutex;
std::vector<std::shared_ptr<Screen>>& List()
{
    static std::vector<std::shared_ptr<Screen>> screens;
    return screens;
}

std::shared_ptr<Screen> MakeMain()
{
    const DeviceProfile& p = HostConfig::Current().device;
    auto s = std::make_shared<Screen>(p.pointsWidth, p.pointsHeight, p.scale, p.nativeScale);
    s->setForceTouchCapability(p.forceTouch ? ForceTouchCapability::Available : ForceTouchCapability::Unavailable);
    return s;
}

// The caller must hold g_Mutex. Each path that reads or extends the list calls this first, so
// index 0 is the main screen.
void EnsureMain()
{
    if (List().empty())
        List().push_back(MakeMain());
}
} // namespace

// A scale that is not positive becomes 1, and a bad native scale falls back to m_Scale, which is
// declared earlier and so already set.
Screen::Screen(double w, double h, double scale, double nativeScale)
    : m_Bounds(cg::MakeRect(0, 0, w, h)), m_PortraitPoints{w, h}, m_Scale(scale > 0 ? scale : 1),
      m_NativeScale(nativeScale > 0 ? nativeScale : m_Scale)
{
    m_Current.size = {std::round(w * m_Scale), std::round(h * m_Scale)};
    m_Modes.push_back(m_Current);
}

cg::Rect Screen::nativeBounds() const
{
    // Works from the portrait size kept at construction, because setBounds may have turned
    // m_Bounds. With 414 by 736 points and a native scale of 2.6087 this gives 1080 by 1920.
    return cg::MakeRect(0, 0, std::round(m_PortraitPoints.width * m_NativeScale),
                        std::round(m_PortraitPoints.height * m_NativeScale));
}

std::shared_ptr<Screen> Screen::Main()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    EnsureMain();
    return List().front();
}

std::vector<std::shared_ptr<Screen>> Screen::Screens()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    EnsureMain();
    return List();
}

void Screen::ResetScreens()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    List().clear();
    List().push_back(MakeMain());
}

std::shared_ptr<Screen> Screen::Connect(double pixelsW, double pixelsH)
{
    // The negated test also refuses NaN.
    if (!(pixelsW > 0 && pixelsH > 0 && pixelsW <= 16384 && pixelsH <= 16384))
        return nullptr;
    auto s = std::make_shared<Screen>(pixelsW, pixelsH, 1, 1);
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        EnsureMain();
        List().push_back(s);
    }
    // Posted outside the lock: the mutex is not recursive, so an observer calling Main() or
    // Screens() during the post would otherwise deadlock.
    ns::NotificationCenter::Default().post(kScreenDidConnectNotification, s.get());
    return s;
}

bool Screen::Disconnect(size_t index)
{
    std::shared_ptr<Screen> s;
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        EnsureMain();
        if (index == 0 || index >= List().size())
            return false;
        // This reference keeps the screen alive through the post, after the list has dropped its
        // own.
        s = List()[index];
        List().erase(List().begin() + std::ptrdiff_t(index));
    }
    ns::NotificationCenter::Default().post(kScreenDidDisconnectNotification, s.get());
    return true;
}
} // namespace plat::ui
