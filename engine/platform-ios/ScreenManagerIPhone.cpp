/*
 * Answers both size queries from the screen glue's shared record, so the manager stores no size
 * itself.
 */
#include "engine/platform-ios/ScreenManagerIPhone.h"

#include "engine/platform-ios/ScreenGlue.h"

int32_t ScreenManagerIPhone::GetWidth() const
{
    return GetScreenGlueWidth();
}

int32_t ScreenManagerIPhone::GetHeight() const
{
    return GetScreenGlueHeight();
}

ScreenManager* CreateScreenManagerIPhone()
{
    return new ScreenManagerIPhone();
}
