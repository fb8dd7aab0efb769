#pragma once
// A leaderboard query: which board, whose scores (everyone, friends, or the
// players it was made with), over which time and which ranks. Loading fills
// the scores in rank order with the board's title, the number of ranked
// players and the local player's own entry.
#include "platform/gamekit/Error.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace plat::gamekit
{
class Player;
class Score;

enum LeaderboardPlayerScope : int
{
    kPlayerScopeGlobal = 0,
    kPlayerScopeFriendsOnly = 1,
};

enum LeaderboardTimeScope : int
{
    kTimeScopeToday = 0,
    kTimeScopeWeek = 1,
    kTimeScopeAllTime = 2,
};

struct Range
{
    int64_t location = 1; // first rank, from 1
    int64_t length = 25;
};

class Leaderboard : public std::enable_shared_from_this<Leaderboard>
{
public:
    using ScoresHandler = std::function<void(std::vector<std::shared_ptr<Score>> scores, ErrorPtr error)>;

    static std::shared_ptr<Leaderboard> Create();
    // Scores of these players only.
    static std::shared_ptr<Leaderboard> WithPlayers(const std::vector<std::shared_ptr<Player>>& players);
    static std::shared_ptr<Leaderboard> WithPlayerIDs(std::vector<std::string> ids);

    const std::string& identifier() const { return m_Identifier; }
    void setIdentifier(std::string id) { m_Identifier = std::move(id); }
    int timeScope() const { return m_TimeScope; }
    void setTimeScope(int t) { m_TimeScope = t; }
    int playerScope() const { return m_PlayerScope; }
    void setPlayerScope(int p) { m_PlayerScope = p; }
    Range range() const { return m_Range; }
    void setRange(Range r) { m_Range = r; }

    // Loads the scores of the range. An unknown board or a bad range answers
    // an error. While loading, isLoading() is true.
    void loadScoresWithCompletionHandler(ScoresHandler handler);
    bool isLoading() const { return m_Loading.load(); }

    // Set by the last successful load.
    std::shared_ptr<Score> localPlayerScore() const;
    uint32_t maxRange() const;
    std::string title() const;

private:
    std::string m_Identifier;
    int m_TimeScope = kTimeScopeAllTime;
    int m_PlayerScope = kPlayerScopeGlobal;
    Range m_Range;
    bool m_HasPlayers = false;
    std::vector<std::string> m_PlayerIDs;
    std::atomic<bool> m_Loading{false};
    mutable std::mutex m_Mutex; // the results, written on the worker
    std::shared_ptr<Score> m_LocalScore;
    uint32_t m_MaxRange = 0;
    std::string m_Title;
};
} // namespace plat::gamekit
