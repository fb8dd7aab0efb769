#include "engine/core/math/Vector3f.h"

Vector3f NormalizeRobust(const Vector3f& v, float& length, float eps)
{
    Vector3f c = v;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(c[i]) <= eps)
            c[i] = 0.0f;
    // Divide by the largest component first so tiny and huge vectors neither
    // underflow nor overflow when squared.
    const float largest = std::fmax(std::fabs(c.x), std::fmax(std::fabs(c.y), std::fabs(c.z)));
    if (largest == 0.0f || !std::isfinite(largest))
    {
        length = 0.0f;
        return {0.0f, 0.0f, 0.0f};
    }
    const Vector3f scaled = c / largest;
    const float scaledLength = Magnitude(scaled);
    length = scaledLength * largest;
    return scaled / scaledLength;
}
