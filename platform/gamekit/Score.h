#pragma once
// A score on a leaderboard: made by the game to report, or loaded with a
// player, date, formatted value and rank.
#include "platform/gamekit/Error.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat::gamekit
{
class Score
{
public:
    // The newer and the older constructor; both name the leaderboard.
    static std::shared_ptr<Score> WithLeaderboardIdentifier(std::string identifier);
    static std::shared_ptr<Score> WithCategory(std::string category);
    // Whether instances answer "initWithLeaderboardIdentifier:" (not with a legacy fixture).
    static bool RespondsTo(const std::string& selector);

    const std::string& leaderboardIdentifier() const { return m_Leaderboard; }
    int64_t value() const { return m_Value; }
    void setValue(int64_t v) { m_Value = v; }
    double date() const { return m_Date; } // seconds since 1970
    const std::string& formattedValue() const { return m_Formatted; }
    const std::string& playerID() const { return m_PlayerID; }
    int64_t rank() const { return m_Rank; }

    static void reportScores(std::vector<std::shared_ptr<Score>> scores, std::function<void(ErrorPtr)> handler);

    // A loaded score (the leaderboard makes these).
    static std::shared_ptr<Score> Loaded(std::string leaderboard, std::string playerID, int64_t value, double date,
                                         int64_t rank);

private:
    std::string m_Leaderboard, m_Formatted, m_PlayerID;
    int64_t m_Value = 0;
    double m_Date = 0;
    int64_t m_Rank = 0;
};
} // namespace plat::gamekit
