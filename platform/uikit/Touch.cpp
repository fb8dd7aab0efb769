/*
 * Turns a touch's weak view and window links into raw pointers, null once the target is gone, and
 * its stored window points into view coordinates.
 */
#include "platform/uikit/Touch.h"

#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"

namespace plat::ui
{
View* Touch::view() const
{
    return m_View.lock().get();
}

Window* Touch::window() const
{
    return m_Window.lock().get();
}

cg::Point Touch::locationInView(const View* v) const
{
    return ConvertPointFromWindow(v, m_Location);
}

cg::Point Touch::previousLocationInView(const View* v) const
{
    return ConvertPointFromWindow(v, m_Previous);
}
} // namespace plat::ui
