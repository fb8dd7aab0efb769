#pragma once
// The root view controllers of the game view.
#include "platform/uikit/ViewController.h"

// Autorotating root controller: follows the device within the orientations
// the application allows.
class OrvexDefaultViewController : public plat::ui::ViewController
{
public:
    uint32_t supportedInterfaceOrientations() const override { return plat::ui::kOrientationMaskAll; }
};
