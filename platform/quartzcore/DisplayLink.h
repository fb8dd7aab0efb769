#pragma once
// A display-refresh callback. Added to the main run loop in a mode, it counts
// the display's refreshes and calls its target on every frameInterval-th one
// while not paused. timestamp() is the time of the refresh that fired it,
// duration() one refresh.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace plat::ca
{
class DisplayLink : public std::enable_shared_from_this<DisplayLink>
{
public:
    using Target = std::function<void(DisplayLink&)>;

    static std::shared_ptr<DisplayLink> Create(Target target);
    ~DisplayLink();

    // Values below 1 are taken as 1.
    void setFrameInterval(int interval);
    int frameInterval() const { return m_FrameInterval; }
    void addToRunLoop(const std::string& mode);
    void setPaused(bool paused) { m_Paused = paused; }
    bool isPaused() const { return m_Paused; }
    // Removes the link from the run loop for good.
    void invalidate();
    bool isValid() const { return m_Valid; }

    double timestamp() const { return m_Timestamp; }
    double duration() const;
    // Refreshes seen while attached, and target calls made.
    int64_t refreshes() const { return m_Refreshes; }
    int64_t fires() const { return m_Fires; }

    // Links attached to the run loop and not paused, and target calls made
    // by all links (the host's tick clock).
    static int ActiveCount();
    static int64_t TotalFires();

private:
    explicit DisplayLink(Target target) : m_Target(std::move(target)) {}
    void onRefresh();

    Target m_Target;
    int m_FrameInterval = 1;
    bool m_Paused = false;
    bool m_Valid = true;
    uint64_t m_Source = 0;
    double m_Timestamp = 0;
    int64_t m_Refreshes = 0;
    int64_t m_SinceFire = 0;
    int64_t m_Fires = 0;
};

// The refresh rate the host's display runs at (60 unless the host says otherwise).
double DisplayRefreshRate();
void SetDisplayRefreshRate(double hz);
} // namespace plat::ca
