#include "engine/player/settings/PlayerSettings.h"

#include "engine/serialize/AllTransfers.h"

ORVEX_DEFINE_OBJECT_CLASS(PlayerSettings, "PlayerSettings", "", kClassID_PlayerSettings, false, true)

template <class TransferFunction>
void PlayerSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(13);
    transfer.Transfer(defaultScreenOrientation, "defaultScreenOrientation");
    transfer.Transfer(accelerometerFrequency, "accelerometerFrequency");
    transfer.Transfer(iosAppInBackgroundBehavior, "iosAppInBackgroundBehavior");
    transfer.Transfer(allowedAutorotate[0], "allowedAutorotateToPortrait");
    transfer.Transfer(allowedAutorotate[1], "allowedAutorotateToPortraitUpsideDown");
    transfer.Transfer(allowedAutorotate[2], "allowedAutorotateToLandscapeRight");
    transfer.Transfer(allowedAutorotate[3], "allowedAutorotateToLandscapeLeft", kAlignAfter);
    transfer.Align();
}
ORVEX_IMPLEMENT_TRANSFERS(PlayerSettings)

PlayerSettings* GetPlayerSettingsIfExists()
{
    return static_cast<PlayerSettings*>(GetGameManagerByIndex(kManagerPlayerSettings));
}
