#include "platform/services/LocalNotifications.h"

#include "platform/core/HostConfig.h"
#include "platform/foundation/FileManager.h"

#include <cstdio>
#include <mutex>

namespace plat::services
{
namespace
{
std::mutex g_Mutex;
std::vector<LocalNotification> g_Scheduled;

// One line per event; text fields are quoted with \" and \\ escaped and
// control characters dropped, so a body cannot break the record.
std::string Quote(const std::string& s)
{
    std::string out = "\"";
    for (char c : s)
    {
        if (c == '"' || c == '\\')
            out += '\\';
        if (static_cast<unsigned char>(c) >= 0x20)
            out += c;
    }
    return out + "\"";
}

void Record(const std::string& line)
{
    std::string outbox = HostConfig::Current().home + "/Outbox";
    if (!ns::FileManager::CreateDirectories(outbox))
        return;
    if (FILE* f = std::fopen((outbox + "/notifications.txt").c_str(), "ab"))
    {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}
} // namespace

void ScheduleLocalNotification(const LocalNotification& n)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_Scheduled.push_back(n);
    char date[64];
    std::snprintf(date, sizeof date, "%.3f", n.fireDate);
    Record(std::string("schedule ") + date + " " + Quote(n.alertBody) + " " + Quote(n.alertAction) + " " +
           Quote(n.soundName) + " " + std::to_string(n.badgeNumber));
}

std::vector<LocalNotification> ScheduledLocalNotifications()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    return g_Scheduled;
}

void CancelAllLocalNotifications()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_Scheduled.clear();
    Record("cancel all");
}
} // namespace plat::services
