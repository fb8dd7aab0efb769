/*
 * Holds one achievement's progress as a plain object that is filled by a load or built by the
 * caller, then handed to a report; changing it touches nothing else until then.
 */
#pragma once
// Achievements: the local player's progress per identifier, loaded,
// reported (the service keeps the highest progress) and reset.
#include "platform/gamekit/Error.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat::gamekit
{
class Achievement
{
public:
    using ListHandler = std::function<void(std::vector<std::shared_ptr<Achievement>> achievements, ErrorPtr error)>;
    using DoneHandler = std::function<void(ErrorPtr error)>;

    explicit Achievement(std::string identifier) : m_Identifier(std::move(identifier)) {}

    const std::string& identifier() const { return m_Identifier; }
    double percentComplete() const { return m_Percent; }
    // Stored unclamped; the backend limits the value to 0 to 100 when it is reported.
    void setPercentComplete(double p) { m_Percent = p; }
    bool isCompleted() const { return m_Percent >= 100.0; }
    bool isHidden() const { return m_Hidden; }
    double lastReportedDate() const { return m_LastReported; } // seconds since 1970
    bool showsCompletionBanner() const { return m_ShowsBanner; }
    void setShowsCompletionBanner(bool s) { m_ShowsBanner = s; }

    // The local player's achievements with any progress.
    static void loadAchievementsWithCompletionHandler(ListHandler handler);
    static void reportAchievements(std::vector<std::shared_ptr<Achievement>> achievements, DoneHandler handler);
    static void resetAchievementsWithCompletionHandler(DoneHandler handler);

private:
    std::string m_Identifier;
    double m_Percent = 0;
    // Filled by a load only; reporting this object leaves it as it was.
    double m_LastReported = 0;
    bool m_Hidden = false;
    // Stays with this object: a report passes on just the identifier and the percentage.
    bool m_ShowsBanner = false;
};
} // namespace plat::gamekit
