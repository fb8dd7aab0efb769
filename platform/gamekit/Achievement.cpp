/*
 * Answers the achievement calls by queueing each request on the GameKit worker and running it
 * there against the backend's record of the local player. When a request runs, RefusalFor decides
 * first whether it is carried out; the handler is then called on the worker thread with the
 * outcome.
 */
#include "platform/gamekit/Achievement.h"

#include "platform/gamekit/Backend.h"

namespace plat::gamekit
{
namespace
{
ErrorPtr RefusalFor(const char* op)
{
    // The order matters: an absent service is reported as such even when nobody is signed in
    // either. Callers ask from inside the queued work, so a sign-in completed before the request
    // runs counts.
    if (!detail::Available())
        return MakeError(kErrorNotAvailable, "Game Center is not available.");
    if (!detail::Authenticated())
        return MakeError(kErrorNotAuthenticated, "The local player is not signed in.");
    if (detail::Failing(op))
        return MakeError(kErrorUnknown, std::string("The operation ") + op + " failed.");
    return nullptr;
}
} // namespace

void Achievement::loadAchievementsWithCompletionHandler(ListHandler handler)
{
    if (!handler)
        return;
    detail::Dispatch(
        [handler]
        {
            if (ErrorPtr e = RefusalFor("loadAchievements"))
            {
                handler({}, e);
                return;
            }
            std::vector<std::shared_ptr<Achievement>> out;
            for (const AchievementRecord& r : detail::Achievements())
            {
                auto a = std::make_shared<Achievement>(r.identifier);
                a->m_Percent = r.percentComplete;
                a->m_LastReported = r.lastReportedDate;
                a->m_Hidden = r.hidden;
                out.push_back(std::move(a));
            }
            handler(std::move(out), nullptr);
        });
}

void Achievement::reportAchievements(std::vector<std::shared_ptr<Achievement>> achievements, DoneHandler handler)
{
    // The values are taken now, as the request is made.
    std::vector<std::pair<std::string, double>> reports;
    // A later setPercentComplete on the same object does not alter this request. Null entries are
    // skipped.
    for (const auto& a : achievements)
        if (a)
            reports.emplace_back(a->identifier(), a->percentComplete());
    detail::Dispatch(
        [reports = std::move(reports), handler]
        {
            ErrorPtr e = RefusalFor("reportAchievements");
            // A refusal drops the whole batch; an empty batch still reports success.
            if (!e)
                for (const auto& [id, percent] : reports)
                    detail::ReportAchievement(id, percent);
            if (handler)
                handler(e);
        });
}

void Achievement::resetAchievementsWithCompletionHandler(DoneHandler handler)
{
    detail::Dispatch(
        [handler]
        {
            ErrorPtr e = RefusalFor("resetAchievements");
            if (!e)
                detail::ResetAchievements();
            // Without a handler the reset is still carried out, whereas a load without one is
            // skipped.
            if (handler)
                handler(e);
        });
}
} // namespace plat::gamekit
