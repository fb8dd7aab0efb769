#pragma once
// A set of 2D paths (outline and holes of a collider or sprite shape).
#include <cstddef>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Vector2f.h"

class Polygon2D
{
public:
    typedef dynamic_array<Vector2f> TPath;

    // One path: the square (-1, -1), (1, -1), (1, 1), (-1, 1).
    explicit Polygon2D(MemoryLabel label = kMemPhysics2D);
    Polygon2D(const Polygon2D& other);
    Polygon2D& operator=(const Polygon2D& other);

    void Default();
    void Clear() { m_Paths.clear(); }
    size_t GetPathCount() const { return m_Paths.size(); }
    // New paths are empty; dropped paths are freed.
    void SetPathCount(size_t count);
    const TPath& GetPath(size_t index) const { return m_Paths[index]; }
    // Replaces one path. Index 0 on an empty polygon creates it; any other index
    // past the end reports "Failed setting path. Index is out of bounds." and
    // changes nothing.
    bool SetPath(size_t index, const Vector2f* points, size_t count);
    bool SetPath(size_t index, const TPath& path) { return SetPath(index, path.data(), path.size()); }
    size_t GetTotalPointCount() const;
    bool IsEmpty() const { return GetTotalPointCount() == 0; }
    MemoryLabel GetMemoryLabel() const { return m_Label; }

private:
    MemoryLabel m_Label;
    dynamic_array<TPath> m_Paths;
};
