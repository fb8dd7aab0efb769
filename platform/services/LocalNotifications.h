#pragma once
// Local notifications: scheduling is recorded (nothing fires while the
// program runs headless), each one as a line in home/Outbox/notifications.txt
// and in the list the application can read back and cancel.
#include <string>
#include <vector>

namespace plat::services
{
struct LocalNotification
{
    double fireDate = 0; // seconds since 1970
    std::string alertBody;
    std::string alertAction;
    std::string soundName;
    int badgeNumber = 0;
};

void ScheduleLocalNotification(const LocalNotification& n);
std::vector<LocalNotification> ScheduledLocalNotifications();
void CancelAllLocalNotifications();
} // namespace plat::services
