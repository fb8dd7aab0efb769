#include "platform/avkit/PlayerViewController.h"

#include "platform/frameworks/FrameworkRegistry.h"

namespace plat::avkit
{
const char* const kLayerVideoGravityResizeAspect = "AVLayerVideoGravityResizeAspect";
const char* const kLayerVideoGravityResizeAspectFill = "AVLayerVideoGravityResizeAspectFill";
const char* const kLayerVideoGravityResize = "AVLayerVideoGravityResize";

PlayerViewControllerOverrides& ClassOverrides()
{
    static PlayerViewControllerOverrides overrides;
    return overrides;
}

std::shared_ptr<PlayerViewController> PlayerViewController::Create()
{
    if (!frameworks::ClassAvailable("AVPlayerViewController"))
        return nullptr;
    return std::make_shared<PlayerViewController>();
}

uint32_t PlayerViewController::supportedInterfaceOrientations() const
{
    if (ClassOverrides().supportedInterfaceOrientations)
        return ClassOverrides().supportedInterfaceOrientations();
    return ui::ViewController::supportedInterfaceOrientations();
}

bool PlayerViewController::prefersStatusBarHidden() const
{
    if (ClassOverrides().prefersStatusBarHidden)
        return ClassOverrides().prefersStatusBarHidden();
    return ui::ViewController::prefersStatusBarHidden();
}

void PlayerViewController::viewWillAppear(bool)
{
    m_BeingPresented = true;
}

void PlayerViewController::viewDidAppear(bool)
{
    m_BeingPresented = false;
}

void PlayerViewController::viewWillDisappear(bool)
{
    m_BeingDismissed = true;
}

void PlayerViewController::viewDidDisappear(bool)
{
    m_BeingDismissed = false;
    if (m_Player)
        m_Player->pause();
    if (m_Transitioning)
        m_Transitioning->animationControllerForDismissedController(this);
}
} // namespace plat::avkit
