/*
 * Turns a query into ranked scores. A load copies the query fields, then queues a job that checks
 * the service state and the range, filters the board's records by period and player, keeps one
 * best record per player, sorts them and numbers the ranks. The handler gets the slice of ranks
 * asked for, while the title, the ranked count and the local player's score stay on the object.
 * Those three results are shared with the worker, so the job and their getters take the mutex; the
 * query fields are read before the job is queued.
 */
#include "platform/gamekit/Leaderboard.h"

#include "platform/darwin/Clock.h"
#include "platform/gamekit/Backend.h"
#include "platform/gamekit/Player.h"
#include "platform/gamekit/Score.h"

#include <algorithm>
#include <map>
#include <set>

namespace plat::gamekit
{
namespace
{
// The service refuses ranges longer than this.
constexpr int64_t kMaxRangeLength = 100;
constexpr double kDay = 86400;
} // namespace

std::shared_ptr<Leaderboard> Leaderboard::Create()
{
    return std::make_shared<Leaderboard>();
}

std::shared_ptr<Leaderboard> Leaderboard::WithPlayers(const std::vector<std::shared_ptr<Player>>& players)
{
    std::vector<std::string> ids;
    for (const auto& p : players)
        if (p)
            ids.push_back(p->playerID());
    return WithPlayerIDs(std::move(ids));
}

// The flag is set even when the list is empty, so a query made with no players matches nobody
// rather than everyone.
std::shared_ptr<Leaderboard> Leaderboard::WithPlayerIDs(std::vector<std::string> ids)
{
    auto lb = Create();
    lb->m_HasPlayers = true;
    lb->m_PlayerIDs = std::move(ids);
    return lb;
}

std::shared_ptr<Score> Leaderboard::localPlayerScore() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_LocalScore;
}

uint32_t Leaderboard::maxRange() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_MaxRange;
}

// Returned by value: a reference would be read after the lock is gone, while a later load may be
// writing the string.
std::string Leaderboard::title() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Title;
}

void Leaderboard::loadScoresWithCompletionHandler(ScoresHandler handler)
{
    // Raised before the job is queued, so the worker cannot clear the flag first and leave it
    // stuck at true.
    m_Loading = true;
    // Keeps the object alive until the job ends. It must already be owned by a shared_ptr, as the
    // Create functions arrange.
    auto self = shared_from_this();
    // The query as it stands now; later setter calls do not change a load in flight.
    detail::Dispatch(
        [self, handler, id = m_Identifier, timeScope = m_TimeScope, playerScope = m_PlayerScope, range = m_Range,
         hasPlayers = m_HasPlayers, ids = m_PlayerIDs]
        {
            // Each way out of the job goes through here. The flag drops before the handler runs,
            // so a handler sees isLoading() false and may start the next load.
            auto finish = [&](std::vector<std::shared_ptr<Score>> scores, ErrorPtr e)
            {
                self->m_Loading = false;
                if (handler)
                    handler(std::move(scores), std::move(e));
            };
            LeaderboardRecord board;
            // The first check that fails picks the error, and an early exit leaves the results of
            // the previous load in place.
            if (!detail::Available())
                return finish({}, MakeError(kErrorNotAvailable, "Game Center is not available."));
            if (!detail::Authenticated())
                return finish({}, MakeError(kErrorNotAuthenticated, "The local player is not signed in."));
            if (detail::Failing("loadScores"))
                return finish({}, MakeError(kErrorUnknown, "The scores could not be loaded."));
            if (!detail::FindLeaderboard(id, &board))
                return finish({}, MakeError(kErrorGameUnrecognized, "The requested leaderboard does not exist."));
            if (range.location < 1 || range.length < 1 || range.length > kMaxRangeLength)
                return finish({}, MakeError(kErrorUnknown, "The requested range is not valid."));

            std::string local = detail::LocalPlayer().playerID;
            std::set<std::string> allowed;
            // An explicit player list wins over the player scope, which is then ignored.
            bool filter = hasPlayers || playerScope == kPlayerScopeFriendsOnly;
            if (hasPlayers)
                allowed.insert(ids.begin(), ids.end());
            else if (playerScope == kPlayerScopeFriendsOnly)
            {
                std::vector<std::string> friends = detail::Friends();
                allowed.insert(friends.begin(), friends.end());
                // The friends scope ranks the local player too.
                allowed.insert(local);
            }
            double now = darwin::WallTime();
            // Periods are rolling, not calendar ones: today means the last 86400 seconds. A value
            // other than today or week gets a bound so low that it admits all dates.
            double since = timeScope == kTimeScopeToday  ? now - kDay
                           : timeScope == kTimeScopeWeek ? now - 7 * kDay
                                                         : -1e300;

            // Each player's best score of the period: highest value, earliest on a tie.
            std::map<std::string, ScoreRecord> best;
            for (const ScoreRecord& s : detail::Scores(id))
            {
                if (s.date < since || (filter && !allowed.count(s.playerID)))
                    continue;
                auto it = best.find(s.playerID);
                // With 50 at time 10, 70 at time 20 and 70 at time 15, the record kept is 70 at
                // time 15.
                if (it == best.end() || s.value > it->second.value ||
                    (s.value == it->second.value && s.date < it->second.date))
                    best[s.playerID] = s;
            }
            std::vector<ScoreRecord> ranked;
            for (auto& [player, s] : best)
                ranked.push_back(s);
            // The player id settles full ties, so the order and the ranks come out the same on
            // each load.
            std::sort(ranked.begin(), ranked.end(),
                      [](const ScoreRecord& a, const ScoreRecord& b)
                      {
                          if (a.value != b.value)
                              return a.value > b.value;
                          if (a.date != b.date)
                              return a.date < b.date;
                          return a.playerID < b.playerID;
                      });
            std::vector<std::shared_ptr<Score>> out;
            std::shared_ptr<Score> localScore;
            for (size_t i = 0; i < ranked.size(); ++i)
            {
                const ScoreRecord& s = ranked[i];
                // Ranks are positions from 1, so players with equal values still get different
                // ranks.
                int64_t rank = int64_t(i) + 1;
                auto score = Score::Loaded(s.leaderboard, s.playerID, s.value, s.date, rank);
                // Taken before the range test, so the local player's score is found even when its
                // rank lies outside the slice. It stays null if that player has no score in the
                // period.
                if (s.playerID == local)
                    localScore = score;
                // Location 26 with length 25 passes ranks 26 to 50. Subtracting, rather than
                // adding location and length, cannot overflow for a huge location.
                if (rank >= range.location && rank - range.location < range.length)
                    out.push_back(score);
            }
            {
                // Stored before the handler runs, so it can read the getters for this load. The
                // block releases the mutex first, since those getters lock it again.
                std::lock_guard<std::mutex> lock(self->m_Mutex);
                self->m_LocalScore = localScore;
                // Counts all ranked players after filtering, not just the slice.
                self->m_MaxRange = uint32_t(std::min<size_t>(ranked.size(), UINT32_MAX));
                self->m_Title = board.title;
            }
            finish(std::move(out), nullptr);
        });
}
} // namespace plat::gamekit
