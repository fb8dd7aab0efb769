/*
 * Creates and frees the native objects that script notification handles own. A New function copies
 * its argument to the heap for a handle to hold. When a script calls Destroy, the pointer is taken
 * out of the handle and given to the matching Release function.
 */
#include "engine/platform-ios/NotificationHandles.h"

#include <cstring>

#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/core/memory/MemoryManager.h"

namespace
{
void LocalNotification_Destroy(ScriptingObjectPtr self)
{
    ReleaseLocalNotification(static_cast<plat::services::LocalNotification*>(TakeHandleNativePtr(self)));
}

void RemoteNotification_Destroy(ScriptingObjectPtr self)
{
    ReleaseRemoteNotification(static_cast<RemoteNotificationRecord*>(TakeHandleNativePtr(self)));
}
} // namespace

plat::services::LocalNotification* NewLocalNotificationObject(const plat::services::LocalNotification& from)
{
    return NewWithLabel(plat::services::LocalNotification, kMemDefault, from);
}

RemoteNotificationRecord* NewRemoteNotificationObject(const RemoteNotificationRecord& from)
{
    return NewWithLabel(RemoteNotificationRecord, kMemDefault, from);
}

void ReleaseLocalNotification(plat::services::LocalNotification* notification)
{
    // The label has to be the one the object was allocated with above.
    DeleteWithLabel(notification, kMemDefault);
}

void ReleaseRemoteNotification(RemoteNotificationRecord* notification)
{
    DeleteWithLabel(notification, kMemDefault);
}

void RegisterNotificationInternalCalls()
{
    // The Destroy functions cast the handle's pointer without a type check, so each must stay
    // paired with its own class name.
    RegisterInternalCall("OrvexEngine.iOS.LocalNotification::Destroy",
                         reinterpret_cast<const void*>(&LocalNotification_Destroy));
    RegisterInternalCall("OrvexEngine.iOS.RemoteNotification::Destroy",
                         reinterpret_cast<const void*>(&RemoteNotification_Destroy));
}
