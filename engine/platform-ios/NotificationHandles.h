#pragma once
// The native objects behind the scripts' notification handles: a local
// notification as the system schedules it, a remote one as its user-info
// dictionary with its alert and sound texts. A handle's native pointer field
// owns one; Destroy releases it and clears the field.
#include <string>

#include "platform/foundation/PlistValue.h"
#include "platform/services/LocalNotifications.h"

struct RemoteNotificationRecord
{
    plat::ns::PlistValue userInfo;
    std::string alertBody;
    std::string soundName;
};

// Ownership passes to the managed handle whose field receives the pointer.
plat::services::LocalNotification* NewLocalNotificationObject(const plat::services::LocalNotification& from);
RemoteNotificationRecord* NewRemoteNotificationObject(const RemoteNotificationRecord& from);
void ReleaseLocalNotification(plat::services::LocalNotification* notification);
void ReleaseRemoteNotification(RemoteNotificationRecord* notification);

void RegisterNotificationInternalCalls();
