/*
 * Stores a shape as a list of point paths that share one memory label. Construction, copying and
 * Default all go through SetPathCount and SetPath, so new paths get the label in one place.
 */
#include "engine/core/geometry/Polygon2D.h"

#include "engine/core/log/LogReport.h"

Polygon2D::Polygon2D(MemoryLabel label) : m_Label(label), m_Paths(label)
{
    Default();
}

// Takes the label from the source before assigning, because the assignment copies points only and
// leaves the label alone.
Polygon2D::Polygon2D(const Polygon2D& other) : m_Label(other.m_Label), m_Paths(other.m_Label)
{
    *this = other;
}

Polygon2D& Polygon2D::operator=(const Polygon2D& other)
{
    if (this == &other)
        return *this;
    // The count is set first so that each SetPath index below is in range.
    SetPathCount(other.GetPathCount());
    for (size_t i = 0; i < other.GetPathCount(); ++i)
        SetPath(i, other.GetPath(i));
    return *this;
}

void Polygon2D::Default()
{
    static const Vector2f kSquare[4] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
    SetPathCount(1);
    SetPath(0, kSquare, 4);
}

void Polygon2D::SetPathCount(size_t count)
{
    // Paths carry the polygon's label, not the array default.
    m_Paths.resize_initialized(count, TPath(m_Label));
}

bool Polygon2D::SetPath(size_t index, const Vector2f* points, size_t count)
{
    if (index == 0 && m_Paths.empty())
        SetPathCount(1);
    if (index >= m_Paths.size())
    {
        ErrorString("Failed setting path. Index is out of bounds.");
        return false;
    }
    m_Paths[index].assign(points, points + count);
    return true;
}

size_t Polygon2D::GetTotalPointCount() const
{
    // Paths may exist without points, so this sum, not the path count, decides IsEmpty.
    size_t total = 0;
    for (const TPath& p : m_Paths)
        total += p.size();
    return total;
}
