#pragma once
// Rectangle record: x, y, width, height in this order (crosses to managed code by address).

struct Rectf
{
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;

    constexpr Rectf() = default;
    constexpr Rectf(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}

    constexpr float GetXMax() const { return x + width; }
    constexpr float GetYMax() const { return y + height; }
    constexpr bool IsEmpty() const { return width <= 0.0f || height <= 0.0f; }
    constexpr bool Contains(float px, float py) const
    {
        return px >= x && px < x + width && py >= y && py < y + height;
    }
    constexpr bool operator==(const Rectf& o) const
    {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};
static_assert(sizeof(Rectf) == 16);
