#pragma once
// Touches and the events that carry them. A touch keeps its location in its
// window's coordinates and answers locationInView by converting through the
// view tree, transforms included.
#include "platform/coregraphics/Geometry.h"

#include <memory>
#include <vector>

namespace plat::ui
{
class View;
class Window;

enum class TouchPhase
{
    Began = 0,
    Moved = 1,
    Stationary = 2,
    Ended = 3,
    Cancelled = 4,
};

enum class TouchType
{
    Direct = 0,
    Indirect = 1,
    Stylus = 2,
};

class Touch
{
public:
    TouchPhase phase() const { return m_Phase; }
    double timestamp() const { return m_Timestamp; }
    int tapCount() const { return m_TapCount; }
    TouchType type() const { return m_Type; }
    double force() const { return m_Force; }
    double maximumPossibleForce() const { return m_MaxForce; }
    double majorRadius() const { return m_MajorRadius; }
    double majorRadiusTolerance() const { return m_MajorRadiusTolerance; }
    View* view() const;
    Window* window() const;
    // Location in `v`'s coordinates; window coordinates when v is null.
    cg::Point locationInView(const View* v) const;
    cg::Point previousLocationInView(const View* v) const;

    // The host's finger number (not a platform property; touch tracking uses
    // the object identity).
    int finger() const { return m_Finger; }

private:
    friend class Application;
    int m_Finger = 0;
    TouchPhase m_Phase = TouchPhase::Began;
    double m_Timestamp = 0;
    int m_TapCount = 1;
    TouchType m_Type = TouchType::Direct;
    double m_Force = 0;
    double m_MaxForce = 0;
    double m_MajorRadius = 20;
    double m_MajorRadiusTolerance = 5;
    std::weak_ptr<View> m_View;
    std::weak_ptr<Window> m_Window;
    cg::Point m_Location; // window coordinates
    cg::Point m_Previous; // window coordinates
};

using TouchSet = std::vector<std::shared_ptr<Touch>>;

class Event
{
public:
    double timestamp() const { return m_Timestamp; }
    // Every touch currently down, in the order the fingers went down.
    const TouchSet& allTouches() const { return m_All; }

private:
    friend class Application;
    double m_Timestamp = 0;
    TouchSet m_All;
};

// Converts a point between a view and its window's coordinates.
cg::Point ConvertPointToWindow(const View* v, cg::Point p);
cg::Point ConvertPointFromWindow(const View* v, cg::Point p);
} // namespace plat::ui
