#pragma once
// Native plugins follow the shell's rendering and the application's life
// cycle without changing the shell. The application delegate keeps one
// render delegate and calls it when the main display's surface is created
// and re-created and after each frame is resolved; objects registered as
// application-delegate listeners receive the life-cycle notifications.
// Every call is optional: a delegate answers only the selectors it lists.
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace plat::ns
{
struct Notification;
}
struct OrvexDisplaySurfaceBase;
struct RenderingSurfaceParams;

inline constexpr const char* kSelMainDisplayInited = "mainDisplayInited:";
inline constexpr const char* kSelOnBeforeMainDisplaySurfaceRecreate = "onBeforeMainDisplaySurfaceRecreate:";
inline constexpr const char* kSelOnAfterMainDisplaySurfaceRecreate = "onAfterMainDisplaySurfaceRecreate";
inline constexpr const char* kSelOnFrameResolved = "onFrameResolved";
inline constexpr const char* kSelDidFinishLaunching = "didFinishLaunching:";
inline constexpr const char* kSelDidBecomeActive = "didBecomeActive:";
inline constexpr const char* kSelWillResignActive = "willResignActive:";
inline constexpr const char* kSelDidEnterBackground = "didEnterBackground:";
inline constexpr const char* kSelWillEnterForeground = "willEnterForeground:";
inline constexpr const char* kSelWillTerminate = "willTerminate:";

// Life-cycle selectors a listener may answer.
class AppDelegateListener
{
public:
    explicit AppDelegateListener(std::set<std::string> answered = {}) : m_Answered(std::move(answered)) {}
    // Drops every registration made for it: a listener that is gone
    // receives nothing.
    virtual ~AppDelegateListener();
    virtual bool respondsTo(const std::string& selector) const { return m_Answered.count(selector) != 0; }

    virtual void didFinishLaunching(const plat::ns::Notification&) {}
    virtual void didBecomeActive(const plat::ns::Notification&) {}
    virtual void willResignActive(const plat::ns::Notification&) {}
    virtual void didEnterBackground(const plat::ns::Notification&) {}
    virtual void willEnterForeground(const plat::ns::Notification&) {}
    virtual void willTerminate(const plat::ns::Notification&) {}

private:
    std::set<std::string> m_Answered;
};

// Registers the listener with the default notification centre for each of
// the six life-cycle notifications whose selector it answers, from any sender.
void ShellRegisterAppDelegateListener(AppDelegateListener* listener);

class RenderPluginDelegate : public AppDelegateListener
{
public:
    using AppDelegateListener::AppDelegateListener;
    // Answers mainDisplayInited: besides what the subclass lists.
    bool respondsTo(const std::string& selector) const override;

    // Stores the surface and registers itself as a life-cycle listener.
    virtual void mainDisplayInited(OrvexDisplaySurfaceBase* surface);
    virtual void onBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams*) {}
    virtual void onAfterMainDisplaySurfaceRecreate() {}
    virtual void onFrameResolved() {}

    OrvexDisplaySurfaceBase* mainDisplaySurface() const { return m_MainDisplaySurface; }

private:
    OrvexDisplaySurfaceBase* m_MainDisplaySurface = nullptr; // not owned
};

// Passes every call on to the delegates of its array that answer it, in
// array order; the members are not registered as listeners themselves.
class RenderPluginArrayDelegate : public RenderPluginDelegate
{
public:
    RenderPluginArrayDelegate();
    const std::vector<std::shared_ptr<RenderPluginDelegate>>& delegateArray() const { return m_Delegates; }
    void setDelegateArray(std::vector<std::shared_ptr<RenderPluginDelegate>> delegates)
    {
        m_Delegates = std::move(delegates);
    }

    void mainDisplayInited(OrvexDisplaySurfaceBase* surface) override;
    void onBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) override;
    void onAfterMainDisplaySurfaceRecreate() override;
    void onFrameResolved() override;
    void didBecomeActive(const plat::ns::Notification& n) override;
    void willResignActive(const plat::ns::Notification& n) override;
    void didEnterBackground(const plat::ns::Notification& n) override;
    void willEnterForeground(const plat::ns::Notification& n) override;
    void willTerminate(const plat::ns::Notification& n) override;

private:
    std::vector<std::shared_ptr<RenderPluginDelegate>> m_Delegates;
};
