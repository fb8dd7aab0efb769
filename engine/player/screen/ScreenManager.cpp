#include "engine/player/screen/ScreenManager.h"

namespace
{
ScreenManager* s_Screen = nullptr;
ScreenManager* (*s_Factory)() = nullptr;
} // namespace

void ScreenManager::SetScreenSize(int32_t width, int32_t height)
{
    if (width != m_Width || height != m_Height)
        m_Changed = true;
    m_Width = width;
    m_Height = height;
}

bool ScreenManager::Update()
{
    const bool changed = m_Changed;
    m_Changed = false;
    return changed;
}

void SetScreenManagerFactory(ScreenManager* (*factory)())
{
    s_Factory = factory;
}

void InitScreenManager()
{
    if (s_Screen == nullptr)
        s_Screen = s_Factory ? s_Factory() : new ScreenManager();
}

void ReleaseScreenManager()
{
    delete s_Screen;
    s_Screen = nullptr;
}

ScreenManager* GetScreenManagerPtr()
{
    return s_Screen;
}

ScreenManager& GetScreenManager()
{
    InitScreenManager();
    return *s_Screen;
}
