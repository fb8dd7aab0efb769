/*
 * Connects listener objects to the application's life-cycle notifications and relays the shell's
 * render calls to one plugin or to an array of them. A listener's respondsTo decides at
 * registration which notifications it gets; the notification centre then calls it through a stored
 * member pointer. A render delegate registers itself when the main display's surface is handed to
 * it. The array delegate does the same, then takes its members' registrations away and fans calls
 * out to those that answer.
 */
#include "Classes/Orvex/RenderPluginDelegate.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/Application.h"

namespace ui = plat::ui;

AppDelegateListener::~AppDelegateListener()
{
    plat::ns::NotificationCenter::Default().removeObserver(this);
}

// respondsTo is asked here, once per table row, so a selector that a listener begins to answer
// later brings nothing until it is registered again. No earlier registration is looked for, so
// register a listener once.
void ShellRegisterAppDelegateListener(AppDelegateListener* listener)
{
    if (!listener)
        return;
    using Method = void (AppDelegateListener::*)(const plat::ns::Notification&);
    struct Entry
    {
        const char* selector;
        const char* notification;
        Method method;
    };
    // A row ties the selector asked about to the notification observed and the method run. A new
    // life-cycle event needs a row here besides its virtual method.
    const Entry entries[] = {
        {kSelDidFinishLaunching, ui::kApplicationDidFinishLaunchingNotification,
         &AppDelegateListener::didFinishLaunching},
        {kSelDidBecomeActive, ui::kApplicationDidBecomeActiveNotification, &AppDelegateListener::didBecomeActive},
        {kSelWillResignActive, ui::kApplicationWillResignActiveNotification, &AppDelegateListener::willResignActive},
        {kSelDidEnterBackground, ui::kApplicationDidEnterBackgroundNotification,
         &AppDelegateListener::didEnterBackground},
        {kSelWillEnterForeground, ui::kApplicationWillEnterForegroundNotification,
         &AppDelegateListener::willEnterForeground},
        {kSelWillTerminate, ui::kApplicationWillTerminateNotification, &AppDelegateListener::willTerminate},
    };
    for (const Entry& e : entries)
        if (listener->respondsTo(e.selector))
        {
            Method m = e.method;
            // The listener is both the observer key and a raw captured pointer, so its
            // destructor's removeObserver is what keeps this block from outliving it. Calling
            // through the member pointer still dispatches virtually, so a subclass override runs.
            plat::ns::NotificationCenter::Default().addObserver(listener, e.notification, nullptr,
                                                                [listener, m](const plat::ns::Notification& n)
                                                                { (listener->*m)(n); });
        }
}

bool RenderPluginDelegate::respondsTo(const std::string& selector) const
{
    return selector == kSelMainDisplayInited || AppDelegateListener::respondsTo(selector);
}

void RenderPluginDelegate::mainDisplayInited(OrvexDisplaySurfaceBase* surface)
{
    m_MainDisplaySurface = surface;
    ShellRegisterAppDelegateListener(this);
}

// didFinishLaunching is not listed, so the array registers for five of the six notifications.
// mainDisplayInited needs no entry because respondsTo adds it.
RenderPluginArrayDelegate::RenderPluginArrayDelegate()
    : RenderPluginDelegate({kSelOnBeforeMainDisplaySurfaceRecreate, kSelOnAfterMainDisplaySurfaceRecreate,
                            kSelOnFrameResolved, kSelDidBecomeActive, kSelWillResignActive, kSelDidEnterBackground,
                            kSelWillEnterForeground, kSelWillTerminate})
{
}

namespace
{
// Passes one call to every member that answers it, over a copy of the
// array: a member that changes the array during the pass does not disturb it.
template <typename F>
void ForEachAnswering(const std::vector<std::shared_ptr<RenderPluginDelegate>>& delegates, const char* selector, F f)
{
    // The copy holds shared ownership: a member dropped from the array during the pass stays alive
    // and still gets this call, while one added waits for the next pass.
    const auto snapshot = delegates;
    for (const auto& d : snapshot)
        if (d && d->respondsTo(selector))
            f(*d);
}
} // namespace

void RenderPluginArrayDelegate::mainDisplayInited(OrvexDisplaySurfaceBase* surface)
{
    RenderPluginDelegate::mainDisplayInited(surface);
    // Members hear the life cycle through the array only: a member whose own
    // start registered it would otherwise receive each notification twice.
    ForEachAnswering(m_Delegates, kSelMainDisplayInited,
                     [&](RenderPluginDelegate& d)
                     {
                         d.mainDisplayInited(surface);
                         // Must follow the member's own mainDisplayInited, which is where it
                         // registers. Removal goes by observer, so other registrations made for
                         // that member end too.
                         plat::ns::NotificationCenter::Default().removeObserver(&d);
                     });
}

// Members receive the same params pointer in array order, so a change made by one is seen by those
// after it.
void RenderPluginArrayDelegate::onBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params)
{
    ForEachAnswering(m_Delegates, kSelOnBeforeMainDisplaySurfaceRecreate,
                     [&](RenderPluginDelegate& d) { d.onBeforeMainDisplaySurfaceRecreate(params); });
}

void RenderPluginArrayDelegate::onAfterMainDisplaySurfaceRecreate()
{
    ForEachAnswering(m_Delegates, kSelOnAfterMainDisplaySurfaceRecreate,
                     [](RenderPluginDelegate& d) { d.onAfterMainDisplaySurfaceRecreate(); });
}

void RenderPluginArrayDelegate::onFrameResolved()
{
    ForEachAnswering(m_Delegates, kSelOnFrameResolved, [](RenderPluginDelegate& d) { d.onFrameResolved(); });
}

void RenderPluginArrayDelegate::didBecomeActive(const plat::ns::Notification& n)
{
    ForEachAnswering(m_Delegates, kSelDidBecomeActive, [&](RenderPluginDelegate& d) { d.didBecomeActive(n); });
}

void RenderPluginArrayDelegate::willResignActive(const plat::ns::Notification& n)
{
    ForEachAnswering(m_Delegates, kSelWillResignActive, [&](RenderPluginDelegate& d) { d.willResignActive(n); });
}

void RenderPluginArrayDelegate::didEnterBackground(const plat::ns::Notification& n)
{
    ForEachAnswering(m_Delegates, kSelDidEnterBackground, [&](RenderPluginDelegate& d) { d.didEnterBackground(n); });
}

void RenderPluginArrayDelegate::willEnterForeground(const plat::ns::Notification& n)
{
    ForEachAnswering(m_Delegates, kSelWillEnterForeground, [&](RenderPluginDelegate& d) { d.willEnterForeground(n); });
}

void RenderPluginArrayDelegate::willTerminate(const plat::ns::Notification& n)
{
    ForEachAnswering(m_Delegates, kSelWillTerminate, [&](RenderPluginDelegate& d) { d.willTerminate(n); });
}
