#include "engine/platform-ios/NotificationHandles.h"

#include <cstring>

#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "engine/core/memory/MemoryManager.h"

namespace
{
// The handle's native pointer field, right after the object header.
constexpr size_t kNativePtrOffset = 16;

void* TakeNativePtr(ScriptingObjectPtr self)
{
    void* p = nullptr;
    if (self == nullptr)
        return nullptr;
    char* field = reinterpret_cast<char*>(self) + kNativePtrOffset;
    std::memcpy(&p, field, sizeof(p));
    void* null = nullptr;
    std::memcpy(field, &null, sizeof(null));
    return p;
}

void LocalNotification_Destroy(ScriptingObjectPtr self)
{
    ReleaseLocalNotification(static_cast<plat::services::LocalNotification*>(TakeNativePtr(self)));
}

void RemoteNotification_Destroy(ScriptingObjectPtr self)
{
    ReleaseRemoteNotification(static_cast<RemoteNotificationRecord*>(TakeNativePtr(self)));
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
    DeleteWithLabel(notification, kMemDefault);
}

void ReleaseRemoteNotification(RemoteNotificationRecord* notification)
{
    DeleteWithLabel(notification, kMemDefault);
}

void RegisterNotificationInternalCalls()
{
    RegisterInternalCall("OrvexEngine.iOS.LocalNotification::Destroy",
                         reinterpret_cast<const void*>(&LocalNotification_Destroy));
    RegisterInternalCall("OrvexEngine.iOS.RemoteNotification::Destroy",
                         reinterpret_cast<const void*>(&RemoteNotification_Destroy));
}
