#pragma once
// VolumeBarFill: the lit part of a settings volume bar. It stands in the
// bar's track under the handle and reaches from the track's start to the
// handle's middle, so the bar reads as full at full volume and empty at
// none, wherever the handle is dragged or set.

#include "core/objects/Component.h"

class VolumeBarFill final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(VolumeBarFill)
public:
    // Each frame: the fill follows the bar's handle.
    void Follow();
};
