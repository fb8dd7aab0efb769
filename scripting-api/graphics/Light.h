#pragma once
// OrvexEngine.Light: what scripts read and change of a light. The light is
// the engine's; its colour passes by address.
#include "core/math/Color.h"
#include "core/objects/Component.h"

namespace OrvexEngine
{
class Light : public Behaviour
{
    ZALTRO_DECLARE(Light)
public:
    void ctor() {}
    Color get_color();
    void set_color(Color value);
};
} // namespace OrvexEngine
