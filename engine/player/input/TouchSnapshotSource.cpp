/*
 * Keeps one copied table of touch callbacks, whose entries are null until a source registers.
 */
#include "engine/player/input/Touch.h"

namespace
{
TouchSnapshotSource s_Source = {};
} // namespace

void SetTouchSnapshotSource(const TouchSnapshotSource* source)
{
    s_Source = source ? *source : TouchSnapshotSource{};
}

const TouchSnapshotSource& GetTouchSnapshotSource()
{
    return s_Source;
}
