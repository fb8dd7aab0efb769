#pragma once
// UI setters store through these helpers: a value is stored only when it
// differs from the stored one, and the answer says whether it was, so that a
// component marks itself dirty only on real changes.

#include <cmath>
#include <cstring>
#include <type_traits>

#include "core/math/Color.h"
#include "core/objects/Object.h"

namespace OrvexEngine::UI
{
class PropertyChangeHelper : public System::Object
{
    ZALTRO_DECLARE(PropertyChangeHelper)
public:
    // Exact per channel: the smallest difference is a change.
    static bool SetColor(Color& field, Color value)
    {
        if (field.r == value.r && field.g == value.g && field.b == value.b && field.a == value.a)
            return false;
        field = value;
        return true;
    }

    // Floats compare exactly, with two NaN values counting as equal; records
    // with an equality of their own use it.
    template <class T> static bool SetValue(T& field, T value)
    {
        if (Same(field, value))
            return false;
        field = value;
        return true;
    }

    // A destroyed engine object equals none, so none over it is no change.
    template <class T> static bool SetReference(Ref<T>& field, Ref<T> value)
    {
        if (field.get() == nullptr && value.get() == nullptr)
            return false;
        if (field.get() != nullptr && field == value)
            return false;
        field = value;
        return true;
    }

private:
    template <class T> static bool Same(const T& a, const T& b)
    {
        if constexpr (std::is_floating_point_v<T>)
            return a == b || (std::isnan(a) && std::isnan(b));
        else if constexpr (requires { a.Equals(b); })
            return a.Equals(b);
        else if constexpr (requires { a == b; })
            return a == b;
        else
            return std::memcmp(&a, &b, sizeof(T)) == 0;
    }
};
} // namespace OrvexEngine::UI
