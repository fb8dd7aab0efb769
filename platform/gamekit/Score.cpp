/*
 * Makes scores, either fresh ones for the game to report or loaded ones with a rank, and sends
 * reports to the backend. Reporting copies the board and value of each score first, then queues a
 * job that checks the service state, stores the reports and calls the handler.
 */
#include "platform/gamekit/Score.h"

#include "platform/darwin/Clock.h"
#include "platform/gamekit/Backend.h"

namespace plat::gamekit
{
// Stamps the creation time. The player id and formatted text stay empty and the rank stays 0;
// setValue() does not change them.
std::shared_ptr<Score> Score::WithLeaderboardIdentifier(std::string identifier)
{
    auto s = std::make_shared<Score>();
    s->m_Leaderboard = std::move(identifier);
    s->m_Date = darwin::WallTime();
    return s;
}

std::shared_ptr<Score> Score::WithCategory(std::string category)
{
    return WithLeaderboardIdentifier(std::move(category));
}

bool Score::RespondsTo(const std::string& selector)
{
    if (selector == "initWithLeaderboardIdentifier:")
        return !detail::Legacy();
    return selector == "initWithCategory:";
}

std::shared_ptr<Score> Score::Loaded(std::string leaderboard, std::string playerID, int64_t value, double date,
                                     int64_t rank)
{
    auto s = std::make_shared<Score>();
    s->m_Leaderboard = std::move(leaderboard);
    s->m_PlayerID = std::move(playerID);
    s->m_Value = value;
    // Plain decimal digits, so 1500 becomes "1500" with no separators or unit.
    s->m_Formatted = std::to_string(value);
    s->m_Date = date;
    s->m_Rank = rank;
    return s;
}

void Score::reportScores(std::vector<std::shared_ptr<Score>> scores, std::function<void(ErrorPtr)> handler)
{
    // Copied now, so a later setValue() does not alter a queued report. Null entries are skipped.
    std::vector<std::pair<std::string, int64_t>> reports;
    for (const auto& s : scores)
        if (s)
            reports.emplace_back(s->m_Leaderboard, s->m_Value);
    detail::Dispatch(
        [reports = std::move(reports), handler]
        {
            // Stays null on success. A failed check stops the whole batch before anything is
            // reported.
            ErrorPtr e;
            if (!detail::Available())
                e = MakeError(kErrorNotAvailable, "Game Center is not available.");
            else if (!detail::Authenticated())
                e = MakeError(kErrorNotAuthenticated, "The local player is not signed in.");
            else if (detail::Failing("reportScores"))
                e = MakeError(kErrorUnknown, "The scores could not be reported.");
            if (!e)
                for (const auto& [leaderboard, value] : reports)
                    detail::ReportScore(leaderboard, value);
            // Runs after the reports are made, and also for an empty list, which succeeds if the
            // checks pass.
            if (handler)
                handler(e);
        });
}
} // namespace plat::gamekit
