#pragma once
// PlayerSettings (manager-table entry 0): the project's player options. This
// build carries the options that start-up and the platform glue read, in
// their stored order; the rest of the record joins with the full settings.
#include <cstdint>

#include "engine/objects/GameManager.h"
#include "engine/serialize/TransferMacros.h"

class PlayerSettings : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(PlayerSettings, GlobalGameManager)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    PlayerSettings(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    // 0 portrait, 1 portrait upside down, 2 landscape right, 3 landscape
    // left, 4 automatic rotation.
    int32_t defaultScreenOrientation = 4;
    int32_t accelerometerFrequency = 60;
    int32_t iosAppInBackgroundBehavior = 0;
    // Indexed 0..3: portrait, portrait upside down, landscape right, landscape left.
    bool allowedAutorotate[4] = {true, true, true, true};
};

// Null before the global managers are loaded.
PlayerSettings* GetPlayerSettingsIfExists();
