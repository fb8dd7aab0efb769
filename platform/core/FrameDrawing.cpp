#include "platform/core/FrameDrawing.h"

namespace plat
{
namespace
{
std::function<bool()>& Query()
{
    static std::function<bool()> s_Query;
    return s_Query;
}
} // namespace

bool HostWantsFrameDrawn()
{
    return !Query() || Query()();
}

void SetFrameDrawQuery(std::function<bool()> query)
{
    Query() = std::move(query);
}
} // namespace plat
