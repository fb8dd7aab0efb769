/*
 * Keeps one replaceable cursor routine and calls it when both the routine and a texture are
 * present, otherwise doing nothing.
 */
#include "engine/player/settings/DefaultCursor.h"

namespace
{
DefaultCursorInstaller s_Installer = nullptr;
}

void SetDefaultCursorInstaller(DefaultCursorInstaller installer)
{
    s_Installer = installer;
}

void InstallCursor(Object* texture, const Vector2f& hotspot)
{
    if (s_Installer && texture)
        s_Installer(texture, hotspot);
}

bool HasDefaultCursorInstaller()
{
    return s_Installer != nullptr;
}
